/*
 * Tests filename-pattern matching, path joining and file-attribute queries, each on real files in
 * a QTemporaryDir so the functions see actual times, links, permissions and sizes. Most tests are
 * tables run in a loop that stream the failing input into the message. The read-only check hands
 * the folder to an unprivileged user and runs there, since root ignores permission bits.
 */
#include <gtest/gtest.h>

#include "platform/FileInfo.h"
#include "as_nobody.h"
#include "platform/FileSpec.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <unistd.h>
#include <utime.h>

namespace {

TEST(FileSpec, MatchesLikeTheShell)
{
    // Matching ignores letter case, lets "*.*" take a name without a dot, and splits a list on ";"
    // with blanks and empty entries skipped; an empty spec matches nothing.
    struct Case { const char* spec; const char* name; bool match; } cases[] = {
        {"*.c", "main.c", true},        {"*.c", "MAIN.C", true},      {"*.c", "main.cpp", false},
        {"*.*", "Makefile", true},      {"*", ".hidden", true},       {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},     {"a*b*c", "aXbYc", true},     {"a*b*c", "aXbY", false},
        {"*.c;*.h", "x.h", true},       {"*.c; *.h", "x.h", true},    {";;*.h;", "x.h", true},
        {"", "x", false},               {"*.tar.gz", "a.tar.gz", true}, {"*a", "banana", true},
        {"README", "readme", true},     {"*.c;*.h", "x.hpp", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filespec::MatchSpecList(c.spec, c.name), c.match) << c.spec << " " << c.name;
}

TEST(Paths, CombineResolvesDots)
{
    // An absolute relative part replaces the base, ".." at "/" stays at "/", an empty relative
    // part yields the base, and doubled slashes collapse to one.
    struct Case { const char* base; const char* rel; const char* expected; } cases[] = {
        {"/home/u/src", "a.txt", "/home/u/src/a.txt"},
        {"/home/u/src", "../b/./c.txt", "/home/u/b/c.txt"},
        {"/home/u/src/", "/etc/../tmp/x", "/tmp/x"},
        {"/", "../../x", "/x"},
        {"/a", "", "/a"},
        {"/a/b", "..", "/a"},
        {"/a", "x//y", "/a/x/y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths::CombinePath(c.base, c.rel), QString(c.expected)) << c.base << " + " << c.rel;
}

TEST(FileInfo, SignatureFollowsModificationTime)
{
    QTemporaryDir dir;
    QString path = dir.filePath("f.txt");
    // Both a missing file and a directory give -1.
    EXPECT_EQ(fileinfo::FileSignature(path), -1);
    EXPECT_EQ(fileinfo::FileSignature(dir.path()), -1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // Times are whole seconds; t2 moves them by just one, so the signature must tell apart times
    // one second apart.
    struct utimbuf t1 {1000000000, 1000000000};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &t1), 0);
    int32_t s1 = fileinfo::FileSignature(path);
    EXPECT_NE(s1, -1);
    EXPECT_EQ(fileinfo::FileSignature(path), s1);
    struct utimbuf t2 {1000000001, 1000000001};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &t2), 0);
    EXPECT_NE(fileinfo::FileSignature(path), s1);
}

TEST(FileInfo, SameFileThroughLinksAndSpellings)
{
    QTemporaryDir dir;
    QString a = dir.filePath("a.txt"), b = dir.filePath("b.txt");
    QFile(a).open(QIODevice::WriteOnly);
    QFile(b).open(QIODevice::WriteOnly);
    QString link = dir.filePath("link.txt");
    ASSERT_TRUE(QFile::link(a, link));
    EXPECT_TRUE(fileinfo::SameFile(a, link));
    // This spelling leaves the temporary folder and comes back in by its own name, so it differs
    // as text but names the same file.
    EXPECT_TRUE(fileinfo::SameFile(a, dir.path() + "/../" + QFileInfo(dir.path()).fileName() + "/a.txt"));
    EXPECT_FALSE(fileinfo::SameFile(a, b));
    EXPECT_FALSE(fileinfo::SameFile(a, dir.filePath("missing")));
    // A missing file is the same as nothing, not even itself.
    EXPECT_FALSE(fileinfo::SameFile(dir.filePath("missing"), dir.filePath("missing")));
}

TEST(FileInfo, ReadOnlyAttribute)
{
    QTemporaryDir dir;
    QString p = dir.filePath("r.txt");
    QFile(p).open(QIODevice::WriteOnly);
    EXPECT_FALSE(fileinfo::IsReadOnly(p));
    QFile::setPermissions(p, QFileDevice::ReadOwner);
    // Permissions do not stop root: the check runs as an unprivileged user.
    testutil::GiveToNobody(dir.path());
    EXPECT_TRUE(testutil::AsNobody([&] { return testutil::Check(fileinfo::IsReadOnly(p), "not read-only"); }));
    // Back as this process, so clearing the flag works whatever the owner.
    ASSERT_TRUE(fileinfo::ClearReadOnly(p));
    EXPECT_FALSE(fileinfo::IsReadOnly(p));
    EXPECT_FALSE(fileinfo::ClearReadOnly(dir.filePath("missing")));
    EXPECT_TRUE(fileinfo::IsDirectory(dir.path()));
    EXPECT_TRUE(fileinfo::Exists(p));
}

// Issue 11, item 6: finding a line too long for the text view, cheaply.
TEST(FileInfo, LineLongerThanALimit)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return dir.filePath(name);
    };
    // 3 << 20 is 3145728 bytes with no line end: longer than 2097152, but not longer than 3145728,
    // so a line exactly at the limit does not count.
    EXPECT_TRUE(fileinfo::HasLineLongerThan(write("one", QByteArray(3 << 20, 'x')), 2 << 20));
    EXPECT_FALSE(fileinfo::HasLineLongerThan(write("one", QByteArray(3 << 20, 'x')), 3 << 20));
    QByteArray lines;
    for (int i = 0; i < 100000; ++i)
        lines += "short line\r\n";
    // About 1.2 MB in all, yet no line passes 100, so the count restarts at each line break.
    EXPECT_FALSE(fileinfo::HasLineLongerThan(write("lines", lines), 100));
    // The long line in the middle, across block boundaries, ended by CR.
    EXPECT_TRUE(fileinfo::HasLineLongerThan(write("mid", "a\n" + QByteArray(1500000, 'y') + "\rb"), 1400000));
    // 1500000 'y' between "\n" and "\r" equals the limit here, so the answer turns false.
    EXPECT_FALSE(fileinfo::HasLineLongerThan(write("mid2", "a\n" + QByteArray(1500000, 'y') + "\rb"), 1500000));
    EXPECT_FALSE(fileinfo::HasLineLongerThan(dir.filePath("missing"), 1));
}

} // namespace
