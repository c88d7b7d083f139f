/*
 * Exercises TemplateStore directly against a scratch SQLite file: listing, creating and dropping
 * groups; adding, reading, updating and deleting entries; and its behaviour when the file cannot
 * be opened. Each group is its own table, so group names go through SQLite's table-name rules. The
 * tests check that refusals show one message each through the MessageLog recorder, and that a name
 * carrying extra SQL neither runs it nor touches the tools table. Entry content is compared
 * exactly through the store and, once, through a direct SQLite query.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "template_fixture.h"
#include "templates/TemplateStore.h"

using tpl::MessageLog;
using tpl::ScratchDb;

namespace {

TEST(TemplateStore, ListsGroupsInBinaryOrderWithoutToolsAndSequence)
{
    ScratchDb scratch;
    TemplateStore store;
    ASSERT_TRUE(store.Open(scratch.path));
    EXPECT_TRUE(store.ListGroups().isEmpty());  // tools and sqlite_sequence only

    // The recorder is created after Open, so only messages from the calls below are counted.
    MessageLog log;
    for (const char* name : {"beta", "Alpha", "Gamma"})
        EXPECT_TRUE(store.CreateGroup(QString::fromLatin1(name)));
    // Binary order puts uppercase initials before lowercase ones, so beta comes last.
    EXPECT_EQ(store.ListGroups(), (QStringList{"Alpha", "Gamma", "beta"}));
    EXPECT_TRUE(log.shown.isEmpty());

    // Table names ignore case, so "Tools" is the tools table and "BETA" is beta;
    // a name that is no identifier fails too. Each says why.
    EXPECT_FALSE(store.CreateGroup(QStringLiteral("Tools")));
    EXPECT_FALSE(store.CreateGroup(QStringLiteral("BETA")));
    EXPECT_FALSE(store.CreateGroup(QStringLiteral("my group")));
    // Each of the three refused names shows exactly one message.
    ASSERT_EQ(log.shown.size(), 3);
    // The message quotes the statement that failed.
    EXPECT_TRUE(log.shown[2].text.startsWith(QStringLiteral("Execute CREATE TABLE my group(")));

    EXPECT_TRUE(store.DropGroup(QStringLiteral("Gamma")));
    EXPECT_EQ(store.ListGroups(), (QStringList{"Alpha", "beta"}));
}

TEST(TemplateStore, EntriesRoundTripQuotesNewlinesAndNonAscii)
{
    ScratchDb scratch;
    TemplateStore store;
    ASSERT_TRUE(store.Open(scratch.path));
    MessageLog log;
    ASSERT_TRUE(store.CreateGroup(QStringLiteral("C")));

    // 2046 ASCII characters plus one é give 2047 characters, the most the pane accepts, or 2048
    // bytes in UTF-8.
    const QString longContent = QString(2046, QLatin1Char('x')) + QStringLiteral("é");
    // The rows mix quotes, CR LF, a tab, percent signs, %1-style placeholders and broken $(
    // references with a gap-1 row of null content, all of which must come back unchanged.
    struct Row {
        int gap;
        QString name, content;
    } rows[] = {
        {0, QStringLiteral("O'Brien"), QStringLiteral("it's")},
        {0, QStringLiteral("arrow é →"), QStringLiteral("a → b\r\n\tcafé '' \"q\" 100% $(YEAR $(")},
        {1, QStringLiteral("hidden"), QString()},
        {0, QStringLiteral("%1 %2"), longContent},
    };
    for (const Row& r : rows)
        ASSERT_TRUE(store.AddEntry(QStringLiteral("C"), r.gap, r.name, r.content));
    EXPECT_TRUE(log.shown.isEmpty());

    const QVector<TemplateEntry> listed = store.ListEntries(QStringLiteral("C"));
    ASSERT_EQ(listed.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // IDs count from 1 in insertion order.
        EXPECT_EQ(listed[i].id, i + 1);
        EXPECT_EQ(listed[i].gap, rows[i].gap);
        EXPECT_EQ(listed[i].name, rows[i].name);
        const std::optional<TemplateEntry> e = store.GetEntry(QStringLiteral("C"), listed[i].id);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->name, rows[i].name);
        EXPECT_EQ(e->content, rows[i].content);
        // GetContent must agree with GetEntry for every row.
        EXPECT_EQ(store.GetContent(QStringLiteral("C"), listed[i].id), rows[i].content);
    }
    // Stored as UTF-8, as other SQLite programs read it.
    EXPECT_EQ(tpl::QueryOne(scratch.path, "select Name from C where ID=2"), QByteArray("arrow \xc3\xa9 \xe2\x86\x92"));

    // Changes the gap, name and content of ID 1 at once; all three are checked below.
    ASSERT_TRUE(store.UpdateEntry(QStringLiteral("C"), 1, 1, QStringLiteral("Bob's"), QStringLiteral("x'y")));
    const std::optional<TemplateEntry> updated = store.GetEntry(QStringLiteral("C"), 1);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->gap, 1);
    EXPECT_EQ(updated->name, QStringLiteral("Bob's"));
    EXPECT_EQ(updated->content, QStringLiteral("x'y"));

    // A missing ID or a missing group yields an empty result.
    EXPECT_FALSE(store.GetEntry(QStringLiteral("C"), 99));
    EXPECT_FALSE(store.GetContent(QStringLiteral("nosuchgroup"), 1));
}

TEST(TemplateStore, DeletedKeysAreNotReused)
{
    ScratchDb scratch;
    scratch.AddGroup("G", "INSERT INTO G (Name, Content) VALUES ('a','1'),('b','2'),('c','3');");
    TemplateStore store;
    ASSERT_TRUE(store.Open(scratch.path));
    MessageLog log;
    // Deleting the highest ID, 3, and then adding gives 4, not 3: the fixture's AUTOINCREMENT key
    // keeps used IDs retired.
    ASSERT_TRUE(store.DeleteEntry(QStringLiteral("G"), 3));
    ASSERT_TRUE(store.AddEntry(QStringLiteral("G"), 0, QStringLiteral("d"), QStringLiteral("4")));
    const QVector<TemplateEntry> listed = store.ListEntries(QStringLiteral("G"));
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed.last().name, QStringLiteral("d"));
    EXPECT_EQ(listed.last().id, 4);
}

TEST(TemplateStore, GroupNamesCannotRunASecondStatement)
{
    ScratchDb scratch;
    scratch.AddGroup("a", "INSERT INTO a (Name, Content) VALUES ('x','1');");
    TemplateStore store;
    ASSERT_TRUE(store.Open(scratch.path));
    MessageLog log;
    // Every call below puts SQL after a table name; each must be refused or return nothing.
    const QString evil = QStringLiteral("a(x int); drop table tools; --");
    EXPECT_FALSE(store.CreateGroup(evil));
    EXPECT_FALSE(store.DropGroup(QStringLiteral("a; drop table tools")));
    EXPECT_FALSE(store.AddEntry(QStringLiteral("a (Name) values ('y'); drop table tools; --"), 0,
                                QStringLiteral("n"), QStringLiteral("c")));
    EXPECT_FALSE(store.DeleteEntry(QStringLiteral("a; drop table tools; --"), 1));
    EXPECT_TRUE(store.ListEntries(QStringLiteral("a; drop table tools; --")).isEmpty());
    EXPECT_EQ(log.shown.size(), 4);
    // Both the tools table and table a still hold their single row, so none of the extra
    // statements ran.
    EXPECT_EQ(tpl::QueryOne(scratch.path, "select count(*) from tools"), "1");
    EXPECT_EQ(tpl::QueryOne(scratch.path, "select count(*) from a"), "1");
}

TEST(TemplateStore, WithoutConnectionEverythingIsQuiet)
{
    QTemporaryDir dir;
    const QString junk = dir.path() + QStringLiteral("/scrivlet.db");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Text long enough to be read as a file header, but not a SQLite one, so Open fails.
    f.write("this is not a database, just some text that is long enough to look like a header....");
    f.close();
    TemplateStore store;
    EXPECT_FALSE(store.Open(junk));
    // After the failed Open, every call returns empty or false without showing any message.
    MessageLog log;
    EXPECT_TRUE(store.ListGroups().isEmpty());
    EXPECT_FALSE(store.CreateGroup(QStringLiteral("G")));
    EXPECT_FALSE(store.AddEntry(QStringLiteral("G"), 0, QStringLiteral("n"), QStringLiteral("c")));
    EXPECT_FALSE(store.GetContent(QStringLiteral("G"), 1));
    EXPECT_TRUE(log.shown.isEmpty());
}

} // namespace
