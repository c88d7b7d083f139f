#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "filepane/PaneIconProvider.h"

// Types and icons come from the name alone (a file that does not exist, or
// whose contents say otherwise, gets the type of its extension), once per
// extension.
TEST(PaneIconProvider, ByExtensionWithoutReadingFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    filepane::PaneIconProvider p;
    EXPECT_EQ(p.type(QFileInfo(dir.path())), "Folder");
    EXPECT_FALSE(p.icon(QFileInfo(dir.path())).isNull());
    EXPECT_EQ(p.type(QFileInfo("/")), "Drive");

    const QString c = p.type(QFileInfo(dir.path() + "/missing.c"));
    EXPECT_FALSE(c.isEmpty());
    EXPECT_EQ(p.type(QFileInfo(dir.path() + "/OTHER.C")), c);      // case of the extension ignored
    EXPECT_NE(p.type(QFileInfo(dir.path() + "/x.png")), c);
    EXPECT_EQ(p.type(QFileInfo(dir.path() + "/x.zzqq")), "ZZQQ File");
    EXPECT_EQ(p.type(QFileInfo(dir.path() + "/noextension")), "File");
}
