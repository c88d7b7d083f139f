// The command registry and the module host's set-once answers.
#include <gtest/gtest.h>

#include "host/CommandRegistry.h"
#include "app/MainFrame.h"
#include "app/Modules.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "config/StringTable.h"
#include "host/Menus.h"
#include "fake_host.h"

#include <QAction>

namespace {

TEST(CommandRegistry, RunsRegisteredHandlersWithTheirRulesAndRefusesTheRest)
{
    CommandRegistry registry;
    QList<int> ran;
    bool enabled = false;
    registry.Register(cmd::SearchFind, [&](int id, bool fromKey) { ran << id << int(fromKey); },
                      [&](int) { return CommandState{enabled, true}; });
    registry.RegisterRange(cmd::ToolFirst, cmd::ToolLast, [&](int id, bool) { ran << id; });

    EXPECT_FALSE(registry.Execute(cmd::SearchFind)) << "disabled by its rule";
    enabled = true;
    EXPECT_TRUE(registry.Execute(cmd::SearchFind, true));
    EXPECT_TRUE(registry.State(cmd::SearchFind).checked);
    EXPECT_TRUE(registry.Execute(cmd::ToolFirst + 5));
    EXPECT_EQ(ran, (QList<int>{cmd::SearchFind, 1, cmd::ToolFirst + 5}));

    EXPECT_FALSE(registry.IsRegistered(cmd::SearchReplace));
    EXPECT_FALSE(registry.Execute(cmd::SearchReplace));
    EXPECT_FALSE(registry.State(cmd::SearchReplace).enabled) << "an unregistered id is disabled";
}

TEST(CommandRegistry, RegisteringAnIdTwiceIsAProgrammingError)
{
    CommandRegistry registry;
    registry.Register(cmd::SearchFind, [] {});
    registry.RegisterRange(cmd::ToolFirst, cmd::ToolLast, [](int, bool) {});
    EXPECT_THROW(registry.Register(cmd::SearchFind, [] {}), std::logic_error);
    EXPECT_THROW(registry.RegisterRange(cmd::ToolLast, cmd::ToolLast + 1, [](int, bool) {}), std::logic_error);
    EXPECT_THROW(registry.Register(cmd::ToolFirst + 3, [] {}), std::logic_error);
}

// A registration carries its presentation: the menu text (a range numbers
// its items), the help and tool tip (which become string number `id`), the
// default keys in id order, the icon and the check mark.
TEST(CommandRegistry, RegistrationCarriesTextHelpKeysIconAndCheckMark)
{
    CommandRegistry registry;
    registry.Add(cmd::SearchReplace, [] {})
        .Text("&Replace...").Help("Find and replace text\nReplace").Keys("Ctrl+R; Ctrl+H").Icon("edit-find-replace");
    registry.Add(cmd::FileNew, [] {}).Keys("Ctrl+N");
    registry.AddRange(cmd::FoldCollapseLevel1, cmd::FoldCollapseLevel8, [](int, bool) {}).Text("Level &%1").Checkable();
    registry.Add(cmd::SearchFind, [] {});

    EXPECT_EQ(registry.MenuText(cmd::SearchReplace), QStringLiteral("&Replace..."));
    EXPECT_EQ(registry.MenuText(cmd::FoldCollapseLevel1 + 2), QStringLiteral("Level &3"));
    EXPECT_TRUE(registry.IsCheckable(cmd::FoldCollapseLevel8));
    EXPECT_FALSE(registry.IsCheckable(cmd::SearchReplace));
    EXPECT_EQ(registry.IconName(cmd::SearchReplace), QStringLiteral("edit-find-replace"));
    EXPECT_TRUE(registry.MenuText(cmd::SearchFind).isEmpty());
    EXPECT_EQ(registry.Look(cmd::SearchFind + 100000), nullptr);

    EXPECT_EQ(CommandHelpText(cmd::SearchReplace), QStringLiteral("Find and replace text"));
    EXPECT_EQ(CommandToolTip(cmd::SearchReplace), QStringLiteral("Replace"));

    const QVector<KeyBinding> keys = DefaultKeyTable(registry);
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys[0].command, cmd::FileNew);
    EXPECT_EQ(keys[1].key, QKeySequence(QStringLiteral("Ctrl+R")));
    EXPECT_EQ(keys[2].key, QKeySequence(QStringLiteral("Ctrl+H"))) << "the last one is the one menus show";
}

// A module attaches after the frame has built its menus: its items take the
// registered text, help and check mark then, and its default keys work
// while nobody has replaced the key table; a translated text stays.
TEST(CommandRegistry, LateRegistrationFillsTheFramesItemsAndKeys)
{
    AppSettings settings{AppSettings::InMemory{}};
    ScopedSettings scoped(settings);
    CMainFrame frame;
    QAction* find = frame.Action(cmd::SearchFind);
    QAction* replace = frame.Action(cmd::SearchReplace);
    ASSERT_TRUE(find && replace);
    EXPECT_TRUE(find->text().isEmpty());
    replace->setText(QStringLiteral("&Ersetzen..."));

    int runs = 0;
    frame.Commands().Add(cmd::SearchFind, [&runs] { ++runs; })
        .Text("&Find...").Help("Find text\nFind").Keys("Ctrl+F").Checkable();
    frame.Commands().Add(cmd::SearchReplace, [] {}).Text("&Replace...");
    EXPECT_EQ(find->text(), QStringLiteral("&Find...\tCtrl+F"));
    EXPECT_EQ(find->statusTip(), QStringLiteral("Find text"));
    EXPECT_TRUE(find->isCheckable());
    EXPECT_EQ(replace->text(), QStringLiteral("&Ersetzen..."));
    bool bound = false;
    for (const KeyBinding& k : frame.KeyTable())
        bound = bound || (k.command == cmd::SearchFind && k.key == QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_TRUE(bound);
}

// Every module of the program attaches to one host without claiming an id or
// a single answer another module already has.
TEST(Modules, AllModulesAttachToOneHostWithoutConflicts)
{
    FakeHost host;
    QObject owner;
    EXPECT_NO_THROW(CreateModules(host, &owner));
}

} // namespace
