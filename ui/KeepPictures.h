#pragma once

// The main window's File › "Keep Pictures in the Journal...": copies into the journal every label
// picture whose file a wine names, so the wines keep their pictures when the files go.

#include "platform/forms/FormTypes.h"

#include <QObject>
#include <string>

class TAction;
class TMainFrm;
class TMenuItem;
struct TPictureCopySummary;

class TKeepPictures : public QObject {
    Q_OBJECT
public:
    /// Adds the action to the form's action list and its item to `fileMenu` (the caller adds "Exit"
    /// after it). The form owns the object.
    TKeepPictures(TMainFrm* form, TMenuItem* fileMenu);

    TAction* KeepPicturesAction;
    TMenuItem* KeepPictures1;

    /// Copies every readable picture file that a wine names into the open journal, with a progress
    /// dialog whose Cancel keeps nothing of the run, then says what was copied, already kept, missing
    /// and refused (and why).
    void KeepPicturesActionExecute(TObject* Sender);

private:
    TMainFrm* m_form;
};

/// The summary box's text.
std::string DescribeKeptPictures(const TPictureCopySummary& summary);
