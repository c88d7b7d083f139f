// Change markers against bad and large input, each case as a user meets it:
// the document is opened with the version-control module running, compared,
// edited, compared again and closed (once while a comparison is still
// running, halfway through). For each case it prints what the markers found, the status
// note, the time to the first answer, the longest gap between ticks of a
// 1 ms timer on the interface thread (a freeze shows here), and whether
// the repository's folders read the same before and after (names, sizes,
// times and SHA-1 of every file).
//
// The repositories are made by bench/vcs_bad_input.sh, which runs this.
// Usage: bench/vcs_bad_input <folder the script made>
#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "config/AppSettings.h"
#include "config/SettingKeys.h"
#include "vcs/VcsModule.h"
#include "../tests/fake_host.h"

namespace {

using Sci = QsciScintillaBase;

// Every file below the folders: equal before and after means nothing was written.
QByteArray Fingerprint(const QStringList& folders)
{
    QStringList rows;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            QCryptographicHash sha(QCryptographicHash::Sha1);
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                sha.addData(&f);
            rows << path + ' ' + QString::number(info.size()) + ' ' +
                        QString::number(info.lastModified().toMSecsSinceEpoch()) + ' ' + sha.result().toHex();
        }
    }
    rows.sort();
    return QCryptographicHash::hash(rows.join('\n').toUtf8(), QCryptographicHash::Sha1).toHex();
}

const char* KindName(vcs::BaseVersion::Kind k)
{
    switch (k) {
    case vcs::BaseVersion::NoRepository: return "no repository";
    case vcs::BaseVersion::Unusable: return "unusable";
    case vcs::BaseVersion::Outside: return "outside";
    case vcs::BaseVersion::Ignored: return "ignored";
    case vcs::BaseVersion::Untracked: return "untracked";
    case vcs::BaseVersion::Tracked: return "tracked";
    }
    return "?";
}

int MarkedLines(CTextView* v)
{
    int n = 0;
    for (long line = 0, count = v->Send(Sci::SCI_GETLINECOUNT); line < count; ++line)
        if (v->Send(Sci::SCI_MARKERGET, uintptr_t(line)) & vcs::kChangeMarkerMask)
            ++n;
    return n;
}

struct Heartbeat {
    QTimer beat;
    QElapsedTimer tick;
    double longestMs = 0;
    Heartbeat()
    {
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [this] {
            longestMs = std::max(longestMs, tick.nsecsElapsed() / 1e6);
            tick.restart();
        });
        tick.start();
        beat.start();
    }
    // Marks a stretch the caller does itself (loading a file): not counted.
    void Skip() { tick.restart(); }
};

bool WaitFresh(vcs::ChangeTracker* t, int ms = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!(t->Fresh() && t->MarksLaid())) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void Pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// name: the row's name; file: the file to open; repos: the folders that must
// not change; fromIndex: compare with the staged version.
void Case(const char* name, const QString& file, const QStringList& repos, bool fromIndex = false)
{
    const QByteArray before = Fingerprint(repos);
    QElapsedTimer clock;
    FakeHost host;
    FakeDocument* doc = host.AddDocument(file);
    doc->Widget()->resize(800, 600);
    doc->Widget()->show();
    QElapsedTimer load;
    load.start();
    doc->textView->OpenDocument(file, EncodingDetect);
    const double loadMs = load.nsecsElapsed() / 1e6;
    doc->encoding = doc->textView->DocumentEncoding();   // as the frame's document reports it
    Settings().Set(setting::CompareWithIndex, fromIndex ? 1 : 0);

    Heartbeat heart;
    clock.start();
    vcs::VcsModule module(host, nullptr);
    vcs::ChangeTracker* t = module.Tracker(doc);
    if (!t) {
        std::printf("%-22s no tracker\n", name);
        return;
    }
    const bool answered = WaitFresh(t);
    const double firstMs = clock.nsecsElapsed() / 1e6;
    const int marksFirst = MarkedLines(doc->textView);
    heart.Skip();
    const QString note = host.status;

    // A line typed at the top, then a line deleted below it.
    // The edits themselves are the component's cost, not the markers': the
    // heartbeat skips them.
    doc->textView->Send(Sci::SCI_GOTOPOS, 0);
    doc->textView->SendStr(Sci::SCI_ADDTEXT, 6, "typed\n");
    heart.Skip();
    Pump(50);
    doc->textView->Send(Sci::SCI_SETTARGETRANGE, doc->textView->Send(Sci::SCI_POSITIONFROMLINE, 2),
                        doc->textView->Send(Sci::SCI_POSITIONFROMLINE, 3));
    doc->textView->SendStr(Sci::SCI_REPLACETARGET, 0, "");
    heart.Skip();
    clock.restart();
    const bool answeredEdit = WaitFresh(t);
    const double editMs = clock.nsecsElapsed() / 1e6;
    heart.Skip();
    const int marksEdit = MarkedLines(doc->textView);

    const vcs::BaseVersion::Kind kind = t->Kind();
    const vcs::ChangeTracker::Timings cost = t->LastTimings();
    // Closed while a comparison runs (halfway through one as long as the
    // last): the worker is cancelled and joined.
    doc->textView->SendStr(Sci::SCI_ADDTEXT, 6, "again\n");
    heart.Skip();
    t->CompareNow();
    Pump(std::min(3000, int(editMs / 2)));
    QElapsedTimer close;
    close.start();
    emit host.Events().documentClosed(doc);
    const double closeMs = close.nsecsElapsed() / 1e6;
    Pump(100);
    heart.beat.stop();
    const QByteArray after = Fingerprint(repos);
    std::printf("%-22s %-13s marks %7d -> %7d | note \"%s\" | load %6.0f ms, first answer %7.0f ms%s, after edit "
                "%7.0f ms%s, close %5.1f ms | copy %5.1f ms, laying %5.1f ms, longest stall %6.1f ms | repository unchanged: %s\n",
                name, KindName(kind), marksFirst, marksEdit,
                qPrintable(note), loadMs, firstMs, answered ? "" : " (no answer)", editMs,
                answeredEdit ? "" : " (no answer)", closeMs, cost.copyMs, cost.longestApplyMs, heart.longestMs, before == after ? "yes" : "NO");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vcs_bad_input <folder made by vcs_bad_input.sh>\n");
        return 2;
    }
    const QString r = QString::fromLocal8Bit(argv[1]);
    const QStringList only = app.arguments().mid(2);
    QTemporaryDir settingsDir;
    AppSettings settings(settingsDir.path());
    ScopedSettings scoped(settings);
    struct Row {
        const char* name;
        QString file;
        QStringList repos;
        bool fromIndex = false;
    };
    const QList<Row> rows = {
        {"big 1GB/100k files", r + "/big/d57/f0420.txt", {r + "/big/.git"}},
        {"big, ignored file", r + "/big/build/o7.txt", {r + "/big/.git"}},
        {"50 MB file", r + "/large/large.txt", {r + "/large/.git"}},
        {"1,000,000 lines", r + "/million/m.txt", {r + "/million/.git"}},
        {"corrupt blob", r + "/corrupt/blob/a.txt", {r + "/corrupt/blob/.git"}},
        {"corrupt tree", r + "/corrupt/tree/a.txt", {r + "/corrupt/tree/.git"}},
        {"corrupt commit", r + "/corrupt/commit/a.txt", {r + "/corrupt/commit/.git"}},
        {"locked index", r + "/locked/a.txt", {r + "/locked/.git"}},
        {"locked index, staged", r + "/locked/a.txt", {r + "/locked/.git"}, true},
        {"big, staged", r + "/big/d57/f0420.txt", {r + "/big/.git"}, true},
        {".git file elsewhere", r + "/gitfile/work/a.txt", {r + "/elsewhere/store.git"}},
        {".git file dangling", r + "/gitfile/dangling/a.txt", {r + "/gitfile/dangling"}},
        {"submodule file", r + "/nested/sub/s.txt", {r + "/nested/.git", r + "/sub/.git"}},
        {"linked work tree", r + "/linked/t.txt", {r + "/nested/.git"}},
        {"link to tracked file", r + "/links/to-a.txt", {r + "/links/.git"}},
        {"file through dir link", r + "/links/dir/f.txt", {r + "/links/.git"}},
        {"CRLF file", r + "/encodings/crlf.txt", {r + "/encodings/.git"}},
        {"Latin-1 file", r + "/encodings/latin1.txt", {r + "/encodings/.git"}},
    };
    for (const Row& row : rows)
        if (only.isEmpty() || only.contains(QString::fromLatin1(row.name)))
            Case(row.name, row.file, row.repos, row.fromIndex);
    return 0;
}
