// Figures for the typing aids: the work done per keystroke (character-added
// and UI-update handlers) while typing into a 9 MB C file, with api
// completion and brace highlighting on and then also automatic word
// completion; and the cost of loading a 5 MB api file once.
// Reference: under 2 ms per keystroke (maximum and 99th percentile over
// 2,000 keys, processor time of the handlers); under 100 ms per api load.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "config/LanguageConfig.h"
#include "editor/TextView.h"
#include "editor/TypingAids.h"

namespace {

using B = QsciScintillaBase;

std::string BigCFile(size_t bytes)
{
    std::string text;
    text.reserve(bytes + 256);
    for (int i = 0; text.size() < bytes; ++i) {
        text += "static int function" + std::to_string(i) + "(int count, const char *name)\n{\n";
        text += "\tint total = 0;\n\tfor (int k = 0; k < count; ++k) {\n";
        text += "\t\tif (name[k] == '(' || name[k] == '{')\n\t\t\ttotal += k * 2;\n\t}\n";
        text += "\treturn printf(\"%s %d\\n\", name, total);\n}\n\n";
    }
    return text;
}

// Processor time of this thread: the machine running the benchmark may be
// busy with other work, which wall-clock figures would count as ours.
double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Figures {
    double max = 0, p99 = 0, mean = 0;
    // Keys after which a list or a tip was shown: their cost includes the
    // component creating and placing its popup window.
    int popups = 0;
    double popupMax = 0, quietMax = 0, quietP99 = 0;
};

void Summarise(std::vector<double>& costs, double& max, double& p99)
{
    if (costs.empty())
        return;
    std::sort(costs.begin(), costs.end());
    max = costs.back();
    p99 = costs[costs.size() * 99 / 100];
}

Figures TypeKeys(CTextView& view, CTypingAids& aids, int keys)
{
    // A caret in the middle of the text, typing ordinary C lines.
    const std::string line = "\tresult = compute(alpha, beta[2]) + obj.value;\n\tif (x) {\n\tcall(y);\n\t}\n";
    view.Send(B::SCI_GOTOPOS, view.TextLength() / 2);
    view.Send(B::SCI_GOTOLINE, view.Send(B::SCI_LINEFROMPOSITION, view.TextLength() / 2));
    std::vector<double> costs, quiet;
    costs.reserve(static_cast<size_t>(keys));
    Figures f;
    for (int i = 0; i < keys; ++i) {
        const char c = line[static_cast<size_t>(i) % line.size()];
        view.Send(B::SCI_ADDTEXT, 1, reinterpret_cast<intptr_t>(&c));
        const double before = ThreadCpuMs();
        aids.OnCharAdded(static_cast<unsigned char>(c));
        aids.OnUpdateUi();
        const double ms = ThreadCpuMs() - before;
        costs.push_back(ms);
        if (qEnvironmentVariableIsSet("TYPING_BENCH_TRACE") && ms > 1.0)
            std::fprintf(stderr, "key %d '%c': %.3f ms\n", i, c == '\n' ? '~' : c, ms);
        if (view.Send(B::SCI_AUTOCACTIVE) || view.Send(B::SCI_CALLTIPACTIVE)) {
            ++f.popups;
            f.popupMax = std::max(f.popupMax, ms);
        } else {
            quiet.push_back(ms);
        }
        view.Send(B::SCI_AUTOCCANCEL);
        view.Send(B::SCI_CALLTIPCANCEL);
    }
    for (double c : costs)
        f.mean += c;
    f.mean /= double(costs.size());
    Summarise(costs, f.max, f.p99);
    Summarise(quiet, f.quietMax, f.quietP99);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform complains about every list and tip window.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LanguageConfig config;
    g_languageConfig = &config;
    config.Load(std::string(SV_SOURCE_DIR) + "/data/properties");

    // Api load: a 5 MB file of 100,000 entries, read once and searched.
    QTemporaryDir dir;
    {
        std::ofstream out((dir.path() + "/big.api").toStdString(), std::ios::binary);
        size_t written = 0;
        for (int i = 0; written < 5 * 1024 * 1024; ++i) {
            const std::string entry = "library_function_" + std::to_string(i * 7919 % 1000003)
                + "(const char *source, size_t length, int flags) returns a count\n";
            out << entry;
            written += entry.size();
        }
    }
    apistore::Clear();
    QElapsedTimer timer;
    timer.start();
    auto list = apistore::Get(dir.path().toStdString(), "big.api");
    const double loadMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    list->Search("library_function_12", false, '(', false);
    const double firstSearchMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    list->Search("library_function_34", false, '(', false);
    const double searchMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    apistore::Get(dir.path().toStdString(), "big.api");
    const double againMs = timer.nsecsElapsed() / 1e6;
    std::printf("api file 5 MB, %zu entries: load %.1f ms, first search (sorts) %.1f ms, "
                "later search %.3f ms, second document %.3f ms   (reference: load < 100 ms, once per file list)\n",
                list->Size(), loadMs, firstSearchMs, searchMs, againMs);

    // Typing into a 9 MB C file.
    const std::string text = BigCFile(9 * 1024 * 1024);
    CTextView view;
    view.SetViewFlag(CTextView::FlagSyntax, true);
    view.resize(800, 600);
    view.show();
    view.ApplyLanguage(config.LanguageForFile("big.c"), "big.c");
    view.SendStr(B::SCI_SETTEXT, 0, text.c_str());
    // Showing the middle of a document styles everything before it.
    view.Send(B::SCI_COLOURISE, 0, -1);
    CTypingAids aids(&view);
    aids.Apis();  // the view's api list, as the first keystroke would load it
    app.processEvents();
    constexpr int kKeys = 2000;
    Figures plain = TypeKeys(view, aids, kKeys);
    auto print = [](const char* what, const Figures& f) {
        std::printf("%s\n    all keys: max %.3f ms, p99 %.3f ms, mean %.3f ms   (reference: < 2 ms)\n"
                    "    keys showing no popup: max %.3f ms, p99 %.3f ms; %d keys opened a list or tip (max %.3f ms)\n",
                    what, f.max, f.p99, f.mean, f.quietMax, f.quietP99, f.popups, f.popupMax);
    };
    std::printf("typing %d keys into %.1f MB of C\n", kKeys, text.size() / 1048576.0);
    print("completion start characters, call tips, brace highlight:", plain);
    config.props.Assign("autocompleteword.automatic", "1");
    Figures words = TypeKeys(view, aids, kKeys);
    print("same with automatic word completion (1 MB around the caret per word key):", words);
    g_languageConfig = nullptr;
    return 0;
}
