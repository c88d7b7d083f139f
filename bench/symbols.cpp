// Figures for the Symbol pane on a 10 MB C file with about 190,000 tags:
// ctags' own time, our parse time, the time to lay out and show the tree in
// each grouping, the longest stall of the event loop while a run goes, and
// the memory the pane adds per tag (heap in use after the tree is shown,
// less before; the view's own bookkeeping per row included).
// Goals: our part (parse + fill) under half of ctags' time; no stall over
// 50 ms; at most 60 bytes per tag.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <malloc.h>

#include "symbols/TagsTreeCtrl.h"
#include "symbols/Tagger.h"

namespace {

double ThreadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

size_t HeapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

QByteArray BigC()
{
    QByteArray text;
    text.reserve(10'200'000);
    for (int i = 0; text.size() < 10'000'000; ++i) {
        text += "static int func_" + QByteArray::number(i) + "(int a, int b)\n{\n    int x = a + b * " +
                QByteArray::number(i) + ";\n    x += " + QByteArray::number(i % 97) + ";\n    return x;\n}\n";
        if (i % 4 == 0)
            text += "struct S" + QByteArray::number(i) + " { int m" + QByteArray::number(i) + "; double d" +
                    QByteArray::number(i) + "; };\n#define M" + QByteArray::number(i) + " " +
                    QByteArray::number(i) + "\n";
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.c"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(BigC());
    }
    std::printf("file: %.1f MB\n", QFile(path).size() / 1e6);

    // Memory: a tree filled while hidden, then shown, so the heap growth
    // splits into what the pane keeps (tags, layout) and the view's rows.
    double dataBytes = 0, viewBytes = 0, storeBytes = 0;
    size_t probeTags = 0;
    {
        app.processEvents();
        const size_t before = HeapInUse();
        CTagsTreeCtrl probe(nullptr);
        probe.resize(300, 800);
        bool probeDone = false;
        QObject::connect(&probe, &CTagsTreeCtrl::tagsReady, [&] { probeDone = true; });
        probe.Build(path, "cpp", false);
        while (!probeDone)
            app.processEvents(QEventLoop::AllEvents, 5);
        app.processEvents();
        const size_t filled = HeapInUse();
        probe.show();
        app.processEvents();
        const size_t shown = HeapInUse();
        probeTags = probe.Tags().Size();
        dataBytes = double(filled) - double(before);
        viewBytes = double(shown) - double(filled);
        storeBytes = double(probe.MemoryBytes());
    }

    CTagsTreeCtrl tree(nullptr);
    tree.resize(300, 800);
    tree.show();

    // The longest gap between two turns of the event loop while the run
    // goes and the tree fills.
    // On a loaded machine a gap also holds time spent waiting for a core,
    // so the interface thread's own processor time between ticks is kept
    // too (the work it did without returning to the event loop).
    QElapsedTimer gap;
    qint64 longestStall = 0;
    double longestWork = 0;
    double lastCpu = ThreadCpuMs();
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, gap.restart());
        const double now = ThreadCpuMs();
        longestWork = std::max(longestWork, now - lastCpu);
        lastCpu = now;
    });

    bool done = false;
    bool ok = false;
    QObject::connect(&tree, &CTagsTreeCtrl::tagsReady, [&](bool success) {
        done = true;
        ok = success;
    });
    QElapsedTimer total;
    total.start();
    gap.start();
    lastCpu = ThreadCpuMs();
    ticker.start();
    tree.Build(path, "cpp", false);
    while (!done)
        app.processEvents(QEventLoop::AllEvents, 5);
    const qint64 totalMs = total.elapsed();
    app.processEvents();
    if (!ok) {
        std::printf("ctags failed\n");
        return 1;
    }
    const size_t tagCount = tree.Tags().Size();
    std::printf("tags: %zu\n", tagCount);
    if (probeTags) {
        std::printf("memory: %.1f bytes per tag added by the pane (goal 60): %.1f filled while hidden "
                    "(tags and layout %.1f), %.1f more once the view lays out its rows\n",
                    (dataBytes + viewBytes) / probeTags, dataBytes / probeTags, storeBytes / probeTags,
                    viewBytes / probeTags);
    }
    std::printf("run until the tree is shown: %lld ms; longest event-loop stall: %lld ms (%.1f ms of it working)\n",
                static_cast<long long>(totalMs), static_cast<long long>(longestStall), longestWork);

    // ctags alone, and our parse of its output, from a run of its own.
    TagRun run(path, "cpp", false);
    bool ended = false;
    QObject::connect(&run, &TagRun::finished, [&] { ended = true; });
    run.Start();
    while (!ended)
        app.processEvents(QEventLoop::AllEvents, 5);
    const double parseMs = run.ParseNs() / 1e6;
    std::printf("ctags: %lld ms; our parse: %.1f ms\n", static_cast<long long>(run.ElapsedMs()), parseMs);

    const char* names[] = {"by type", "by name", "by line"};
    double worstFill = 0;
    for (int g : {GroupByType, GroupByName, GroupByLine}) {
        QElapsedTimer t;
        t.start();
        const SymbolLayout layout = BuildSymbolLayout(std::make_shared<TagStore>(tree.Tags()), g);
        std::printf("layout %s: %.1f ms (%zu root items)\n", names[g], t.nsecsElapsed() / 1e6, layout.RootCount());
        t.restart();
        longestStall = 0;
        longestWork = 0;
        gap.restart();
        lastCpu = ThreadCpuMs();
        tree.SetGrouping(g);
        while (tree.IsBusy())
            app.processEvents(QEventLoop::AllEvents, 5);
        app.processEvents();  // the view lays out and paints
        const double ms = t.nsecsElapsed() / 1e6;
        worstFill = std::max(worstFill, ms);
        std::printf("fill %s: %.1f ms; longest event-loop stall: %lld ms (%.1f ms of it working)\n", names[g], ms,
                    static_cast<long long>(longestStall), longestWork);
    }
    std::printf("our part (parse + slowest fill): %.1f ms = %.0f%% of ctags\n", parseMs + worstFill,
                100.0 * (parseMs + worstFill) / std::max<qint64>(run.ElapsedMs(), 1));
    return 0;
}
