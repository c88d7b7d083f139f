/*
 * Tests the keyboard shortcut module against a fake host whose File and Tool menus carry command
 * ids in their actions' data. At start the module binds the registry's default keys and the tool
 * keys, and appends each bound key to its menu item's text after a tab. The key page lists the
 * menus' commands and lets keys be added or removed. Apply writes keymap.key into the program
 * folder, rebinds, and passes tool keys to the tools store. Start connects that store's read and
 * save callbacks to in-memory lists, and a message hook records dialogs instead of showing them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "host/AppDialogs.h"
#include "config/CommandIds.h"
#include "fake_host.h"
#include "options/KeyMap.h"
#include "options/KeyPage.h"
#include "options/KeysModule.h"
#include "platform/Paths.h"

using keymap::Accel;

namespace {

// A host with a small main menu (File with Save, Save As and a Recent
// submenu; Tool with one external tool), a scratch program folder and a
// tools store kept in memory.
struct KeysFixture : ::testing::Test {
    QTemporaryDir dir;
    FakeHost host;
    // What tools.read hands the module; it starts with one key for the first tool command, and
    // tools.save rewrites it.
    QVector<Accel> toolKeys{{keymap::FlagVirtKey | keymap::FlagAlt, 0x42, cmd::ToolFirst}};   // Alt+B
    // One entry per tools.save call, with the command and the keys given, so tests can count the
    // writes and check what each one carried.
    QVector<QPair<int, QVector<Accel>>> toolSaves;
    // Every message box raised by the code under test, kept as its icon and text.
    QVector<QPair<QMessageBox::Icon, QString>> messages;
    std::unique_ptr<KeysModule> module;

    void SetUp() override
    {
        // Keeps keymap.key inside the temporary folder; TearDown clears the override again.
        paths::OverrideProgramDir(dir.path());
        // The commands of these menus with their default keys.
        CommandRegistry& r = host.Commands();
        r.Add(cmd::FileNew, [] {}).Keys("Ctrl+N");
        r.Add(cmd::FileSave, [] {}).Keys("Ctrl+S");
        r.Add(cmd::FileSaveAs, [] {});
        // Copy and Print have default keys but are placed in no menu, so the page has no item for
        // them; the Apply test relies on Print's key staying in the file.
        r.Add(cmd::EditCopy, [] {}).Keys("Ctrl+C");
        r.Add(cmd::FilePrint, [] {}).Keys("Ctrl+P");
        r.Add(cmd::Options, [] {});
        // Each range registers every id from first to last with one handler that takes the id.
        r.AddRange(cmd::RecentFirst, cmd::RecentLast, [](int, bool) {});
        r.AddRange(cmd::ToolFirst, cmd::ToolLast, [](int, bool) {});
        QMenu* file = host.Menu(HostMenu::File);
        file->setTitle(QStringLiteral("&File"));
        Item(file, cmd::FileNew, "&New");
        Item(file, cmd::FileSave, "&Save");
        Item(file, cmd::FileSaveAs, "Save &As...");
        file->addSeparator();
        // The Recent submenu's command is left off the page (ItemOf returns null for it).
        QMenu* recent = file->addMenu(QStringLiteral("Recent &Files"));
        Item(recent, cmd::RecentFirst, "Recent File");
        QMenu* tool = host.Menu(HostMenu::Tool);
        tool->setTitle(QStringLiteral("&Tool"));
        Item(tool, cmd::ToolFirst, "Build");
        Item(tool, cmd::Options, "&Options");
        // Returning Ok at once means no modal box blocks a test.
        ui::messageHook = [this](QMessageBox::Icon icon, const QString&, const QString& text,
                                 QMessageBox::StandardButtons) {
            messages.append({icon, text});
            return QMessageBox::Ok;
        };
    }
    void TearDown() override
    {
        // The module is destroyed first, while the hook and the folder override are still in
        // place.
        module.reset();
        ui::messageHook = nullptr;
        paths::OverrideProgramDir(QString());
    }
    void Item(QMenu* menu, int id, const char* text)
    {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        // ActionOf finds items only through this id.
        a->setData(id);
    }
    QAction* ActionOf(int id)
    {
        // Only the top-level actions of the two menus are searched, so the Recent submenu's item
        // is never returned; null means no match.
        for (HostMenu m : {HostMenu::File, HostMenu::Tool})
            for (QAction* a : host.Menu(m)->actions())
                if (a->data().toInt() == id)
                    return a;
        return nullptr;
    }
    void Start()
    {
        // Each save replaces the whole list with the given keys, stamped with the command, and
        // reports success. Saving ToolFirst with Alt+B and Alt+T leaves two entries, both for
        // ToolFirst.
        ToolShortcutAccess tools;
        tools.read = [this] { return toolKeys; };
        tools.save = [this](int command, const QVector<Accel>& accels) {
            toolSaves.append({command, accels});
            toolKeys.clear();
            for (Accel a : accels) {
                a.command = command;
                toolKeys.append(a);
            }
            return true;
        };
        module = std::make_unique<KeysModule>(host, nullptr, tools);
    }
    std::unique_ptr<CKeyPage> OpenPage()
    {
        // The module must have registered exactly one page; calling its factory with no parent
        // builds a page, which the caller then owns.
        EXPECT_EQ(host.pages.size(), 1);
        return std::unique_ptr<CKeyPage>(static_cast<CKeyPage*>(host.pages.value(0).second(nullptr)));
    }
    bool Bound(int command, const char* key) const
    {
        // A binding counts only when both the command and the parsed key sequence match.
        for (const KeyBinding& b : host.keys)
            if (b.command == command && b.key == QKeySequence(QString::fromLatin1(key)))
                return true;
        return false;
    }
    void Press(CKeyPage& page, int command, Qt::Key key, Qt::KeyboardModifiers mods)
    {
        // The tree item is selected before the key press, so Add gives the captured key to that
        // command.
        page.Tree()->setCurrentItem(page.ItemOf(command));
        QTest::keyClick(page.HotKeyField(), key, mods);
    }
};

} // namespace

TEST_F(KeysFixture, StartUpBindsBuiltInAndToolKeysAndLabelsTheMenus)
{
    Start();
    EXPECT_TRUE(Bound(cmd::FileSave, "Ctrl+S"));
    EXPECT_TRUE(Bound(cmd::ToolFirst, "Alt+B"));
    EXPECT_EQ(ActionOf(cmd::FileSave)->text(), QStringLiteral("&Save\tCtrl+S"));
    EXPECT_EQ(ActionOf(cmd::ToolFirst)->text(), QStringLiteral("Build\tAlt+B"));
    // Save As has no default key, so its text gets no tab suffix.
    EXPECT_EQ(ActionOf(cmd::FileSaveAs)->text(), QStringLiteral("Save &As..."));
}

// A rewritten tool list brings its tools' shortcuts along.
TEST_F(KeysFixture, NewToolItemsGetTheirShortcuts)
{
    Start();
    toolKeys.append({keymap::FlagVirtKey | keymap::FlagCtrl, 0x77, cmd::ToolFirst + 1});   // Ctrl+F8
    QMenu* tool = host.Menu(HostMenu::Tool);
    QAction* added = new QAction(QStringLiteral("Lint"), tool);
    added->setData(int(cmd::ToolFirst + 1));
    // The new item goes before the second action, between Build and Options.
    tool->insertAction(tool->actions().value(1), added);
    emit host.Events().toolsChanged();
    emit host.Events().toolsChanged();   // announced twice: loaded once, later
    // Right after the signals nothing is bound yet. Binding the new tool's key waits for the event
    // loop, which qWait lets run.
    EXPECT_FALSE(Bound(cmd::ToolFirst + 1, "Ctrl+F8"));
    QTest::qWait(20);
    EXPECT_TRUE(Bound(cmd::ToolFirst + 1, "Ctrl+F8"));
    EXPECT_EQ(added->text(), QStringLiteral("Lint\tCtrl+F8"));
}

TEST_F(KeysFixture, PageShowsTheMenusCommandsAndTheirKeys)
{
    Start();
    auto page = OpenPage();
    EXPECT_EQ(page->Title(), QStringLiteral("Key"));
    EXPECT_EQ(page->PageCommand(), int(cmd::OptionsKey));
    QTreeWidget* tree = page->Tree();
    ASSERT_GE(tree->topLevelItemCount(), 2);
    // Menu titles and item texts appear without their ampersands, so "&File" shows as "File".
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("File"));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_FALSE(page->AddButton()->isEnabled());   // a menu root carries no command
    EXPECT_EQ(page->ItemOf(cmd::RecentFirst), nullptr);
    ASSERT_NE(page->ItemOf(cmd::ToolFirst), nullptr);

    tree->setCurrentItem(page->ItemOf(cmd::FileSave));
    EXPECT_EQ(page->ItemOf(cmd::FileSave)->text(0), QStringLiteral("Save"));
    EXPECT_TRUE(page->AddButton()->isEnabled());
    ASSERT_EQ(page->KeyList()->count(), 1);
    EXPECT_EQ(page->KeyList()->item(0)->text(), QStringLiteral("Ctrl+S"));

    QTest::keyClick(page->HotKeyField(), Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    // The hot key field shows the pressed combination as text.
    EXPECT_EQ(page->HotKeyField()->text(), QStringLiteral("Ctrl+Shift+F5"));
}

TEST_F(KeysFixture, AddRefusesKeysInUseAndMoreThanTen)
{
    Start();
    auto page = OpenPage();
    int changes = 0;
    QObject::connect(page.get(), &OptionPage::changed, [&] { ++changes; });

    // Ctrl+S for Save As while Save has it: the owner is named by its menu text.
    Press(*page, cmd::FileSaveAs, Qt::Key_S, Qt::ControlModifier);
    page->AddButton()->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, QMessageBox::Warning);
    // The owner is named by its raw menu text, ampersand included.
    EXPECT_EQ(messages[0].second, QStringLiteral("The shortcut already used by:' &Save', please input other."));
    // After a refusal the field is emptied and nothing is added.
    EXPECT_TRUE(page->HotKeyField()->text().isEmpty());
    EXPECT_TRUE(page->KeysOf(cmd::FileSaveAs).isEmpty());
    // The same key again for its own command is refused too.
    Press(*page, cmd::FileSave, Qt::Key_S, Qt::ControlModifier);
    page->AddButton()->click();
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(changes, 0);

    // Ctrl+N and nine more make ten.
    for (int i = 0; i < 9; ++i) {
        Press(*page, cmd::FileNew, Qt::Key(Qt::Key_F1 + i), Qt::AltModifier);
        page->AddButton()->click();
    }
    EXPECT_EQ(page->KeysOf(cmd::FileNew).size(), 10);
    EXPECT_EQ(page->KeyList()->count(), 10);
    Press(*page, cmd::FileNew, Qt::Key_F12, Qt::AltModifier);
    page->AddButton()->click();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[2].first, QMessageBox::Critical);
    EXPECT_EQ(messages[2].second, QStringLiteral("Maximum support 10 shortcut items."));
    EXPECT_EQ(page->KeysOf(cmd::FileNew).size(), 10);
    EXPECT_EQ(changes, 9);
}

// Removing Save's key and giving Save As one takes effect at once, survives a
// restart, and writes no tool keys into keymap.key; deleting the file brings
// the built-in keys back.
TEST_F(KeysFixture, ApplyWritesTheFileAndRebindsAtOnceAndAfterRestart)
{
    Start();
    auto page = OpenPage();
    page->Tree()->setCurrentItem(page->ItemOf(cmd::FileSave));
    page->KeyList()->setCurrentRow(0);
    // Removes Save's only key, Ctrl+S, which frees it for Save As.
    page->RemoveButton()->click();
    EXPECT_EQ(page->KeyList()->count(), 0);
    Press(*page, cmd::FileSaveAs, Qt::Key_S, Qt::ControlModifier);
    page->AddButton()->click();
    Press(*page, cmd::ToolFirst, Qt::Key_T, Qt::AltModifier);
    page->AddButton()->click();
    EXPECT_TRUE(messages.isEmpty());

    QString reason;
    ASSERT_TRUE(page->Apply(&reason)) << reason.toStdString();
    EXPECT_FALSE(Bound(cmd::FileSave, "Ctrl+S"));
    EXPECT_TRUE(Bound(cmd::FileSaveAs, "Ctrl+S"));
    EXPECT_EQ(ActionOf(cmd::FileSave)->text(), QStringLiteral("&Save"));
    EXPECT_EQ(ActionOf(cmd::FileSaveAs)->text(), QStringLiteral("Save &As...\tCtrl+S"));
    // Tool keys reach the tools store in one save for ToolFirst, carrying Alt+B and the added
    // Alt+T.
    ASSERT_EQ(toolSaves.size(), 1);
    EXPECT_EQ(toolSaves[0].first, int(cmd::ToolFirst));
    EXPECT_EQ(toolSaves[0].second.size(), 2);
    EXPECT_EQ(ActionOf(cmd::ToolFirst)->text(), QStringLiteral("Build\tAlt+T"));
    EXPECT_TRUE(Bound(cmd::ToolFirst, "Alt+B"));

    QVector<Accel> file;
    // The file is parsed back to check that tool commands stay out of it while keys of commands
    // missing from the page are kept.
    ASSERT_TRUE(keymap::ReadKeyMapFile(dir.filePath(QStringLiteral("keymap.key")), &file));
    bool toolInFile = false, printKept = false;
    for (const Accel& a : file) {
        toolInFile |= a.command >= cmd::ToolFirst && a.command <= cmd::ToolLast;
        printKept |= a.command == cmd::FilePrint;   // no item on the page: kept
    }
    EXPECT_FALSE(toolInFile);
    EXPECT_TRUE(printKept);

    // Restart.
    page.reset();
    module.reset();
    host.pages.clear();
    host.keys.clear();
    Start();
    EXPECT_FALSE(Bound(cmd::FileSave, "Ctrl+S"));
    EXPECT_TRUE(Bound(cmd::FileSaveAs, "Ctrl+S"));
    EXPECT_TRUE(Bound(cmd::EditCopy, "Ctrl+C"));

    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("keymap.key"))));
    // Without the file, reloading falls back to the registry's default keys and the menu labels
    // follow.
    module->LoadKeyMap();
    EXPECT_TRUE(Bound(cmd::FileSave, "Ctrl+S"));
    EXPECT_FALSE(Bound(cmd::FileSaveAs, "Ctrl+S"));
    EXPECT_EQ(ActionOf(cmd::FileSave)->text(), QStringLiteral("&Save\tCtrl+S"));
}

TEST_F(KeysFixture, ApplyThatCannotWriteKeepsTheKeysInForce)
{
    Start();
    auto page = OpenPage();
    page->Tree()->setCurrentItem(page->ItemOf(cmd::FileSave));
    page->KeyList()->setCurrentRow(0);
    page->RemoveButton()->click();
    Press(*page, cmd::ToolFirst, Qt::Key_T, Qt::AltModifier);
    page->AddButton()->click();
    // keymap.key cannot be made where a folder of that name is.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("keymap.key")));
    QString reason;
    EXPECT_FALSE(page->Apply(&reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(Bound(cmd::FileSave, "Ctrl+S"));
    EXPECT_TRUE(toolSaves.isEmpty());
}
