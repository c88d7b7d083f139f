#include "search/DocumentSearch.h"

#include <QMessageBox>
#include <QObject>
#include <algorithm>
#include <vector>

#include "host/AppDialogs.h"
#include "host/DocumentWindow.h"
#include "config/AppSettings.h"
#include "config/StringTable.h"
#include "editor/TextView.h"
#include "search/FindPattern.h"
#include "search/FindView.h"
#include "search/PlainSearch.h"
#include "search/RegexEngine.h"

namespace search {
namespace {

using Sci = QsciScintillaBase;

// Find All hands the pane this many lines at a time.
constexpr int kFindAllBatchLines = 4096;

// The SearchState lives in a child object of the view, so it goes with it.
class SearchStateHolder : public QObject {
public:
    using QObject::QObject;
    SearchState state;
};

int CodePageOf(const CTextView* view) { return int(view->Send(Sci::SCI_GETCODEPAGE)); }

bool IsCaretOnly(const QByteArray& pattern, uint32_t flags)
{
    return (flags & findflag::RegularExpression) && pattern == "^";
}

// Searches [from, to) (a target whose start is after its end searches
// backwards); returns the match start or -1.
long Search(CTextView* view, const QByteArray& pattern, long from, long to)
{
    // Plain text is scanned on the document's bytes where that gives the
    // component's result; the component searches the rest.
    bool handled = false;
    const long found = PlainSearchInTarget(view, pattern.constData(), pattern.size(), from, to, &handled);
    if (handled)
        return found;
    view->Send(Sci::SCI_SETTARGETRANGE, from, to);
    const long at = view->Send(Sci::SCI_SEARCHINTARGET, pattern.size(), reinterpret_cast<intptr_t>(pattern.constData()));
    return at < 0 ? -1 : at;
}

// Runs `each(matchStart, matchEnd)` for every match of the whole document.
// The next search starts after the match (one character further for an empty
// match), so one long regular-expression match is listed once.
template <typename Fn>
int ForEachMatch(CTextView* view, const QByteArray& pattern, uint32_t flags, Fn each)
{
    const long length = view->TextLength();
    view->Send(Sci::SCI_SETSEARCHFLAGS, ComponentFlags(flags));
    int count = 0;
    long from = 0;
    bool first = true;
    while (from <= length) {
        long at, end;
        if (first && IsCaretOnly(pattern, flags)) {
            at = 0;
            end = 0;
        } else {
            at = Search(view, pattern, from, length);
            if (at < 0 || at > length)
                break;
            end = view->Send(Sci::SCI_GETTARGETEND);
        }
        first = false;
        ++count;
        each(at, end);
        long next = std::max(end, at);
        if (next == at) {
            if (at >= length)
                break;
            next = view->Send(Sci::SCI_POSITIONAFTER, at);
        }
        from = next;
    }
    return count;
}

// Regular expressions in the modern syntax run on the document's bytes
// (the component hands out its buffer without copying); the old syntax
// (findflag::ClassicRegex, kept for settings that rely on it) and plain
// text go through the component's own target search.
bool ModernRegex(uint32_t flags)
{
    return (flags & findflag::RegularExpression) && !(flags & findflag::ClassicRegex);
}

class DocumentRegex {
    CTextView* view;
    long afterMatch = -1;   // end of the last non-empty match found

public:
    DocumentRegex(CTextView* view, const FindOptions& o)
        : view(view),
          re(PreparePattern(o.findText, o.flags, CodePageOf(view)), o.Has(findflag::MatchCase),
             CodePageOf(view) == 65001, o.Has(findflag::WholeWord))
    {
        if (!re.IsValid())
            problem = re.ErrorText();
    }

    bool Valid() const { return re.IsValid(); }
    // Why the search stopped (invalid pattern, too much work), or empty.
    QString problem;
    Regex re;

    const char* Text() const { return reinterpret_cast<const char*>(view->Send(Sci::SCI_GETCHARACTERPOINTER)); }

    // The first match starting at or after `from` and ending by `to`; -1
    // when none. Right after a non-empty match (from == its end) no empty
    // match is taken at `from`.
    long Next(long from, long to, long* end)
    {
        if (!problem.isEmpty())
            return -1;
        const long length = view->TextLength();
        if (from < 0 || from > length)
            return -1;
        switch (re.Find(Text(), size_t(length), size_t(from), false, from == afterMatch)) {
        case Regex::Found:
            if (long(re.MatchEnd()) > to)
                return -1;
            *end = long(re.MatchEnd());
            afterMatch = *end > long(re.MatchStart()) ? *end : -1;
            return long(re.MatchStart());
        case Regex::NotFound:
            return -1;
        case Regex::Failed:
            problem = re.FailureText();
            return -1;
        }
        return -1;
    }

    // The last match starting before `before` (matches do not overlap,
    // counted from the document start); -1 when none.
    long Last(long before, long* end)
    {
        long found = -1;
        long from = 0;
        long e = 0;
        for (;;) {
            const long at = Next(from, view->TextLength(), &e);
            if (at < 0 || at >= before)
                break;
            found = at;
            *end = e;
            from = StepAfter(at, e);
            if (from < 0)
                break;
        }
        // A failure part way leaves no trustworthy "last" match.
        return problem.isEmpty() ? found : -1;
    }

    // After a replacement the match's end has moved to `pos` (-1: the
    // match was empty).
    void MatchEndMovedTo(long pos) { afterMatch = pos; }

    // Where the search after the match [at, end) resumes: its end, or one
    // character further for an empty match; -1 at the document end.
    long StepAfter(long at, long end) const
    {
        if (end > at)
            return end;
        if (at >= view->TextLength())
            return -1;
        return long(view->Send(Sci::SCI_POSITIONAFTER, at));
    }

};

void Report(QString* problem, const QString& text)
{
    if (problem && !text.isEmpty())
        *problem = text;
}

template <typename Fn>
int ForEachModernMatch(CTextView* view, const FindOptions& o, QString* problem, Fn each)
{
    DocumentRegex re(view, o);
    int count = 0;
    long from = 0;
    long end = 0;
    while (re.Valid()) {
        const long at = re.Next(from, view->TextLength(), &end);
        if (at < 0)
            break;
        ++count;
        each(at, end);
        from = re.StepAfter(at, end);
        if (from < 0)
            break;
    }
    Report(problem, re.problem);
    return count;
}

} // namespace

SearchState& StateOf(CTextView* view)
{
    for (QObject* child : view->children())
        if (auto* holder = dynamic_cast<SearchStateHolder*>(child))
            return holder->state;
    auto* holder = new SearchStateHolder(view);
    holder->setObjectName(QStringLiteral("searchState"));
    return holder->state;
}

QString CannotFindText(const QString& findText)
{
    return FormatUi(TranslatedUiString(2033, "Cannot find string '%s'."), {findText});
}

QString PassedEndText() { return TranslatedUiString(2034, "Passed the end of file."); }

QString ReplacedCountText(int count)
{
    return FormatUi(TranslatedUiString(2035, "%d occurrences have been replaced."), {QString::number(count)});
}

int FindNext(CTextView* view, FindOptions& o, QWidget* owner)
{
    const QByteArray pattern = PreparePattern(o.findText, o.flags, CodePageOf(view));
    if (pattern.isEmpty())
        return FindEmptyPattern;
    o.flags &= ~findflag::SelectedMatch;
    const long selStart = view->Send(Sci::SCI_GETSELECTIONSTART);
    const long selEnd = view->Send(Sci::SCI_GETSELECTIONEND);
    const long length = view->TextLength();
    const bool modern = ModernRegex(o.flags);
    const int sciFlags = ComponentFlags(o.flags) | (modern ? 0x40000000 : 0);
    const bool forward = o.Has(findflag::Forward);

    SearchState& st = StateOf(view);
    bool samePlace = false;
    bool newSeries = false;
    if (st.lastFlags == sciFlags && st.lastForward == forward) {
        samePlace = selStart == st.lastMatch;
    } else {
        newSeries = true;
        st.lastResult = 0;
        st.lastMatch = -1;
        st.lastFlags = sciFlags;
        st.lastForward = forward;
    }

    long at = -1;
    long end = -1;
    if (modern) {
        DocumentRegex re(view, o);
        if (forward) {
            at = re.Next(selEnd, length, &end);
            // An empty match at the caret that the last find selected: step on.
            if (at >= 0 && at == end && at == selStart && selStart == selEnd && samePlace) {
                const long next = re.StepAfter(at, end);
                at = next < 0 ? -1 : re.Next(next, length, &end);
            }
        } else if (selStart > 0) {
            at = re.Last(selStart, &end);
        }
        if (at < 0 && o.Has(findflag::Wrap) && re.problem.isEmpty())
            at = forward ? re.Next(0, length, &end) : re.Last(length + 1, &end);
        if (!re.problem.isEmpty()) {
            ui::Message(owner, QMessageBox::Warning, re.problem);
            st.lastResult = FindNotFound;
            st.lastMatch = -1;
            return FindPatternError;
        }
    } else {
        view->Send(Sci::SCI_SETSEARCHFLAGS, sciFlags);
        if (forward) {
            at = Search(view, pattern, selEnd, length);
        } else if (selStart > 0) {
            at = Search(view, pattern, view->Send(Sci::SCI_POSITIONBEFORE, selStart), 0);
        }
        if (at < 0 && o.Has(findflag::Wrap))
            at = forward ? Search(view, pattern, 0, length) : Search(view, pattern, length, 0);
        if (at >= 0)
            end = view->Send(Sci::SCI_GETTARGETEND);
    }

    int result = FindNotFound;
    if (at >= 0) {
        if (samePlace && st.lastResult == FindFound && at == st.seriesStart) {
            result = FindBackAtStart;
        } else {
            const long firstLine = view->Send(Sci::SCI_LINEFROMPOSITION, at);
            const long lastLine = view->Send(Sci::SCI_LINEFROMPOSITION, end);
            for (long line = firstLine; line <= lastLine; ++line)
                view->Send(Sci::SCI_ENSUREVISIBLE, line);
            view->Send(Sci::SCI_SETSEL, at, end);
            result = FindFound;
            o.flags |= findflag::SelectedMatch;
        }
    }
    st.lastResult = result;
    st.lastMatch = at;
    if (newSeries)
        st.seriesStart = view->Send(Sci::SCI_GETSELECTIONSTART);
    if (result == FindBackAtStart)
        ui::Message(owner, QMessageBox::Information, PassedEndText());
    return result;
}

int FindAllInDocument(DocumentWindow* doc, const FindOptions& o, CFindView* pane, QString* problem)
{
    CTextView* view = doc ? doc->TextView() : nullptr;
    if (!view || !pane)
        return 0;
    const QByteArray pattern = PreparePattern(o.findText, o.flags, CodePageOf(view));
    if (pattern.isEmpty())
        return 0;
    const int codePage = CodePageOf(view);
    const long targetStart = view->Send(Sci::SCI_GETTARGETSTART);
    const long targetEnd = view->Send(Sci::SCI_GETTARGETEND);
    // The lines go to the pane in batches: one at a time, each made the
    // list grow and announce itself, which for a hundred thousand matches
    // held the window for seconds. A line with several matches is read once.
    const QString path = doc->FilePath();
    const bool attach = path.startsWith(QLatin1Char('<'));   // reached by its window, not a path
    ResultBatch batch;
    long lastLine = -1;
    QString lineText;
    auto add = [&](long at, long) {
        const long line = view->Send(Sci::SCI_LINEFROMPOSITION, at);
        if (line != lastLine) {
            const long start = view->Send(Sci::SCI_POSITIONFROMLINE, line);
            const long end = start + view->Send(Sci::SCI_LINELENGTH, line);
            lineText = ComponentText(view->TextRange(start, end), codePage);
            lastLine = line;
        }
        batch.AddResult(path, int(line + 1), lineText);
        if (attach)
            batch.AttachDocument(doc->Widget());
        if (batch.Count() >= kFindAllBatchLines) {
            pane->AppendBatch(std::move(batch));
            batch = ResultBatch();
        }
    };
    const int count = ModernRegex(o.flags) ? ForEachModernMatch(view, o, problem, add)
                                           : ForEachMatch(view, pattern, o.flags, add);
    if (!batch.Empty())
        pane->AppendBatch(std::move(batch));
    view->Send(Sci::SCI_SETTARGETRANGE, targetStart, targetEnd);
    return count;
}

int MarkAll(CTextView* view, const FindOptions& o, bool bookmark, QString* problem)
{
    if (!view)
        return 0;
    const QByteArray pattern = PreparePattern(o.findText, o.flags, CodePageOf(view));
    if (pattern.isEmpty())
        return 0;
    view->Send(Sci::SCI_SETINDICATORCURRENT, CTextView::MarkIndicator);
    auto mark = [&](long at, long end) {
        if (bookmark) {
            const long line = view->Send(Sci::SCI_LINEFROMPOSITION, at);
            if (!(view->Send(Sci::SCI_MARKERGET, line) & (1 << CTextView::BookmarkMarker)))
                view->Send(Sci::SCI_MARKERADD, line, CTextView::BookmarkMarker);
        } else if (end > at) {
            view->Send(Sci::SCI_INDICATORFILLRANGE, at, end - at);
        }
    };
    return ModernRegex(o.flags) ? ForEachModernMatch(view, o, problem, mark) : ForEachMatch(view, pattern, o.flags, mark);
}

bool ReplaceOne(CTextView* view, FindOptions& o, QWidget* owner)
{
    if (!view)
        return false;
    const bool regex = o.Has(findflag::RegularExpression);
    const QByteArray replacement = PreparePattern(o.replaceText, o.flags, CodePageOf(view));
    view->Send(Sci::SCI_TARGETFROMSELECTION);
    long inserted;
    if (ModernRegex(o.flags)) {
        // The groups of the selected match: the expression matched again
        // exactly there (with the text around it, for lookarounds).
        DocumentRegex re(view, o);
        const long selStart = view->Send(Sci::SCI_GETSELECTIONSTART);
        const long selEnd = view->Send(Sci::SCI_GETSELECTIONEND);
        QByteArray expanded;
        bool ok = false;
        if (re.Valid() && re.re.Find(re.Text(), size_t(view->TextLength()), size_t(selStart), true) == Regex::Found &&
            long(re.re.MatchEnd()) == selEnd) {
            if (!re.re.Expand(replacement, re.Text(), &expanded)) {
                ui::Message(owner, QMessageBox::Warning, ReplacementTooLongText());
                return false;
            }
            ok = true;
        }
        if (ok)
            view->Send(Sci::SCI_REPLACETARGET, expanded.size(), reinterpret_cast<intptr_t>(expanded.constData()));
    } else if (regex)
        inserted = view->Send(Sci::SCI_REPLACETARGETRE, replacement.size(), reinterpret_cast<intptr_t>(replacement.constData()));
    else
        inserted = view->Send(Sci::SCI_REPLACETARGET, replacement.size(), reinterpret_cast<intptr_t>(replacement.constData()));
    const long start = view->Send(Sci::SCI_GETTARGETSTART);
    (void)inserted;
    const long end = view->Send(Sci::SCI_GETTARGETEND);
    // Anchor after the inserted text, caret at its start.
    view->Send(Sci::SCI_SETSEL, end, start);
    o.flags &= ~findflag::SelectedMatch;
    return FindNext(view, o, owner) != FindNotFound;
}

namespace {

// Plain text without the whole-word rule: whether text matches depends only
// on the text from where the search starts, so the matches can be found in
// the text as it stands and replaced together, one change of the component
// for a window of nearby matches. One change per match made Replace All on
// a hundred thousand matches hold the window for about a second. The
// matches are taken a bounded number at a time, so memory stays small
// whatever their number. Returns the number replaced; *last is the end of
// the last replacement and *rangeEnd moves with the text.
int ReplaceAllPlain(CTextView* view, const QByteArray& pattern, const QByteArray& replacement, long rangeStart,
                    long* rangeEnd, long* last)
{
    // Matches closer than this join one window; a window covers at most
    // kWindowBytes. The text between joined matches is copied into the undo
    // history with them, so the gap stays short.
    constexpr long kJoinGap = 256;
    constexpr long kWindowBytes = 1 << 20;
    constexpr size_t kMatchesPerRound = 1 << 16;
    struct Match {
        long at, end;
    };
    std::vector<Match> matches;
    matches.reserve(kMatchesPerRound);
    QByteArray out;
    int count = 0;
    long from = rangeStart;
    while (from < *rangeEnd) {
        matches.clear();
        while (from < *rangeEnd && matches.size() < kMatchesPerRound) {
            const long at = Search(view, pattern, from, *rangeEnd);
            if (at < 0)
                break;
            const long end = view->Send(Sci::SCI_GETTARGETEND);
            if (at > *rangeEnd || end > *rangeEnd)
                break;
            matches.push_back({at, end});
            from = end;
        }
        if (matches.empty())
            break;
        if (count == 0)
            view->Send(Sci::SCI_BEGINUNDOACTION);
        long shift = 0;
        for (size_t i = 0; i < matches.size();) {
            size_t j = i;
            while (j + 1 < matches.size() && matches[j + 1].at - matches[j].end <= kJoinGap &&
                   matches[j + 1].end - matches[i].at <= kWindowBytes)
                ++j;
            const long start = matches[i].at + shift, end = matches[j].end + shift;
            const char* text = reinterpret_cast<const char*>(view->Send(Sci::SCI_GETRANGEPOINTER, start, end - start));
            out.clear();
            long pos = matches[i].at;
            for (size_t k = i; k <= j; ++k) {
                out.append(text + (pos - matches[i].at), qsizetype(matches[k].at - pos));
                out.append(replacement);
                pos = matches[k].end;
            }
            view->Send(Sci::SCI_SETTARGETRANGE, start, end);
            view->Send(Sci::SCI_REPLACETARGET, out.size(), reinterpret_cast<intptr_t>(out.constData()));
            shift += long(out.size()) - (end - start);
            count += int(j - i + 1);
            i = j + 1;
        }
        *rangeEnd += shift;
        from = matches.back().end + shift;
        *last = from;
    }
    return count;
}

// Closes a Replace All that changed something: the replaced range stays
// selected when the search ran in a selection, else the caret goes after the
// last replacement; the changes end as one undo action.
void EndReplaceAll(CTextView* view, bool inSelection, long rangeStart, long rangeEnd, long last)
{
    if (inSelection)
        view->Send(Sci::SCI_SETSEL, rangeStart, rangeEnd);
    else
        view->Send(Sci::SCI_SETEMPTYSELECTION, last);
    view->Send(Sci::SCI_ENDUNDOACTION);
}

int ReplaceAllModern(CTextView* view, const FindOptions& o, const QByteArray& replacement, long rangeStart,
                     long rangeEnd, bool inSelection, QString* problem)
{
    DocumentRegex re(view, o);
    int count = 0;
    long from = rangeStart;
    long last = rangeStart;
    long end = 0;
    QByteArray expanded;
    while (re.Valid() && from <= rangeEnd) {
        const long at = re.Next(from, rangeEnd, &end);
        if (at < 0)
            break;
        if (!re.re.Expand(replacement, re.Text(), &expanded)) {
            re.problem = ReplacementTooLongText();
            break;
        }
        if (count == 0)
            view->Send(Sci::SCI_BEGINUNDOACTION);
        view->Send(Sci::SCI_SETTARGETRANGE, at, end);
        view->Send(Sci::SCI_REPLACETARGET, expanded.size(), reinterpret_cast<intptr_t>(expanded.constData()));
        ++count;
        rangeEnd += long(expanded.size()) - (end - at);
        long next = at + long(expanded.size());
        last = next;
        re.MatchEndMovedTo(end > at ? next : -1);
        if (end == at) {
            // An empty match steps over the character after it (a line end
            // as a whole), or the same place would be matched for ever.
            if (next >= rangeEnd)
                break;
            next = view->Send(Sci::SCI_POSITIONAFTER, next);
        }
        from = next;
    }
    Report(problem, re.problem);
    if (count == 0)
        return 0;
    EndReplaceAll(view, inSelection, rangeStart, rangeEnd, last);
    return count;
}

} // namespace

int ReplaceAll(CTextView* view, const FindOptions& o, QString* problem)
{
    if (!view)
        return 0;
    const int codePage = CodePageOf(view);
    const QByteArray pattern = PreparePattern(o.findText, o.flags, codePage);
    if (pattern.isEmpty())
        return 0;
    const bool inSelection = o.Has(findflag::RangeSelection);
    const bool regex = o.Has(findflag::RegularExpression);
    long rangeStart, rangeEnd;
    if (inSelection) {
        rangeStart = view->Send(Sci::SCI_GETSELECTIONSTART);
        rangeEnd = view->Send(Sci::SCI_GETSELECTIONEND);
        if (rangeStart == rangeEnd)
            return 0;
    } else {
        rangeEnd = view->TextLength();
        rangeStart = o.Has(findflag::Wrap) ? 0 : view->Send(Sci::SCI_GETSELECTIONSTART);
    }
    const QByteArray replacement = PreparePattern(o.replaceText, o.flags, codePage);
    if (ModernRegex(o.flags))
        return ReplaceAllModern(view, o, replacement, rangeStart, rangeEnd, inSelection, problem);
    view->Send(Sci::SCI_SETSEARCHFLAGS, ComponentFlags(o.flags));
    if (!regex && !o.Has(findflag::WholeWord)) {
        long last = rangeStart;
        const int count = ReplaceAllPlain(view, pattern, replacement, rangeStart, &rangeEnd, &last);
        if (count == 0)
            return 0;
        EndReplaceAll(view, inSelection, rangeStart, rangeEnd, last);
        return count;
    }

    long at;
    long matchEnd;
    if (IsCaretOnly(pattern, o.flags)) {
        // The expression replace uses the engine's state of its last search:
        // search once (whatever it finds) so that state belongs to "^".
        Search(view, pattern, rangeStart, rangeEnd);
        at = rangeStart;
        matchEnd = rangeStart;
        view->Send(Sci::SCI_SETTARGETRANGE, at, matchEnd);
    } else {
        at = Search(view, pattern, rangeStart, rangeEnd);
        matchEnd = view->Send(Sci::SCI_GETTARGETEND);
    }
    if (at < 0)
        return 0;

    view->Send(Sci::SCI_BEGINUNDOACTION);
    int count = 0;
    long last = at;
    while (at >= 0 && at <= rangeEnd && matchEnd <= rangeEnd) {
        const long matchLength = matchEnd - at;
        long inserted;
        if (regex)
            inserted = view->Send(Sci::SCI_REPLACETARGETRE, replacement.size(), reinterpret_cast<intptr_t>(replacement.constData()));
        else {
            view->Send(Sci::SCI_REPLACETARGET, replacement.size(), reinterpret_cast<intptr_t>(replacement.constData()));
            inserted = replacement.size();
        }
        ++count;
        rangeEnd += inserted - matchLength;
        long next = at + inserted;
        last = next;
        if (matchLength == 0) {
            // An empty match steps over the character after it (a line end
            // as a whole), or the same place would be matched for ever.
            if (next >= rangeEnd)
                break;
            next = view->Send(Sci::SCI_POSITIONAFTER, next);
        }
        if (next >= rangeEnd)
            break;
        at = Search(view, pattern, next, rangeEnd);
        if (at < 0)
            break;
        matchEnd = view->Send(Sci::SCI_GETTARGETEND);
    }
    EndReplaceAll(view, inSelection, rangeStart, rangeEnd, last);
    return count;
}

bool WordAtCaret(CTextView* view, QString* word)
{
    if (!view)
        return false;
    const QByteArray bytes = view->WordAtCaret();
    if (bytes.isEmpty())
        return false;
    *word = ComponentText(bytes, CodePageOf(view));
    return !word->isEmpty();
}

} // namespace search
