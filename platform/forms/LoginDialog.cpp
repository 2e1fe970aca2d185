#include "platform/forms/LoginDialog.h"

#include "platform/forms/Button.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Label.h"

namespace {
TLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const std::string& caption) {
    auto* label = new TLabel(parent);
    label->Name = name;
    label->SetBounds(left, top, 0, 0);
    label->SetCaption(caption);
    return label;
}

TButton* MakeButton(QWidget* parent, const char* name, int left, const std::string& caption, int result) {
    auto* button = new TButton(parent);
    button->Name = name;
    button->SetBounds(left, 136, 75, 25);
    button->SetCaption(caption);
    button->SetModalResult(result);
    return button;
}
} // namespace

TLoginDialog::TLoginDialog(const std::string& databaseName, bool offerRemember) : TForm("LoginDialog") {
    SetCaption("Database Login");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    Font().SetName("Tahoma");
    Font().SetSize(8);
    SetClientSize(330, 172);

    DatabaseLabel = MakeLabel(this, "DatabaseLabel", 12, 14, "Database:");
    DatabaseNameLabel = MakeLabel(this, "DatabaseNameLabel", 96, 14, databaseName);
    UserNameLabel = MakeLabel(this, "UserNameLabel", 12, 45, "User Name:");
    UserNameEdit = new TEdit(this);
    UserNameEdit->Name = "UserNameEdit";
    UserNameEdit->SetBounds(96, 41, 220, 21);
    PasswordLabel = MakeLabel(this, "PasswordLabel", 12, 76, "Password:");
    PasswordEdit = new TEdit(this);
    PasswordEdit->Name = "PasswordEdit";
    PasswordEdit->SetBounds(96, 72, 220, 21);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    RememberCheckBox = new TCheckBox(this);
    RememberCheckBox->Name = "RememberCheckBox";
    RememberCheckBox->SetBounds(96, 102, 220, 17);
    RememberCheckBox->SetCaption("Remember password");
    RememberCheckBox->SetVisible(offerRemember);

    OKBtn = MakeButton(this, "OKBtn", 84, "OK", mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", 171, "Cancel", mrCancel);
    CancelBtn->SetCancel(true);

    DoCreate();
}

TLoginDialog::~TLoginDialog() {
    DoDestroy();
}

void TLoginDialog::FormShow(TObject*) {
    // The name is usually known already; the password is what is missing.
    (UserNameEdit->Text().empty() ? UserNameEdit : PasswordEdit)->setFocus();
}

bool LoginDialog(const std::string& databaseName, std::string& userName, std::string& password,
                 bool* remember) {
    TLoginDialog dialog(databaseName, remember != nullptr);
    dialog.UserNameEdit->SetText(userName);
    dialog.PasswordEdit->SetText(password);
    if (dialog.ShowModal() != mrOk)
        return false;
    userName = dialog.UserNameEdit->Text();
    password = dialog.PasswordEdit->Text();
    if (remember)
        *remember = dialog.RememberCheckBox->Checked();
    return true;
}
