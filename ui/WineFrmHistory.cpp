// The editor's History page: a wine's tastings and its bottles in and out, each change written at
// once through the caller's access; and the Cellar page's Add Bottles.

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/forms/Button.h"
#include "platform/forms/DateFormat.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Label.h"
#include "platform/forms/Panel.h"
#include "platform/forms/RadioGroup.h"
#include "platform/forms/TextCodec.h"
#include "store/WineCls.h"
#include "ui/AddBottlesDlg.h"
#include "ui/FormControls.h"
#include "ui/TastingDlg.h"
#include "ui/WineFrm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char* const kKeptAtOnce = "What you change on this page is kept in the journal at once.";
const char* const kNoHistoryYet =
    "A new wine has no history yet: its tastings and bottles show here once it is saved.";

// The columns of WINES that show the latest tasting, and those a purchase or a count changes.
bool ShownByHistory(const TWineField& field, TWineTable table) {
    for (const TWineField* column : TableFields(table))
        if (*column->ShownIn && SameText(column->ShownIn, field.Name))
            return true;
    return false;
}
bool ShowsLatestTasting(const TWineField& field) {
    return ShownByHistory(field, TWineTable::twTastings);
}
bool FollowsTheCellar(const TWineField& field) {
    return field.Text == &TWineCls::Bottles || ShownByHistory(field, TWineTable::twCellarLog);
}

// The lists' columns: the titles of the columns of TASTINGS or CELLAR_LOG of these names.
QStringList Titles(TWineTable table, std::initializer_list<const char*> names) {
    QStringList titles;
    for (const char* name : names) {
        const TWineField* field = FindHistoryField(table, name);
        titles << QString::fromLatin1(field ? field->Caption : name);
    }
    return titles;
}

QString DayText(TDateTime day) {
    return day == 0 ? QString() : TDateTimePicker::ToQDate(day).toString(ShortDateFormat());
}

// A list of the history's rows whose column `wide` takes the room the others leave.
QTreeWidget* HistoryList(QWidget* parent, const char* name, const QStringList& titles, int wide) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels(titles);
    list->header()->setStretchLastSection(false);
    for (int col = 0; col < titles.size(); ++col)
        list->header()->setSectionResizeMode(col, col == wide ? QHeaderView::Stretch
                                                              : QHeaderView::ResizeToContents);
    return list;
}

TButton* PageButton(QWidget* parent, const char* name, const char* caption, const char* accessible) {
    auto* button = Named(new TButton(parent), name);
    button->SetCaption(caption);
    button->setAccessibleName(QLatin1String(accessible));
    button->setMinimumWidth(std::max(75, button->sizeHint().width()));
    return button;
}

QHBoxLayout* ButtonRow(std::initializer_list<TButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (TButton* button : buttons)
        row->addWidget(button);
    row->addStretch(1);
    return row;
}

// The key a list's row stands for.
std::string KeyOf(const QTreeWidget* list) {
    const QTreeWidgetItem* item = list->currentItem();
    return item ? item->data(0, Qt::UserRole).toByteArray().toStdString() : std::string();
}

} // namespace

void TfrmWine::CreateHistoryPage() {
    HistoryPanel->SetBounds(0, 0, ClientWidth(), ClientHeight() - BottomPanel->Height());
    HistoryPanel->SetAnchors(akLeft | akTop | akRight | akBottom);
    HistoryPanel->SetVisible(false);
    auto* layout = new QVBoxLayout(HistoryPanel);
    layout->setContentsMargins(8, 8, 12, 8);
    layout->setSpacing(6);

    auto* tastingsLabel = Named(new TLabel(HistoryPanel), "TastingsLabel");
    tastingsLabel->SetCaption("Tastings, the latest first");
    TastingsTree =
        HistoryList(HistoryPanel, "TastingsTree",
                    Titles(TWineTable::twTastings, {"Tasted", "Rating", "Notes", "Taster", "Entered_By"}), 2);
    TastingsTree->setAccessibleName(QStringLiteral("Tastings"));
    tastingsLabel->setBuddy(TastingsTree);
    AddTastingBtn = PageButton(HistoryPanel, "AddTastingBtn", "Add...", "Add Tasting");
    EditTastingBtn = PageButton(HistoryPanel, "EditTastingBtn", "Edit...", "Edit Tasting");
    DeleteTastingBtn = PageButton(HistoryPanel, "DeleteTastingBtn", "Delete", "Delete Tasting");
    layout->addWidget(tastingsLabel);
    layout->addWidget(TastingsTree, 1);
    layout->addLayout(ButtonRow({AddTastingBtn, EditTastingBtn, DeleteTastingBtn}));

    auto* movementsLabel = Named(new TLabel(HistoryPanel), "MovementsLabel");
    movementsLabel->SetCaption("Bottles in and out, the latest first");
    MovementsTree = HistoryList(
        HistoryPanel, "MovementsTree",
        Titles(TWineTable::twCellarLog, {"Moved", "Bottles", "Kind", "Price", "Source", "Entered_By"}), 4);
    MovementsTree->setAccessibleName(QStringLiteral("Bottles in and out"));
    movementsLabel->setBuddy(MovementsTree);
    DeleteMovementBtn = PageButton(HistoryPanel, "DeleteMovementBtn", "Delete", "Delete Movement");
    layout->addSpacing(4);
    layout->addWidget(movementsLabel);
    layout->addWidget(MovementsTree, 1);
    layout->addLayout(ButtonRow({DeleteMovementBtn}));

    HistoryNoteLabel = Named(new TLabel(HistoryPanel), "HistoryNoteLabel");
    HistoryNoteLabel->SetAutoSize(false);
    HistoryNoteLabel->setWordWrap(true);
    HistoryNoteLabel->SetCaption(kNoHistoryYet);
    layout->addWidget(HistoryNoteLabel);

    AddTastingBtn->OnClick = [this](TObject*) { AddTastingClick(); };
    EditTastingBtn->OnClick = [this](TObject*) { EditTastingClick(); };
    DeleteTastingBtn->OnClick = [this](TObject*) { DeleteTastingClick(); };
    DeleteMovementBtn->OnClick = [this](TObject*) { DeleteMovementClick(); };
    connect(TastingsTree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (EditTastingBtn->isEnabled())
            EditTastingClick();
    });
    connect(TastingsTree, &QTreeWidget::currentItemChanged, this, [this] { ShowHistoryButtons(); });
    connect(MovementsTree, &QTreeWidget::currentItemChanged, this, [this] { ShowHistoryButtons(); });
    ShowHistoryButtons();
}

void TfrmWine::OfferHistory(TWineHistoryAccess access, const std::string& readOnly) {
    m_history = std::move(access);
    m_historyReadOnly = readOnly;
    m_shownHistory.reset();
    HistoryNoteLabel->SetCaption(!readOnly.empty() ? readOnly : m_history.Read ? kKeptAtOnce : kNoHistoryYet);
    ShowHistoryButtons();
}

void TfrmWine::ShowHistoryButtons() {
    const bool changes = m_history.Read && m_historyReadOnly.empty();
    AddTastingBtn->setEnabled(changes && m_history.SaveTasting);
    EditTastingBtn->setEnabled(changes && m_history.SaveTasting && TastingsTree->currentItem());
    DeleteTastingBtn->setEnabled(changes && m_history.DeleteTasting && TastingsTree->currentItem());
    DeleteMovementBtn->setEnabled(changes && m_history.DeleteMovement && MovementsTree->currentItem());
    if (AddBottlesBtn)
        AddBottlesBtn->setEnabled(changes && m_history.AddBottles);
}

void TfrmWine::StartNewTasting() {
    TWineCls empty;
    empty.TasteDate = Date();
    for (const TWineField& field : WineFields())
        if (ShowsLatestTasting(field))
            LoadControl(field, empty);
    // No rating until the user picks one: OK keeps the record's empty one.
    RatingsRadioGroup->SetItemIndex(-1);
    m_keptRating = true;
    ShowPage(1);
}

void TfrmWine::ShowHistory() {
    // The row the user chose stays chosen while it is still there.
    const std::string keys[] = {KeyOf(TastingsTree), KeyOf(MovementsTree)};
    TastingsTree->clear();
    MovementsTree->clear();
    m_shownHistory = TWineHistory{};
    if (m_history.Read) {
        try {
            m_shownHistory = m_history.Read();
        } catch (const std::exception& e) {
            HistoryNoteLabel->SetCaption("The history cannot be read: " + std::string(e.what()));
        }
    }
    for (const TTasting& t : m_shownHistory->Tastings) {
        auto* item = new QTreeWidgetItem(TastingsTree, {DayText(t.Tasted), DecodeText(Trim(t.Rating)),
                                                        DecodeText(FirstLine(t.Notes)), DecodeText(t.Taster),
                                                        DecodeText(t.EnteredBy)});
        item->setData(0, Qt::UserRole, QByteArray::fromStdString(t.Key));
    }
    for (const TMovement& m : m_shownHistory->Movements) {
        const QString count = (m.Count > 0 ? QStringLiteral("+") : QString()) + QString::number(m.Count);
        auto* item = new QTreeWidgetItem(MovementsTree,
                                         {DayText(m.Date), count, DecodeText(m.Kind), DecodeText(m.Price),
                                          DecodeText(m.Source), DecodeText(m.EnteredBy)});
        item->setData(0, Qt::UserRole, QByteArray::fromStdString(m.Key));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    QTreeWidget* const lists[] = {TastingsTree, MovementsTree};
    for (int i = 0; i < 2; ++i) {
        QTreeWidget* list = lists[i];
        if (list->topLevelItemCount() == 0)
            continue;
        QTreeWidgetItem* chosen = list->topLevelItem(0);
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            if (!keys[i].empty() &&
                list->topLevelItem(row)->data(0, Qt::UserRole).toByteArray().toStdString() == keys[i])
                chosen = list->topLevelItem(row);
        list->setCurrentItem(chosen);
    }
    ShowHistoryButtons();
}

void TfrmWine::AfterHistoryChange(const std::string& failure, const char* command) {
    if (!failure.empty())
        ReportFailure(command, failure);
    else
        m_historyChanged = true;
    if (m_history.ReadWine) {
        // Only what the history decides: what the user typed elsewhere in the editor stays.
        const TWineCls wine = m_history.ReadWine();
        for (const TWineField& field : WineFields())
            if (ShowsLatestTasting(field) || FollowsTheCellar(field))
                LoadControl(field, wine);
        const std::string rating = Trim(wine.Rating);
        m_keptRating = true;
        RatingsRadioGroup->SetItemIndex(-1);
        if (!rating.empty()) {
            try {
                RatingsRadioGroup->SetItemIndex(StrToInt(rating));
                m_keptRating = false;
            } catch (const EConvertError&) {
                // Kept as it is, as a wine loaded with such a rating.
            }
        }
    }
    if (HistoryPanel->Visible())
        ShowHistory();
    else
        m_shownHistory.reset();
}

void TfrmWine::AddTastingClick() {
    TTasting tasting;
    tasting.Tasted = Date();
    TTastingDlg dialog(this, tasting, m_heldValues);
    if (dialog.exec() != QDialog::Accepted)
        return;
    AfterHistoryChange(m_history.SaveTasting(dialog.Tasting()), "Add Tasting");
}

void TfrmWine::EditTastingClick() {
    const std::string key = KeyOf(TastingsTree);
    if (key.empty() || !m_shownHistory)
        return;
    for (const TTasting& tasting : m_shownHistory->Tastings) {
        if (tasting.Key != key)
            continue;
        TTastingDlg dialog(this, tasting, m_heldValues);
        if (dialog.exec() != QDialog::Accepted)
            return;
        AfterHistoryChange(m_history.SaveTasting(dialog.Tasting()), "Edit Tasting");
        return;
    }
}

void TfrmWine::DeleteTastingClick() {
    const QTreeWidgetItem* item = TastingsTree->currentItem();
    const std::string key = KeyOf(TastingsTree);
    if (key.empty())
        return;
    const std::string day = EncodeText(item->text(0));
    if (MessageDlg("Delete the tasting of " + day + "?", "Confirm", mtConfirmation, mbYes | mbNo, mrYes,
                   mrNo) != mrYes)
        return;
    AfterHistoryChange(m_history.DeleteTasting(key), "Delete Tasting");
}

void TfrmWine::DeleteMovementClick() {
    const QTreeWidgetItem* item = MovementsTree->currentItem();
    const std::string key = KeyOf(MovementsTree);
    if (key.empty())
        return;
    const std::string what =
        EncodeText(item->text(2) + QLatin1Char(' ') + item->text(1) + QStringLiteral(" of ") + item->text(0));
    if (MessageDlg("Delete the movement " + what + "? The bottles on hand follow.", "Confirm", mtConfirmation,
                   mbYes | mbNo, mrYes, mrNo) != mrYes)
        return;
    AfterHistoryChange(m_history.DeleteMovement(key), "Delete Movement");
}

void TfrmWine::AddBottlesClick() {
    if (!m_history.AddBottles)
        return;
    const TWineField* supplier = FindWineField("Supplier");
    TAddBottlesDlg dialog(this, WineEdit->Text(),
                          m_heldValues && supplier ? m_heldValues(*supplier) : std::vector<std::string>{});
    if (dialog.exec() != QDialog::Accepted)
        return;
    AfterHistoryChange(m_history.AddBottles(dialog.Movement()), "Add Bottles");
}
