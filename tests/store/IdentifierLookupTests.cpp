// Records looked up by their identifier or their batch's, in a file that an earlier build left
// (its two tables, no index), with one row whose identifiers someone wrote in lower case.
#include "StoreTestSupport.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace lumaro {
namespace {

using testing::StoreFolder;

// The text arrives by value, so the caller's string keeps its case. The lambda takes an unsigned
// char because std::tolower is undefined for a negative char.
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Rows take their date and file name from their place in the list: the first gets date 0.0 and
// scan0.pdf, the second 1.0 and scan1.pdf. A test can then tell by name which row a lookup gave.
// The connection closes on return, before the store opens the file.
void writeOlderFile(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& rows)
{
    std::filesystem::create_directories(file.parent_path());
    SQLite::Database old(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // The identifiers are plain TEXT columns with no key or UNIQUE constraint, so SQLite makes no
    // index of its own for them.
    old.exec("CREATE TABLE \"RenameRecord\" (\"id\" TEXT NOT NULL, \"date\" REAL NOT NULL, \"folderPath\" TEXT NOT NULL, "
             "\"originalName\" TEXT NOT NULL, \"newName\" TEXT NOT NULL, \"device\" INTEGER NOT NULL, \"inode\" INTEGER "
             "NOT NULL, \"statusRaw\" TEXT NOT NULL, \"sourceRaw\" TEXT NOT NULL, \"confidence\" REAL NOT NULL, "
             "\"automatic\" INTEGER NOT NULL, \"errorMessage\" TEXT, \"batchID\" TEXT)");
    old.exec("CREATE TABLE \"WatchedFolder\" (\"id\" TEXT NOT NULL, \"path\" TEXT NOT NULL, \"bookmark\" BLOB NOT NULL, "
             "\"addedAt\" REAL NOT NULL, \"enabled\" INTEGER NOT NULL, \"automatic\" INTEGER NOT NULL)");
    SQLite::Statement insert(old, "INSERT INTO RenameRecord VALUES (?, ?, '/home/ana', ?, 'Devis.pdf', 0, 0, 'done', "
                                  "'model', 0.5, 0, NULL, ?)");
    int date = 0;
    for (const auto& [id, batch] : rows) {
        // An executed statement has to be reset before SQLite accepts new bindings.
        insert.reset();
        insert.bind(1, id);
        insert.bind(2, static_cast<double>(date));
        // The increment comes after the date was bound, so date and name carry the same number.
        insert.bind(3, "scan" + std::to_string(date++) + ".pdf");
        insert.bind(4, batch);
        insert.exec();
    }
}

TEST(IdentifierLookups, RowsOfAnOlderFileAreFoundThroughAnIndex)
{
    StoreFolder folder;
    const Uuid written = Uuid::random();
    const Uuid byHand = Uuid::random();
    const Uuid batch = Uuid::random();
    // Rows 0 and 1 share a batch but spell it in different cases. The third row shares nothing, so
    // a lookup that ignored its argument would give too many rows.
    writeOlderFile(folder.file(), { { written.string(), batch.string() }, { lowerCase(byHand.string()), lowerCase(batch.string()) },
                                      { Uuid::random().string(), Uuid::random().string() } });
    const auto store = folder.open();
    MainContext& context = store->mainContext();

    struct Case {
        const char* name;
        Uuid id;
        const char* originalName;
    };
    const Case cases[] = {
        { "as this program writes it", written, "scan0.pdf" },
        { "written in lower case", byHand, "scan1.pdf" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = context.fetchRecordsWithID(c.id);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front()->originalName(), c.originalName);
        EXPECT_EQ(found.front()->id(), c.id);
    }
    // Comparing the stored text exactly with one spelling would find one row here, not two.
    EXPECT_EQ(context.fetchRecordsInBatch(batch).size(), 2u);
    EXPECT_TRUE(context.fetchRecordsWithID(Uuid::random()).empty());

    SQLite::Database peer(folder.file().string(), SQLite::OPEN_READONLY);
    // SQLite compares text by case unless told otherwise, so this counts the identifiers that
    // still hold a lower-case letter.
    EXPECT_EQ(peer.execAndGet("SELECT count(*) FROM RenameRecord WHERE id <> upper(id) OR batchID <> upper(batchID)").getInt(), 0)
        << "every identifier is stored in the canonical form";
    for (const char* column : { "id", "batchID" }) {
        SCOPED_TRACE(column);
        // The plan describes how SQLite would search without running the query, so the parameter
        // can stay unbound. Its fourth column, number 3, holds the text that names an index.
        SQLite::Statement plan(peer, std::string("EXPLAIN QUERY PLAN SELECT rowid, * FROM RenameRecord WHERE \"") + column + "\" = ?");
        std::string details;
        while (plan.executeStep())
            details += plan.getColumn(3).getString() + "\n";
        EXPECT_NE(details.find("USING INDEX"), std::string::npos) << details;
    }
}

} // namespace
} // namespace lumaro
