#pragma once

#include "platform/forms/Form.h"

class TBitBtn;
class TImage;
class TLabel;

/// The About box: the program's name and version, a link to the product web site and one to the
/// maker's. The About command creates it with no owner, sets ProgramLabel and VersionLabel, shows
/// it modally and releases it. It keeps no data and saves nothing.
class TfrmKVAbout : public TForm {
    Q_OBJECT
public:
    TfrmKVAbout();
    ~TfrmKVAbout() override;

    TImage* Image1;
    TLabel* ProgramLabel;
    TLabel* VersionLabel;
    TLabel* KorvaneLabel;
    TLabel* TelmoraLabel;
    TBitBtn* BitBtn1;

    void KorvaneLabelClick(TObject* Sender);
    void TelmoraLabelClick(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
};

/// The About box the application creates at start-up and owns; it is never shown. The About
/// command makes an instance of its own.
extern TfrmKVAbout* frmKVAbout;
