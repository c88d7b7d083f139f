/*
 * Checks the favorites store through Read, Write and Add, which keep paths under numbered keys of
 * the FAVORITE section of whatever settings ScopedSettings has installed. The fixture gives each
 * test its own settings file in a temporary folder, so no entries leak between tests. The cases
 * cover reading that stops at a gap, duplicate and unusable paths in Add, the limit of 100
 * entries, exact round trips through the file, and settings with no file behind them.
 */
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "config/AppSettings.h"
#include "filepane/Favorites.h"

namespace {

// Members are destroyed in reverse order, so scoped uninstalls the settings before they are
// deleted and before the temporary folder is removed.
class FavoritesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<AppSettings>(dir.path());
        scoped = std::make_unique<ScopedSettings>(*settings);
    }
    QTemporaryDir dir;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ScopedSettings> scoped;
};

} // namespace

TEST_F(FavoritesTest, ReadStopsAtTheFirstEmptyKey)
{
    Settings().WriteString("FAVORITE", "1", "/a");
    Settings().WriteString("FAVORITE", "2", "/b");
    Settings().WriteString("FAVORITE", "4", "/d");
    // Key 3 is missing, so /d under key 4 is never read.
    EXPECT_EQ(favorites::Read(), (QStringList{"/a", "/b"}));
}

TEST_F(FavoritesTest, AddFillsTheFirstGapAndRefusesDuplicates)
{
    // n receives the 1-based slot the path went into, or the slot where it already was.
    int n = 0;
    EXPECT_EQ(favorites::Add("/a", &n), favorites::AddResult::Added);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(favorites::Add("/b", &n), favorites::AddResult::Added);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(favorites::Add("/a", &n), favorites::AddResult::AlreadyThere);
    // The duplicate is not added again; n reports slot 1, where /a already sits.
    EXPECT_EQ(n, 1);
    // Exact comparison: another spelling is another entry.
    EXPECT_EQ(favorites::Add("/A", &n), favorites::AddResult::Added);
    EXPECT_EQ(favorites::Read(), (QStringList{"/a", "/b", "/A"}));

    // Empty paths and paths with a line break are refused without writing anything, so the count
    // stays at three.
    EXPECT_EQ(favorites::Add("", &n), favorites::AddResult::Unusable);
    EXPECT_EQ(favorites::Add("/line\nbreak", &n), favorites::AddResult::Unusable);
    EXPECT_EQ(favorites::Read().size(), 3);
}

TEST_F(FavoritesTest, The101stReplacesThe100th)
{
    QStringList paths;
    for (int i = 1; i <= 100; ++i)
        paths.append(QStringLiteral("/f%1").arg(i));
    ASSERT_TRUE(favorites::Write(paths));
    int n = 0;
    // The list is full, so the new path overwrites slot 100. /f1 to /f99 stay and /f100 is gone.
    EXPECT_EQ(favorites::Add("/new", &n), favorites::AddResult::Replaced100);
    EXPECT_EQ(n, 100);
    const QStringList now = favorites::Read();
    ASSERT_EQ(now.size(), 100);
    EXPECT_EQ(now[98], "/f99");
    EXPECT_EQ(now[99], "/new");
    // Write keeps only the first 100.
    paths.append("/f101");
    ASSERT_TRUE(favorites::Write(paths));
    EXPECT_EQ(favorites::Read().size(), 100);
}

TEST_F(FavoritesTest, PathsSurviveExactly)
{
    const QString longPath = "/" + QString(300, QChar('d')) + "/end";
    const QStringList paths = {longPath, "/ends in blank ", " /starts with blank", "/\"quoted\"",
                               "/with = sign", "/ümlaut/日本"};
    ASSERT_TRUE(favorites::Write(paths));
    // A second settings object on the same file (as after a restart).
    AppSettings again(dir.path());
    ScopedSettings use(again);
    EXPECT_EQ(favorites::Read(), paths);
    EXPECT_EQ(favorites::Add(longPath), favorites::AddResult::AlreadyThere);

    // Rewriting with fewer entries leaves no stale keys behind.
    ASSERT_TRUE(favorites::Write({"/only"}));
    EXPECT_EQ(favorites::Read(), QStringList{"/only"});
    // Key 2 reads empty, so Read, which stops at the first empty key, cannot bring back stale
    // entries.
    EXPECT_TRUE(Settings().ReadString("FAVORITE", "2").isEmpty());
}

TEST_F(FavoritesTest, WorksWithoutASettingsFile)
{
    AppSettings memory{AppSettings::InMemory{}};
    ScopedSettings use(memory);
    EXPECT_TRUE(favorites::Read().isEmpty());
    // In-memory settings cannot be written out, so Add reports WriteFailed, and Read finds nothing
    // to return.
    EXPECT_EQ(favorites::Add("/a"), favorites::AddResult::WriteFailed);
}
