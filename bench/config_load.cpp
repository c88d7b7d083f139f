// Language configuration figures: loading the shipped configuration, choosing
// a language for a file, applying it to a view, and colouring a large C file.
// Goals: load < 20 ms, ApplyLanguage < 2 ms, 9 MB of C coloured in < 1 s.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <string>

#include "config/LanguageConfig.h"
#include "editor/TextView.h"

namespace {

// Converts the elapsed nanoseconds to fractional milliseconds, so sub-millisecond timings such as
// ApplyLanguage keep their precision.
double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Repeats one C chunk (comments, strings, hex numbers, preprocessor lines) until the text reaches
// at least `bytes`, so it can overrun by up to one chunk; the reserve covers that overrun.
std::string MakeCSource(size_t bytes)
{
    const std::string chunk =
        "/* A block comment describing the function below. */\n"
        "static int compute_total(const int *values, size_t count)\n"
        "{\n"
        "    int total = 0; // running sum\n"
        "    for (size_t i = 0; i < count; ++i) {\n"
        "        if (values[i] > 0x10)\n"
        "            total += values[i] * 3;\n"
        "        else\n"
        "            printf(\"small value %d\\n\", values[i]);\n"
        "    }\n"
        "#ifdef DEBUG\n"
        "    fprintf(stderr, \"total=%d\\n\", total);\n"
        "#endif\n"
        "    return total;\n"
        "}\n\n";
    std::string text;
    text.reserve(bytes + chunk.size());
    while (text.size() < bytes)
        text += chunk;
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults to the offscreen platform so the benchmark runs without a display; a platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string dir = std::string(SV_SOURCE_DIR) + "/data/properties";

    // Configuration load (best of several runs, and the first one).
    double first = 0, best = 1e9;
    for (int i = 0; i < 10; ++i) {
        // A new configuration on each round, so every load starts empty; the first round also
        // shows the cold cost.
        LanguageConfig cfg;
        QElapsedTimer t;
        t.start();
        cfg.Load(dir);
        const double ms = Ms(t);
        if (i == 0)
            first = ms;
        best = std::min(best, ms);
    }
    std::printf("config load: first %.2f ms, best %.2f ms (goal < 20 ms)\n", first, best);

    LanguageConfig* cfg = new LanguageConfig();
    cfg->Load(dir);
    // Published through the global for the rest of the run, and cleared before the object is
    // deleted.
    g_languageConfig = cfg;
    std::printf("languages: %d, keys: %zu\n", cfg->LanguageCount(), cfg->props.Size());

    const char* names[] = {"main.cpp", "script.py", "index.html", "README.md", "Makefile",
                           "notes.unknown", "CMakeLists.txt", "deep/path/lib.rs"};
    QElapsedTimer t;
    t.start();
    const int rounds = 10000;
    int sink = 0;
    for (int i = 0; i < rounds; ++i)
        sink += cfg->LanguageForFile(names[i % 8]);
    // Total milliseconds times 1000 over the rounds gives microseconds per call: 20 ms over 10000
    // calls is 2 us.
    std::printf("LanguageForFile: %.2f us per call (%d)\n", Ms(t) * 1000.0 / rounds, sink & 1);

    CTextView view;
    view.SetViewFlag(CTextView::FlagSyntax, true);
    view.resize(800, 600);
    const int cpp = cfg->LanguageForFile("big.c");
    view.ApplyLanguage(cpp, "big.c");  // warm-up (api file read)
    double applyBest = 1e9, applySum = 0;
    const int applies = 50;
    for (int i = 0; i < applies; ++i) {
        QElapsedTimer a;
        a.start();
        // Alternates between C and Python so each call switches language; odd rounds apply C.
        view.ApplyLanguage(i % 2 ? cpp : cfg->LanguageForFile("x.py"), i % 2 ? "big.c" : "x.py");
        const double ms = Ms(a);
        applySum += ms;
        applyBest = std::min(applyBest, ms);
    }
    std::printf("ApplyLanguage: mean %.3f ms, best %.3f ms (goal < 2 ms)\n", applySum / applies, applyBest);

    view.ApplyLanguage(cpp, "big.c");
    const std::string source = MakeCSource(9u * 1024u * 1024u);
    view.SendStr(QsciScintillaBase::SCI_SETTEXT, 0, source.c_str());
    QElapsedTimer c;
    c.start();
    // Only the colouring is timed; SCI_SETTEXT is done before the clock starts, and 0 to -1 covers
    // the whole document.
    view.Send(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    std::printf("colouring %.1f MB of C: %.1f ms (goal < 1000 ms)\n", source.size() / 1048576.0, Ms(c));

    g_languageConfig = nullptr;
    delete cfg;
    return 0;
}
