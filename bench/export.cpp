// Exports a 5 MB highlighted C++ document in each format and prints the time
// each writer takes (goal: under one second each). Then exports a 5 MB
// mixed-script document (Latin, Cyrillic, Greek, Chinese, emoji) to PDF with
// embedded fonts, next to the standard-font output the writer falls back to
// without fonts (how every PDF was written before fonts were embedded; goal:
// under 2x its time) and next to paps | ps2pdf when those are installed.
// The sizes are printed next to those of the uncompressed writer.
// Arguments (both optional): an output folder, where the files stay so they
// can be looked at (default: a temporary folder that is removed), and the
// document size in bytes (default 5 MB).
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <Qsci/qsciscintillabase.h>
#include <cstdio>
#include <cstdlib>
#include "config/PropSetFile.h"
#include "export/Export.h"
#include "export/PdfFonts.h"
#include "platform/SciWrap.h"

namespace {

const char kSample[] =
    "// Sample translation unit: comments, strings, numbers and keywords.\n"
    "#include <vector>\n"
    "\n"
    "struct Point {\n"
    "\tint x = 0, y = 0;  /* members */\n"
    "\tdouble Length() const { return x * 1.5 + y; }\n"
    "};\n"
    "\n"
    "static int Sum(const std::vector<int>& values) {\n"
    "    int total = 0;\n"
    "    for (int v : values) {\n"
    "        if (v > 0 && v < 100)\n"
    "            total += v; // (positive) & small\n"
    "        else\n"
    "            total -= 1;\n"
    "    }\n"
    "    const char* text = \"braces {} and \\\\ backslash\";\n"
    "    return total + (text[0] == 'b' ? 1 : 0);\n"
    "}\n"
    "\n";

const char kMixed[] =
    "// \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80: "
    "\xD1\x81\xD1\x83\xD0\xBC\xD0\xBC\xD0\xB0 \xD0\xB7\xD0\xBD\xD0\xB0\xD1\x87\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB9\n"
    "static const char* kName = \"caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e na\xC3\xAFve\";\n"
    "int \xCE\xB1\xCE\xBB\xCF\x86\xCE\xB1 = 1; // \xE4\xB8\xAD\xE6\x96\x87\xE6\xB3\xA8\xE9\x87\x8A "
    "\xE8\xAE\xA1\xE7\xAE\x97\xE6\x80\xBB\xE5\x92\x8C\n"
    "\tfor (int i = 0; i < n; ++i) total += values[i]; /* \xF0\x9F\x98\x80 \xE2\x9C\x93 */\n"
    "\treturn total; // \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 "
    "\xC5\x81\xC3\xB3" "d\xC5\xBA \xC3\x98resund\n"
    "\n";

double Seconds(QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

// Runs "first | second" (two programs, no shell, so a timeout can end
// both); its time in seconds, or -1 when either failed or the pair took
// longer than the limit.
double TimePipe(const QString& first, const QStringList& firstArgs, const QString& second,
                const QStringList& secondArgs, int limitMs)
{
    QProcess a, b;
    a.setStandardOutputProcess(&b);
    QElapsedTimer t;
    t.start();
    b.start(second, secondArgs);
    a.start(first, firstArgs);
    const bool done = a.waitForFinished(limitMs) && b.waitForFinished(std::max(1, limitMs - int(t.elapsed())));
    if (!done) {
        a.kill();
        b.kill();
        a.waitForFinished();
        b.waitForFinished();
        return -1;
    }
    const bool ok = a.exitStatus() == QProcess::NormalExit && a.exitCode() == 0
                 && b.exitStatus() == QProcess::NormalExit && b.exitCode() == 0;
    return ok ? Seconds(t) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QDir().mkpath(outDir);

    const long long size = argc > 2 ? std::atoll(argv[2]) : 5LL * 1024 * 1024;
    QByteArray text;
    while (text.size() < size)
        text += kSample;

    QsciScintillaBase view;
    sci::Send(&view, QsciScintillaBase::SCI_SETCODEPAGE, 65001);
    sci::SendStr(&view, QsciScintillaBase::SCI_SETLEXERLANGUAGE, 0, "cpp");
    sci::SendStr(&view, QsciScintillaBase::SCI_SETKEYWORDS, 0,
                 "int double char const static struct return for if else");
    view.SendScintilla(QsciScintillaBase::SCI_SETPROPERTY, "fold", "1");
    view.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, (unsigned long)text.size(), text.constData());

    PropSetFile props;
    props.Assign("style.*.32", "font:Courier New,size:10");
    props.Assign("style.cpp.1", "fore:#008000,italics");
    props.Assign("style.cpp.2", "fore:#008000,italics");
    props.Assign("style.cpp.4", "fore:#FF8000");
    props.Assign("style.cpp.5", "fore:#0000FF,bold");
    props.Assign("style.cpp.6", "fore:#800080");
    props.Assign("style.cpp.7", "fore:#800080");
    props.Assign("style.cpp.9", "fore:#804000");
    props.Assign("style.cpp.10", "bold");
    props.Assign("export.html.folding", "1");

    ExportSource src;
    src.view = &view;
    src.props = &props;
    src.lexerName = "cpp";
    src.documentPath = "/home/user/sample.cpp";

    QElapsedTimer timer;
    timer.start();
    sci::Send(&view, QsciScintillaBase::SCI_COLOURISE, 0, -1);
    std::printf("document: %.1f MB, %ld lines; first colouring %lld ms\n", text.size() / 1048576.0,
                sci::Send(&view, QsciScintillaBase::SCI_GETLINECOUNT), static_cast<long long>(timer.elapsed()));

    struct Run { const char* name; const char* file; bool (*fn)(const ExportSource&, const QString&); };
    const Run runs[] = {
        {"HTML", "sample.html", ExportHTML},
        {"RTF", "sample.rtf", [](const ExportSource& s, const QString& p) { return ExportRTF(s, p); }},
        {"PDF", "sample.pdf", [](const ExportSource& s, const QString& p) { return ExportPDF(s, p); }},
        {"LaTeX", "sample.tex", ExportTeX},
    };
    for (const Run& r : runs) {
        QString path = QDir(outDir).filePath(r.file);
        timer.restart();
        bool ok = r.fn(src, path);
        qint64 ms = timer.elapsed();
        std::printf("%-6s %6lld ms  %8.1f MB  %s%s\n", r.name, static_cast<long long>(ms),
                    QFileInfo(path).size() / 1048576.0, ok ? "ok" : "FAILED",
                    ms < 1000 ? "" : "  (over the 1 s goal)");
    }
    QByteArray copy;
    timer.restart();
    ExportRTFToBytes(src, 0, -1, copy);
    std::printf("RTF to memory (Copy as RTF of everything) %lld ms\n", static_cast<long long>(timer.elapsed()));

    // Mixed scripts.
    QByteArray mixed;
    while (mixed.size() < size)
        mixed += kMixed;
    sci::Send(&view, QsciScintillaBase::SCI_CLEARALL);
    view.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, (unsigned long)mixed.size(), mixed.constData());
    sci::Send(&view, QsciScintillaBase::SCI_COLOURISE, 0, -1);
    const QString mixedText = QDir(outDir).filePath("mixed.txt");
    {
        QFile f(mixedText);
        if (f.open(QIODevice::WriteOnly))
            f.write(mixed);
    }
    std::printf("\nmixed-script document: %.1f MB\n", mixed.size() / 1048576.0);

    exportdetail::SetPdfFontFoldersForTesting({});
    const QString plainPath = QDir(outDir).filePath("mixed-standard.pdf");
    timer.restart();
    PdfExportReport plainReport;
    bool ok = ExportPDF(src, plainPath, &plainReport);
    const double plain = Seconds(timer);
    std::printf("PDF, standard fonts (\"?\" for the rest)  %7.0f ms  %6.1f MB  %s\n", plain * 1000,
                QFileInfo(plainPath).size() / 1048576.0, ok && plainReport.noUsableFont ? "ok" : "FAILED");
    exportdetail::ResetPdfFontFolders();

    const QString embeddedPath = QDir(outDir).filePath("mixed.pdf");
    PdfExportReport report;
    timer.restart();
    ok = ExportPDF(src, embeddedPath, &report);
    const double embedded = Seconds(timer);
    std::printf("PDF, embedded font subsets               %7.0f ms  %6.1f MB  %s (%d characters without a font)\n",
                embedded * 1000, QFileInfo(embeddedPath).size() / 1048576.0,
                ok && report.fontsEmbedded ? "ok" : "FAILED", report.uncovered);
    std::printf("embedded / standard: %.2fx (goal: under 2x)\n", plain > 0 ? embedded / plain : 0.0);
    // The writer before its page streams were deflated, on the same 5 MB
    // documents: glyph codes as hex digits, nothing compressed.
    std::printf("reference, uncompressed writer at 5 MB: highlighted C++ 28.2 MB; mixed scripts 19.9 MB "
                "(standard fonts), 36.4 MB (embedded)\n");

    // The external converters take minutes for 5 MB (paps writes hundreds
    // of MB of PostScript), so they get the first 512 KB and the time is
    // scaled per MB.
    const QString slice = QDir(outDir).filePath("mixed-512k.txt");
    {
        QFile f(slice);
        if (f.open(QIODevice::WriteOnly))
            f.write(mixed.left(mixed.lastIndexOf('\n', 512 * 1024) + 1));
    }
    const double sliceMb = QFileInfo(slice).size() / 1048576.0;
    const double embeddedPerMb = embedded / (mixed.size() / 1048576.0);
    struct Reference { const char* label; const char* program; QStringList args; };
    const Reference references[] = {
        {"paps | ps2pdf", "paps", {"--font=Monospace 10", slice}},
        {"enscript | ps2pdf (Latin-1 only)", "enscript", {"-q", "-o", "-", slice}},
    };
    for (const Reference& r : references) {
        if (QStandardPaths::findExecutable(r.program).isEmpty() || QStandardPaths::findExecutable("ps2pdf").isEmpty()) {
            std::printf("%s: not installed\n", r.label);
            continue;
        }
        const QString target = QDir(outDir).filePath(QStringLiteral("mixed-%1.pdf").arg(r.program));
        const double t = TimePipe(r.program, r.args, "ps2pdf", {"-", target}, 600000);
        if (t < 0)
            std::printf("%s: failed or over 10 minutes\n", r.label);
        else
            std::printf("%s, first %.1f MB: %.0f ms = %.0f ms per MB (embedded export: %.0f ms per MB)\n", r.label,
                        sliceMb, t * 1000, t * 1000 / sliceMb, embeddedPerMb * 1000);
    }
    return 0;
}
