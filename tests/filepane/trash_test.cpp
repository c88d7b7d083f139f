#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "filepane/Trash.h"

namespace {

// A home folder and data folder of its own for each test.
class TrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (tmp.path() + "/data").toLocal8Bit());
        dir = QFile::encodeName(tmp.path()) + "/items";
        ASSERT_EQ(::mkdir(dir.constData(), 0700), 0);
    }
    void TearDown() override
    {
        if (oldData.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
    }
    QByteArray Make(const QByteArray& name, const QByteArray& data)
    {
        const QByteArray path = dir + "/" + name;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, data.constData(), data.size()), data.size());
        ::close(fd);
        return path;
    }
    static QByteArray Read(const QByteArray& path)
    {
        QFile f(QFile::decodeName(path));
        if (QFile::encodeName(f.fileName()) != path) {
            // Not a UTF-8 name: read it through its descriptor.
            const int fd = ::open(path.constData(), O_RDONLY);
            if (fd < 0)
                return "<missing>";
            f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
            return f.readAll();
        }
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QByteArray Trash() const { return QFile::encodeName(tmp.path()) + "/data/Trash"; }

    QTemporaryDir tmp;
    QByteArray oldData;
    QByteArray dir;
};

} // namespace

// Each item lands in the trash with its contents, and its info file has
// exactly the three lines a trash reads, the path percent-encoded so that
// it decodes back to the very bytes of the original path.
TEST_F(TrashTest, InfoRecordsThePathOfAnyName)
{
    const QByteArray names[] = {"plain.txt", "new\nline.txt", "bad\xff\xfe.txt", "100% sure [x].txt",
                                "Path=evil\n[Trash Info]\nPath=x"};
    for (const QByteArray& name : names) {
        const QByteArray path = Make(name, "data of " + name);
        QString reason;
        ASSERT_TRUE(filepane::trash::MoveToTrash(path, &reason)) << reason.toStdString();
        EXPECT_NE(::access(path.constData(), F_OK), 0);
        EXPECT_EQ(Read(Trash() + "/files/" + name), "data of " + name);
        const QByteArray info = Read(Trash() + "/info/" + name + ".trashinfo");
        const QList<QByteArray> lines = info.split('\n');
        ASSERT_EQ(lines.size(), 4) << info.constData();   // three lines and the final break
        EXPECT_EQ(lines[0], "[Trash Info]");
        ASSERT_TRUE(lines[1].startsWith("Path="));
        EXPECT_EQ(QByteArray::fromPercentEncoding(lines[1].mid(5)), path);
        EXPECT_TRUE(lines[2].startsWith("DeletionDate=20"));
        EXPECT_TRUE(lines[3].isEmpty());
    }
}

// A second item of the same name does not replace the first in the trash.
TEST_F(TrashTest, SameNameTwiceKeepsBoth)
{
    ASSERT_TRUE(filepane::trash::MoveToTrash(Make("twin", "first")));
    ASSERT_TRUE(filepane::trash::MoveToTrash(Make("twin", "second")));
    EXPECT_EQ(Read(Trash() + "/files/twin"), "first");
    EXPECT_EQ(Read(Trash() + "/files/twin.2"), "second");
    EXPECT_TRUE(Read(Trash() + "/info/twin.2.trashinfo").contains("Path=" + QUrl::toPercentEncoding(QFile::decodeName(dir), "/") + "/twin\n"));
    EXPECT_FALSE(filepane::trash::MoveToTrash(dir + "/missing"));
}

// Deleting for good removes a folder with names of any bytes inside, and
// removes a link without following it.
TEST_F(TrashTest, PermanentRemovalReachesEveryName)
{
    ASSERT_EQ(::mkdir((dir + "/sub").constData(), 0700), 0);
    Make("sub/odd\xff", "x");
    Make("kept", "keep");
    ASSERT_EQ(::symlink((dir + "/kept").constData(), (dir + "/sub/link").constData()), 0);
    EXPECT_TRUE(filepane::trash::RemovePermanently(dir + "/sub"));
    EXPECT_NE(::access((dir + "/sub").constData(), F_OK), 0);
    EXPECT_EQ(Read(dir + "/kept"), "keep");
}
