// The command registry and the module host's set-once answers.
#include <gtest/gtest.h>

#include "host/CommandRegistry.h"
#include "app/Modules.h"
#include "config/CommandIds.h"
#include "fake_host.h"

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

// Every module of the program attaches to one host without claiming an id or
// a single answer another module already has.
TEST(Modules, AllModulesAttachToOneHostWithoutConflicts)
{
    FakeHost host;
    QObject owner;
    EXPECT_NO_THROW(CreateModules(host, &owner));
}

} // namespace
