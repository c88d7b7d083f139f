/*
 * Tests the gitignore glob matcher alone, then a recursive walk driven by IgnoreStack against what
 * the git command line reports for the same tree. The walk calls Start once for the top folder,
 * asks Ignored for each entry and wraps each descent in Enter and Leave, so the stack tracks the
 * folder being read. Git runs without system or global config, so only the tree's own rule files
 * decide. The last test covers starting below the root, nested repositories, folders outside a
 * work tree and linked work trees.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/GitIgnore.h"

using gitignore::GlobMatch;
using gitignore::IgnoreStack;

TEST(GitIgnore, GlobMatchesAsGitDoes)
{
    // The table fixes git's rules: "*" and "?" stop at "/", "**" is special only as a whole path
    // part, a class takes "!" or "^" for negation, a leading "]" as a literal and POSIX classes.
    const struct { const char* pattern; const char* text; bool match; } cases[] = {
        {"*.o", "a.o", true},
        {"*.o", "dir/a.o", false},          // "*" stops at "/"
        {"a?c", "abc", true},
        {"a?c", "a/c", false},
        {"**/foo", "foo", true},
        {"**/foo", "x/y/foo", true},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**/b", "ab", false},
        {"a/**", "a/x/y", true},
        {"a/**", "a", false},
        {"a**b", "axxb", true},             // not a whole part: a plain "*"
        {"a**b", "ax/b", false},
        {"[a-c]x", "bx", true},
        {"[!a-c]x", "bx", false},
        {"[^a-c]x", "dx", true},
        {"[]]x", "]x", true},
        {"[[:digit:]]z", "7z", true},
        {"[a-c", "a", false},               // unclosed: never matches
        {"a\\*", "a*", true},
        {"a\\*", "ab", false},
        {"a\\", "a", false},                // trailing backslash: never matches
        {"**", "any/thing", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
    // Patterns made to make a backtracking matcher crawl finish at once.
    EXPECT_FALSE(GlobMatch("*a*a*a*a*a*a*a*a*a*a*a*a*b", std::string(4000, 'a')));
    EXPECT_FALSE(GlobMatch("**/**/**/**/**/**/**/x", std::string(2000, '/')));
}

namespace {

void Put(const QString& path, const QByteArray& bytes = "x\n")
{
    // Creates missing parent folders first, so nested names like "doc/x/y/z.tmp" take a single
    // call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Walks as Find in Files does: ignored folders are not entered.
void Walk(IgnoreStack& stack, const std::string& folder, const std::string& relative, QSet<QString>& ignored,
          QSet<QString>& kept)
{
    DIR* dir = opendir(folder.c_str());
    ASSERT_TRUE(dir);
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        // ".git" is skipped because git never lists its own metadata.
        if (name == "." || name == ".." || name == ".git")
            continue;
        struct stat st;
        // stat follows symbolic links, so a link to a folder counts as a folder.
        ASSERT_EQ(stat((folder + '/' + name).c_str(), &st), 0);
        const bool isDir = S_ISDIR(st.st_mode);
        const std::string rel = relative + name;
        // Only the bare name and whether it is a folder are passed; the folder context comes from
        // the Enter calls so far.
        if (stack.Ignored(name, isDir)) {
            // git lists every file below an ignored folder.
            if (!isDir)
                ignored.insert(QString::fromStdString(rel));
            QDirIterator it(QString::fromStdString(folder + '/' + name), QDir::Files | QDir::Hidden,
                            QDirIterator::Subdirectories);
            // The isDir test keeps an ignored file from being listed twice.
            while (isDir && it.hasNext()) {
                it.next();
                ignored.insert(QString::fromStdString(rel) + '/' +
                               QDir(QString::fromStdString(folder + '/' + name)).relativeFilePath(it.filePath()));
            }
            continue;
        }
        if (isDir) {
            // Enter before the descent and Leave after it keep the stack on the folder that Walk
            // is reading.
            stack.Enter(name);
            Walk(stack, folder + '/' + name, rel + '/', ignored, kept);
            stack.Leave();
        } else {
            kept.insert(QString::fromStdString(rel));
        }
    }
    closedir(dir);
}

QSet<QString> Lines(const QByteArray& out)
{
    QSet<QString> set;
    // Splitting on '\n' leaves an empty last piece after the final newline, which is dropped.
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty())
            set.insert(QString::fromUtf8(line));
    return set;
}

QByteArray Git(const QString& dir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These two settings keep the machine's and the user's git config, and any exclude file they
    // name, out of the comparison.
    env.insert("GIT_CONFIG_NOSYSTEM", "1");
    env.insert("GIT_CONFIG_GLOBAL", "/dev/null");
    p.setProcessEnvironment(env);
    p.start("git", args);
    // A timeout or a non-zero exit fails the test with git's stderr, yet the output read so far is
    // still returned.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

} // namespace

// The same tree, the same rules: what the walk leaves out is what git
// itself reports as ignored, and what it keeps is what git reports as
// untracked and not ignored.
TEST(GitIgnore, WalkAgreesWithGit)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    // Nothing is committed, so every planted file is untracked and shows up in "ls-files -o".
    Git(root, {"init", "-q"});
    // The rules cover negation, folder-only and anchored patterns, "**", escaped '#' and trailing
    // blank, trailing blanks that are cut, and CRLF line ends.
    Put(root + "/.gitignore",
        "# comment\n"
        "*.log\n"
        "!keep.log\n"
        "build/\n"
        "/rootonly.txt\n"
        "doc/**/*.tmp\n"
        "**/cache\n"
        "a?c.txt\n"
        "[abc]x.md\n"
        "\\#hash\n"
        "trailing\\ \n"
        "spaces.txt   \n"
        "out/**\n"
        "!out/keep/\n"
        "deep/*/mid.txt\n"
        "\r\n"
        "crlf.txt\r\n");
    Put(root + "/sub/.gitignore", "!*.log\nlocal/\n/anchored.txt\n");
    Put(root + "/nested/.gitignore", "*.c\n");
    Put(root + "/.git/info/exclude", "excluded.txt\n");
    for (const char* f : {"a.log", "keep.log", "sub/b.log", "build/x.c", "src/build", "rootonly.txt",
                          "src/rootonly.txt", "doc/x/y/z.tmp", "doc/z.tmp", "src/cache/f", "cache", "abc.txt",
                          "abbc.txt", "ax.md", "dx.md", "#hash", "trailing ", "trailing", "spaces.txt",
                          "out/a", "out/keep/f", "excluded.txt", "sub/excluded.txt", "sub/local/f", "local/f",
                          "sub/anchored.txt", "sub/x/anchored.txt", "deep/a/mid.txt", "deep/a/b/mid.txt",
                          "crlf.txt", "nested/n.c", "nested/n.h", "plain.txt"})
        Put(root + '/' + f);

    IgnoreStack stack;
    ASSERT_TRUE(stack.Start(QFile::encodeName(root).toStdString()));
    QSet<QString> ignored, kept;
    Walk(stack, QFile::encodeName(root).toStdString(), std::string(), ignored, kept);

    // With -i git lists untracked files that are ignored; without it, untracked files that are
    // not.
    const QSet<QString> gitIgnored = Lines(Git(root, {"ls-files", "-o", "-i", "--exclude-standard"}));
    QSet<QString> gitKept = Lines(Git(root, {"ls-files", "-o", "--exclude-standard"}));
    // The rule files appear in both listings; dropping them leaves only the planted files
    // compared.
    for (const char* own : {".gitignore", "sub/.gitignore", "nested/.gitignore"})
        gitKept.remove(own), kept.remove(own);
    auto sorted = [](const QSet<QString>& set) {
        QStringList list = set.values();
        list.sort();
        // Joining the sorted names into one string makes a failure print both lists side by side.
        return list.join(' ').toStdString();
    };
    EXPECT_EQ(sorted(ignored), sorted(gitIgnored));
    EXPECT_EQ(sorted(kept), sorted(gitKept));
    // Spot checks, so that both sides coming out equal but wrong, such as both empty, still fails.
    EXPECT_TRUE(ignored.contains("a.log") && kept.contains("sub/b.log") && ignored.contains("build/x.c"));
}

// A walk starting below the work tree's root still applies the rules above
// it; outside a work tree nothing is ignored; a nested repository starts
// afresh; a ".git" file leads to the shared info/exclude of a linked work tree.
TEST(GitIgnore, StartBelowRootAndNestedRepositories)
{
    QTemporaryDir tmp;
    const std::string root = QFile::encodeName(tmp.path()).toStdString();
    Git(tmp.path(), {"init", "-q"});
    Put(tmp.path() + "/.gitignore", "*.tmp\n/top/\n");
    Put(tmp.path() + "/.git/info/exclude", "secret\n");
    Put(tmp.path() + "/a/b/f.tmp");
    IgnoreStack stack;
    // Starting two levels down, the root's .gitignore and info/exclude must still be found above
    // the start.
    ASSERT_TRUE(stack.Start(root + "/a/b/"));
    EXPECT_TRUE(stack.InWorkTree());
    EXPECT_TRUE(stack.Ignored("f.tmp", false));
    EXPECT_TRUE(stack.Ignored("secret", false));
    EXPECT_FALSE(stack.Ignored("top", true));   // anchored to the root, not to a/b

    QDir().mkpath(tmp.path() + "/inner");
    Git(tmp.path() + "/inner", {"init", "-q"});
    ASSERT_TRUE(stack.Start(root));
    stack.Enter("inner");
    // The inner folder has its own repository, so outer rules no longer apply there; after Leave
    // they do again.
    EXPECT_FALSE(stack.Ignored("x.tmp", false));   // the outer rules stop at a nested repository
    stack.Leave();
    EXPECT_TRUE(stack.Ignored("x.tmp", false));

    QTemporaryDir plain;
    // Outside any work tree Start returns false and the earlier repository's rules are gone.
    EXPECT_FALSE(stack.Start(QFile::encodeName(plain.path()).toStdString()));
    EXPECT_FALSE(stack.Ignored("x.tmp", false));

    QTemporaryDir linked;
    Put(tmp.path() + "/c.txt");
    // The global config is switched off, so the identity for the commit is given per call; the
    // commit gives "worktree add" something to check out.
    Git(tmp.path(), {"-c", "user.name=t", "-c", "user.email=t@t", "add", "c.txt"});
    Git(tmp.path(), {"-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", "c"});
    Git(tmp.path(), {"worktree", "add", "-q", linked.path() + "/w"});
    // A linked work tree has a ".git" file in place of a folder; "secret" must still come from the
    // main repository's info/exclude.
    ASSERT_TRUE(stack.Start(QFile::encodeName(linked.path() + "/w").toStdString()));
    EXPECT_TRUE(stack.Ignored("secret", false));
}
