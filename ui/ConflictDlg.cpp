#include "ui/ConflictDlg.h"

#include "platform/forms/TextCodec.h"
#include "ui/DialogSize.h"
#include "ui/SharedJournal.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Enough to tell two values apart; the whole value is in the line's tooltip.
constexpr int kShownValueChars = 40;

QString ShortValue(const std::string& value) {
    QString text = DecodeText(value).simplified();
    if (text.size() > kShownValueChars)
        text = text.left(kShownValueChars - 1).trimmed() + QChar(0x2026);
    return text;
}

} // namespace

std::string ConflictLineText(const TFieldConflict& conflict, TDateTime today) {
    std::string by;
    if (!conflict.ChangedBy.empty())
        by += "by " + conflict.ChangedBy;
    if (conflict.ChangedAt > 0)
        by += (by.empty() ? "at " : " at ") + ChangeMomentText(conflict.ChangedAt, today);
    return conflict.Caption + ": yours '" + EncodeText(ShortValue(conflict.Yours)) + "', on the server '" +
           EncodeText(ShortValue(conflict.Theirs)) + "'" + (by.empty() ? "" : " (changed " + by + ")");
}

TConflictDlg::TConflictDlg(QWidget* parent, const std::vector<TFieldConflict>& conflicts)
    : QDialog(parent), m_conflicts(conflicts) {
    setObjectName(QStringLiteral("ConflictDlg"));
    setWindowTitle(QStringLiteral("Changed on Another Computer"));
    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(QStringLiteral("Another computer changed these values of the wine since you opened it. "
                                  "Choose for each the value to save:"),
                   this);
    intro->setObjectName(QStringLiteral("IntroLabel"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addSpacing(4);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(0, 1);
    const TDateTime today = Date();
    for (size_t i = 0; i < m_conflicts.size(); ++i) {
        const TFieldConflict& conflict = m_conflicts[i];
        const int row = static_cast<int>(i);
        auto* line = new QLabel(DecodeText(ConflictLineText(conflict, today)), this);
        line->setObjectName(QStringLiteral("Line%1Label").arg(row));
        line->setToolTip(QStringLiteral("Yours: %1\nOn the server: %2")
                             .arg(DecodeText(conflict.Yours), DecodeText(conflict.Theirs)));
        auto* mine = new QRadioButton(QStringLiteral("Keep mine"), this);
        mine->setObjectName(QStringLiteral("KeepMine%1RadioButton").arg(row));
        auto* theirs = new QRadioButton(QStringLiteral("Take the server's"), this);
        theirs->setObjectName(QStringLiteral("TakeServers%1RadioButton").arg(row));
        const QString caption = DecodeText(conflict.Caption);
        mine->setAccessibleName(caption + QStringLiteral(": keep mine"));
        theirs->setAccessibleName(caption + QStringLiteral(": take the server's"));
        auto* choice = new QButtonGroup(this);
        choice->addButton(mine);
        choice->addButton(theirs);
        (conflict.KeepYours ? mine : theirs)->setChecked(true);
        grid->addWidget(line, row, 0);
        grid->addWidget(mine, row, 1);
        grid->addWidget(theirs, row, 2);
        LineLabels.push_back(line);
        KeepMineButtons.push_back(mine);
        TakeServersButtons.push_back(theirs);
    }
    layout->addLayout(grid);
    layout->addStretch(1);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(Buttons);

    adjustSize();
    KeepDialogSize(this);
    if (!KeepMineButtons.empty())
        KeepMineButtons.front()->setFocus(Qt::TabFocusReason);
}

std::vector<TFieldConflict> TConflictDlg::Conflicts() const {
    std::vector<TFieldConflict> chosen = m_conflicts;
    for (size_t i = 0; i < chosen.size(); ++i)
        chosen[i].KeepYours = KeepMineButtons[i]->isChecked();
    return chosen;
}

bool AskAboutConflicts(QWidget* parent, std::vector<TFieldConflict>& conflicts) {
    TConflictDlg dialog(parent, conflicts);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    conflicts = dialog.Conflicts();
    return true;
}
