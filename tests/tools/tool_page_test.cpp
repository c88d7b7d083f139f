// The Tool page of the options dialog, which the tools module adds.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <sqlite3.h>

#include "config/StringTable.h"
#include "tools/ToolPage.h"
#include "tools/ToolStore.h"

namespace {

TEST(ToolPage, EditsTheWorkingListAndWritesItWhole)
{
    QVector<ToolRecord> stored(2);
    stored[0].name = "make";
    stored[0].command = "make -j2 'a?b'";
    stored[0].flags = tool::RunInCommandWindow;
    stored[1].name = "grep";
    stored[1].flags = tool::RequireOpenFile | tool::ReloadAfterRun;
    QVector<ToolRecord> written;
    CToolPage page([&] { return stored; }, [&](const QVector<ToolRecord>& t) { written = t; return true; }, nullptr);
    page.Load();
    EXPECT_EQ(page.command->text(), "make -j2 'a?b'") << "a question mark is part of the command";
    EXPECT_TRUE(page.flag[2]->isEnabled());
    EXPECT_FALSE(page.filters->isEnabled()) << "filters need an open file";
    page.flag[0]->setChecked(false);
    EXPECT_FALSE(page.flag[2]->isEnabled());
    page.list->setCurrentRow(1);
    EXPECT_TRUE(page.flag[4]->isChecked());
    EXPECT_TRUE(page.filters->isEnabled());
    page.filters->setText("*.c;*.h");
    page.up->click();                        // grep, make
    page.add->click();                       // grep, make, <New Tool>
    EXPECT_EQ(page.name->text(), "<New Tool>");
    page.name->setText("lint");
    emit page.name->textEdited("lint");
    EXPECT_EQ(page.list->item(2)->text(), "lint");
    ASSERT_TRUE(page.Apply(nullptr));
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[0].name, "grep");
    EXPECT_EQ(written[0].filters, "*.c;*.h");
    EXPECT_EQ(written[1].flags, 0) << "the first tool's box was cleared";
    EXPECT_EQ(written[2].name, "lint");
    EXPECT_EQ(written[2].dir, "$(FILE_PATH)");
    EXPECT_EQ(written[2].flags, tool::RunInCommandWindow | tool::ExpandCommandWindow);
    page.list->setCurrentRow(0);
    page.remove->click();
    EXPECT_EQ(page.list->count(), 2);
    EXPECT_EQ(page.name->text(), "make");
    ASSERT_TRUE(page.Apply(nullptr));
    EXPECT_EQ(written.size(), 2);
    EXPECT_EQ(written[0].name, "make");
}

// A shipped tool reads in the interface language on the page as in the
// menu; applying without renaming it keeps its stored name (so the menu
// still translates it), and a new name typed over it is stored.
TEST(ToolPage, ShippedToolsShowTranslatedNamesAndKeepTheirStoredOnes)
{
    SetUiStringTranslator([](int id, const QString& builtIn) {
        return id == 2411 ? QStringLiteral("Mit make bauen") : builtIn;
    });
    QVector<ToolRecord> stored(2);
    stored[0].name = "Build with make";
    stored[1].name = "grep";
    CToolPage page([&] { return stored; }, [&](const QVector<ToolRecord>& t) { stored = t; return true; }, nullptr);
    page.Load();
    EXPECT_EQ(page.list->item(0)->text(), "Mit make bauen");
    EXPECT_EQ(page.name->text(), "Mit make bauen");
    page.command->setText("make -j2");
    emit page.command->textEdited("make -j2");
    ASSERT_TRUE(page.Apply(nullptr));
    EXPECT_EQ(stored[0].name, "Build with make");
    EXPECT_EQ(stored[0].command, "make -j2");
    page.Load();
    page.name->setText("Bauen");
    emit page.name->textEdited("Bauen");
    ASSERT_TRUE(page.Apply(nullptr));
    EXPECT_EQ(stored[0].name, "Bauen");
    SetUiStringTranslator(nullptr);
}

// The Key page stores a tool's shortcut by the tool's name while the
// dialog is open; the Tool page, applied after it, keeps that shortcut for
// the tool however it was renamed or moved (it used to write back the
// shortcuts it read at opening, and the new key was lost).
TEST(ToolPage, KeepsShortcutsStoredSinceItOpened)
{
    QVector<ToolRecord> stored(2);
    stored[0].name = "make";
    stored[1].name = "grep";
    stored[1].shortcut = "65545";
    CToolPage page([&] { return stored; }, [&](const QVector<ToolRecord>& t) { stored = t; return true; }, nullptr);
    page.Load();
    stored[0].shortcut = "4325401";          // the Key page gives make Ctrl+Alt+B
    page.name->setText("make all");
    emit page.name->textEdited("make all");
    page.down->click();                      // grep, make all
    page.add->click();                       // grep, make all, <New Tool>
    ASSERT_TRUE(page.Apply(nullptr));
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].shortcut, "65545");
    EXPECT_EQ(stored[1].name, "make all");
    EXPECT_EQ(stored[1].shortcut, "4325401");
    EXPECT_EQ(stored[2].shortcut, "");

    // Once applied, the page's rows are the stored ones, under their new names.
    stored[1].shortcut = "7340057";
    ASSERT_TRUE(page.Apply(nullptr));
    EXPECT_EQ(stored[1].shortcut, "7340057");
}

// A write that fails part-way leaves the stored tools as they were (the
// table used to be emptied first and the failed rows were simply gone),
// and the page says so instead of closing as if the tools were kept.
TEST(ToolPage, FailedWriteKeepsTheStoredToolsAndIsReported)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE tools(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name varchar(64) NOT NULL DEFAULT '',"
                           " Command text NOT NULL DEFAULT '', Dir text, Shortcut text NOT NULL DEFAULT '',"
                           " Filters text NOT NULL DEFAULT '', Flags INTEGER NOT NULL DEFAULT 0);"
                           // A row the database refuses, as a full disk or a locked file would.
                           "CREATE TRIGGER refuse BEFORE INSERT ON tools WHEN new.Name = 'refused'"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const ToolStore store(db);
    QVector<ToolRecord> kept(1);
    kept[0].name = "make";
    kept[0].command = "make";
    ASSERT_TRUE(store.WriteAll(kept));

    QVector<ToolRecord> edited(2);
    edited[0].name = "lint";
    edited[1].name = "refused";
    EXPECT_FALSE(store.WriteAll(edited));
    const QVector<ToolRecord> stored = store.ReadAll();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, "make");

    CToolPage page([&] { return store.ReadAll(); },
                   [&](const QVector<ToolRecord>& t) { return store.WriteAll(t); }, nullptr);
    page.Load();
    page.add->click();
    page.name->setText("refused");
    QString reason;
    EXPECT_FALSE(page.Apply(&reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(page.list->count(), 2) << "the page keeps what was typed";
    EXPECT_EQ(store.ReadAll().size(), 1);
    sqlite3_close(db);
}

} // namespace
