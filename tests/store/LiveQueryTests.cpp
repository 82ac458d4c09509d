#include "StoreTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using testing::makeFolder;
using testing::makeRecord;
using testing::StoreFolder;

TEST(LiveQueries, ChangeAfterASaveThatTouchedTheirType)
{
    StoreFolder folder;
    const auto store = folder.open();
    MainContext& context = store->mainContext();
    const auto first = makeRecord("first.pdf", 0);
    context.insert(first);
    context.insert(makeFolder("/b", 5));
    context.save();

    LiveRecords records(context);
    LiveFolders folders(context);
    ASSERT_EQ(records.records().size(), 1u);
    ASSERT_EQ(folders.folders().size(), 1u);
    QSignalSpy recordsChanged(&records, &LiveRecords::changed);
    QSignalSpy foldersChanged(&folders, &LiveFolders::changed);

    const auto newer = makeRecord("newer.pdf", 60);
    context.insert(newer);
    EXPECT_EQ(records.records().size(), 1u) << "a staged insert shows after its save";
    context.save();
    EXPECT_EQ(recordsChanged.count(), 1);
    EXPECT_EQ(foldersChanged.count(), 0);
    ASSERT_EQ(records.records().size(), 2u);
    EXPECT_EQ(records.records()[0], newer);
    EXPECT_EQ(records.records()[1], first);

    first->setDate(testing::exactDate(120));
    context.save();
    EXPECT_EQ(records.records()[0], first) << "a changed date moves the record";

    const auto earlier = makeFolder("/a", 1);
    context.insert(earlier);
    context.save();
    EXPECT_EQ(foldersChanged.count(), 1);
    EXPECT_EQ(recordsChanged.count(), 2);
    ASSERT_EQ(folders.folders().size(), 2u);
    EXPECT_EQ(folders.folders()[0], earlier);

    context.remove(earlier);
    context.save();
    EXPECT_EQ(foldersChanged.count(), 2);
    ASSERT_EQ(folders.folders().size(), 1u);
    EXPECT_EQ(folders.folders()[0]->path(), "/b");
}

} // namespace
} // namespace lumaro
