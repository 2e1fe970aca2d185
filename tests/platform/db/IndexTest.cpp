// Finding and adding the index that lets the database find a table's rows by one column.

#include "FbTestDb.h"
#include "platform/db/FbIndex.h"

#include <gtest/gtest.h>

namespace {

struct IndexCase {
    const char* name;
    std::vector<std::string> setup; ///< each statement committed on its own
    const char* table;
    const char* column;
    TFbIndexResult result;
};

void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.name;
}

class AddIndex : public ::testing::TestWithParam<IndexCase> {};

// Only an active ascending index led by the column serves; anything else gets the index added,
// once. A table or column that is not there gets nothing.
TEST_P(AddIndex, OnlyWhereNoIndexLedByTheColumnServes) {
    const IndexCase& c = GetParam();
    FbTestDb db;
    for (const std::string& sql : c.setup)
        db.Exec({sql});
    const std::string indexes = "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'ITEMS'";
    const std::string countBefore =
        db.Query("SELECT CAST((" + indexes + ") AS VARCHAR(9)) FROM RDB$DATABASE")[0];

    auto att = FbAttachment::Attach(FbClient::Load(TIBDatabase::ClientLibraryName()), db.path, "SYSDBA", "");
    EXPECT_EQ(FbAddIndexIfMissing(*att, "ITEMS_BY", c.table, c.column), c.result);
    const TFbIndexResult again = FbAddIndexIfMissing(*att, "ITEMS_BY", c.table, c.column);
    EXPECT_EQ(again, c.result == TFbIndexResult::NoSuchColumn ? c.result : TFbIndexResult::AlreadyThere);
    {
        FbTransaction tra(*att);
        const bool hasColumn = FbHasColumn(*att, tra, c.table, c.column);
        EXPECT_EQ(FbHasIndexOn(*att, tra, c.table, c.column), hasColumn);
    }
    att->Detach();

    const int added =
        std::stoi(db.Query("SELECT CAST((" + indexes + ") AS VARCHAR(9)) FROM RDB$DATABASE")[0]) -
        std::stoi(countBefore);
    EXPECT_EQ(added, c.result == TFbIndexResult::Added ? 1 : 0);
}

using R = TFbIndexResult;

INSTANTIATE_TEST_SUITE_P(
    Cases, AddIndex,
    ::testing::Values(
        IndexCase{"NoIndex", {}, "ITEMS", "CODE", R::Added},
        IndexCase{"AscendingIndexOnIt", {"CREATE INDEX X ON ITEMS (CODE)"}, "ITEMS", "CODE", R::AlreadyThere},
        IndexCase{
            "UniqueIndexOnIt", {"CREATE UNIQUE INDEX X ON ITEMS (CODE)"}, "ITEMS", "CODE", R::AlreadyThere},
        IndexCase{
            "LeadingColumnOfTwo", {"CREATE INDEX X ON ITEMS (CODE, NAME)"}, "ITEMS", "CODE", R::AlreadyThere},
        IndexCase{"SecondColumnOfTwo", {"CREATE INDEX X ON ITEMS (NAME, CODE)"}, "ITEMS", "CODE", R::Added},
        IndexCase{"IndexOnAnotherColumn", {"CREATE INDEX X ON ITEMS (NAME)"}, "ITEMS", "CODE", R::Added},
        IndexCase{
            "DescendingIndex", {"CREATE DESCENDING INDEX X ON ITEMS (CODE)"}, "ITEMS", "CODE", R::Added},
        IndexCase{"InactiveIndex",
                  {"CREATE INDEX X ON ITEMS (CODE)", "ALTER INDEX X INACTIVE"},
                  "ITEMS",
                  "CODE",
                  R::Added},
        IndexCase{"ExpressionIndex",
                  {"CREATE INDEX X ON ITEMS COMPUTED BY (UPPER(CODE))"},
                  "ITEMS",
                  "CODE",
                  R::Added},
        IndexCase{"MissingColumn", {}, "ITEMS", "NOPE", R::NoSuchColumn},
        IndexCase{"MissingTable", {}, "NOTHERE", "CODE", R::NoSuchColumn}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
