#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "platform/SafeSave.h"
#include "as_nobody.h"
#include "in_child.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testutil::AsNobody;
using testutil::Check;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("scrivlet.ini"); }
    void writeRaw(const QByteArray& bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readRaw() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(IniFileTest, SectionsAndKeysIgnoreCaseAndBlanks)
{
    writeRaw("; comment\r\n[Editor]\r\n TabSize = 8 \r\nDefaultScheme=foo.c\r\n[editor]\r\nTabSize=2\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.ReadInt("EDITOR", "tabsize", 4), 8);   // first section of the name wins
    EXPECT_EQ(ini.ReadString("eDiToR", "DEFAULTSCHEME"), "foo.c");
    EXPECT_EQ(ini.ReadInt("EDITOR", "Missing", 17), 17);
    EXPECT_EQ(ini.ReadString("NOPE", "x", "def"), "def");
}

TEST_F(IniFileTest, RawSectionKeepsLinesWithoutEquals)
{
    writeRaw("[FILTER]\nText files|*.txt;*.log\n\n; note\nC files|*.c;*.h\n[OTHER]\na=1\n");
    IniFile ini(path());
    QStringList lines;
    ASSERT_TRUE(ini.ReadSection("filter", lines));
    EXPECT_EQ(lines, QStringList({"Text files|*.txt;*.log", "C files|*.c;*.h"}));
    EXPECT_FALSE(ini.ReadSection("MISSING", lines));
    EXPECT_TRUE(lines.isEmpty());

    ASSERT_TRUE(ini.WriteSection("FILTER", {"All|*.*"}));
    IniFile again(path());
    ASSERT_TRUE(again.ReadSection("FILTER", lines));
    EXPECT_EQ(lines, QStringList({"All|*.*"}));
    EXPECT_EQ(again.ReadInt("OTHER", "a", 0), 1); // the section after it survived
}

TEST_F(IniFileTest, WritesReachDiskAtOnceAndKeepOtherLines)
{
    writeRaw("; keep me\n[EDITOR]\nTabSize=4\n\n[USER]\nUSER=me\n");
    IniFile ini(path());
    ASSERT_TRUE(ini.WriteInt("editor", "tabsize", 8));
    ASSERT_TRUE(ini.WriteString("EDITOR", "NewKey", "v"));
    ASSERT_TRUE(ini.WriteString("SEARCH", "FindText", "needle"));

    QByteArray raw = readRaw();
    EXPECT_TRUE(raw.startsWith("; keep me\n[EDITOR]\nTabSize=8\nNewKey=v\n\n[USER]\nUSER=me\n"));
    EXPECT_TRUE(raw.contains("[SEARCH]\nFindText=needle\n"));

    // A second reader (another instance) sees the writes immediately.
    IniFile other(path());
    EXPECT_EQ(other.ReadInt("EDITOR", "TabSize", 0), 8);
    // ... and the first one sees the second one's writes.
    ASSERT_TRUE(other.WriteInt("EDITOR", "TabSize", 3));
    EXPECT_EQ(ini.ReadInt("EDITOR", "TabSize", 0), 3);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"scrivlet.ini"}));
}

TEST_F(IniFileTest, MissingEmptyAndGarbageFilesGiveDefaults)
{
    IniFile missing(dir.filePath("none.ini"));
    EXPECT_EQ(missing.ReadInt("EDITOR", "TabSize", 4), 4);

    writeRaw("");
    EXPECT_EQ(IniFile(path()).ReadString("EDITOR", "x", "d"), "d");

    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 131 + 7) % 256 == '[' ? 'x' : (i * 131 + 7) % 256);
    writeRaw(garbage);
    IniFile ini(path());
    EXPECT_EQ(ini.ReadInt("EDITOR", "TabSize", 4), 4);
    // Writing into it still works and keeps the key readable.
    ASSERT_TRUE(ini.WriteInt("EDITOR", "TabSize", 6));
    EXPECT_EQ(IniFile(path()).ReadInt("EDITOR", "TabSize", 4), 6);
}

// Something planted under the settings file's name (a FIFO that would block
// the open, /dev/zero that never ends, a file far too big to be settings)
// reads as empty settings without blocking, and a write refuses to replace
// it with a file holding only the defaults. Once a regular file takes its
// place, the same object reads and writes it as usual.
TEST_F(IniFileTest, PlantedFilesReadEmptyAndAreNeverWrittenOver)
{
    const QByteArray header = "[EDITOR]\nTabSize=8\n";
    const auto sized = [&](qint64 size) {
        return [=](const QString& p) {
            QFile f(p);
            return f.open(QIODevice::WriteOnly) && f.write(header) == header.size() && f.resize(size);
        };
    };
    const auto sameSize = [&](qint64 size) {
        return [=](const QString& p) {
            QFile f(p);
            return f.size() == size && f.open(QIODevice::ReadOnly) && f.read(header.size()) == header;
        };
    };
    const qint64 overCap = IniFile::kMaxFileBytes + 1, huge = qint64(8) << 30; // sparse files
    struct Case {
        const char* name;
        std::function<bool(const QString&)> plant, intact;
    } cases[] = {
        {"fifo", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         [](const QString& p) {
             struct stat st;
             return ::lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
         }},
        {"link to /dev/zero", [](const QString& p) { return ::symlink("/dev/zero", QFile::encodeName(p).constData()) == 0; },
         [](const QString& p) { return QFile::symLinkTarget(p) == "/dev/zero"; }},
        {"just over the limit", sized(overCap), sameSize(overCap)},
        {"8 GB", sized(huge), sameSize(huge)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir d;
        const QString p = d.filePath("scrivlet.ini");
        ASSERT_TRUE(c.plant(p));
        EXPECT_TRUE(testutil::InChild([&] {
            IniFile ini(p);
            const auto fail = [](const char* why) { std::fprintf(stderr, "%s\n", why); return false; };
            if (ini.ReadInt("EDITOR", "TabSize", 4) != 4 || ini.HasSection("EDITOR"))
                return fail("planted file was read");
            if (ini.WriteInt("EDITOR", "TabSize", 6))
                return fail("write over the planted file reported success");
            if (ini.ReadInt("EDITOR", "TabSize", 4) != 6)
                return fail("refused write lost the in-memory change");
            if (!c.intact(p))
                return fail("planted file was replaced");
            QFile::remove(p);
            QFile f(p);
            if (!f.open(QIODevice::WriteOnly) || f.write("[EDITOR]\nTabSize=2\n") <= 0)
                return fail("cannot write the regular file");
            f.close();
            if (ini.ReadInt("EDITOR", "TabSize", 4) != 2)
                return fail("regular file in its place was not read");
            if (!ini.WriteInt("EDITOR", "TabSize", 6) || IniFile(p).ReadInt("EDITOR", "TabSize", 4) != 6)
                return fail("regular file in its place was not written");
            return true;
        }));
    }
}

TEST_F(IniFileTest, IntegerReadsLikeProfileApi)
{
    struct Case { const char* text; int expected; } cases[] = {
        {"42", 42},        {"  42", 42},      {"-17", -17},   {"+5", 5},
        {"12abc", 12},     {"abc", 0},        {"", 0},        {"0x10", 0},
        {"4294967295", -1}, {"-2147483648", INT32_MIN},
    };
    QByteArray file = "[S]\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        file += "k" + QByteArray::number(int(i)) + "=" + cases[i].text + "\n";
    writeRaw(file);
    IniFile ini(path());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.ReadInt("S", QString("k%1").arg(i), 99), cases[i].expected) << cases[i].text;
}

TEST_F(IniFileTest, StringValuesSurviveRoundTripAndAreCut)
{
    IniFile ini(path());
    const QString values[] = {" lead", "trail ", "\"quoted\"", "'single'", "a=b;c", "Ünïcödé €", ""};
    for (const QString& v : values) {
        ASSERT_TRUE(ini.WriteString("SEARCH", "FindText", v));
        EXPECT_EQ(IniFile(path()).ReadString("SEARCH", "FindText", "x"), v);
    }
    // A line break cannot break the file: it is stored as a blank.
    ASSERT_TRUE(ini.WriteString("SEARCH", "FindText", "one\ntwo"));
    ASSERT_TRUE(ini.WriteString("SEARCH", "After", "1"));
    IniFile fresh(path());
    EXPECT_EQ(fresh.ReadString("SEARCH", "FindText"), "one two");
    EXPECT_EQ(fresh.ReadInt("SEARCH", "After", 0), 1);

    QString longText(400, 'x');
    ASSERT_TRUE(ini.WriteString("S", "Long", longText));
    EXPECT_EQ(ini.ReadString("S", "Long").size(), 259);
    EXPECT_EQ(ini.ReadString("S", "Long", QString(), -1), longText);
}

TEST_F(IniFileTest, DeleteKeyAndSection)
{
    writeRaw("[A]\nx=1\ny=2\n[B]\nz=3\n");
    IniFile ini(path());
    ASSERT_TRUE(ini.DeleteKey("a", "X"));
    ASSERT_TRUE(ini.DeleteSection("b"));
    IniFile fresh(path());
    EXPECT_FALSE(fresh.HasKey("A", "x"));
    EXPECT_EQ(fresh.ReadInt("A", "y", 0), 2);
    EXPECT_FALSE(fresh.HasSection("B"));
}

TEST_F(IniFileTest, FailedWriteIsReportedAndKeepsOldFile)
{
    // Read-only folder and file: checked as an unprivileged user, since
    // permissions do not stop root (the tests run as root in CI).
    writeRaw("[A]\nx=1\n");
    testutil::GiveToNobody(dir.path());
    QFile::setPermissions(path(), QFileDevice::ReadOwner);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(AsNobody([&] {
        const bool ok = IniFile(path()).WriteInt("A", "x", 2);
        return Check(!ok && readRaw() == "[A]\nx=1\n", "wrote a read-only file");
    }));
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A target whose folder is a plain file cannot be written by anyone.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    IniFile ini(dir.filePath("blocker/scrivlet.ini"));
    EXPECT_FALSE(ini.WriteInt("A", "x", 2));
    EXPECT_EQ(ini.ReadInt("A", "x", 0), 2); // this process keeps the change
}

// Item 12 of issue 11: what is written is read back exactly, also values
// that end in white space other than blanks (a no-break space).
TEST_F(IniFileTest, ValuesEndingInUnicodeSpaceSurvive)
{
    IniFile ini(path());
    const QString values[] = {QString::fromUtf8("word\u00A0"), QString::fromUtf8("\u00A0lead"),
                              QString::fromUtf8("ideo\u3000"), QString::fromUtf8("thin\u2009"),
                              QStringLiteral("form\f"), QString::fromUtf8(" \u00A0mixed\u00A0 ")};
    for (const QString& v : values) {
        ASSERT_TRUE(ini.WriteString("SEARCH", "FindText", v));
        EXPECT_EQ(IniFile(path()).ReadString("SEARCH", "FindText"), v) << v.toStdString();
    }
}

// Item 3: saving the settings keeps the file's owner and its other names.
TEST_F(IniFileTest, WritesKeepOwnerAndHardLinks)
{
    writeRaw("[A]\nx=1\n");
    const QString other = dir.filePath("other-name.ini");
    ASSERT_EQ(::link(QFile::encodeName(path()).constData(), QFile::encodeName(other).constData()), 0);
    safesave::SetBackupDirForTest(dir.filePath("store"));
    ASSERT_TRUE(IniFile(path()).WriteInt("A", "x", 2));
    EXPECT_EQ(IniFile(other).ReadInt("A", "x", 0), 2);
    QFile::remove(other);
    if (::geteuid() == 0) {
        const testutil::Nobody n = testutil::NobodyIds();
        ASSERT_EQ(::chown(QFile::encodeName(path()).constData(), n.uid, n.gid), 0);
        ASSERT_TRUE(IniFile(path()).WriteInt("A", "x", 3));
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, n.uid);
        EXPECT_EQ(st.st_gid, n.gid);
    }
    safesave::SetBackupDirForTest(QString());
}

// Item 2: in a folder that takes no new file the settings are written in
// place; a write that fails part-way (here: the file-size limit, as a full
// disk would) leaves the old file whole instead of truncated.
TEST_F(IniFileTest, FailedInPlaceWriteKeepsTheOldFile)
{
    QByteArray old = "[A]\nx=1\n";
    writeRaw(old);
    const QString store = dir.filePath("store");
    QDir(dir.path()).mkdir("store");
    testutil::GiveToNobody(dir.path());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(AsNobody([&] {
        safesave::SetBackupDirForTest(store);
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {64, RLIM_INFINITY};  // soft limit only: raised again below
        ::setrlimit(RLIMIT_FSIZE, &lim);
        const bool ok = IniFile(path()).WriteString("A", "y", QString(200, 'y'));
        if (ok)
            return Check(false, "the write past the limit succeeded");
        if (readRaw() != old)
            return Check(false, "file now: " + readRaw().toStdString());
        lim = {RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        if (!IniFile(path()).WriteInt("A", "x", 5))
            return Check(false, "the in-place write failed");
        return Check(IniFile(path()).ReadInt("A", "x", 0) == 5, "value not written");
    }));
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace
