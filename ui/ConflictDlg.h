#pragma once

#include "store/WineSharing.h"

#include <QDialog>
#include <string>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QRadioButton;

/// Asked when a save meets fields that another computer changed too: one line per field with both
/// values, who changed it and when, and the choice between the user's value (chosen at first) and
/// the server's.
class TConflictDlg : public QDialog {
    Q_OBJECT
public:
    TConflictDlg(QWidget* parent, const std::vector<TFieldConflict>& conflicts);

    /// The conflicts with the choices the controls show.
    std::vector<TFieldConflict> Conflicts() const;

    /// Per conflict, in order: its line and its two choices.
    std::vector<QLabel*> LineLabels;
    std::vector<QRadioButton*> KeepMineButtons;
    std::vector<QRadioButton*> TakeServersButtons;
    QDialogButtonBox* Buttons;

private:
    std::vector<TFieldConflict> m_conflicts;
};

/// "Supplier: yours 'X', on the server 'Y' (changed by anna at 14:02)"; a long or many-lined value
/// is shortened to one line. `today` decides whether the day is said too.
std::string ConflictLineText(const TFieldConflict& conflict, TDateTime today);

/// Asks the user about `conflicts` with the dialog over `parent`; false when the user cancelled.
bool AskAboutConflicts(QWidget* parent, std::vector<TFieldConflict>& conflicts);
