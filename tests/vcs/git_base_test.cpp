#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "git_fixture.h"
#include "vcs/GitBase.h"

using namespace vcs;
using testgit::Git;
using testgit::Write;

TEST(GitBase, VersionsOfFilesInAWorkTree)
{
    testgit::Repo repo({{"a.txt", "one\ntwo\n"}, {"sub/b.txt", "b\n"}, {".gitignore", "*.log\n"}});
    Write(repo.Path("a.txt"), "one\nTWO\n");
    Write(repo.Path("new.txt"), "n\n");
    Write(repo.Path("x.log"), "l\n");

    BaseVersion a = LoadBase(repo.Path("a.txt"), false);
    EXPECT_EQ(a.kind, BaseVersion::Tracked);
    EXPECT_EQ(a.bytes, QByteArray("one\ntwo\n"));
    EXPECT_EQ(a.branch, QStringLiteral("main"));
    EXPECT_EQ(a.relativePath, QStringLiteral("a.txt"));
    EXPECT_EQ(LoadBase(repo.Path("sub/b.txt"), false).bytes, QByteArray("b\n"));
    EXPECT_EQ(LoadBase(repo.Path("new.txt"), false).kind, BaseVersion::Untracked);
    EXPECT_EQ(LoadBase(repo.Path("x.log"), false).kind, BaseVersion::Ignored);
    EXPECT_EQ(LoadBase(repo.Path(".git/config"), false).kind, BaseVersion::Outside);

    // The staged version when asked for it.
    Git(repo.root, {"add", "a.txt"});
    Write(repo.Path("a.txt"), "one\nTWO\nthree\n");
    EXPECT_EQ(LoadBase(repo.Path("a.txt"), true).bytes, QByteArray("one\nTWO\n"));
    EXPECT_EQ(LoadBase(repo.Path("a.txt"), false).bytes, QByteArray("one\ntwo\n"));

    // A detached HEAD is named by its commit.
    Git(repo.root, {"checkout", "-q", "--detach"});
    EXPECT_TRUE(LoadBase(repo.Path("a.txt"), false).branch.startsWith('('));

    // The repository's folders to watch: HEAD and the index live in .git.
    EXPECT_TRUE(a.watch.contains(repo.root + "/.git/"));
}

TEST(GitBase, NoRepositoryAndUnusableOnes)
{
    QTemporaryDir plain;
    Write(plain.path() + "/f.txt", "x\n");
    EXPECT_EQ(LoadBase(plain.path() + "/f.txt", false).kind, BaseVersion::NoRepository);
    EXPECT_EQ(LoadBase(plain.path() + "/missing.txt", false).kind, BaseVersion::NoRepository);

    // A file inside a bare repository's folder.
    QTemporaryDir bareDir;
    Git(bareDir.path(), {"init", "-q", "--bare", "b.git"});
    Write(bareDir.path() + "/b.git/notes.txt", "x\n");
    BaseVersion bare = LoadBase(bareDir.path() + "/b.git/notes.txt", false);
    EXPECT_EQ(bare.kind, BaseVersion::Unusable);
    EXPECT_EQ(bare.problem, BaseVersion::Bare);

    // A ".git" file pointing nowhere.
    QTemporaryDir broken;
    Write(broken.path() + "/.git", "gitdir: /nonexistent/elsewhere\n");
    Write(broken.path() + "/f.txt", "x\n");
    BaseVersion b = LoadBase(broken.path() + "/f.txt", false);
    EXPECT_EQ(b.kind, BaseVersion::Unusable);
    EXPECT_EQ(b.problem, BaseVersion::Broken);
}

// Linked work trees, submodule-style ".git" files and symbolic links all
// reach the repository that holds the real file.
TEST(GitBase, GitFilesWorktreesAndLinks)
{
    testgit::Repo repo({{"a.txt", "main\n"}});
    Git(repo.root, {"branch", "other"});
    QTemporaryDir wt;
    const QString linked = QFileInfo(wt.path()).canonicalFilePath() + "/linked";
    Git(repo.root, {"worktree", "add", "-q", linked, "other"});
    Write(linked + "/a.txt", "changed\n");
    BaseVersion w = LoadBase(linked + "/a.txt", false);
    EXPECT_EQ(w.kind, BaseVersion::Tracked);
    EXPECT_EQ(w.bytes, QByteArray("main\n"));
    EXPECT_EQ(w.branch, QStringLiteral("other"));

    // A separate git dir: the work tree has a ".git" file.
    QTemporaryDir sep;
    const QString work = sep.path() + "/work";
    QDir().mkpath(work);
    Git(work, {"init", "-q", "--separate-git-dir", sep.path() + "/store.git"});
    Write(work + "/f.txt", "f\n");
    Git(work, {"add", "f.txt"});
    Git(work, {"commit", "-q", "-m", "f"});
    EXPECT_EQ(LoadBase(work + "/f.txt", false).kind, BaseVersion::Tracked);

    // A link from outside to a tracked file compares with its repository.
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(repo.Path("a.txt"), outside.path() + "/link.txt"));
    BaseVersion l = LoadBase(outside.path() + "/link.txt", false);
    EXPECT_EQ(l.kind, BaseVersion::Tracked);
    EXPECT_EQ(l.bytes, QByteArray("main\n"));
}

// The version is what a checkout writes: with autocrlf the CRLF form.
TEST(GitBase, CheckoutFiltersApply)
{
    testgit::Repo repo({{"a.txt", "x\ny\n"}});
    Git(repo.root, {"config", "core.autocrlf", "true"});
    EXPECT_EQ(LoadBase(repo.Path("a.txt"), false).bytes, QByteArray("x\r\ny\r\n"));
}

// A corrupt object, a locked index, an unborn branch: an answer and a note,
// never a write.
TEST(GitBase, BadRepositoriesAreReadOnly)
{
    testgit::Repo repo({{"a.txt", "x\n"}});
    const QString blob = QString::fromLatin1(Git(repo.root, {"rev-parse", "HEAD:a.txt"}).trimmed());
    const QString object = repo.Path(".git/objects/" + blob.left(2) + "/" + blob.mid(2));
    QFile::setPermissions(object, QFile::ReadOwner | QFile::WriteOwner);
    Write(object, "this is not zlib data");
    Write(repo.Path(".git/index.lock"), "");
    const QStringList before = testgit::Fingerprint(repo.Path(".git"));

    BaseVersion corrupt = LoadBase(repo.Path("a.txt"), false);
    EXPECT_EQ(corrupt.kind, BaseVersion::Unusable);
    EXPECT_EQ(corrupt.problem, BaseVersion::Unreadable);
    EXPECT_FALSE(corrupt.detail.isEmpty());
    EXPECT_EQ(LoadBase(repo.Path("a.txt"), true).kind, BaseVersion::Unusable);
    EXPECT_EQ(testgit::Fingerprint(repo.Path(".git")), before);

    // No commit yet: every file is new, and the branch has its name.
    QTemporaryDir fresh;
    Git(fresh.path(), {"init", "-q"});
    Write(fresh.path() + "/f.txt", "x\n");
    BaseVersion unborn = LoadBase(fresh.path() + "/f.txt", false);
    EXPECT_EQ(unborn.kind, BaseVersion::Untracked);
    EXPECT_EQ(unborn.branch, QStringLiteral("main"));
}
