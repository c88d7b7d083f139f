/*
 * Expands a stored template for the caret's place in a Scintilla view and inserts it there.
 * ExpandTemplate reads the caret line's indentation, the tab setting and the end-of-line mode from
 * the view, splits the content at its line ends, and passes each piece to ExpandMacros on its own.
 * InsertTemplateText then encodes the result in the view's encoding and inserts it as one undo
 * step, putting the caret at the first marker.
 */
#include "templates/Expansion.h"

#include "editor/TextView.h"
#include "platform/CodePage.h"

namespace {

using S = QsciScintillaBase;

// The view's bytes for a text: UTF-8 in a UTF-8 view, else the code page.
QByteArray ViewBytes(CTextView* view, const QString& text)
{
    // InsertTemplateText uses these byte counts as Scintilla positions, so the encoding has to
    // match the one the view stores.
    if (view->Send(S::SCI_GETCODEPAGE) == S::SC_CP_UTF8)
        return text.toUtf8();
    return cp::QStringToAnsi(text);
}

} // namespace

QString ExpandTemplate(const QString& content, CTextView* view, const MacroContext& context)
{
    const long pos = view->Send(S::SCI_GETCURRENTPOS);
    const long line = view->Send(S::SCI_LINEFROMPOSITION, static_cast<uintptr_t>(pos));
    const int indentation = int(view->Send(S::SCI_GETLINEINDENTATION, static_cast<uintptr_t>(line)));

    QString indent;
    if (view->Send(S::SCI_GETUSETABS) != 0) {
        int tabWidth = int(view->Send(S::SCI_GETTABWIDTH));
        // A width of zero or less would divide by zero below, so 8 is used instead.
        if (tabWidth <= 0)
            tabWidth = 8;
        // With an indentation of 10 columns and a tab width of 4, this gives two tabs followed by
        // two spaces.
        indent = QString(indentation / tabWidth, QLatin1Char('\t')) +
                 QString(indentation % tabWidth, QLatin1Char(' '));
    } else {
        indent = QString(indentation, QLatin1Char(' '));
    }
    const QString eol = view->Send(S::SCI_GETEOLMODE) == S::SC_EOL_CRLF ? QStringLiteral("\r\n")
                                                                        : QStringLiteral("\n");

    QString result;
    int lineStart = 0;
    bool first = true;
    const int n = content.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = content.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        // The line is taken without its terminator; the view's line end is added before expansion,
        // so a macro value can never swallow the line end.
        const QString lineText = content.mid(lineStart, i - lineStart);
        if (c == QLatin1Char('\r') && i + 1 < n && content.at(i + 1) == QLatin1Char('\n'))
            ++i;  // CR LF counts once
        if (!first)
            result += indent;
        result += ExpandMacros(lineText + eol, context);
        first = false;
        lineStart = i + 1;
    }
    // Text after the last line end gets no line end, so the caret's line stays open after the
    // template.
    if (lineStart < n) {
        if (!first)
            result += indent;
        result += ExpandMacros(content.mid(lineStart), context);
    }
    return result;
}

void InsertTemplateText(CTextView* view, const QString& text)
{
    if (!view || text.isEmpty() || view->Send(S::SCI_GETREADONLY) != 0)
        return;
    // Only the first "|" is used as the marker, and the bytes are split at that point.
    const int marker = text.indexOf(QLatin1Char('|'));
    QByteArray bytes;
    long markerOffset = -1;
    if (marker >= 0) {
        // Encode the parts apart so the marker's offset is exact in any code page.
        const QByteArray before = ViewBytes(view, text.left(marker));
        markerOffset = before.size();
        // text.mid(marker) still starts with the "|", so the marker byte sits at markerOffset
        // until it is deleted below.
        bytes = before + ViewBytes(view, text.mid(marker));
    } else {
        bytes = ViewBytes(view, text);
    }

    long pos = view->Send(S::SCI_GETCURRENTPOS);
    view->Send(S::SCI_BEGINUNDOACTION);
    // Any selection is deleted first, and pos is read again because the caret ends up where the
    // selection was.
    if (view->Send(S::SCI_GETSELECTIONSTART) != view->Send(S::SCI_GETSELECTIONEND)) {
        view->Send(S::SCI_DELETEBACK);
        pos = view->Send(S::SCI_GETCURRENTPOS);
    }
    view->SendStr(S::SCI_INSERTTEXT, static_cast<uintptr_t>(pos), bytes.constData());
    if (markerOffset >= 0) {
        // The one marker byte is selected and deleted. For example, with pos 100 and "if (" before
        // the marker, bytes 104 to 105 are removed and the caret stays at 104.
        const long c = pos + markerOffset;
        view->Send(S::SCI_SETCURRENTPOS, static_cast<uintptr_t>(c));
        view->Send(S::SCI_SETSEL, static_cast<uintptr_t>(c), c + 1);
        view->Send(S::SCI_DELETEBACK);
    } else {
        // Leaves the caret at the start of the inserted text with nothing selected.
        view->Send(S::SCI_SETSEL, static_cast<uintptr_t>(pos), pos);
    }
    view->Send(S::SCI_ENDUNDOACTION);
}
