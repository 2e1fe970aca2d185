#include "platform/forms/Column.h"

#include "platform/db/Fields.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBGridModel.h"
#include "platform/forms/DateFormat.h"

#include <QDate>
#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>

TColumn::TColumn(TDBGrid* grid, int logicalIndex, const std::string& fieldName, const std::string& title)
    : m_grid(grid), m_logicalIndex(logicalIndex), m_fieldName(fieldName), m_title(title) {}

void TColumn::SetTitle(const std::string& title) {
    m_title = title;
    m_grid->Model()->TitleChanged(m_logicalIndex);
}

int TColumn::Width() const {
    if (!Visible())
        return -1;
    return m_grid->horizontalHeader()->sectionSize(m_logicalIndex);
}

void TColumn::SetWidth(int width) {
    if (width < 0)
        return;
    // A column this narrow cannot be seen or grabbed to widen it again (a damaged or hand-edited
    // setting): it gets its default width back and follows the default from then on.
    if (width < kMinWidth) {
        m_widthAssigned = false;
        m_grid->ApplyColumnWidth(m_logicalIndex, DefaultWidth());
        return;
    }
    // The default width set on a column without a width of its own leaves it following the default.
    if (!m_widthAssigned && width == DefaultWidth())
        return;
    m_widthAssigned = true;
    m_grid->ApplyColumnWidth(m_logicalIndex, width);
}

bool TColumn::Visible() const {
    return !m_grid->horizontalHeader()->isSectionHidden(m_logicalIndex);
}

void TColumn::SetVisible(bool visible) {
    // Qt keeps a hidden section's size and gives it back when the section is shown again.
    m_grid->SetColumnHidden(m_logicalIndex, !visible);
}

int TColumn::DefaultWidth() const {
    const TField* field = m_grid->Model()->ColumnField(m_logicalIndex);
    if (!field)
        return TDBGrid::kDefaultColWidth;
    const QFontMetrics metrics(m_grid->font());
    // A date shows in the locale's format, which may be longer than its ten characters.
    const int cells = field->DataType() == TFieldType::ftDate
                          ? metrics.horizontalAdvance(QDate(2000, 12, 28).toString(ShortDateFormat())) + 8
                          : field->DisplayWidth() * metrics.horizontalAdvance(QLatin1Char('0')) + 4;
    const int title =
        QFontMetrics(m_grid->horizontalHeader()->font()).horizontalAdvance(QString::fromLocal8Bit(m_title)) +
        4;
    return std::max(cells, title);
}
