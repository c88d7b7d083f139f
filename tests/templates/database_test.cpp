/*
 * Tests the SQLite wrapper behind the templates. ExecuteStatement and Query run exactly one
 * statement on a DbConnection's handle. A failed change is shown as a message whose caption is the
 * database's own error text, captured by MessageLog. DbConnection::Open refuses files that are not
 * SQLite databases, paths that are not regular files, and planted journals; those checks run in a
 * child process through testutil::InChild or AsNobody, each lambda's result being the verdict.
 * ScratchDb gives a database whose tools table holds one row, and afterwards tpl::QueryOne counts
 * it over a separate connection to prove nothing changed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "as_nobody.h"
#include "in_child.h"
#include "platform/CodePage.h"
#include "template_fixture.h"
#include "templates/Database.h"

using tpl::MessageLog;
using tpl::ScratchDb;

namespace {

TEST(ExecuteStatement, RunsOneStatementAndReportsFailuresWithTheDatabaseText)
{
    ScratchDb scratch;
    DbConnection db;
    ASSERT_TRUE(db.Open(scratch.path));
    MessageLog log;
    EXPECT_TRUE(ExecuteStatement(db.Handle(), QStringLiteral("CREATE TABLE t(a)")));
    // A trailing semicolon followed by only spaces and a comment is still one statement and runs.
    EXPECT_TRUE(ExecuteStatement(db.Handle(), QStringLiteral("insert into t values (1);  -- note\n")));
    EXPECT_TRUE(log.shown.isEmpty());

    // Creating the same table twice fails. The message text names the statement, and the caption
    // carries SQLite's reason.
    EXPECT_FALSE(ExecuteStatement(db.Handle(), QStringLiteral("CREATE TABLE t(a)")));
    ASSERT_EQ(log.shown.size(), 1);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("Execute CREATE TABLE t(a) failure"));
    EXPECT_EQ(log.shown[0].caption, QStringLiteral("table t already exists"));
    EXPECT_EQ(log.shown[0].icon, QMessageBox::Critical);

    // Without a connection: false and silent.
    EXPECT_FALSE(ExecuteStatement(nullptr, QStringLiteral("CREATE TABLE u(a)")));
    // With a null handle nothing is shown, so the log still holds only the earlier message.
    EXPECT_EQ(log.shown.size(), 1);
}

TEST(ExecuteStatement, ASecondStatementIsRefusedAndNothingRuns)
{
    ScratchDb scratch;
    DbConnection db;
    ASSERT_TRUE(db.Open(scratch.path));
    MessageLog log;
    const QString smuggled = QStringLiteral("CREATE TABLE a(x int); drop table tools; --(ID INTEGER)");
    EXPECT_FALSE(ExecuteStatement(db.Handle(), smuggled));
    ASSERT_EQ(log.shown.size(), 1);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("Execute %1 failure").arg(smuggled));
    // The tail would drop tools. Refusal comes before anything runs, so even table a is never
    // made: a count of 1 means only tools exists.
    EXPECT_EQ(tpl::QueryOne(scratch.path, "select count(*) from sqlite_master where name in ('a','tools')"), "1");

    // Reading queries refuse a tail just the same and give no rows.
    int rows = 0;
    // Query applies the same one-statement rule; the callback never runs and tools keeps its row.
    EXPECT_FALSE(Query(db.Handle(), QStringLiteral("select Name from tools; delete from tools"),
                       [&](const DbRow&) { ++rows; }));
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(tpl::QueryOne(scratch.path, "select count(*) from tools"), "1");
}

TEST(QuoteSqlText, DoublesSingleQuotesOnly)
{
    // Only single quotes are doubled. Double quotes, % and $( pass through untouched, so the
    // result suits a single-quoted SQL literal and nothing else.
    EXPECT_EQ(QuoteSqlText(QStringLiteral("O'Brien's \"x\" %s $(")), QStringLiteral("O''Brien''s \"x\" %s $("));
    EXPECT_EQ(QuoteSqlText(QStringLiteral("''")), QStringLiteral("''''"));
}

TEST(TextFromDb, Utf8OrElseTheCodePage)
{
    const QByteArray utf8 = QStringLiteral("é → \xFEFF").toUtf8();
    // Valid UTF-8 is decoded as is; the byte-order-mark character inside the text is kept.
    EXPECT_EQ(TextFromDb(utf8.constData(), utf8.size()), QStringLiteral("é → \xFEFF"));
    // An older row in windows-1252 bytes ("café" with 0xE9) is not UTF-8.
    const int saved = cp::ProcessCodePage();
    // The process code page is switched for the fallback and put back afterwards. EXPECT does not
    // return early, so the restore always runs.
    cp::SetProcessCodePage(1252);
    const QByteArray legacy("caf\xe9", 4);
    EXPECT_EQ(TextFromDb(legacy.constData(), legacy.size()), QStringLiteral("café"));
    cp::SetProcessCodePage(saved);
}

TEST(DbConnection, ForeignOrCorruptFilesDoNotOpen)
{
    QTemporaryDir dir;
    const QString text = dir.path() + QStringLiteral("/text.db");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    DbConnection db;
    // 4096 bytes of 'x' have no SQLite header, so Open fails and IsOpen stays false.
    EXPECT_FALSE(db.Open(text));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(QFileInfo(text).size(), 4096);  // left alone

    // A missing file is created empty and opens.
    EXPECT_TRUE(db.Open(dir.path() + QStringLiteral("/new.db")));
    int rows = 0;
    EXPECT_TRUE(Query(db.Handle(), QStringLiteral("SELECT name FROM sqlite_master"), [&](const DbRow&) { ++rows; }));
    EXPECT_EQ(rows, 0);

    // A folder that does not exist cannot hold a new file.
    EXPECT_FALSE(db.Open(dir.path() + QStringLiteral("/no/such/folder/x.db")));
}

// A FIFO, a device or a folder where the database belongs (directly or
// through a link) fails the open at once instead of blocking the start or
// being read as endless zeros.
TEST(DbConnection, NonRegularFilesAreRefusedWithoutBlocking)
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo.db")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.constData(), QFile::encodeName(dir.filePath(QStringLiteral("link.db"))).constData()), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(dir.filePath(QStringLiteral("zero.db"))).constData()), 0);
    ASSERT_EQ(::symlink("missing", QFile::encodeName(dir.filePath(QStringLiteral("dangling.db"))).constData()), 0);
    // The cases are a FIFO, a link to it, a link to /dev/zero, a dangling link, and the temporary
    // folder itself (".").
    for (const char* name : {"fifo.db", "link.db", "zero.db", "dangling.db", "."}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(testutil::InChild([&] {
            DbConnection db;
            return !db.Open(path) && !db.IsOpen();
        })) << name;
    }
    // The failed open through the dangling link must not create the file it points to.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

// Anything but a regular file where SQLite keeps its journal (a FIFO, or a
// link to some other file) is neither waited on nor written through: the
// database reads, a change fails with a message, and the file the link
// names keeps its bytes.
TEST(DbConnection, ForeignJournalIsNeverOpened)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious bytes that are no journal");
    }
    struct Case {
        const char* name;
        std::function<int(const QByteArray&)> plant;
    };
    const Case cases[] = {
        {"fifo", [](const QByteArray& at) { return ::mkfifo(at.constData(), 0600); }},
        {"link", [&](const QByteArray& at) { return ::symlink(QFile::encodeName(victim).constData(), at.constData()); }},
    };
    for (const Case& c : cases) {
        ScratchDb scratch;
        // SQLite's rollback journal is the database path with "-journal" appended. The planted
        // FIFO or link sits there before the connection opens.
        const QByteArray journal = QFile::encodeName(scratch.path) + "-journal";
        ASSERT_EQ(c.plant(journal), 0) << c.name;
        EXPECT_TRUE(testutil::InChild([&] {
            DbConnection db;
            if (!db.Open(scratch.path))
                return false;
            int rows = 0;
            const bool read = Query(db.Handle(), QStringLiteral("select Name from tools"), [&](const DbRow&) { ++rows; });
            MessageLog log;
            const bool changed = ExecuteStatement(db.Handle(), QStringLiteral("delete from tools"));
            // The verdict needs a working read that yields the one row, a refused delete, and
            // exactly one message.
            return read && rows == 1 && !changed && log.shown.size() == 1;
        })) << c.name;
        struct stat st;
        // lstat looks at the link itself rather than its target. The entry must still not be a
        // regular file, so nothing replaced it.
        ASSERT_EQ(::lstat(journal.constData(), &st), 0) << c.name;
        EXPECT_FALSE(S_ISREG(st.st_mode)) << c.name;
        // (A plain connection would wait on the FIFO: take it away first.)
        ASSERT_EQ(::unlink(journal.constData()), 0) << c.name;
        // The plain connection, with the journal gone, still counts one row: the refused delete
        // left no trace.
        EXPECT_EQ(tpl::QueryOne(scratch.path, "select count(*) from tools"), "1") << c.name;
    }
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("precious bytes that are no journal"));
}

TEST(DbConnection, ReadOnlyDatabaseOrFolderReadsButRefusesChanges)
{
    // A read-only file, and a writable file in a read-only folder (no room
    // for SQLite's journal).
    ScratchDb readOnlyFile, readOnlyFolder;
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(readOnlyFile.path, readOnly);
    testutil::GiveToNobody(readOnlyFile.dir.path());
    testutil::GiveToNobody(readOnlyFolder.dir.path());
    // The folder keeps read and execute, so the database inside opens and reads, but no journal
    // can be created beside it.
    QFile::setPermissions(readOnlyFolder.dir.path(), readOnly | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                         QFileDevice::ExeOther);
    for (const ScratchDb* scratch : {&readOnlyFile, &readOnlyFolder}) {
        EXPECT_TRUE(testutil::AsNobody([&] {
            DbConnection db;
            if (!db.Open(scratch->path))
                return testutil::Check(false, "open");
            int rows = 0;
            Query(db.Handle(), QStringLiteral("select Name from tools"), [&](const DbRow&) { ++rows; });
            MessageLog log;
            const bool changed = ExecuteStatement(db.Handle(), QStringLiteral("delete from tools"));
            // The caption must be non-empty, carrying the database's reason for refusing the
            // change.
            return testutil::Check(rows == 1 && !changed && log.shown.size() == 1 && !log.shown[0].caption.isEmpty(),
                                   "rows read, change refused with the database's reason");
        })) << scratch->path.toStdString();
        EXPECT_EQ(tpl::QueryOne(scratch->path, "select count(*) from tools"), "1");
    }
    // Owner write is given back so the temporary folder and its contents can be removed.
    QFile::setPermissions(readOnlyFolder.dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner);
}

TEST(DbConnection, LockedDatabaseFailsTheChangeWithAMessage)
{
    ScratchDb scratch;
    DbConnection db;
    ASSERT_TRUE(db.Open(scratch.path));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(scratch.path).constData(), &other), SQLITE_OK);
    // A second raw connection holds an exclusive lock, so the delete through db has to fail with
    // SQLite's "database is locked".
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    MessageLog log;
    EXPECT_FALSE(ExecuteStatement(db.Handle(), QStringLiteral("delete from tools")));
    ASSERT_EQ(log.shown.size(), 1);
    EXPECT_EQ(log.shown[0].caption, QStringLiteral("database is locked"));
    // Rolling back and closing releases the lock before the row count.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(tpl::QueryOne(scratch.path, "select count(*) from tools"), "1");
}

TEST(DatabasePath, FirstRunCopiesTheShippedFileIntoTheUserFolder)
{
    QTemporaryDir data, user;
    const QString shipped = data.path() + QStringLiteral("/scrivlet.db");
    tpl::RunSql(shipped, "CREATE TABLE tools(ID INTEGER PRIMARY KEY, Name text); INSERT INTO tools(Name) VALUES('x');");
    QFile::setPermissions(shipped, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    const QString path = DatabasePathFor(user.path(), data.path());
    EXPECT_EQ(path, user.path() + QStringLiteral("/scrivlet.db"));
    EXPECT_EQ(tpl::QueryOne(path, "select Name from tools"), "x");
    // The shipped file is read-only, but the user's copy must be writable, and no file with a
    // .part suffix may be left beside it.
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));

    // The user's own copy is never replaced.
    tpl::RunSql(path, "UPDATE tools SET Name='mine'");
    // A second call returns the same path and keeps the user's edited row.
    EXPECT_EQ(DatabasePathFor(user.path(), data.path()), path);
    EXPECT_EQ(tpl::QueryOne(path, "select Name from tools"), "mine");

    // Portable use: program and data folder are one, nothing is copied.
    QTemporaryDir portable;
    // When both folders are one path, the result lies in that folder and no file is created there.
    EXPECT_EQ(DatabasePathFor(portable.path(), portable.path()), portable.path() + QStringLiteral("/scrivlet.db"));
    EXPECT_FALSE(QFile::exists(portable.path() + QStringLiteral("/scrivlet.db")));
}

TEST(ShippedDatabase, HoldsTheToolsTableAndTemplateGroups)
{
    // SV_BIN_DIR is a compile-time definition; the shipped database is looked up in db beside the
    // binary folder.
    const QString path = QStringLiteral(SV_BIN_DIR) + QStringLiteral("/../db/scrivlet.db");
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    DbConnection db;
    ASSERT_TRUE(db.Open(path));
    int tools = 0;
    bool namesFilled = true;
    EXPECT_TRUE(Query(db.Handle(), QStringLiteral("select Name,ID,Flags,Filters,Shortcut from tools"),
                      [&](const DbRow& row) {
                          ++tools;
                          namesFilled = namesFilled && !row.Text(0).isEmpty();
                      }));
    EXPECT_GE(tools, 3);
    EXPECT_TRUE(namesFilled);
    // The callback is empty: only the query's success, showing that these columns exist, is
    // checked.
    EXPECT_TRUE(Query(db.Handle(), QStringLiteral("select Command,Dir,Filters,Flags,Name from tools where ID=1"), {}));
    // Template contents are stored with CR LF line ends only.
    EXPECT_EQ(tpl::QueryOne(path, "select count(*) from Cpp where Content like '%' || char(10) || '%' "
                                  "and replace(Content, char(13,10), '') like '%' || char(10) || '%'"),
              "0");
}

} // namespace
