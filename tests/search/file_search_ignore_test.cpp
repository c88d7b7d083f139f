// Find in Files leaves out what .gitignore files name, inside a work tree,
// when the request says so, and counts what it left out.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "search/FileSearch.h"

using namespace search;

namespace {

void Put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList Search(const QString& folder, bool honour, FileSearchResult* result = nullptr)
{
    FileSearchRequest r;
    r.findText = QStringLiteral("needle");
    r.folder = folder;
    r.includeSubfolders = true;
    r.honourGitIgnore = honour;
    QStringList lines;
    FileSearchCallbacks cb;
    cb.line = [&](FileSearchLine&& l) { lines.append(l.text.mid(folder.size() + 1)); };
    const FileSearchResult res = RunFileSearch(r, cb);
    if (result)
        *result = res;
    lines.sort();
    return lines;
}

} // namespace

TEST(FileSearchIgnore, IgnoredFilesAreNeitherSearchedNorEntered)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    QDir().mkpath(root + "/.git/info");
    Put(root + "/.gitignore", "*.log\nbuild/\n");
    Put(root + "/.git/info/exclude", "private.txt\n");
    Put(root + "/src/.gitignore", "!keep.log\n");
    for (const char* f : {"a.txt", "a.log", "build/out.txt", "build/deep/x.txt", "src/b.txt", "src/c.log",
                          "src/keep.log", "private.txt"})
        Put(root + '/' + f, "needle\n");

    FileSearchResult result;
    EXPECT_EQ(Search(root, true, &result),
              (QStringList{"a.txt(1): needle", "src/b.txt(1): needle", "src/keep.log(1): needle"}));
    EXPECT_EQ(result.skippedIgnored, 4);   // a.log, build/, src/c.log, private.txt
    EXPECT_EQ(SkippedIgnoredText(result.skippedIgnored), QStringLiteral(" 4 files and folders skipped by .gitignore."));

    // Off: everything is searched.
    EXPECT_EQ(Search(root, false, &result).size(), 8);
    EXPECT_EQ(result.skippedIgnored, 0);
    EXPECT_TRUE(SkippedIgnoredText(0).isEmpty());

    // Starting below the root still applies the rules above; outside a work
    // tree a .gitignore means nothing.
    EXPECT_EQ(Search(root + "/src", true), (QStringList{"b.txt(1): needle", "keep.log(1): needle"}));
    QTemporaryDir plain;
    Put(plain.path() + "/.gitignore", "*.log\n");
    Put(plain.path() + "/x.log", "needle\n");
    EXPECT_EQ(Search(plain.path(), true), (QStringList{"x.log(1): needle"}));
}
