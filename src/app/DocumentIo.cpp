/*
 * Connects the document window to its two view kinds: each docio function finds the kind with
 * AsText or AsHex and forwards to that view, giving a failed or neutral answer for a null view.
 * Loads and saves report through IoResult. Text views supply their own error text, while hex
 * failures are explained from errno (cleared before the call) and the file system through
 * FailureReason. A text save first passes AgreeOnEncoding, which may cancel or switch an ANSI
 * document to UTF-8, and afterwards warns about characters written as "?". The remaining functions
 * read or set view state the frame shows: modified flag, size, encoding name, language, styling
 * and caret position.
 */
#include "app/DocumentIo.h"
#include "host/AppDialogs.h"
#include "config/AppSettings.h"
#include "config/ErrorText.h"
#include "config/LanguageConfig.h"
#include "config/StringTable.h"
#include "platform/CodePage.h"
#include "editor/HexView.h"
#include "editor/TextView.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
using Sci = QsciScintillaBase;

// IsHexView alone decides the kind. A null view yields null, so callers only test the result.
CTextView* AsText(CDocView* view)
{
    return view && !view->IsHexView() ? static_cast<CTextView*>(view) : nullptr;
}

CHexView* AsHex(CDocView* view)
{
    return view && view->IsHexView() ? static_cast<CHexView*>(view) : nullptr;
}

QString ErrnoText(int err)
{
    // errno 0 carries no reason, so the translated "Unknown error" text is used instead.
    return err ? SystemErrorText(err) : TranslatedUiString(2272, "Unknown error");
}

// After a successful save of an ANSI document whose characters did not all
// fit the code page: tell the user which ones became "?" (the document
// stays modified, so nothing is lost on close).
void ReportLossySave(CTextView* view)
{
    if (view->SaveLossy())
        ui::Message(view, QMessageBox::Warning, view->SaveWarningText());
}

// True when every character of the view's text has a form in the ANSI code
// page. Looked at in blocks, each ending on a character boundary.
bool FitsAnsiCodePage(CTextView* view)
{
    if (cp::ProcessCodePage() == 65001)
        return true;
    const long length = view->Send(Sci::SCI_GETLENGTH);
    // The pointer reaches the component's own UTF-8 bytes without copying a possibly large
    // document. Nothing here edits the document while it is read.
    const char* text = reinterpret_cast<const char*>(view->Send(Sci::SCI_GETCHARACTERPOINTER));
    constexpr long kBlock = 1 << 20;
    for (long start = 0; start < length;) {
        // end backs up over UTF-8 continuation bytes (10xxxxxx) so no block splits a character.
        // For example, if the byte at start + 1 MiB is the second byte of a three-byte character,
        // end moves back one byte to the lead byte.
        long end = std::min(length, start + kBlock);
        while (end < length && end > start && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        // If every byte back to start were a continuation byte, end would equal start and the loop
        // would never advance; the full block is taken instead.
        if (end == start)
            end = std::min(length, start + kBlock);
        bool lossy = false;
        // Only the lossy flag matters; the converted bytes are discarded.
        cp::Utf8ToAnsi(QByteArray::fromRawData(text + start, int(end - start)), &lossy);
        if (lossy)
            return false;
        start = end;
    }
    return true;
}

// An ANSI document holding characters the code page cannot represent is
// not written as "?" behind the user's back: the question comes first, and
// the only ways on are UTF-8 or not saving. False when the user cancels.
bool AgreeOnEncoding(CTextView* view)
{
    if (view->DocumentEncoding() != EncodingAnsi || FitsAnsiCodePage(view))
        return true;
    const QString codePage = QString::fromLatin1(cp::IconvName(cp::ProcessCodePage()));
    const auto answer = ui::Message(view, QMessageBox::Warning,
                                    FormatUi(LoadUiString(str::LossySaveQuestion), {codePage}),
                                    QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return false;
    // The encoding switches before the write, so the caller's save writes UTF-8. The document
    // keeps UTF-8 from then on.
    view->SetDocumentEncoding(EncodingUtf8);
    return true;
}

// The reason a file operation on `path` failed: errno when it says
// something, else what the file system shows.
QString FailureReason(int err, const QString& path, bool writing)
{
    // The checks run in order. A folder gives EISDIR whatever errno says, and a missing file gives
    // ENOENT when reading. After that errno is used, then a permission check. For example, writing
    // an existing read-only file with errno 0 reports EACCES.
    const QFileInfo fi(path);
    if (fi.isDir())
        return ErrnoText(EISDIR);
    if (!writing && !fi.exists())
        return ErrnoText(ENOENT);
    if (err)
        return ErrnoText(err);
    if (fi.exists() && (writing ? !fi.isWritable() : !fi.isReadable()))
        return ErrnoText(EACCES);
    return ErrnoText(0);
}

docio::IoResult TextWrite(CTextView* view, const QString& path, bool as)
{
    // A Cancelled result carries no reason, so the caller shows nothing and the file is untouched.
    if (!AgreeOnEncoding(view))
        return docio::IoResult::Cancel();
    const bool ok = as ? view->SaveDocumentAs(path) : view->SaveDocument(path);
    if (!ok)
        return docio::IoResult::Fail(view->FileError());
    ReportLossySave(view);
    return {};
}

docio::IoResult HexWrite(CHexView* view, const QString& path, bool as)
{
    // errno is cleared so that a value left by earlier calls is not blamed for this write.
    errno = 0;
    const bool ok = as ? view->SaveDocumentAs(path) : view->SaveDocument(path);
    if (!ok)
        return docio::IoResult::Fail(FailureReason(errno, path, true));
    return {};
}

} // namespace

namespace docio {

CDocView* CreateView(bool hex, QWidget* parent)
{
    if (hex)
        return new CHexView(parent);
    return new CTextView(parent);
}

IoResult IoResult::Fail(const QString& why)
{
    // An empty reason becomes "Unknown error", keeping the rule that a Failed result always has a
    // reason.
    return IoResult{Failed, why.isEmpty() ? ErrnoText(0) : why};
}

IoResult Load(CDocView* view, const QString& path, int request)
{
    if (CTextView* t = AsText(view)) {
        // A hex request on a text view is turned into detection. A hex view below ignores the
        // request and always opens as hex.
        if (t->OpenDocument(path, request == EncodingHex ? EncodingDetect : request))
            return {};
        return IoResult::Fail(t->FileError());
    }
    if (CHexView* h = AsHex(view)) {
        errno = 0;
        if (h->OpenDocument(path, EncodingHex))
            return {};
        return IoResult::Fail(FailureReason(errno, path, false));
    }
    // A null view fails with the "Unknown error" text.
    return IoResult::Fail(QString());
}

IoResult Save(CDocView* view, const QString& path)
{
    if (CTextView* t = AsText(view))
        return TextWrite(t, path, false);
    if (CHexView* h = AsHex(view))
        return HexWrite(h, path, false);
    return IoResult::Fail(QString());
}

IoResult SaveAs(CDocView* view, const QString& path)
{
    if (CTextView* t = AsText(view))
        return TextWrite(t, path, true);
    if (CHexView* h = AsHex(view))
        return HexWrite(h, path, true);
    return IoResult::Fail(QString());
}

IoResult Reload(CDocView* view, const QString& path)
{
    CTextView* t = AsText(view);
    if (!t)
        return IoResult::Fail(QString());
    // The path is checked first, so a folder, a non-regular file or a missing file fails before
    // the view is touched.
    if (!QFileInfo(path).isFile()) {
        return IoResult::Fail(QFileInfo(path).isDir() ? ErrnoText(EISDIR)
                              : QFileInfo::exists(path) ? TranslatedUiString(2273, "Not a regular file") : ErrnoText(ENOENT));
    }
    // The view keeps its text when the file cannot be read; its error text
    // is cleared by every load and set by every failed one.
    t->ReloadDocument(path);
    // Success is judged from the error text; ReloadDocument's return value is not used.
    if (!t->FileError().isEmpty())
        return IoResult::Fail(t->FileError());
    return {};
}

bool IsModified(CDocView* view)
{
    // The component's save point is the truth; the view's mirror flag may
    // lag behind a notification.
    if (CTextView* t = AsText(view))
        return t->Send(Sci::SCI_GETMODIFY) != 0;
    if (CHexView* h = AsHex(view))
        return h->IsModified();
    return false;
}

void SetReadOnly(CDocView* view, bool readOnly)
{
    if (CTextView* t = AsText(view))
        t->SetReadOnly(readOnly);
    else if (CHexView* h = AsHex(view))
        h->SetReadOnly(readOnly);
}

qint64 DocumentSize(CDocView* view)
{
    // For text this is the byte length of the component's in-memory text, not the size on disk. A
    // hex view reports its file size, and a null view gives -1.
    if (CTextView* t = AsText(view))
        return t->Send(Sci::SCI_GETLENGTH);
    if (CHexView* h = AsHex(view))
        return h->FileSize();
    return -1;
}

QString EncodingText(int encoding)
{
    static const char* const names[] = {"ANSI", "UNICODE BE", "UNICODE", "UTF-8", "UTF-8 NOBOM"};
    // Only values 0-4 have names; any other value, such as a hex or detect request, gives an empty
    // string.
    return encoding >= 0 && encoding < 5 ? QString::fromLatin1(names[encoding]) : QString();
}

QString EncodingName(CDocView* view)
{
    if (!view)
        return QString();
    if (view->IsHexView())
        return QStringLiteral("Hex");
    return EncodingText(static_cast<CTextView*>(view)->DocumentEncoding());
}

bool IsOvertype(CDocView* view)
{
    if (CTextView* t = AsText(view))
        return t->IsOvertype();
    // A null view gives false; any other non-text view is a hex view.
    return view != nullptr;   // the hex view always overtypes
}

void SetUpNewDocument(CTextView* view, const QString& defaultScheme, int encoding)
{
    if (!view)
        return;
    int language = 0;
    // The scheme pattern is passed to LanguageForFile as if it were a file name. With no language
    // configuration or an empty pattern, language 0 is used.
    if (g_languageConfig && !defaultScheme.isEmpty())
        language = g_languageConfig->LanguageForFile(defaultScheme.toLocal8Bit().toStdString());
    view->ApplyLanguage(language);
    // An encoding outside the ANSI to UTF-8 range falls back to ANSI.
    if (encoding < EncodingAnsi || encoding > EncodingUtf8)
        encoding = EncodingAnsi;
    view->SetDocumentEncoding(encoding);
    // The save point is set last, so setting the language and encoding does not leave a new
    // document marked modified.
    view->Send(Sci::SCI_SETSAVEPOINT);
}

int Encoding(CTextView* view) { return view ? view->DocumentEncoding() : -1; }

QString WordAtCaret(CTextView* view)
{
    if (!view)
        return QString();
    const QString text = QString::fromUtf8(view->WordAtCaret());
    // Text spanning a line break, such as a multi-line selection, gives no word.
    if (text.contains('\n') || text.contains('\r'))
        return QString();
    return text.left(256);
}

int LanguageIndex(CTextView* view) { return view ? view->LanguageIndex() : -1; }

void SelectLanguage(CTextView* view, int index)
{
    // Skipped when the index is already current, so the view is not restyled for nothing.
    if (view && view->LanguageIndex() != index)
        view->SelectLanguage(index);
}

void Restyle(CDocView* view)
{
    if (CTextView* t = AsText(view))
        t->RestyleView();
    else if (CHexView* h = AsHex(view)) {
        // The hex view has no restyle call: its default style is applied again and the viewport
        // repainted.
        h->ApplyDefaultStyle();
        h->viewport()->update();
    }
}

bool ViewCommandState(CDocView* view, int id, bool* enabled, bool* checked)
{
    if (CTextView* t = AsText(view))
        return t->CommandState(id, enabled, checked);
    return false;
}

void GoToLineColumn(CTextView* view, int line, int column)
{
    if (!view)
        return;
    if (line < 0)
        line = 0;
    long lines = view->Send(Sci::SCI_GETLINECOUNT);
    if (line >= lines)
        line = static_cast<int>(lines - 1);
    // Making the line visible first opens any fold hiding it before the caret moves there.
    view->Send(Sci::SCI_ENSUREVISIBLEENFORCEPOLICY, line);
    view->Send(Sci::SCI_GOTOLINE, line);
    if (column > 0) {
        long pos = view->Send(Sci::SCI_POSITIONFROMLINE, line);
        const long end = view->Send(Sci::SCI_GETLINEENDPOSITION, line);
        // Steps go by character, not byte. Column 3 on "äbc" takes two steps, over three bytes, to
        // "c". Column 0 or 1 leaves the caret at the line start set by GOTOLINE.
        for (int i = 1; i < column && pos < end; ++i)
            pos = view->Send(Sci::SCI_POSITIONAFTER, pos);
        // This guard keeps the caret on the requested line.
        if (pos > end)
            pos = end;
        view->Send(Sci::SCI_GOTOPOS, pos);
    }
}

} // namespace docio
