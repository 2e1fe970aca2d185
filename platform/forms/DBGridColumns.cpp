#include "platform/forms/DBGridColumns.h"

#include "platform/core/Exceptions.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/DBGridModel.h"

#include <QHeaderView>

TColumn& TDBGridColumns::Add(const std::string& fieldName, const std::string& title, int width) {
    const int logical = Count();
    m_grid->Model()->BeginAppendColumn(logical);
    m_columns.push_back(std::make_unique<TColumn>(m_grid, logical, fieldName, title));
    m_grid->Model()->EndAppendColumn();
    TColumn& column = *m_columns.back();
    m_grid->ColumnAdded(column, width);
    return column;
}

TColumn& TDBGridColumns::operator[](int position) {
    return const_cast<TColumn&>(static_cast<const TDBGridColumns&>(*this)[position]);
}

const TColumn& TDBGridColumns::operator[](int position) const {
    if (position < 0 || position >= Count())
        throw Exception("List index out of bounds (" + std::to_string(position) + ")");
    return *m_columns[static_cast<size_t>(m_grid->horizontalHeader()->logicalIndex(position))];
}
