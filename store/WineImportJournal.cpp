#include "store/WineImportJournal.h"

#include "store/WineCls.h"
#include "store/WineCsvPictures.h"
#include "store/WinesSchema.h"

#include <cstdlib>
#include <optional>

namespace {

// The field that a header's name is of; nullptr for a name the journal does not know.
const TWineField* FieldNamed(const TCsvField& name) {
    return FindWineField(TrimmedText(name.Text));
}

// A journal file's cellar number as the table takes it: bottles 0 or more, a size above 0, a year
// 1 to 9999.
bool CellarNumberFits(const TWineField& field, const std::string& value) {
    if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long number = std::strtol(value.c_str(), nullptr, 10);
    return std::string_view(field.SqlType) == "INTEGER" || (number >= 1 && number <= 9999);
}

bool IsCellarNumber(const TWineField& field) {
    const std::string_view type = field.SqlType;
    return type == "INTEGER" || type == "SMALLINT";
}

} // namespace

bool TJournalCsvMap::NamesTheKey(const std::vector<TCsvField>& header) {
    for (const TCsvField& name : header)
        if (const TWineField* field = FieldNamed(name); field && field->Text == &TWineCls::ID)
            return true;
    return false;
}

bool TJournalCsvMap::NamesAColumn(const std::vector<TCsvField>& header) {
    for (const TCsvField& name : header)
        if (FieldNamed(name))
            return true;
    return false;
}

TJournalCsvMap::TJournalCsvMap(const std::vector<TCsvField>& header) {
    std::vector<bool> taken(WineFields().size(), false);
    for (const TCsvField& name : header) {
        const TWineField* field = FieldNamed(name);
        const size_t index = field ? static_cast<size_t>(field - WineFields().data()) : taken.size();
        if (!field && IsCsvPictureColumn(name.Text)) {
            m_fields.push_back(kPictureColumn);
        } else if (index < taken.size() && !taken[index]) {
            taken[index] = true;
            m_fields.push_back(static_cast<int>(index));
        } else {
            m_fields.push_back(-1);
        }
    }
}

void TJournalCsvMap::Read(const std::vector<TCsvField>& fields, std::vector<TImportValue>& row,
                          std::vector<bool>& used, size_t line) const {
    const std::vector<TColumnInfo>& columns = JournalColumns();
    for (size_t i = 0; i < fields.size() && i < m_fields.size(); ++i) {
        // A picture's file name is read with the pictures, never kept as a wine's value.
        used[i] = used[i] || m_fields[i] == kPictureColumn;
        if (m_fields[i] < 0)
            continue;
        used[i] = true;
        const size_t index = static_cast<size_t>(m_fields[i]);
        const TWineField& field = WineFields()[index];
        const TCsvField& f = fields[i];
        TImportValue& v = row[index];
        if (columns[index].Kind == TColumnKind::ckDate) {
            if (f.Text.empty())
                continue;
            std::optional<int> days = ParseIsoDate(f.Text);
            if (!days)
                throw ECsvError(line, columns[index].Name + ": \"" + f.Text + "\" is no date (YYYY-MM-DD)");
            v.IsNull = false;
            v.Days = *days;
        } else if (field.Table == TWineTable::twCellar) {
            // An empty cellar value is no value; one the table cannot take refuses the file.
            const std::string value = TrimmedText(f.Text);
            if (value.empty())
                continue;
            if (IsCellarNumber(field) && !CellarNumberFits(field, value))
                throw ECsvError(line, columns[index].Name + ": \"" + value + "\" is no whole number");
            v.IsNull = false;
            v.Text = value;
        } else if (!f.Text.empty() || f.Quoted) {
            v.IsNull = false;
            v.Text = f.Text;
        }
    }
}
