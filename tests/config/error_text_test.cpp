// Failure reasons the user reads come in the interface language: the save
// layer reports kinds and error numbers, and ErrorText words them through
// the string table (marked here by a translator that prefixes the number).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "config/ErrorText.h"
#include "config/StringTable.h"
#include "platform/BoundedRead.h"
#include "platform/SafeSave.h"

namespace {

class ErrorTextTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override
    {
        safesave::SetBackupDirForTest(dir.filePath(QStringLiteral("store")));
        SetUiStringTranslator([](int id, const QString& builtIn) { return QStringLiteral("{%1}").arg(id) + builtIn; });
    }
    void TearDown() override
    {
        SetUiStringTranslator(nullptr);
        safesave::SetBackupDirForTest(QString());
        safesave::SetForceInPlaceForTest(false);
        safesave::SetFailAfterBytesForTest(-1, ENOSPC);
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    void Put(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(ErrorTextTest, SystemErrorsAreTranslatedAndUnknownOnesKeepTheSystemText)
{
    EXPECT_EQ(SystemErrorText(EACCES), QStringLiteral("{2600}Permission denied"));
    EXPECT_EQ(SystemErrorText(ENOSPC), QStringLiteral("{2603}No space left on device"));
    EXPECT_EQ(SystemErrorText(EHOSTDOWN), QString::fromLocal8Bit(std::strerror(EHOSTDOWN)));
}

// Each way a save can fail gives its own translated reason, with the folder
// or kept copy it names; the English text stays for logs.
TEST_F(ErrorTextTest, SaveFailuresAreWordedInTheInterfaceLanguage)
{
    const QString doc = Path("doc.txt");
    Put(doc, "original");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0600), 0);
    Put(Path("blocker"), "");
    QDir().mkpath(Path("real-store"));
    ASSERT_TRUE(QFile::link(Path("real-store"), Path("linked-store")));

    const struct {
        const char* name;
        QString path;
        QString backupDir;   // empty: the fixture's
        bool inPlace;
        int failAfter;       // a full disk after this many bytes; -1 none
        safesave::Failure reason;
        QString text;
    } cases[] = {
        {"a pipe", Path("pipe"), {}, false, -1, safesave::Failure::NotRegularFile, "{2630}Not a regular file"},
        {"a missing folder", Path("none/doc.txt"), {}, false, -1, safesave::Failure::System,
         "{2602}No such file or directory"},
        {"a full disk", doc, {}, true, 3, safesave::Failure::System, "{2603}No space left on device"},
        {"a backup folder under a file", doc, Path("blocker/store"), true, -1, safesave::Failure::BackupNotKept,
         "{2632}Could not keep a copy of the original in " + Path("blocker/store") + ": {2607}Not a directory"},
        {"a backup folder that is a link", doc, Path("linked-store"), true, -1,
         safesave::Failure::BackupFolderNotOwn,
         "{2632}Could not keep a copy of the original in " + Path("linked-store") + ": {2633}not a folder of this user"},
    };
    for (const auto& c : cases) {
        if (!c.backupDir.isEmpty())
            safesave::SetBackupDirForTest(c.backupDir);
        safesave::SetForceInPlaceForTest(c.inPlace);
        safesave::SetFailAfterBytesForTest(c.failAfter, ENOSPC);
        safesave::Writer w(c.path);
        const bool saved = w.Open() && w.Write(QByteArray("new text")) && w.Commit();
        EXPECT_FALSE(saved) << c.name;
        EXPECT_EQ(w.Reason(), c.reason) << c.name;
        EXPECT_EQ(SaveFailureText(w), c.text) << c.name;
        EXPECT_FALSE(w.ErrorString().contains(QLatin1Char('{'))) << c.name << ": " << w.ErrorString().toStdString();
        safesave::SetBackupDirForTest(dir.filePath(QStringLiteral("store")));
    }
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("original"));
}

// A failed in-place write whose copy of the original is gone says so, and
// where the copy was to be, after the reason of the failure itself.
TEST_F(ErrorTextTest, AnOriginalThatCouldNotBePutBackIsNamed)
{
    const QString doc = Path("doc.txt");
    Put(doc, "original");
    safesave::SetForceInPlaceForTest(true);
    safesave::SetFailAfterBytesForTest(3, ENOSPC);
    safesave::Writer w(doc);
    ASSERT_TRUE(w.Open());
    const QStringList copies = QDir(dir.filePath(QStringLiteral("store"))).entryList({QStringLiteral("*.orig")});
    ASSERT_EQ(copies.size(), 1);
    const QString copy = dir.filePath(QStringLiteral("store/") + copies.first());
    ASSERT_TRUE(QFile::remove(copy));
    EXPECT_FALSE(w.Write(QByteArray("new text")));
    EXPECT_EQ(w.PutBackError(), ENOENT);
    EXPECT_EQ(SaveFailureText(w), "{2603}No space left on device{2634}; the original could not be put back "
                                  "({2602}No such file or directory); it is kept in " + copy);
}

// A file a bounded read refuses is described without its name (the
// messages that show the reason name the file themselves).
TEST_F(ErrorTextTest, RefusedReadsAreWordedInTheInterfaceLanguage)
{
    Put(Path("big"), QByteArray(20, 'x'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0600), 0);
    const struct {
        QString path;
        const char* text;
    } cases[] = {
        {Path("missing"), "{2602}No such file or directory"},
        {dir.path(), "{2645}it is a folder"},
        {Path("pipe"), "{2646}it is a pipe (FIFO)"},
        {QStringLiteral("/dev/null"), "{2647}it is a device"},
        {Path("big"), "{2649}larger than the limit of 10 bytes"},
    };
    for (const auto& c : cases) {
        const BoundedReadResult read = ReadRegularFile(c.path, 10);
        EXPECT_FALSE(read.ok) << c.text;
        EXPECT_EQ(ReadFailureText(read), QString::fromUtf8(c.text));
    }
    EXPECT_TRUE(ReadFailureText(ReadRegularFile(Path("big"), 100)).isEmpty());
}

} // namespace
