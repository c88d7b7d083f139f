// The program's process-wide set-up that only a running scrivlet shows.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

namespace {

// The "SigIgn" mask of a running process, or 0 when it cannot be read.
unsigned long long IgnoredSignals(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("SigIgn:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return 0;
}

} // namespace

// Issue 11, item 4: with `ulimit -f` below a file's size, saving it must fail
// with EFBIG and be reported; SIGXFSZ would end the editor and lose every
// unsaved document. The running program ignores the signal.
TEST(Program, FileSizeSignalIsIgnored)
{
    const QString program = QStringLiteral(SV_BIN_DIR) + "/scrivlet";
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "scrivlet is not built";
    QTemporaryDir home, runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", runtime.path());  // no hand-over to a running editor
    p.setProcessEnvironment(env);
    p.start(program, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    const unsigned long long bit = 1ull << (SIGXFSZ - 1);
    QElapsedTimer t;
    t.start();
    bool ignored = false;
    while (!ignored && p.state() == QProcess::Running && t.elapsed() < 10000) {
        ignored = (IgnoredSignals(p.processId()) & bit) != 0;
        if (!ignored)
            QThread::msleep(20);
    }
    p.kill();
    p.waitForFinished(5000);
    EXPECT_TRUE(ignored);
}
