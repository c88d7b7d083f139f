// Figures for the File pane on a folder of 100,000 files: how long going
// there holds the interface thread, the longest pause of the event loop
// while the folder fills in and is sorted, and when the last file shows.
// The pane stays usable when every pause is short.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "config/AppSettings.h"
#include "filepane/FileDocker.h"
#include "../tests/fake_host.h"

namespace {

void Run(const QString& folder, int files, int mode, const char* name)
{
    FakeHost host;
    CFileDocker pane(host);
    pane.SetViewMode(mode);
    pane.resize(300, 700);
    pane.show();
    QCoreApplication::processEvents();

    QElapsedTimer total;
    total.start();
    pane.BrowseTo(folder, true);
    const qint64 browseMs = total.elapsed();

    // A 5 ms tick: the longest gap between ticks is the longest freeze.
    qint64 longest = 0;
    QElapsedTimer tick;
    tick.start();
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        longest = std::max(longest, tick.restart());
    });
    timer.start();
    QFileSystemModel* model = pane.Model();
    const QModelIndex root = model->index(folder);
    while (model->rowCount(root) < files && total.elapsed() < 120000) {
        if (model->canFetchMore(root))
            model->fetchMore(root);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const qint64 allMs = total.elapsed();
    // Let the delayed sort and the batched layout finish.
    const QElapsedTimer settle = [] { QElapsedTimer t; t.start(); return t; }();
    while (settle.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("%-8s %6d files: browse %4lld ms, all rows after %6lld ms, longest pause %4lld ms\n", name,
                model->rowCount(root), (long long)browseMs, (long long)allMs, (long long)longest);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    AppSettings settings(dir.path());
    ScopedSettings use(settings);
    const int files = 100000;
    const QString folder = dir.path() + QStringLiteral("/many");
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i) {
        const QByteArray name = QFile::encodeName(folder) + "/file_" + QByteArray::number(i) + ".txt";
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    Run(folder, files, CFileDocker::ModeList, "list");
    Run(folder, files, CFileDocker::ModeDetails, "details");
    return 0;
}
