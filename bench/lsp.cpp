// Figures for the language servers with clangd on a small C project with a
// compile_commands.json (made here: 40 files calling each other): time from
// opening a file to its first diagnostics, go-to-definition and completion
// request times (median of 10, until the jump is made or the list is shown),
// and the longest stall of the interface thread while about 1,000
// diagnostics arrive and are drawn. Reference: the same requests sent by a
// bare client (bench/lsp_bare_client.py), whose longest busy stretch while
// the diagnostics arrive is reading their one message; the stall goal is
// 16 ms (one frame).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "../tests/fake_host.h"
#include "config/CommandIds.h"
#include "lsp/LspModule.h"
#include "lsp/ResultsPane.h"
#include "lsp/ServerConfig.h"

namespace {

using Sci = QsciScintillaBase;

void WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
}

// 1,000 lines that each draw a warning (a constant that does not fit).
QByteArray WarningLines()
{
    QByteArray text = "#include \"lib.h\"\n\n";
    for (int i = 0; i < 1000; ++i)
        text += "char value" + QByteArray::number(i) + " = 1000 + " + QByteArray::number(i) + ";\n";
    return text;
}

// The project: lib<i>.c defines function<i>, which calls function<i-1>;
// main.c calls them and holds one type error.
void MakeProject(const QString& root)
{
    QByteArray header = "#pragma once\n";
    QByteArray commands = "[\n";
    for (int i = 0; i < 40; ++i) {
        header += "int function" + QByteArray::number(i) + "(int count, const char *name);\n";
        QByteArray body = "#include \"lib.h\"\n#include <string.h>\n\nint function" + QByteArray::number(i) +
                          "(int count, const char *name)\n{\n    int total = (int)strlen(name);\n";
        if (i > 0)
            body += "    total += function" + QByteArray::number(i - 1) + "(count - 1, name);\n";
        body += "    return total * count;\n}\n";
        WriteFile(root + QStringLiteral("/lib%1.c").arg(i), body);
        commands += "  {\"directory\": \"" + root.toUtf8() + "\", \"command\": \"cc -c -I. lib" +
                    QByteArray::number(i) + ".c\", \"file\": \"lib" + QByteArray::number(i) + ".c\"},\n";
    }
    WriteFile(root + "/lib.h", header);
    WriteFile(root + "/errors.c", "#include \"lib.h\"\n");
    WriteFile(root + "/main.c",
              "#include \"lib.h\"\n\nint main(void)\n{\n    int result = function39(3, \"abc\");\n"
              "    char *wrong = result;\n    return func\n}\n");
    commands += "  {\"directory\": \"" + root.toUtf8() + "\", \"command\": \"cc -c -I. main.c\", \"file\": \"main.c\"},\n";
    commands += "  {\"directory\": \"" + root.toUtf8() + "\", \"command\": \"cc -c -I. errors.c\", \"file\": \"errors.c\"}\n]\n";
    WriteFile(root + "/compile_commands.json", commands);
}

// Runs the event loop until `done` says so or `ms` have passed.
template <typename Done>
bool WaitFor(Done done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

void Wait(int ms)
{
    WaitFor([] { return false; }, ms);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

qint64 ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Records the longest gap between ticks of a 1 ms timer: how long the
// interface thread was away from its event loop at a stretch. On a loaded
// machine much of a gap is waiting for a core, so the thread's own processor
// time between ticks is kept too: the longest stretch of work it did.
struct StallMeter {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    qint64 lastCpu = 0, longestCpu = 0;
    StallMeter()
    {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpu = ThreadCpuNs();
            longest = std::max(longest, now - last);
            longestCpu = std::max(longestCpu, cpu - lastCpu);
            last = now;
            lastCpu = cpu;
        });
    }
    void Start()
    {
        clock.start();
        last = longest = longestCpu = 0;
        lastCpu = ThreadCpuNs();
        timer.start();
    }
    double StopMs() { timer.stop(); return longest / 1e6; }
    double BusyMs() const { return longestCpu / 1e6; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString clangd = lsp::FindProgram(QStringLiteral("clangd"));
    if (clangd.isEmpty()) {
        std::printf("clangd is not installed: nothing measured\n");
        return 0;
    }
    QTemporaryDir tmp;
    const QString root = tmp.path();
    MakeProject(root);
    FakeHost host;
    lsp::LspModule module(host, nullptr, [&](const QString&) {
        lsp::ServerCommand c;
        c.line = QStringLiteral("clangd");
        c.program = clangd;
        return c;
    });

    // First diagnostics of main.c.
    QElapsedTimer clock;
    clock.start();
    auto* main = static_cast<FakeDocument*>(host.OpenFile(root + "/main.c", EncodingDetect, true));
    main->widget->resize(600, 400);
    main->widget->show();
    WaitFor([&] { return !module.Diagnostics(main).isEmpty(); }, 60000);
    const double firstDiagnostics = clock.nsecsElapsed() / 1e6;
    CTextView* view = main->textView;
    const QByteArray text = view->TextRange(0, view->TextLength());

    // Go to definition of function39 (in lib39.c), then back.
    std::vector<double> definition;
    for (int i = 0; i < 10; ++i) {
        host.active = main;
        view->Send(Sci::SCI_GOTOPOS, text.indexOf("function39") + 3);
        clock.restart();
        host.RunCommand(cmd::GoToDefinition);
        if (WaitFor([&] { return host.active != main; }, 20000))
            definition.push_back(clock.nsecsElapsed() / 1e6);
    }
    // Completion after "func".
    std::vector<double> completion;
    for (int i = 0; i < 10; ++i) {
        host.active = main;
        view->Send(Sci::SCI_AUTOCCANCEL);
        view->Send(Sci::SCI_GOTOPOS, text.indexOf("return func") + 11);
        clock.restart();
        host.RunCommand(cmd::CompleteFromServer);
        if (WaitFor([&] { return view->Send(Sci::SCI_AUTOCACTIVE) != 0; }, 20000))
            completion.push_back(clock.nsecsElapsed() / 1e6);
    }
    view->Send(Sci::SCI_AUTOCCANCEL);

    // The stall while errors.c's diagnostics arrive and are drawn, with the
    // Problems list on screen as a user would have it.
    module.Pane()->resize(600, 200);
    module.Pane()->show();
    StallMeter quiet;
    quiet.Start();
    Wait(500);
    const double quietStall = quiet.StopMs();
    const double quietBusy = quiet.BusyMs();
    // errors.c is opened clean; then its text is replaced by 1,000 lines
    // with a warning each. The meter starts once the view has drawn the new
    // text and before the change reaches the server.
    auto* errors = static_cast<FakeDocument*>(host.OpenFile(root + "/errors.c", EncodingDetect, true));
    errors->widget->resize(600, 400);
    errors->widget->show();
    WaitFor([&] { return module.ClientFor(errors) && module.Version(errors) > 0; }, 20000);
    Wait(1000);
    errors->textView->SendStr(Sci::SCI_SETTEXT, 0, WarningLines().constData());
    Wait(100);
    StallMeter meter;
    meter.Start();
    QElapsedTimer sinceEdit;
    sinceEdit.start();
    double drawnAfter = 0;
    QObject::connect(&module, &lsp::LspModule::diagnosticsApplied, [&](DocumentWindow* doc) {
        if (doc == errors && module.Diagnostics(errors).size() >= 900 && drawnAfter == 0)
            drawnAfter = sinceEdit.nsecsElapsed() / 1e6 + 100;
    });
    WaitFor([&] { return drawnAfter > 0; }, 120000);
    Wait(300);
    const double stall = meter.StopMs();
    const double busy = meter.BusyMs();
    const int diagnostics = module.Diagnostics(errors).size();

    std::printf("language server: %s, project of 42 files\n", qPrintable(clangd));
    std::printf("%-40s %10s %12s\n", "", "editor", "bare client");
    QProcess bare;
    const int defLine = int(text.left(text.indexOf("function39")).count('\n'));
    const int defCol = int(text.indexOf("function39") - text.lastIndexOf('\n', text.indexOf("function39")) - 1 + 3);
    const int compLine = int(text.left(text.indexOf("return func")).count('\n'));
    const int compCol = int(text.indexOf("return func") - text.lastIndexOf('\n', text.indexOf("return func")) - 1 + 11);
    bare.start(QStringLiteral("python3"), {QStringLiteral(SV_SOURCE_DIR "/bench/lsp_bare_client.py"), root, root + "/main.c",
                                          QString::number(defLine), QString::number(defCol), QString::number(compLine),
                                          QString::number(compCol), clangd});
    bare.waitForFinished(120000);
    QHash<QString, QString> reference;
    for (const QByteArray& line : bare.readAllStandardOutput().split('\n')) {
        const int space = line.lastIndexOf(' ');
        if (space > 0)
            reference.insert(QString::fromUtf8(line.left(space)), QString::fromUtf8(line.mid(space + 1)));
    }
    std::printf("%-40s %10.1f %12s\n", "first diagnostics of main.c (ms)", firstDiagnostics,
                qPrintable(reference.value("first diagnostics ms", "-")));
    std::printf("%-40s %10.1f %12s\n", "go to definition, median of 10 (ms)", Median(definition),
                qPrintable(reference.value("definition ms", "-")));
    std::printf("%-40s %10.1f %12s\n", "completion, median of 10 (ms)", Median(completion),
                qPrintable(reference.value("completion ms", "-")));
    std::printf("%-40s %10.1f %12s\n", "longest stall, idle (ms)", quietStall, "");
    std::printf("%-40s %10.1f %12s\n", "  of it working, idle (ms)", quietBusy, "");
    std::printf("%-40s %10.1f %12s\n", "longest stall, diagnostics arriving (ms)", stall,
                qPrintable(reference.value("diagnostics parse ms", "-")));
    std::printf("%-40s %10.1f %12s\n", "  of it working (ms), goal < 16", busy, "");
    std::printf("%-40s\n", "  (bare client: its time reading that one message)");
    std::printf("%-40s %10.1f\n", "all 1,000 drawn, from the edit (ms)", drawnAfter);
    std::printf("%-40s %10d\n", "diagnostics drawn in errors.c", diagnostics);
    return 0;
}
