// The recent-files list: order, size limits, the per-user store and the menu.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTemporaryDir>

#include "app/RecentFiles.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "fake_host.h"
#include "platform/UserStore.h"

namespace {

// The user-store section the list is written to; tests read its "DocumentN" values and
// "DocumentCount" straight from it.
const QString kKey = QStringLiteral("Software\\Scrivlet\\Recent Document List");

// Each test gets its own settings folder and user-store file inside a fresh temporary folder, so
// no test sees entries another one stored.
struct RecentFixture : ::testing::Test {
    QTemporaryDir dir;
    AppSettings settings{dir.path()};
    ScopedSettings installed{settings};
    void SetUp() override { userstore::SetFilePath(dir.filePath("registry.ini")); }
    void TearDown() override { userstore::SetFilePath(QString()); }
};

TEST_F(RecentFixture, NewestFirstFullListDropsTheOldestAndTheStoreFollows)
{
    // A size of 12 with 13 opens below makes the list overflow by exactly one.
    settings.WriteInt("EDITOR", "MRUSize", 12);
    FakeHost host;
    RecentFiles recent(host, nullptr);
    for (int i = 1; i <= 13; ++i)
        emit host.Events().fileOpenedByUser(QStringLiteral("/f%1.txt").arg(i));
    // After the loop the list holds /f13 down to /f2. Reopening /f5 in upper case matches its
    // entry, which moves to the top as /F5.TXT, so the count stays 12.
    emit host.Events().fileOpenedByUser(QStringLiteral("/F5.TXT"));   // case ignored: moves to the top
    const QStringList e = recent.Entries();
    ASSERT_EQ(e.size(), 12);
    EXPECT_EQ(e.first(), QStringLiteral("/F5.TXT"));
    EXPECT_FALSE(e.contains(QStringLiteral("/f1.txt")));
    EXPECT_EQ(userstore::ReadString(kKey, "Document1"), QStringLiteral("/F5.TXT"));
    EXPECT_EQ(userstore::ReadInt(kKey, "DocumentCount", 0), 12);

    // The menu mirrors the list in order; each item carries its command id, counting up from
    // cmd::RecentFirst.
    QMenu* menu = host.Menu(HostMenu::Recent);
    ASSERT_EQ(menu->actions().size(), 12);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("&1 /F5.TXT"));
    EXPECT_EQ(menu->actions().first()->data().toInt(), int(cmd::RecentFirst));

    // Shrinking keeps the newest four entries, with /F5.TXT still first.
    recent.SetSize(4);
    EXPECT_EQ(recent.Entries().size(), 4);
    EXPECT_EQ(recent.Entries().first(), QStringLiteral("/F5.TXT"));
    // The values beyond the new size go at the next write.
    emit host.Events().fileOpenedByUser(QStringLiteral("/g.txt"));
    EXPECT_EQ(recent.Entries().size(), 4);
    EXPECT_FALSE(userstore::HasValue(kKey, "Document5"));
}

// Each item has a key of its own (1 to 9, then 10 as "1&0", none later), and
// an "&" in a file name is shown, not taken for a key.
TEST_F(RecentFixture, MenuItemsShareNoKeyAndShowAmpersands)
{
    settings.WriteInt("EDITOR", "MRUSize", 12);
    FakeHost host;
    RecentFiles recent(host, nullptr);
    // Opening 12 down to 1 puts /f1.txt first and /f12.txt last, with /a&b.txt second.
    for (int i = 12; i >= 1; --i)
        emit host.Events().fileOpenedByUser(i == 2 ? QStringLiteral("/a&b.txt") : QStringLiteral("/f%1.txt").arg(i));
    QStringList texts;
    for (QAction* a : host.Menu(HostMenu::Recent)->actions())
        texts << a->text();
    ASSERT_EQ(texts.size(), 12);
    EXPECT_EQ(texts[0], QStringLiteral("&1 /f1.txt"));
    EXPECT_EQ(texts[1], QStringLiteral("&2 /a&&b.txt"));
    EXPECT_EQ(texts[8], QStringLiteral("&9 /f9.txt"));
    EXPECT_EQ(texts[9], QStringLiteral("1&0 /f10.txt"));
    EXPECT_EQ(texts[10], QStringLiteral("11 /f11.txt"));
    EXPECT_EQ(texts[11], QStringLiteral("12 /f12.txt"));
}

TEST_F(RecentFixture, SizesAreClampedAndAMissingFileLeavesTheList)
{
    // The store claims 40 entries but holds only Document1, a file that was never created.
    userstore::WriteInt(kKey, "DocumentCount", 40);
    userstore::WriteString(kKey, "Document1", dir.filePath("gone.txt"));
    FakeHost host;
    RecentFiles recent(host, nullptr);
    // ClampSize bounds a size to 2 through 16, so 40 gives 16 and 0 gives 2.
    EXPECT_EQ(RecentFiles::ClampSize(40), 16);
    EXPECT_EQ(RecentFiles::ClampSize(0), 2);
    ASSERT_EQ(recent.Entries().size(), 1);
    // Only the command of the one loaded entry is enabled; the next slot is not.
    EXPECT_TRUE(host.Commands().State(cmd::RecentFirst).enabled);
    EXPECT_FALSE(host.Commands().State(cmd::RecentFirst + 1).enabled);
}

TEST_F(RecentFixture, EmptyListShowsADisabledPlaceholder)
{
    // With nothing stored, the menu holds a single disabled "(empty)" item.
    FakeHost host;
    RecentFiles recent(host, nullptr);
    QMenu* menu = host.Menu(HostMenu::Recent);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("(empty)"));
    EXPECT_FALSE(menu->actions().first()->isEnabled());
}

} // namespace
