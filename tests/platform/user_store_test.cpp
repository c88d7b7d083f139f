/*
 * Tests a registry-like store that keeps values under backslash-separated key paths in an ini
 * file. The fixture points the store at a file in a temporary folder; an empty path returns to the
 * default file under XDG_CONFIG_HOME.
 */
#include <gtest/gtest.h>

#include "platform/UserStore.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class UserStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override { userstore::SetFilePath(dir.filePath("registry.ini")); }
    // Clearing the override keeps later tests from writing into this deleted folder.
    void TearDown() override { userstore::SetFilePath(QString()); }
};

TEST_F(UserStoreTest, ValuesUnderKeyPaths)
{
    const QString recent = "Software\\Scrivlet\\Recent Document List";
    ASSERT_TRUE(userstore::WriteInt(recent, "DocumentCount", 2));
    ASSERT_TRUE(userstore::WriteString(recent, "Document1", "/home/u/a long path " + QString(300, 'x')));
    ASSERT_TRUE(userstore::WriteString("Software\\Scrivlet\\Find", "0", "needle"));

    // Lookups ignore the case of both the key path and the value name.
    EXPECT_EQ(userstore::ReadInt("software\\scrivlet\\recent document list", "documentcount", 0), 2);
    // The 20-character prefix plus 300 x makes 320 characters, read back whole.
    EXPECT_EQ(userstore::ReadString(recent, "Document1").size(), 320); // never cut
    // Value and subkey names come back in the order they were written.
    EXPECT_EQ(userstore::ValueNames(recent), QStringList({"DocumentCount", "Document1"}));
    EXPECT_EQ(userstore::SubKeyNames("Software\\Scrivlet"), QStringList({"Recent Document List", "Find"}));
    EXPECT_TRUE(QFile(dir.filePath("registry.ini")).size() > 0);

    ASSERT_TRUE(userstore::DeleteValue(recent, "Document1"));
    EXPECT_FALSE(userstore::HasValue(recent, "Document1"));
    EXPECT_EQ(userstore::ReadString(recent, "Document1", "gone"), "gone");

    // Deleting a key also removes everything under it.
    ASSERT_TRUE(userstore::DeleteKey("Software\\Scrivlet"));
    EXPECT_FALSE(userstore::KeyExists(recent));
    EXPECT_FALSE(userstore::KeyExists("Software\\Scrivlet\\Find"));
}

TEST(UserStore, LivesInTheXdgConfigFolder)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    userstore::SetFilePath(QString());
    // The default file is scrivlet/registry.ini inside XDG_CONFIG_HOME.
    EXPECT_EQ(userstore::FilePath(), dir.path() + "/scrivlet/registry.ini");
    EXPECT_TRUE(userstore::WriteInt("Software\\Scrivlet", "x", 1));
    EXPECT_TRUE(QFile::exists(dir.path() + "/scrivlet/registry.ini"));
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
    // The override is cleared again after the environment is restored.
    userstore::SetFilePath(QString());
}


} // namespace
