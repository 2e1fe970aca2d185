#pragma once

#include "platform/forms/Form.h"

#include <string>

class TButton;
class TCheckBox;
class TEdit;
class TLabel;

/// The small modal dialog that asks for the user name and password of a database login. It names
/// the database it asks for; "Remember password" is shown only when the caller can keep one.
class TLoginDialog : public TForm {
    Q_OBJECT
public:
    TLoginDialog(const std::string& databaseName, bool offerRemember);
    ~TLoginDialog() override;

    TLabel* DatabaseLabel;
    TLabel* DatabaseNameLabel;
    TLabel* UserNameLabel;
    TEdit* UserNameEdit;
    TLabel* PasswordLabel;
    TEdit* PasswordEdit;
    TCheckBox* RememberCheckBox;
    TButton* OKBtn;
    TButton* CancelBtn;

    void FormShow(TObject* Sender) override;
};

/// Asks for a login to `databaseName`, with `userName` and `password` as given filled in. False
/// when the user cancels; otherwise the two hold what was typed. With `remember` given, the dialog
/// offers "Remember password" and `*remember` tells whether it was ticked.
bool LoginDialog(const std::string& databaseName, std::string& userName, std::string& password,
                 bool* remember = nullptr);
