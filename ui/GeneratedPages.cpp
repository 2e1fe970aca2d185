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
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

namespace {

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

// Lays its page out again whenever the page changes size, font or style: a new font or style
// measures the captions anew.
class TPageArrangement : public QObject {
public:
    explicit TPageArrangement(QWidget* page) : QObject(page), m_watched(page) {
        page->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == m_watched &&
            (type == QEvent::Resize || type == QEvent::FontChange || type == QEvent::StyleChange))
            Arrange();
        return false;
    }

protected:
    virtual void Arrange() = 0;

private:
    QWidget* m_watched;
};

// Places the column groups whenever the page changes size: More Columns and the own fields' names
// level with Display Columns, as high as it, wrapping into further columns; the cellar's under the
// designed groups in rows as wide as they are, or, on a page too short for even one row there, beside
// the others. Each area scrolls where its room ends.
class TColumnGroupsLayout : public TPageArrangement {
public:
    TColumnGroupsLayout(QWidget* page, const TColumnGroups& groups, std::vector<TCheckBox*> more,
                        std::vector<TCheckBox*> cellar, std::vector<std::pair<TLabel*, TEdit*>> own,
                        const QRect& upper, const QRect& lower)
        : TPageArrangement(page), m_page(page), m_groups(groups), m_more(std::move(more)),
          m_cellar(std::move(cellar)), m_own(std::move(own)), m_upper(upper), m_lower(lower) {
        Arrange();
    }

private:
    // A group of check boxes filled top to bottom in columns of the rows that `height` holds.
    static int BoxColumnsWidth(const std::vector<TCheckBox*>& boxes, int cell, int height, int& rows) {
        rows = CellsIn(height - 25 - 8, kBoxHeight, kBoxPitch);
        const int cols = Columns(static_cast<int>(boxes.size()), rows);
        return 16 + cols * cell + (cols - 1) * kColumnGap + 8;
    }
    static void PlaceBoxColumns(const std::vector<TCheckBox*>& boxes, int cell, int rows) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            const int col = static_cast<int>(i) / rows, row = static_cast<int>(i) % rows;
            boxes[i]->SetBounds(16 + col * (cell + kColumnGap), 25 + row * kBoxPitch, cell, kBoxHeight);
        }
    }
    int OwnWidth(int height, int& rows) const {
        rows = CellsIn(height - 22 - 8, kOwnCellHeight, kOwnPitch);
        const int cols = Columns(static_cast<int>(m_own.size()), rows);
        return 12 + cols * m_ownWidth + (cols - 1) * kColumnGap + 12;
    }
    // The cellar's boxes in rows across `width`: the group's height.
    int CellarRowsHeight(int width, int& cols) const {
        cols = CellsIn(width - 16 - 8, m_cellarWidth, m_cellarWidth + kBoxGap);
        return 22 + Columns(static_cast<int>(m_cellar.size()), cols) * kBoxPitch + 4;
    }

    void Arrange() override {
        // The designed widths, wider only for a longer caption.
        m_moreWidth = 105;
        m_cellarWidth = 97;
        m_ownWidth = 135;
        for (TCheckBox* box : m_more)
            m_moreWidth = std::max(m_moreWidth, box->sizeHint().width());
        for (TCheckBox* box : m_cellar)
            m_cellarWidth = std::max(m_cellarWidth, box->sizeHint().width());
        for (const auto& [label, edit] : m_own)
            m_ownWidth = std::max(m_ownWidth, label->sizeHint().width());
        const QRect client = m_page->contentsRect();
        QRect upper = m_upper;
        upper.setRight(std::max(m_upper.right(), client.right() - kColumnGap));
        QRect lower = m_lower;
        lower.setBottom(client.bottom() - kColumnGap);
        int cols = 1;
        // One row under the login is room enough: more rows scroll.
        const bool cellarBelow = lower.height() >= 22 + kBoxPitch + 4;
        const int extent = ScrollBarExtent(m_page);

        // Level with Display Columns; when wider than the room, the scroll bar under them takes its
        // height from theirs.
        int height = upper.height(), moreRows = 1, ownRows = 1, cellarRows = 1;
        const auto widths = [&] {
            int total = BoxColumnsWidth(m_more, m_moreWidth, height, moreRows) + kColumnGap +
                        OwnWidth(height, ownRows);
            if (!cellarBelow)
                total += kColumnGap + BoxColumnsWidth(m_cellar, m_cellarWidth, height, cellarRows);
            return total;
        };
        if (widths() > upper.width()) {
            height -= extent;
            widths();
        }
        QWidget* upperContent = m_groups.UpperArea->widget();
        m_groups.MoreColumns->SetBounds(0, 0, BoxColumnsWidth(m_more, m_moreWidth, height, moreRows), height);
        PlaceBoxColumns(m_more, m_moreWidth, moreRows);
        m_groups.OwnLabels->SetBounds(m_groups.MoreColumns->width() + kColumnGap, 0,
                                      OwnWidth(height, ownRows), height);
        for (size_t i = 0; i < m_own.size(); ++i) {
            const int col = static_cast<int>(i) / ownRows, row = static_cast<int>(i) % ownRows;
            const int left = 12 + col * (m_ownWidth + kColumnGap), top = 22 + row * kOwnPitch;
            m_own[i].first->SetBounds(left, top, m_ownWidth, kOwnLabelHeight);
            m_own[i].second->SetBounds(left, top + 16, m_ownWidth, kEditHeight);
        }
        int right = m_groups.OwnLabels->Left() + m_groups.OwnLabels->width();

        TGroupBox* cellar = m_groups.CellarColumns;
        QWidget* lowerContent = m_groups.LowerArea->widget();
        QWidget* cellarHolder = cellarBelow ? lowerContent : upperContent;
        if (cellar->parentWidget() != cellarHolder) {
            cellar->setParent(cellarHolder);
            cellar->show();
        }
        if (cellarBelow) {
            int width = lower.width();
            int cellarH = CellarRowsHeight(width, cols);
            if (cellarH > lower.height()) {
                width -= extent;
                cellarH = CellarRowsHeight(width, cols);
            }
            cellar->SetBounds(0, 0, width, cellarH);
            for (size_t i = 0; i < m_cellar.size(); ++i) {
                const int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
                m_cellar[i]->SetBounds(16 + col * (m_cellarWidth + kBoxGap), 22 + row * kBoxPitch,
                                       m_cellarWidth, kBoxHeight);
            }
            lowerContent->resize(width, cellarH);
            m_groups.LowerArea->setGeometry(lower);
        } else {
            cellar->SetBounds(right + kColumnGap, 0,
                              BoxColumnsWidth(m_cellar, m_cellarWidth, height, cellarRows), height);
            PlaceBoxColumns(m_cellar, m_cellarWidth, cellarRows);
            right = cellar->Left() + cellar->width();
        }
        m_groups.LowerArea->setVisible(cellarBelow);
        upperContent->resize(right, height);
        m_groups.UpperArea->setGeometry(upper);
    }

    QWidget* m_page;
    TColumnGroups m_groups;
    std::vector<TCheckBox*> m_more, m_cellar;
    std::vector<std::pair<TLabel*, TEdit*>> m_own;
    QRect m_upper, m_lower;
    int m_moreWidth = 0, m_cellarWidth = 0, m_ownWidth = 0;
};

} // namespace

TColumnGroups BuildColumnGroups(QWidget* page, const std::vector<const TWineField*>& columns,
                                const std::vector<const TWineField*>& ownFields, const QRect& upper,
                                const QRect& lower) {
    TColumnGroups groups;
    groups.UpperArea = MakeArea(page, "UpperColumnsArea");
    groups.LowerArea = MakeArea(page, "LowerColumnsArea");
    groups.UpperArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    groups.UpperArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    groups.LowerArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    groups.LowerArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QWidget* upperContent = groups.UpperArea->widget();
    groups.MoreColumns = MakeGroupBox(upperContent, "MoreColumnsGroupBox", "More Columns", 0, 0, 129, 217);
    groups.CellarColumns = MakeGroupBox(groups.LowerArea->widget(), "CellarColumnsGroupBox", "Cellar Columns",
                                        0, 0, lower.width(), 49);
    groups.OwnLabels = MakeGroupBox(upperContent, "OwnLabelsGroupBox", "Names of Own Fields", 0, 0, 159, 217);

    std::vector<TCheckBox*> more, cellar;
    for (const TWineField* field : columns) {
        const bool inCellar = field->Table == TWineTable::twCellar;
        const std::string name = std::string("Display") + field->Name + "CheckBox";
        auto* box = Named(new TCheckBox(inCellar ? groups.CellarColumns : groups.MoreColumns), name.c_str());
        box->SetCaption(field->GridTitle);
        groups.Boxes.push_back({field, box});
        (inCellar ? cellar : more).push_back(box);
    }
    std::vector<std::pair<TLabel*, TEdit*>> own;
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
    }
    new TColumnGroupsLayout(page, groups, std::move(more), std::move(cellar), std::move(own), upper, lower);
    return groups;
}

namespace {

// The control that edits `field` on `content`, named after the field and its kind.
// `control` and the button beside it in a row of their own.
QLayout* WithButton(QWidget* control, TButton* button) {
    button->setFixedWidth(std::max(50, button->sizeHint().width()));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(control);
    row->addWidget(button);
    row->addStretch(1);
    return row;
}

QWidget* MakeFieldControl(QWidget* content, const TWineField& field, TFieldPage& built, QLayout*& cell) {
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
            built.ClearTasteDateBtn = Named(new TButton(content), "ClearTasteDateBtn");
            built.ClearTasteDateBtn->SetCaption("Clear");
            built.ClearTasteDateBtn->OnClick = [picker](TObject*) { picker->Clear(); };
            cell = WithButton(picker, built.ClearTasteDateBtn);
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
        // A purchase is recorded beside the count it adds to; the page's owner says what it does.
        if (field.Text == &TWineCls::Bottles) {
            built.AddBottlesBtn = Named(new TButton(content), "AddBottlesBtn");
            built.AddBottlesBtn->SetCaption("Add Bottles...");
            cell = WithButton(spin, built.AddBottlesBtn);
        }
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

namespace {

// A field on a generated page with, where its control has a companion, the row holding both.
struct TLine {
    TPageField Shown;
    QLayout* Cell;
    QVBoxLayout* Stack; // the label over the control, on a page with labels above
};

// Lays a generated page's fields out again whenever the page changes size: as many lines to a
// column as its height takes (a memo's least height kept under them), as many columns as its width
// takes, the rest of the lines under them, scrolling.
class TFieldFlow : public TPageArrangement {
public:
    TFieldFlow(TPanel* page, QGridLayout* grid, std::vector<TLine> lines, std::vector<TLine> memos,
               TLabel* note, bool labelsAbove)
        : TPageArrangement(page), m_page(page), m_grid(grid), m_lines(std::move(lines)),
          m_memos(std::move(memos)), m_note(note), m_labelsAbove(labelsAbove) {
        Arrange();
    }

private:
    int ColumnsFor(QSize size) const {
        int columnWidth = 0;
        for (const TLine& line : m_lines)
            columnWidth =
                std::max(columnWidth, (m_labelsAbove ? 0 : 80 + kColumnGap) +
                                          std::max(line.Shown.Control->minimumSizeHint().width(),
                                                   std::max(line.Shown.Control->minimumWidth(), 200)));
        const int lineHeight = m_labelsAbove ? kOwnCellHeight : kEditHeight;
        const int pitch = lineHeight + m_grid->verticalSpacing();
        const QMargins margins = m_grid->contentsMargins();
        int room = size.height() - margins.top() - margins.bottom();
        for (const TLine& memo : m_memos)
            room -= memo.Shown.Control->minimumHeight() + pitch;
        if (m_note)
            room -= m_note->minimumHeight() + m_grid->verticalSpacing();
        const int rowsFit = CellsIn(room, lineHeight, pitch);
        const int widthRoom = size.width() - margins.left() - margins.right();
        const int columnsFit = std::max(1, (widthRoom + kColumnGap) / std::max(1, columnWidth + kColumnGap));
        return std::min(columnsFit, Columns(static_cast<int>(m_lines.size()), rowsFit));
    }

    void Place(const TLine& shown, int row, int col, int colSpan) {
        const TPageField& line = shown.Shown;
        if (m_labelsAbove) {
            m_grid->addLayout(shown.Stack, row, col, 1, colSpan);
            return;
        }
        const Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        m_grid->addWidget(line.Label, row, 2 * col,
                          line.Field->Control == TEditorControl::ecMemo ? Qt::AlignLeft | Qt::AlignTop
                                                                        : align);
        if (shown.Cell)
            m_grid->addLayout(shown.Cell, row, 2 * col + 1, 1, colSpan - 1);
        else if (qobject_cast<TEdit*>(line.Control) || qobject_cast<TMemo*>(line.Control))
            m_grid->addWidget(line.Control, row, 2 * col + 1, 1, colSpan - 1);
        else
            m_grid->addWidget(line.Control, row, 2 * col + 1, 1, colSpan - 1, align);
    }

    void Arrange() override {
        const int columns = ColumnsFor(m_page->contentsRect().size());
        if (columns == m_columns)
            return;
        m_columns = columns;
        // Out of the grid without deleting: the widgets and the rows of two stay for the new places.
        const int oldRows = m_grid->rowCount(), oldColumns = m_grid->columnCount();
        while (QLayoutItem* item = m_grid->takeAt(0))
            if (!item->layout())
                delete item;
        for (int row = 0; row < oldRows; ++row)
            m_grid->setRowStretch(row, 0);
        for (int col = 0; col < oldColumns; ++col) {
            m_grid->setColumnStretch(col, 0);
            m_grid->setColumnMinimumWidth(col, 0);
        }

        const int count = static_cast<int>(m_lines.size());
        const int rows = std::max(1, (count + columns - 1) / columns);
        const int span = m_labelsAbove ? columns : 2 * columns;
        for (int i = 0; i < count; ++i)
            Place(m_lines[i], i % rows, i / rows, m_labelsAbove ? 1 : 2);
        int row = rows;
        for (const TLine& memo : m_memos) {
            Place(memo, row, 0, span);
            m_grid->setRowStretch(row++, 1);
        }
        if (m_note) {
            m_grid->addWidget(m_note, row, 0, 1, span);
            m_grid->setRowStretch(row++, m_memos.empty() ? 1 : 0);
        }
        if (m_memos.empty() && !m_note)
            m_grid->setRowStretch(row, 1);
        // The labels' column as wide as the designed 80 pixels, wider only for a longer caption.
        for (int col = 0; col < columns; ++col)
            if (m_labelsAbove) {
                m_grid->setColumnStretch(col, 1);
            } else {
                m_grid->setColumnMinimumWidth(2 * col, 80 - kColumnGap);
                m_grid->setColumnStretch(2 * col + 1, 1);
            }
    }

    TPanel* m_page;
    QGridLayout* m_grid;
    std::vector<TLine> m_lines, m_memos;
    TLabel* m_note;
    bool m_labelsAbove;
    int m_columns = 0;
};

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

    std::vector<TLine> lines, memos;
    for (const TWineField* field : fields) {
        auto* label = Named(new TLabel(built.Content), (std::string(field->Name) + "Label").c_str());
        label->SetCaption(field->Caption);
        label->SetAutoSize(false);
        QLayout* cell = nullptr;
        QWidget* control = MakeFieldControl(built.Content, *field, built, cell);
        control->setAccessibleName(QString::fromLatin1(field->Caption));
        label->setBuddy(control);
        QVBoxLayout* stack = nullptr;
        if (labelsAbove) {
            stack = new QVBoxLayout;
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(16 - kOwnLabelHeight);
            stack->addWidget(label);
            if (cell)
                stack->addLayout(cell);
            else
                stack->addWidget(control);
            if (field->Control == TEditorControl::ecMemo)
                stack->setStretch(1, 1);
        }
        (field->Control == TEditorControl::ecMemo ? memos : lines)
            .push_back({{field, label, control}, cell, stack});
        built.Fields.push_back({field, label, control});
    }
    if (noteName) {
        built.Note = Named(new TLabel(built.Content), noteName);
        built.Note->SetAutoSize(false);
        built.Note->setWordWrap(true);
        built.Note->setMinimumHeight(40);
        built.Note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    new TFieldFlow(page, grid, std::move(lines), std::move(memos), built.Note, labelsAbove);
    return built;
}
