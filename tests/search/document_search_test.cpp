// Find next with its series rule, find all, marks, replace one and replace
// all, on real text views.
#include <QCryptographicHash>
#include <QTest>

#include "search/DocumentSearch.h"
#include "search/FindView.h"
#include "search_fixture.h"

using namespace search;
using namespace searchtest;

namespace {

// Adds to the shared fixture a helper that reads the selection start, the position most of the
// find checks below compare against.
struct DocumentSearch : SearchFixture {
    long SelStart(CTextView* v) { return v->Send(B::SCI_GETSELECTIONSTART); }
};

} // namespace

TEST_F(DocumentSearch, FindNextSeriesWrapsAndReportsPassedEnd)
{
    // Each line is four bytes, so the x's sit at offsets 2, 6 and 10, which the first three finds
    // select in turn.
    CTextView* v = Document("A x\nB x\nC x\n")->textView;
    Options().findText = "x";
    Options().flags = findflag::Forward | findflag::Wrap;
    // The caret starts at offset 0, so the first forward find opens the series there and the x at
    // 2 becomes its first match.
    v->Send(B::SCI_SETSEL, 0, 0);
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindFound);
    EXPECT_EQ(SelStart(v), 2);
    // A successful find sets SelectedMatch on the shared options; the fourth call, which only
    // reports the wrap, clears it again.
    EXPECT_TRUE(Options().Has(findflag::SelectedMatch));
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindFound);
    EXPECT_EQ(SelStart(v), 6);
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindFound);
    EXPECT_EQ(SelStart(v), 10);
    // No message is shown while the series still has matches ahead of the selection.
    EXPECT_TRUE(messages.texts.isEmpty());
    // Fourth: back at the first match of the series; the third stays selected.
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindBackAtStart);
    // On FindBackAtStart the selection does not move; only the message and the flag change.
    EXPECT_EQ(SelStart(v), 10);
    EXPECT_FALSE(Options().Has(findflag::SelectedMatch));
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Passed the end of file.")});
    EXPECT_EQ(messages.icons.value(0), QMessageBox::Information);
    // Fifth selects the first again.
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindFound);
    EXPECT_EQ(SelStart(v), 2);
    // The wrap message is shown once per pass: the fifth find, a plain FindFound, adds none.
    EXPECT_EQ(messages.texts.size(), 1);
}

TEST_F(DocumentSearch, ChangingAnOptionStartsANewSeries)
{
    // The matches are at offsets 0, 2 and 4; three finds select each of them, which leaves the
    // next call one step from wrapping.
    CTextView* v = Document("x x x")->textView;
    Options().findText = "x";
    Options().flags = findflag::Forward | findflag::Wrap;
    v->Send(B::SCI_SETSEL, 0, 0);
    for (int i = 0; i < 3; ++i)
        FindNext(v, Options(), nullptr);
    Options().flags |= findflag::MatchCase;   // new series: no "passed the end" now
    // Because the flags differ from those of the earlier finds, this find wraps to offset 0 as an
    // ordinary FindFound with no message.
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindFound);
    EXPECT_EQ(SelStart(v), 0);
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(DocumentSearch, FindPreviousWrapsToTheEnd)
{
    // The needle starts at offset 4; with the caret at 1 a backward search finds nothing before
    // it, so only Wrap lets it continue from the end and reach offset 4.
    CTextView* v = Document("abc needle")->textView;
    Options().findText = "needle";
    Options().flags = findflag::Wrap;   // backward
    v->Send(B::SCI_SETSEL, 1, 1);
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindFound);
    EXPECT_EQ(SelStart(v), 4);
    Options().flags = 0;   // no wrap, backward, nothing before
    v->Send(B::SCI_SETSEL, 1, 1);
    // From the same start without Wrap, the search stops at the document start and reports
    // FindNotFound.
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindNotFound);
}

TEST_F(DocumentSearch, EmptyPatternAndEscapes)
{
    // The explicit length of 9 keeps the embedded NUL byte in the text: a, tab, b, space, A,
    // space, NUL, space, x, with the NUL at offset 6.
    CTextView* v = Document(QByteArray("a\tb A \0 x", 9))->textView;
    Options().findText = "";
    // An empty pattern gives FindEmptyPattern rather than a match or a not-found.
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindEmptyPattern);
    Options().flags = findflag::Forward | findflag::AllowEscapes;
    // With AllowEscapes, the backslash-t pair in the pattern stands for a tab, so it matches bytes
    // 0 to 2.
    Options().findText = "a\\tb";
    v->Send(B::SCI_SETSEL, 0, 0);
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindFound);
    EXPECT_EQ(Selection(v), QByteArray("a\tb"));
    // The hex escape is found as the A at offset 4, searching forward from the end of the previous
    // match.
    Options().findText = "\\x41";
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindFound);
    EXPECT_EQ(Selection(v), QByteArray("A"));
    // A bare backslash-x escape is expected to match at offset 6, where the text holds its NUL
    // byte.
    Options().findText = "\\x";
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindFound);
    EXPECT_EQ(SelStart(v), 6);
}

TEST_F(DocumentSearch, FindsCharactersOutsideTheAnsiCodePage)
{
    // The pattern mixes Cyrillic letters and the euro sign, so it can only be found as UTF-8;
    // Selection returns the raw UTF-8 bytes of the match.
    CTextView* v = Document("abc жук € end")->textView;
    Options().findText = QString::fromUtf8("жук €");
    Options().flags = findflag::Forward;
    v->Send(B::SCI_SETSEL, 0, 0);
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindFound);
    EXPECT_EQ(Selection(v), QByteArray("жук €"));
}

TEST_F(DocumentSearch, RegularExpressionAndInvalidOne)
{
    CTextView* v = Document("foo12 bar7")->textView;
    Options().flags = findflag::Forward | findflag::RegularExpression;
    Options().findText = "[a-z]+[0-9]";
    v->Send(B::SCI_SETSEL, 0, 0);
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindFound);
    // The pattern [a-z]+[0-9] takes exactly one digit after the letters, so the first match is
    // foo1, not foo12.
    EXPECT_EQ(Selection(v), QByteArray("foo1"));
    // Backwards: the last match before the selection, also in the middle
    // of what a forward search would take as one match.
    Options().flags = findflag::RegularExpression | findflag::Wrap;
    Options().findText = "[a-z]+\\d";
    // The text is 10 bytes long, so a caret at 10 starts the backward search after bar7.
    v->Send(B::SCI_SETSEL, 10, 10);
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindFound);
    EXPECT_EQ(Selection(v), QByteArray("bar7"));
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindFound);
    EXPECT_EQ(Selection(v), QByteArray("foo1"));
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindBackAtStart);   // wrapped to the start of the series
    EXPECT_TRUE(messages.texts.value(0).startsWith("Passed"));
    // The captured messages are cleared so that the checks below see only the pattern error.
    messages.texts.clear();
    messages.icons.clear();

    // An invalid pattern says what is wrong with it, not "cannot find".
    Options().findText = "[abc";
    // A pattern that does not compile gives FindPatternError and the regex engine's own message,
    // not a not-found result.
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindPatternError);
    EXPECT_EQ(messages.texts, QStringList{"Invalid regular expression: missing terminating ] for character class at character 5."});
    EXPECT_EQ(messages.icons.value(0), QMessageBox::Warning);
    // A failed find also clears SelectedMatch.
    EXPECT_FALSE(Options().Has(findflag::SelectedMatch));
}

TEST_F(DocumentSearch, RegexProblemsStopEveryCommandWithAMessage)
{
    // A line on which a nested repeat would backtrack for ever.
    FakeDocument* doc = Document("ok x\n" + QByteArray(20000, 'x') + "!y\n");
    CTextView* v = doc->textView;
    CFindView pane(host, 1);
    Options().flags = findflag::Forward | findflag::Wrap | findflag::RegularExpression;
    // The two patterns fail in different ways: the first runs out of matching work on the long
    // line of x's, the second does not compile. Every command must report its own problem in the
    // same way.
    for (const char* pattern : {"(x+x+)+y", "[abc"}) {
        SCOPED_TRACE(pattern);
        messages.texts.clear();
        Options().findText = pattern;
        Options().replaceText = "z";
        // The first character is enough to tell the two patterns apart: the bracket pattern
        // expects a syntax message, the other the work-limit message.
        const QString expected = pattern[0] == '[' ? "Invalid regular expression" : "too much work";
        v->Send(B::SCI_SETSEL, 0, 0);
        EXPECT_EQ(FindNext(v, Options(), nullptr), FindPatternError);
        EXPECT_TRUE(messages.texts.value(0).contains(expected)) << messages.texts.value(0).toStdString();
        QString problem;
        // Find All, Mark All and Replace All return their problem through an out-string instead of
        // showing a message, and the string is cleared before each next command.
        FindAllInDocument(doc, Options(), &pane, &problem);
        EXPECT_TRUE(problem.contains(expected));
        problem.clear();
        MarkAll(v, Options(), false, &problem);
        EXPECT_TRUE(problem.contains(expected));
        problem.clear();
        // Replace All counts zero replacements when the pattern fails.
        EXPECT_EQ(ReplaceAll(v, Options(), &problem), 0);
        EXPECT_TRUE(problem.contains(expected));
        EXPECT_FALSE(v->Send(B::SCI_CANUNDO));   // the text is untouched
    }
}

TEST_F(DocumentSearch, FindAllListsEachMatchWithLineEnds)
{
    FakeDocument* doc = Document("one two two\r\nthree\r\ntwo");
    CFindView pane(host, 1);
    Options().findText = "two";
    EXPECT_EQ(FindAllInDocument(doc, Options(), &pane), 3);
    ResultList* list = pane.List();
    ASSERT_EQ(list->Count(), 3);
    // Each result line keeps the line's own end bytes; the path comes from the fake document.
    EXPECT_EQ(list->Line(0).text, QStringLiteral("/tmp/doc.txt(1): one two two\r\n"));
    EXPECT_EQ(list->Line(1).text, list->Line(0).text);
    EXPECT_EQ(list->Line(2).text, QStringLiteral("/tmp/doc.txt(3): two"));
    EXPECT_FALSE(list->Line(0).document);   // saved documents are reached by path
}

TEST_F(DocumentSearch, FindAllRegexListsALongMatchOnce)
{
    FakeDocument* doc = Document("abcdef\nxyz\n");
    CFindView pane(host, 1);
    Options().flags = findflag::RegularExpression;
    // The pattern .* matches each whole line.
    Options().findText = ".*";
    FindAllInDocument(doc, Options(), &pane);
    // Each line once, never once per two bytes of it, and no second empty
    // match at the end of a line (the empty last line is a line of its own).
    ASSERT_EQ(pane.List()->Count(), 3);
    EXPECT_EQ(pane.List()->Line(0).text, QStringLiteral("/tmp/doc.txt(1): abcdef\n"));
    EXPECT_EQ(pane.List()->Line(2).text, QStringLiteral("/tmp/doc.txt(3): "));
    pane.Clear();
    // The pattern ^ gives one empty match at each line start, three here, the empty last line
    // included.
    Options().findText = "^";
    FindAllInDocument(doc, Options(), &pane);
    EXPECT_EQ(pane.List()->Count(), 3);
}

TEST_F(DocumentSearch, MarkAndBookmarkEveryMatch)
{
    CTextView* v = Document("cat\ndog cat\nbird\n")->textView;
    Options().findText = "cat";
    v->Send(B::SCI_MARKERADD, 2, CTextView::BookmarkMarker);
    // With true, MarkAll bookmarks the lines of the matches and returns the number of matches.
    EXPECT_EQ(MarkAll(v, Options(), true), 2);
    EXPECT_TRUE(v->Send(B::SCI_MARKERGET, 0) & (1 << CTextView::BookmarkMarker));
    EXPECT_TRUE(v->Send(B::SCI_MARKERGET, 1) & (1 << CTextView::BookmarkMarker));
    EXPECT_TRUE(v->Send(B::SCI_MARKERGET, 2) & (1 << CTextView::BookmarkMarker));   // kept
    // With false it marks the match text with MarkIndicator instead: offsets 0 and 10 lie inside
    // cat matches, while offset 4, the d of dog, does not.
    MarkAll(v, Options(), false);
    EXPECT_EQ(v->Send(B::SCI_INDICATORVALUEAT, CTextView::MarkIndicator, 0), 1);
    EXPECT_EQ(v->Send(B::SCI_INDICATORVALUEAT, CTextView::MarkIndicator, 10), 1);
    EXPECT_EQ(v->Send(B::SCI_INDICATORVALUEAT, CTextView::MarkIndicator, 4), 0);
}

TEST_F(DocumentSearch, ReplaceAllCases)
{
    // Each row gives the text, the flags, the find and replace patterns, the selection to start
    // from, the expected count and the resulting text.
    struct Case {
        const char* name;
        QByteArray text;
        uint32_t flags;
        const char* find;
        const char* replace;
        long selStart, selEnd;
        int count;
        QByteArray result;
    };
    const uint32_t wrap = findflag::Wrap | findflag::Forward;
    // The re cases add RegularExpression; in their replacements both $n and backslash-n name
    // groups, $& is the whole match, ${1} is a braced group, $$ and a doubled backslash are a
    // literal dollar and backslash, and an unknown group such as $9 stays as written.
    const uint32_t re = wrap | findflag::RegularExpression;
    // Worked cases: in a a a with the caret at 2 and no wrap, only the a's at 2 and 4 change; in
    // aaaa with the selection 1 to 3, only bytes 1 and 2 change; x* on abc matches empty at 0, 1,
    // 2 and 3, four times; on xa it matches x and then the empty end, skipping the empty match
    // right at 1.
    const Case cases[] = {
        {"plain", "a b a b", wrap, "a", "xy", 3, 3, 2, "xy b xy b"},
        {"empty replacement deletes", "a-b-c", wrap, "-", "", 0, 0, 2, "abc"},
        {"without wrap from the selection", "a a a", findflag::Forward, "a", "b", 2, 2, 2, "a b b"},
        {"selection only", "aaaa", wrap | findflag::RangeSelection, "a", "b", 1, 3, 2, "abba"},
        {"empty selection replaces nothing", "aaaa", wrap | findflag::RangeSelection, "a", "b", 1, 1, 0, "aaaa"},
        {"caret prefixes every line", "one\ntwo\n\nfour", re, "^", "> ", 5, 5, 4, "> one\n> two\n> \n> four"},
        {"line ends", "ab\r\ncd", re, "$", ";", 0, 0, 2, "ab;\r\ncd;"},
        {"groups", "k=v a=b", re, "(\\w)=(\\w)", "$2=\\1", 0, 0, 2, "v=k b=a"},
        {"alternation and repeats", "NULL module NULLmodule x", re, "(NULL|module)+", "${1}_x", 0, 0, 3, "NULL_x module_x module_x x"},
        {"counted repeat, digits, word edge", "aa1 aaa22 a", re, "\\ba{2}\\d+", "<$&>", 0, 0, 1, "<aa1> aaa22 a"},
        {"lookahead", "foo1 foo2", re, "foo(?=2)", "bar", 0, 0, 1, "foo1 bar2"},
        {"dollar and backslash literals", "a", re, "a", "$$\\\\$9", 0, 0, 1, "$\\$9"},
        {"old syntax kept as an option", "k=v", re | findflag::ClassicRegex, "\\(.\\)=\\(.\\)", "\\2=\\1", 0, 0, 1, "v=k"},
        {"empty matches do not loop", "abc", re, "x*", "-", 0, 0, 4, "-a-b-c-"},
        {"no empty match right after a match", "xa", re, "x*", "-", 0, 0, 2, "-a-"},
        {"utf-8", "жук жук", wrap, "жук", "bug", 0, 0, 2, "bug bug"},
    };
    // Each case opens its own document, so neither text nor undo history carries over between
    // cases.
    for (const Case& c : cases) {
        CTextView* v = Document(c.text)->textView;
        v->Send(B::SCI_SETSEL, c.selStart, c.selEnd);
        Options().flags = c.flags;
        Options().findText = QString::fromUtf8(c.find);
        Options().replaceText = QString::fromUtf8(c.replace);
        EXPECT_EQ(ReplaceAll(v, Options()), c.count) << c.name;
        EXPECT_EQ(Text(v), c.result) << c.name;
    }
}

TEST_F(DocumentSearch, ReplaceAllIsOneUndoAndSelectsTheRange)
{
    CTextView* v = Document("a a a a")->textView;
    // There is no Forward flag, and RangeSelection over 0 to 3 limits the replacement to the first
    // two a's.
    Options().flags = findflag::Wrap | findflag::RangeSelection;
    Options().findText = "a";
    Options().replaceText = "bbb";
    v->Send(B::SCI_SETSEL, 0, 3);
    EXPECT_EQ(ReplaceAll(v, Options()), 2);
    // Afterwards the selection covers the replaced range, which grows from 3 bytes to 7.
    EXPECT_EQ(Selection(v), QByteArray("bbb bbb"));
    // One undo restores the original, so Replace All records its edits as a single undo action.
    v->Send(B::SCI_UNDO);
    EXPECT_EQ(Text(v), QByteArray("a a a a"));
}

TEST_F(DocumentSearch, ReplaceOneSelectsTheNextMatch)
{
    CTextView* v = Document("cat cat cat")->textView;
    Options().flags = findflag::Forward | findflag::Wrap;
    Options().findText = "cat";
    Options().replaceText = "dog";
    v->Send(B::SCI_SETSEL, 0, 0);
    // ReplaceOne works on the match that FindNext selected and then selects the next one: the cat
    // at 0 becomes dog, and the cat at 4 is selected.
    FindNext(v, Options(), nullptr);
    EXPECT_TRUE(ReplaceOne(v, Options(), nullptr));
    EXPECT_EQ(Text(v), QByteArray("dog cat cat"));
    EXPECT_EQ(SelStart(v), 4);
    EXPECT_EQ(Selection(v), QByteArray("cat"));

    // With an expression the groups of the selected match are inserted;
    // the lookbehind still sees the text before the selection.
    v = Document("a=1 b=2")->textView;
    Options().flags = findflag::Forward | findflag::Wrap | findflag::RegularExpression;
    Options().findText = "(?<=\\s|^)(\\w)=(\\d)";
    Options().replaceText = "$2=\\1";
    v->Send(B::SCI_SETSEL, 0, 0);
    FindNext(v, Options(), nullptr);
    EXPECT_TRUE(ReplaceOne(v, Options(), nullptr));
    // The replacement $2=\1 swaps the letter and the digit, so a=1 becomes 1=a.
    EXPECT_EQ(Text(v), QByteArray("1=a b=2"));
    EXPECT_EQ(Selection(v), QByteArray("b=2"));
    EXPECT_FALSE(ReplaceOne(v, Options(), nullptr));   // the last one; nothing follows
    EXPECT_EQ(Text(v), QByteArray("1=a 2=b"));
}

TEST_F(DocumentSearch, WordAtCaret)
{
    CTextView* v = Document("alpha beta\ngamma")->textView;
    QString word;
    // Offset 7 lies inside beta, which spans 6 to 9, so the word around the caret is returned.
    v->Send(B::SCI_SETSEL, 7, 7);
    EXPECT_TRUE(WordAtCaret(v, &word));
    EXPECT_EQ(word, QStringLiteral("beta"));
    v->Send(B::SCI_SETSEL, 8, 13);   // two lines
    EXPECT_FALSE(WordAtCaret(v, &word));
    // A single word of 300 characters is refused too.
    SetText(v, QByteArray(300, 'w'));
    v->Send(B::SCI_SETSEL, 5, 5);
    EXPECT_FALSE(WordAtCaret(v, &word));
}

// Find All and Replace All on many matches give what matching one at a time
// gave: the figures below (count, selection after, digests of the result
// lines and of the text) were taken from that way of working. The document
// has dense runs of matches, matches far apart, matches at line ends, in
// CRLF lines, in UTF-8 text and in a line longer than a result line keeps.
TEST_F(DocumentSearch, ManyMatchesGiveWhatOneAtATimeGave)
{
    // There are 3000 short lines, each seventh one with UTF-8 bytes, an uppercase AB and a CRLF
    // end.
    QByteArray text;
    for (int i = 0; i < 3000; ++i) {
        // Each short line holds four case-blind ab matches: three in its ab ab-ab prefix and one
        // from either x ab or AB. That gives 12000, and the six long lines add one each for the
        // 12006 below.
        text += "ab ab-ab " + QByteArray::number(i) + (i % 7 == 0 ? " \xD0\xB6\xD1\x83\xD0\xBA AB\r\n" : " x ab\n");
        // i = 0, 500, ..., 2500 adds six long lines, each longer than a result line keeps, with a
        // single ab between its runs of z and q.
        if (i % 500 == 0)
            text += QByteArray(5000, 'z') + " ab " + QByteArray(70000, 'q') + "\n";
    }
    struct Case {
        const char* name;
        uint32_t flags;
        const char* find;
        const char* replace;
        int count;
        long selStart, selEnd;
        const char* findAllDigest;
        const char* textDigest;
    };
    const uint32_t wrap = findflag::Wrap | findflag::Forward;
    const uint32_t re = wrap | findflag::RegularExpression;
    // With match case only the AB lines count: i from 0 to 2999 divisible by 7 gives 429. The
    // pattern $ matches once per line: 3006 lines plus the empty end after the last newline make
    // 3007.
    const Case cases[] = {
        {"plain, any case", wrap, "ab", "xyz", 12006, 520499, 520499, "3aca3173ee7bf2c2", "799d2481180a8881"},
        {"plain, match case", wrap | findflag::MatchCase, "AB", "", 429, 507577, 507577, "7796a5986a1e8d8d", "41b532c32260c64d"},
        {"whole word", wrap | findflag::WholeWord, "ab", "w", 12006, 496487, 496487, "3aca3173ee7bf2c2", "b34d1fe649f80e55"},
        {"regex with groups", re, "(a)(b)", "$2$1\\1", 12006, 520499, 520499, "3aca3173ee7bf2c2", "d8b7c63f912c9831"},
        {"regex at line ends", re, "$", ";", 3007, 511501, 511501, "57f8c71bf2f57722", "332acdaba5864c1c"},
        {"regex empty matches", re, "q*", "", 86779, 88494, 88494, "864808cc29cccb31", "406226edb91546b3"},
        {"old regex syntax", re | findflag::ClassicRegex, "a\\(b\\)", "\\1", 12006, 496487, 496487, "3aca3173ee7bf2c2", "986b088465ac23d7"},
        {"selection only", wrap | findflag::RangeSelection, "ab", "ba", 12002, 1000, 508494, "3aca3173ee7bf2c2", "f35e55e0e616d864"},
    };
    // The digest keeps the first 16 hex digits of a SHA-1, which is enough to compare against the
    // recorded figures.
    const auto digest = [](const QByteArray& bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16);
    };
    for (const Case& c : cases) {
        FakeDocument* doc = Document(text);
        CTextView* v = doc->textView;
        CFindView pane(host, 1);
        Options().flags = c.flags;
        Options().findText = QString::fromUtf8(c.find);
        Options().replaceText = QString::fromUtf8(c.replace);
        // The selection from 1000 to 900000 is the range that the RangeSelection case works
        // within.
        v->Send(B::SCI_SETSEL, 1000, 900000);
        // Find All runs before Replace All, so both see the original text.
        FindAllInDocument(doc, Options(), &pane);
        QByteArray lines;
        for (int i = 0; i < pane.List()->Count(); ++i)
            lines += pane.List()->Line(i).text.toUtf8() + '\x01';
        const int replaced = ReplaceAll(v, Options());
        const long selStart = v->Send(B::SCI_GETSELECTIONSTART), selEnd = v->Send(B::SCI_GETSELECTIONEND);
        EXPECT_EQ(replaced, c.count) << c.name;
        EXPECT_EQ(selStart, c.selStart) << c.name;
        EXPECT_EQ(selEnd, c.selEnd) << c.name;
        EXPECT_EQ(digest(lines), QByteArray(c.findAllDigest)) << c.name;
        EXPECT_EQ(digest(Text(v)), QByteArray(c.textDigest)) << c.name;
        // One undo action.
        v->Send(B::SCI_UNDO);
        EXPECT_TRUE(Text(v) == text) << c.name;
        EXPECT_FALSE(v->Send(B::SCI_CANUNDO)) << c.name;
    }
}
