/*
 * Runs the export commands of a text view. Copy as RTF goes straight to the clipboard; each of the
 * four file formats is looked up in a table, asks for a save path, and calls its exporter with a
 * source built from the view and the language settings. A failed write shows a warning, and a PDF
 * that was written may bring a note about missing characters or skipped fonts. The function
 * returns false only for ids it does not know; a null view, a cancelled dialog or a failed export
 * still count as handled.
 */
#include "editor/ExportCommands.h"
#include "config/CommandIds.h"

#include <QFileDialog>
#include <QMessageBox>
#include <Qsci/qsciscintillabase.h>
#include "config/LanguageConfig.h"
#include "config/StringTable.h"
#include "editor/TextView.h"
#include "export/Export.h"

namespace {

// One row per file export command, giving its id, its save-dialog filter and the suffix added when
// the user types a name without one.
struct ExportFormat {
    int id;
    const char* filter;     // Qt separates the patterns with spaces
    const char* extension;  // default extension
};

const ExportFormat kFormats[] = {
    {cmd::ExportHtml, "Web (*.html *.htm)", "htm"},
    {cmd::ExportRtf, "RTF (*.rtf)", "rtf"},
    {cmd::ExportPdf, "PDF (*.pdf)", "pdf"},
    {cmd::ExportTex, "TeX (*.tex)", "tex"},
};

// Builds the exporter's input. The encoding flag and the language index are read only when the
// view is a CTextView; otherwise index 0 is used and `ansi` keeps its default. Properties and
// lexer name are filled only when a language configuration is loaded.
ExportSource SourceFor(QsciScintillaBase* view, const QString& documentPath)
{
    ExportSource src;
    src.view = view;
    src.documentPath = documentPath;
    int languageIndex = 0;
    if (auto* textView = dynamic_cast<CTextView*>(view)) {
        src.ansi = textView->DocumentEncoding() == EncodingAnsi;
        languageIndex = textView->LanguageIndex();
    }
    if (g_languageConfig) {
        src.props = &g_languageConfig->props;
        src.lexerName = g_languageConfig->Language(languageIndex).lexer;
    }
    return src;
}

// Strings of the export commands.
enum : int {
    kTexUnicodeFilter = 1900,
    kPdfUncovered = 1901,
    kPdfNoFont = 1902,
    kPdfFontsSkipped = 1903,
    kCouldNotSave = 1904,
};

// What the user should know about a PDF that was written: characters no
// installed font could show, damaged font files that were passed over.
QString PdfReportText(const PdfExportReport& report)
{
    // Each condition adds one paragraph, and paragraphs are separated by a blank line. When
    // nothing applies the result is empty, and the caller then shows no message.
    QStringList parts;
    if (report.noUsableFont)
        parts << TranslatedUiString(kPdfNoFont, "The PDF was written, but no usable TrueType font is installed: "
                                                "characters beyond Western European text show as \"?\".");
    // The code point is written as uppercase hex padded to four digits: 0x3A9 becomes "03A9", and
    // 0x1F600 stays "1F600".
    if (report.uncovered > 0)
        parts << FormatUi(TranslatedUiString(kPdfUncovered,
                                             "The PDF was written, but no installed font has %d of its characters "
                                             "(the first is U+%s); they show as a replacement mark and still copy "
                                             "out as themselves."),
                          {QString::number(report.uncovered),
                           QStringLiteral("%1").arg(report.firstUncovered, 4, 16, QLatin1Char('0')).toUpper()});
    if (!report.rejectedFonts.isEmpty())
        parts << FormatUi(TranslatedUiString(kPdfFontsSkipped, "Damaged font files were skipped:\n%s"),
                          {report.rejectedFonts.join(QLatin1Char('\n'))});
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace

bool RunExportCommand(QsciScintillaBase* view, int id, const QString& documentPath, QWidget* parent)
{
    // Copy as RTF needs no dialog. It is reported as handled even with no view, and then nothing
    // is copied.
    if (id == cmd::EditCopyAsRtf) {
        if (view)
            CopyAsRTF(SourceFor(view, documentPath));
        return true;
    }
    const ExportFormat* format = nullptr;
    for (const ExportFormat& f : kFormats)
        if (f.id == id)
            format = &f;
    // Not an export command, so the caller may handle the id some other way.
    if (!format)
        return false;
    // A known export command with no view is handled by doing nothing.
    if (!view)
        return true;

    QFileDialog dialog(parent ? parent : view);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const ExportSource src = SourceFor(view, documentPath);
    const QString filter = QString::fromLatin1(format->filter);
    // LaTeX offers its second kind of output as a second filter, preselected
    // when the settings ask for it.
    const QString texUnicodeFilter = TranslatedUiString(kTexUnicodeFilter, "TeX for XeLaTeX and LuaLaTeX (*.tex)");
    if (id == cmd::ExportTex) {
        dialog.setNameFilters({filter, texUnicodeFilter});
        dialog.selectNameFilter(TexOutputSetting(src) == TexOutput::Unicode ? texUnicodeFilter : filter);
    } else {
        dialog.setNameFilter(filter);
    }
    dialog.setDefaultSuffix(QString::fromLatin1(format->extension));
    dialog.selectFile(QString());
    // A cancelled dialog, or one with no file chosen, counts as handled, and nothing is written.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return true;
    const QString path = dialog.selectedFiles().first();

    bool ok = false;
    PdfExportReport pdfReport;
    switch (id) {
    case cmd::ExportHtml: ok = ExportHTML(src, path); break;
    case cmd::ExportRtf: ok = ExportRTF(src, path, 0, -1); break;
    case cmd::ExportPdf: ok = ExportPDF(src, path, &pdfReport); break;
    case cmd::ExportTex:
        // The TeX flavour follows the filter the user leaves selected in the dialog, which may
        // differ from the preselected setting.
        ok = ExportTeX(src, path,
                       dialog.selectedNameFilter() == texUnicodeFilter ? TexOutput::Unicode : TexOutput::PdfLatex);
        break;
    }
    QWidget* owner = parent ? parent : view;
    if (!ok) {
        QMessageBox::warning(owner, LoadUiString(str::AppTitle),
                             FormatUi(TranslatedUiString(kCouldNotSave, "Could not save file \"%s\"."), {path}));
    } else if (id == cmd::ExportPdf) {
        const QString notes = PdfReportText(pdfReport);
        if (!notes.isEmpty())
            QMessageBox::information(owner, LoadUiString(str::AppTitle), notes);
    }
    return true;
}
