#include "ui/WinePrinting.h"

#include "platform/forms/DBGrid.h"
#include "platform/forms/DBGridColumns.h"
#include "platform/forms/TextCodec.h"
#include "store/WineCls.h"
#include "ui/PrintTable.h"

#include <QAbstractItemModel>
#include <algorithm>

bool PrintWineList(QPrinter& printer, const TDBGrid& grid, const std::string& title) {
    const QAbstractItemModel* model = grid.model();
    TTable table;
    table.Title = DecodeText(title);
    std::vector<int> logical;
    const TDBGridColumns& columns = grid.Columns();
    for (int pos = 0; pos < columns.Count(); ++pos) {
        const TColumn& c = columns[pos];
        if (!c.Visible())
            continue;
        const TWineField* field = FindWineField(c.FieldName());
        table.Columns.push_back(
            {DecodeText(c.Title()), std::max(c.Width(), 20), field && field->Sort == TSortKind::Number});
        logical.push_back(c.LogicalIndex());
    }
    table.Rows = model ? model->rowCount() : 0;
    table.Subtitle = QString::number(table.Rows) + (table.Rows == 1 ? " wine" : " wines");
    table.Row = [model, &logical](int64_t r) {
        TTableRow row;
        for (int c : logical)
            row.Cells.push_back(
                model->data(model->index(static_cast<int>(r), c), Qt::DisplayRole).toString().simplified());
        return row;
    };
    return PrintTable(printer, table);
}
