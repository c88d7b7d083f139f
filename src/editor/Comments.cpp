// Block, box and stream comments on a text view.
#include "editor/Comments.h"

#include <string>

#include "config/CommandIds.h"
#include "config/LanguageConfig.h"
#include "editor/TextView.h"

namespace comments {
namespace {

using Sci = QsciScintillaBase;

// The value of property key followed by the lexer name of the view's language. It is empty when no
// language configuration is loaded or the language has no lexer.
std::string Marker(const CTextView& view, const char* key)
{
    if (!g_languageConfig)
        return std::string();
    const std::string& lexer = g_languageConfig->Language(view.LanguageIndex()).lexer;
    if (lexer.empty())
        return std::string();
    return g_languageConfig->props.Lookup(std::string(key) + lexer);
}

int MarkerInt(const CTextView& view, const char* key)
{
    const std::string value = Marker(view, key);
    // The leading integer of the value; an absent marker counts as 0.
    return value.empty() ? 0 : PropSetFile::LeadingInt(value);
}

// Whether the text at pos starts with s, byte for byte.
bool TextAtIs(const CTextView& view, long pos, const std::string& s)
{
    // False when the span would start before the text or run past its end, so TextRange is never
    // asked for text that is not there.
    if (pos < 0 || pos + long(s.size()) > view.TextLength())
        return false;
    return view.TextRange(pos, pos + long(s.size())) == QByteArray(s.data(), int(s.size()));
}

// The selection as the command found it, kept up to date while the text
// changes and put back at the end.
struct Selection {
    long start, end;
    bool caretAtFront;
    // caretAtFront is true only when the caret sits before the selection end, which means an empty
    // selection counts as caret-at-back.
    explicit Selection(const CTextView& view)
        : start(view.Send(Sci::SCI_GETSELECTIONSTART)), end(view.Send(Sci::SCI_GETSELECTIONEND)),
          caretAtFront(view.Send(Sci::SCI_GETCURRENTPOS) < end)
    {
    }
    void Restore(CTextView& view) const
    {
        // GOTOPOS then SETCURRENTPOS leaves the anchor at end and the caret at start. SETSEL puts
        // the caret at end.
        if (caretAtFront) {
            view.Send(Sci::SCI_GOTOPOS, end);
            view.Send(Sci::SCI_SETCURRENTPOS, start);
        } else {
            view.Send(Sci::SCI_SETSEL, start, end);
        }
    }
};

// Brackets every edit in its scope into one undo step. The end message is sent when the scope
// closes, however it is left.
struct UndoAction {
    CTextView& view;
    explicit UndoAction(CTextView& v) : view(v) { view.Send(Sci::SCI_BEGINUNDOACTION); }
    ~UndoAction() { view.Send(Sci::SCI_ENDUNDOACTION); }
};

void Insert(CTextView& view, long pos, const std::string& text)
{
    // The view's selection is not relied on after this; the Selection copy is shifted by hand.
    view.SendStr(Sci::SCI_INSERTTEXT, static_cast<uintptr_t>(pos), text.c_str());
}

std::string LineEndText(const CTextView& view)
{
    // Any mode other than CRLF or CR gives "\n".
    switch (view.Send(Sci::SCI_GETEOLMODE)) {
    case Sci::SC_EOL_CRLF: return "\r\n";
    case Sci::SC_EOL_CR: return "\r";
    default: return "\n";
    }
}

} // namespace

// Toggles per line: a marker at the indent position (or the line start) is removed, together with
// one following space when present; otherwise marker plus space is inserted. With "//", "  x"
// becomes "  // x" and "  //x" becomes "  x".
bool BlockComment(CTextView& view)
{
    const std::string marker = Marker(view, "comment.block.");
    if (marker.empty() || view.IsReadOnly())
        return false;
    const std::string longMarker = marker + " ";
    const bool atLineStart = MarkerInt(view, "comment.block.at.line.start.") != 0;
    Selection sel(view);
    const long firstLine = view.Send(Sci::SCI_LINEFROMPOSITION, sel.start);
    long lastLine = view.Send(Sci::SCI_LINEFROMPOSITION, sel.end);
    const long firstLineStart = view.Send(Sci::SCI_POSITIONFROMLINE, firstLine);
    // A selection ending at the very start of a line does not take that line.
    if (lastLine > firstLine && sel.end == view.Send(Sci::SCI_POSITIONFROMLINE, lastLine))
        --lastLine;

    bool changed = false;
    {
        UndoAction undo(view);
        for (long line = firstLine; line <= lastLine; ++line) {
            // The property comment.block.at.line.start. chooses column 0 instead of the first
            // non-blank character.
            const long at = atLineStart ? view.Send(Sci::SCI_POSITIONFROMLINE, line)
                                        : view.Send(Sci::SCI_GETLINEINDENTPOSITION, line);
            // Blank or whitespace-only lines are left alone and do not count as a change.
            if (at >= view.Send(Sci::SCI_GETLINEENDPOSITION, line))
                continue;  // nothing to comment
            long delta;
            if (TextAtIs(view, at, marker)) {
                const long removed = long(TextAtIs(view, at, longMarker) ? longMarker.size() : marker.size());
                view.Send(Sci::SCI_DELETERANGE, at, removed);
                delta = -removed;
            } else {
                Insert(view, at, longMarker);
                delta = long(longMarker.size());
            }
            changed = true;
            // The end shifts by every line's change, the start only by the first line's.
            sel.end += delta;
            if (line == firstLine)
                sel.start += delta;
        }
    }
    // Removing a marker that began at the selection start can push start before the first line.
    // Example: caret at line start L on "// x", start and end both become L-3; the test below
    // holds, so both are set back to L.
    if (sel.start < firstLineStart) {
        if (sel.start >= sel.end - (long(longMarker.size()) - 1))
            sel.end = firstLineStart;
        sel.start = firstLineStart;
    }
    sel.Restore(view);
    return changed;
}

// Puts the start marker plus a space at the first line's start. A single line gets the end marker
// at its end. Several lines get the middle marker on the inner and last lines and the end marker
// on a line after them. Steps already present are skipped.
bool BoxComment(CTextView& view)
{
    const std::string start = Marker(view, "comment.box.start."), middle = Marker(view, "comment.box.middle."),
                      end = Marker(view, "comment.box.end.");
    if (start.empty() || middle.empty() || end.empty() || view.IsReadOnly())
        return false;
    const std::string startLong = start + " ", middleLong = middle + " ";
    Selection sel(view);
    const long firstLine = view.Send(Sci::SCI_LINEFROMPOSITION, sel.start);
    long lastLine = view.Send(Sci::SCI_LINEFROMPOSITION, sel.end);
    // Drops a last line the selection only touches at its start, and pulls the end back to the
    // previous line's end.
    if (lastLine > firstLine && sel.end == view.Send(Sci::SCI_POSITIONFROMLINE, lastLine)) {
        --lastLine;
        sel.end = view.Send(Sci::SCI_GETLINEENDPOSITION, lastLine);
    }
    // The result is whether the text length changed, since skipped steps insert nothing.
    const long before = view.TextLength();
    {
        UndoAction undo(view);
        const long firstStart = view.Send(Sci::SCI_POSITIONFROMLINE, firstLine);
        if (!TextAtIs(view, firstStart, startLong)) {
            Insert(view, firstStart, startLong);
            sel.start += long(startLong.size());
            sel.end += long(startLong.size());
        }
        if (lastLine == firstLine) {
            const long lineEnd = view.Send(Sci::SCI_GETLINEENDPOSITION, firstLine);
            // One space between the text and the marker ("/* x */" with the
            // end marker " */").
            if (!TextAtIs(view, lineEnd - long(end.size()), end))
                Insert(view, lineEnd, end[0] == ' ' ? end : " " + end);
        } else {
            // Only insertions before the selection end move it; the end-marker line below lies
            // after it and leaves the selection alone.
            for (long line = firstLine + 1; line < lastLine; ++line) {
                const long lineStart = view.Send(Sci::SCI_POSITIONFROMLINE, line);
                if (!TextAtIs(view, lineStart, middleLong)) {
                    Insert(view, lineStart, middleLong);
                    sel.end += long(middleLong.size());
                }
            }
            const long lastStart = view.Send(Sci::SCI_POSITIONFROMLINE, lastLine);
            if (!TextAtIs(view, lastStart, end)) {
                if (!TextAtIs(view, lastStart, middleLong)) {
                    Insert(view, lastStart, middleLong);
                    sel.end += long(middleLong.size());
                }
                // The end marker goes on a line of its own after the last
                // line, in the document's own line-end form; at the end of
                // the text that line is started first.
                const std::string eol = LineEndText(view);
                // When a next line exists, the end marker and a line end go at its start unless it
                // already begins with the marker. At the end of the text, a line end and the
                // marker are appended after the last line.
                if (lastLine + 1 < view.Send(Sci::SCI_GETLINECOUNT)) {
                    const long nextStart = view.Send(Sci::SCI_POSITIONFROMLINE, lastLine + 1);
                    if (!TextAtIs(view, nextStart, end))
                        Insert(view, nextStart, end + eol);
                } else {
                    Insert(view, view.Send(Sci::SCI_GETLINEENDPOSITION, lastLine), eol + end);
                }
            }
        }
    }
    sel.Restore(view);
    return view.TextLength() != before;
}

// Wraps the selection, or with none the word around the caret, in the start and end markers.
// Unlike the other two commands it does not check for markers already there.
bool StreamComment(CTextView& view)
{
    const std::string open = Marker(view, "comment.stream.start."), close = Marker(view, "comment.stream.end.");
    if (open.empty() || close.empty() || view.IsReadOnly())
        return false;
    const std::string& wordChars = view.Aids().wordCharacters;
    auto isWord = [&wordChars](char c) { return c != 0 && wordChars.find(c) != std::string::npos; };
    Selection sel(view);
    if (sel.start == sel.end) {
        // No selection: the word around the caret.
        const long caret = view.Send(Sci::SCI_GETCURRENTPOS);
        const long line = view.Send(Sci::SCI_LINEFROMPOSITION, caret);
        const long lineStart = view.Send(Sci::SCI_POSITIONFROMLINE, line);
        const long indentPos = view.Send(Sci::SCI_GETLINEINDENTPOSITION, line);
        const long lineEnd = view.Send(Sci::SCI_GETLINEENDPOSITION, line);
        // A blank or whitespace-only line gives no word.
        if (indentPos >= lineEnd)
            return false;
        // Only the first 1000 bytes of the line are read; a caret farther right fails the check
        // below.
        const QByteArray text = view.TextRange(lineStart, std::min(lineEnd, lineStart + 1000));
        const long column = caret - lineStart;
        if (column <= 0 || column >= text.size() || !isWord(text[int(column)]))
            return false;
        long left = 0;
        while (column - left > 0 && isWord(text[int(column - left - 1)]))
            ++left;
        // The caret must be inside a word, not on its first character. In "foo bar" with the caret
        // on the 'a', left and right are 1 each, so the span is "bar".
        if (left == 0)
            return false;
        long right = 0;
        while (column + 1 + right < text.size() && isWord(text[int(column + 1 + right)]))
            ++right;
        sel.start = caret - left;
        sel.end = caret + right + 1;
    }
    {
        UndoAction undo(view);
        // The start marker goes in first, then both bounds move past it, so the end marker lands
        // after the original text and the restored selection covers that text without the markers.
        Insert(view, sel.start, open);
        sel.start += long(open.size());
        sel.end += long(open.size());
        Insert(view, sel.end, close);
    }
    sel.Restore(view);
    return true;
}

bool HandlesCommand(int id)
{
    return id == cmd::BlockComment || id == cmd::BoxComment || id == cmd::StreamComment;
}

// Returns true for each of the three ids whether or not the command changed anything.
bool OnCommand(CTextView& view, int id)
{
    switch (id) {
    case cmd::BlockComment: BlockComment(view); return true;
    case cmd::BoxComment: BoxComment(view); return true;
    case cmd::StreamComment: StreamComment(view); return true;
    default: return false;
    }
}

} // namespace comments
