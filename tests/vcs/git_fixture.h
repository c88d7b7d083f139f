#pragma once
// A scratch Git repository made with the git program, and a way to see that
// a run of the code under test wrote nothing into it.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <initializer_list>
#include <utility>

namespace testgit {

// Runs git in `dir` with a private configuration; fails the test when git
// does.
inline QByteArray Git(const QString& dir, const QStringList& args, bool mustSucceed = true)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    env.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("t"));
    env.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("t@example.invalid"));
    env.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("t"));
    env.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("t@example.invalid"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("init.defaultBranch=main")} + args);
    p.waitForFinished(60000);
    if (mustSucceed) {
        EXPECT_EQ(p.exitCode(), 0) << "git " << args.join(' ').toStdString() << ": "
                                   << p.readAllStandardError().toStdString();
    }
    return p.readAllStandardOutput();
}

inline void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Names, sizes and digests of every file below `dir` (a repository's .git):
// equal before and after means nothing was written there.
inline QStringList Fingerprint(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        QByteArray digest;
        if (f.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
        out << path + QLatin1Char(' ') + QString::fromLatin1(digest) + QLatin1Char(' ') +
                   QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

// A work tree with one commit holding `files`.
struct Repo {
    QTemporaryDir tmp;
    QString root;
    explicit Repo(std::initializer_list<std::pair<const char*, const char*>> files)
    {
        root = QFileInfo(tmp.path()).canonicalFilePath();
        Git(root, {"init", "-q"});
        for (const auto& f : files)
            Write(root + '/' + QString::fromUtf8(f.first), QByteArray(f.second));
        Git(root, {"add", "-A"});
        Git(root, {"commit", "-q", "-m", "first"});
    }
    QString Path(const QString& name) const { return root + '/' + name; }
};

} // namespace testgit
