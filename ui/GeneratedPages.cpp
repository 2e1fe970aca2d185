#include "ui/GeneratedPages.h"

#include "platform/forms/Button.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/DateTimePicker.h"
#include "platform/forms/Edit.h"
#include "platform/forms/GroupBox.h"
#include "platform/forms/Label.h"
#include "platform/forms/Memo.h"
#include "platform/forms/Panel.h"
#include "platform/forms/SpinEdit.h"
#include "store/WineCls.h"
#include "ui/FormControls.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

namespace {

constexpr int kEditHeight = 21;

// Column boxes: 17 high every 23 pixels, below the group's caption.
constexpr int kBoxHeight = 17;
constexpr int kBoxPitch = 23;
constexpr int kBoxGap = 6;
// The names of the own fields: a label with its edit under it, every 44 pixels.
constexpr int kOwnLabelHeight = 13;
constexpr int kOwnCellHeight = 37;
constexpr int kOwnPitch = 44;
constexpr int kColumnGap = 8;

QScrollArea* MakeArea(QWidget* parent, const char* name) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(QLatin1String(name));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
    // Tab goes from control to control; the area itself is no stop.
    area->setFocusPolicy(Qt::NoFocus);
    // The page's own background shows through, as if the groups stood on it.
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QLatin1String(name) + QLatin1String("Content"));
    area->setWidget(content);
    // The area paints its widget's background unless told not to.
    content->setAutoFillBackground(false);
    return area;
}

int ScrollBarExtent(const QWidget* widget) {
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

// How many cells of `pitch` (the last without its gap `pitch - cell`) fit into `room`.
int CellsIn(int room, int cell, int pitch) {
    return std::max(1, (room - cell) / pitch + 1);
}

// Fills columns top to bottom with `count` cells; the result says how many columns that takes.
int Columns(int count, int rows) {
    return std::max(1, (count + rows - 1) / rows);
}

// Keeps the areas' far edges at the page's edges when the page changes size, never shrinking them
// below the room they were made for.
class TAreaFollower : public QObject {
public:
    TAreaFollower(QWidget* page, QScrollArea* upper, QRect upperRoom, QScrollArea* lower, QRect lowerRoom)
        : QObject(page), m_page(page), m_upper(upper), m_upperRoom(upperRoom), m_lower(lower),
          m_lowerRoom(lowerRoom) {
        page->installEventFilter(this);
        Follow();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_page && event->type() == QEvent::Resize)
            Follow();
        return false;
    }

private:
    void Follow() {
        const QRect client = m_page->contentsRect();
        QRect upper = m_upperRoom;
        upper.setRight(std::max(m_upperRoom.right(), client.right() - kColumnGap));
        m_upper->setGeometry(upper);
        QRect lower = m_lowerRoom;
        lower.setBottom(std::max(m_lowerRoom.top() + m_lowerRoom.height() - 1, client.bottom() - kColumnGap));
        m_lower->setGeometry(lower);
    }

    QWidget* m_page;
    QScrollArea* m_upper;
    QRect m_upperRoom;
    QScrollArea* m_lower;
    QRect m_lowerRoom;
};

} // namespace

TColumnGroups BuildColumnGroups(QWidget* page, const std::vector<const TWineField*>& columns,
                                const std::vector<const TWineField*>& ownFields, const QRect& upper,
                                const QRect& lower) {
    TColumnGroups groups;
    groups.UpperArea = MakeArea(page, "UpperColumnsArea");
    groups.LowerArea = MakeArea(page, "LowerColumnsArea");
    QWidget* upperContent = groups.UpperArea->widget();
    QWidget* lowerContent = groups.LowerArea->widget();
    groups.MoreColumns = MakeGroupBox(upperContent, "MoreColumnsGroupBox", "More Columns", 0, 0, 129, 217);
    groups.CellarColumns =
        MakeGroupBox(lowerContent, "CellarColumnsGroupBox", "Cellar Columns", 0, 0, lower.width(), 49);
    groups.OwnLabels = MakeGroupBox(upperContent, "OwnLabelsGroupBox", "Names of Own Fields", 0, 0, 159, 217);

    std::vector<TCheckBox*> more, cellar;
    int moreWidth = 105, cellarWidth = 97;
    for (const TWineField* field : columns) {
        const bool inCellar = field->Table == TWineTable::twCellar;
        const std::string name = std::string("Display") + field->Name + "CheckBox";
        auto* box = Named(new TCheckBox(inCellar ? groups.CellarColumns : groups.MoreColumns), name.c_str());
        box->SetCaption(field->GridTitle);
        groups.Boxes.push_back({field, box});
        (inCellar ? cellar : more).push_back(box);
        int& width = inCellar ? cellarWidth : moreWidth;
        width = std::max(width, box->sizeHint().width());
    }
    std::vector<std::pair<TLabel*, TEdit*>> own;
    int ownWidth = 135;
    for (const TWineField* field : ownFields) {
        auto* label = Named(new TLabel(groups.OwnLabels), (std::string(field->Name) + "Label").c_str());
        label->SetCaption(field->Caption);
        label->SetAutoSize(false);
        const std::string name = std::string(field->Name) + "LabelEdit";
        TEdit* edit = MakeEdit(groups.OwnLabels, name.c_str(), 0, 0, 135, akLeft | akTop, "");
        edit->setPlaceholderText(QString::fromLatin1(field->Caption));
        edit->setMaxLength(40);
        groups.LabelEdits.push_back({field, edit});
        own.push_back({label, edit});
        ownWidth = std::max(ownWidth, label->sizeHint().width());
    }

    // Level with Display Columns: both groups as high as it, wrapping into further columns; when
    // they are wider than the room, the scroll bar under them takes its height from theirs.
    const auto upperWidths = [&](int height, int& moreW, int& ownW) {
        const int moreRows = CellsIn(height - 25 - 8, kBoxHeight, kBoxPitch);
        const int moreCols = Columns(static_cast<int>(more.size()), moreRows);
        moreW = 16 + moreCols * moreWidth + (moreCols - 1) * kColumnGap + 8;
        const int ownRows = CellsIn(height - 22 - 8, kOwnCellHeight, kOwnPitch);
        const int ownCols = Columns(static_cast<int>(own.size()), ownRows);
        ownW = 12 + ownCols * ownWidth + (ownCols - 1) * kColumnGap + 12;
        return std::pair{moreRows, ownRows};
    };
    int height = upper.height(), moreW = 0, ownW = 0;
    auto [moreRows, ownRows] = upperWidths(height, moreW, ownW);
    if (moreW + kColumnGap + ownW > upper.width()) {
        height -= ScrollBarExtent(page);
        std::tie(moreRows, ownRows) = upperWidths(height, moreW, ownW);
    }
    groups.MoreColumns->SetBounds(0, 0, moreW, height);
    for (size_t i = 0; i < more.size(); ++i) {
        const int col = static_cast<int>(i) / moreRows, row = static_cast<int>(i) % moreRows;
        more[i]->SetBounds(16 + col * (moreWidth + kColumnGap), 25 + row * kBoxPitch, moreWidth, kBoxHeight);
    }
    groups.OwnLabels->SetBounds(moreW + kColumnGap, 0, ownW, height);
    for (size_t i = 0; i < own.size(); ++i) {
        const int col = static_cast<int>(i) / ownRows, row = static_cast<int>(i) % ownRows;
        const int left = 12 + col * (ownWidth + kColumnGap), top = 22 + row * kOwnPitch;
        own[i].first->SetBounds(left, top, ownWidth, kOwnLabelHeight);
        own[i].second->SetBounds(left, top + 16, ownWidth, kEditHeight);
    }
    upperContent->resize(moreW + kColumnGap + ownW, height);

    // Under the designed groups, as wide as they are: rows of boxes, growing downwards, scrolling
    // where the room ends.
    const auto cellarHeight = [&](int width, int& cols) {
        cols = CellsIn(width - 16 - 8, cellarWidth, cellarWidth + kBoxGap);
        const int rows = Columns(static_cast<int>(cellar.size()), cols);
        return 22 + rows * kBoxPitch + 4;
    };
    int width = lower.width(), cols = 1;
    int cellarH = cellarHeight(width, cols);
    if (cellarH > lower.height()) {
        width -= ScrollBarExtent(page);
        cellarH = cellarHeight(width, cols);
    }
    groups.CellarColumns->SetBounds(0, 0, width, cellarH);
    for (size_t i = 0; i < cellar.size(); ++i) {
        const int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
        cellar[i]->SetBounds(16 + col * (cellarWidth + kBoxGap), 22 + row * kBoxPitch, cellarWidth,
                             kBoxHeight);
    }
    lowerContent->resize(width, cellarH);

    groups.UpperArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    groups.UpperArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    groups.LowerArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    groups.LowerArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    new TAreaFollower(page, groups.UpperArea, upper, groups.LowerArea, lower);
    return groups;
}

namespace {

// The control that edits `field` on `content`, named after the field and its kind.
QWidget* MakeFieldControl(QWidget* content, const TWineField& field, TButton*& clearTasteDate,
                          QLayout*& cell) {
    const std::string name = field.Name;
    switch (field.Control) {
    case TEditorControl::ecCombo: {
        auto* combo = Named(new TComboBox(content), (name + "ComboBox").c_str());
        combo->setFixedWidth(200);
        // The bottle sizes a cellar holds most; the journal's own places come when the page shows.
        if (field.Text == &TWineCls::SizeMl) {
            combo->SetItems({"375", "750", "1500", "3000"});
            combo->lineEdit()->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), combo));
        }
        if (field.Width > 0)
            LimitToStoredLength(combo->lineEdit(), field.Width);
        return combo;
    }
    case TEditorControl::ecDate: {
        auto* picker = Named(new TDateTimePicker(content), (name + "DateTimePicker").c_str());
        picker->setFixedWidth(105);
        if (field.Date == &TWineCls::TasteDate) {
            clearTasteDate = Named(new TButton(content), "ClearTasteDateBtn");
            clearTasteDate->SetCaption("Clear");
            clearTasteDate->setFixedWidth(std::max(50, clearTasteDate->sizeHint().width()));
            clearTasteDate->OnClick = [picker](TObject*) { picker->Clear(); };
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            row->addWidget(picker);
            row->addWidget(clearTasteDate);
            row->addStretch(1);
            cell = row;
        }
        return picker;
    }
    case TEditorControl::ecSpin: {
        // Blank below 0: a wine whose bottles nobody counted has no cellar row for them.
        auto* spin = Named(new TSpinEdit(content), (name + "SpinEdit").c_str());
        spin->setRange(-1, 99999);
        spin->setSpecialValueText(QStringLiteral(" "));
        spin->setValue(-1);
        spin->setFixedWidth(80);
        return spin;
    }
    case TEditorControl::ecYear: {
        TEdit* edit = MakeEdit(content, (name + "Edit").c_str(), 0, 0, 60, akLeft | akTop, "");
        edit->setFixedWidth(60);
        edit->setMaxLength(4);
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edit));
        return edit;
    }
    case TEditorControl::ecMemo: {
        auto* memo = Named(new TMemo(content), (name + "Memo").c_str());
        memo->SetScrollBars(ssVertical);
        memo->SetWordWrap(true);
        memo->SetWantReturns(true);
        memo->setMinimumHeight(4 * kEditHeight);
        return memo;
    }
    default: {
        TEdit* edit = MakeEdit(content, (name + "Edit").c_str(), 0, 0, 200, akLeft | akTop, "");
        edit->setMinimumWidth(200);
        // One line up to the column's width in stored bytes: the store would cut a longer text.
        if (field.Width > 0)
            LimitToStoredLength(edit, field.Width);
        else
            edit->setMaxLength(32767);
        return edit;
    }
    }
}

} // namespace

TFieldPage BuildFieldPage(TPanel* page, const std::vector<const TWineField*>& fields, bool labelsAbove,
                          const char* noteName) {
    TFieldPage built;
    built.Scroll = new QScrollArea(page);
    built.Scroll->setObjectName(page->objectName() + QLatin1String("Scroll"));
    built.Scroll->setFrameShape(QFrame::NoFrame);
    built.Scroll->setWidgetResizable(true);
    built.Scroll->setFocusPolicy(Qt::NoFocus);
    built.Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    built.Content = new QWidget;
    built.Content->setObjectName(page->objectName() + QLatin1String("Content"));
    built.Scroll->setWidget(built.Content);
    // The page's own background, not one painted by the area.
    built.Scroll->viewport()->setAutoFillBackground(false);
    built.Content->setAutoFillBackground(false);
    auto* frame = new QVBoxLayout(page);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(built.Scroll);

    auto* grid = new QGridLayout(built.Content);
    grid->setContentsMargins(8, labelsAbove ? 8 : 13, 12, 8);
    grid->setHorizontalSpacing(kColumnGap);
    grid->setVerticalSpacing(labelsAbove ? 8 : 6);

    // A line: a field with, where its control has a companion, the row holding both.
    struct TLine {
        TPageField Shown;
        QLayout* Cell;
    };
    std::vector<TLine> lines, memos;
    for (const TWineField* field : fields) {
        auto* label = Named(new TLabel(built.Content), (std::string(field->Name) + "Label").c_str());
        label->SetCaption(field->Caption);
        label->SetAutoSize(false);
        QLayout* cell = nullptr;
        QWidget* control = MakeFieldControl(built.Content, *field, built.ClearTasteDateBtn, cell);
        control->setAccessibleName(QString::fromLatin1(field->Caption));
        label->setBuddy(control);
        (field->Control == TEditorControl::ecMemo ? memos : lines).push_back({{field, label, control}, cell});
        built.Fields.push_back({field, label, control});
    }

    // As many lines to a column as the page's height takes, a memo's least height kept under them;
    // as many columns as the page's width takes, the rest of the lines under them, scrolling.
    const int lineHeight = labelsAbove ? kOwnCellHeight : kEditHeight;
    const int pitch = lineHeight + grid->verticalSpacing();
    const QMargins margins = grid->contentsMargins();
    int room = page->height() - margins.top() - margins.bottom();
    for (const TLine& memo : memos)
        room -= memo.Shown.Control->minimumHeight() + pitch;
    if (noteName)
        room -= 40 + grid->verticalSpacing();
    const int rowsFit = CellsIn(room, lineHeight, pitch);
    int columnWidth = 0;
    for (const TLine& line : lines)
        columnWidth = std::max(columnWidth, (labelsAbove ? 0 : 80 + kColumnGap) +
                                                std::max(line.Shown.Control->minimumSizeHint().width(),
                                                         std::max(line.Shown.Control->minimumWidth(), 200)));
    const int widthRoom = page->width() - margins.left() - margins.right();
    const int columnsFit = std::max(1, (widthRoom + kColumnGap) / std::max(1, columnWidth + kColumnGap));
    const int count = static_cast<int>(lines.size());
    const int columns = std::min(columnsFit, Columns(count, rowsFit));
    const int rows = std::max(1, (count + columns - 1) / columns);
    const int span = labelsAbove ? columns : 2 * columns;

    const auto place = [&](const TLine& shown, int row, int col, int colSpan) {
        const TPageField& line = shown.Shown;
        QLayout* cell = shown.Cell;
        const Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        if (labelsAbove) {
            auto* stack = new QVBoxLayout;
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(16 - kOwnLabelHeight);
            stack->addWidget(line.Label);
            if (cell)
                stack->addLayout(cell);
            else
                stack->addWidget(line.Control);
            if (line.Field->Control == TEditorControl::ecMemo)
                stack->setStretch(1, 1);
            grid->addLayout(stack, row, col, 1, colSpan);
            return;
        }
        grid->addWidget(line.Label, row, 2 * col,
                        line.Field->Control == TEditorControl::ecMemo ? Qt::AlignLeft | Qt::AlignTop : align);
        if (cell)
            grid->addLayout(cell, row, 2 * col + 1, 1, colSpan - 1);
        else if (qobject_cast<TEdit*>(line.Control) && line.Control->maximumWidth() >= QWIDGETSIZE_MAX)
            grid->addWidget(line.Control, row, 2 * col + 1, 1, colSpan - 1);
        else
            grid->addWidget(line.Control, row, 2 * col + 1, 1, colSpan - 1, align);
    };
    for (int i = 0; i < count; ++i)
        place(lines[i], i % rows, i / rows, labelsAbove ? 1 : 2);
    int row = rows;
    for (const TLine& memo : memos) {
        place(memo, row, 0, span);
        grid->setRowStretch(row++, 1);
    }
    if (noteName) {
        built.Note = Named(new TLabel(built.Content), noteName);
        built.Note->SetAutoSize(false);
        built.Note->setWordWrap(true);
        built.Note->setMinimumHeight(40);
        built.Note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(built.Note, row, 0, 1, span);
        grid->setRowStretch(row++, memos.empty() ? 1 : 0);
    }
    if (memos.empty() && !noteName)
        grid->setRowStretch(row, 1);
    // The labels' column as wide as the designed 80 pixels, wider only for a longer caption.
    for (int col = 0; col < columns && !labelsAbove; ++col) {
        grid->setColumnMinimumWidth(2 * col, 80 - kColumnGap);
        grid->setColumnStretch(2 * col + 1, 1);
    }
    if (labelsAbove)
        for (int col = 0; col < columns; ++col)
            grid->setColumnStretch(col, 1);
    return built;
}
