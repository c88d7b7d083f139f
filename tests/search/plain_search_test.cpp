// The byte scan for plain-text search against the component's own target
// search: every match found forwards and backwards from every position must
// be the same, and the target must be left on the same match.
#include <QElapsedTimer>
#include <cstdio>

#include "search/DocumentSearch.h"
#include "search/PlainSearch.h"
#include "search_fixture.h"

using namespace search;
using namespace searchtest;

namespace {

struct PlainSearch : SearchFixture {
    struct Result {
        long at;
        long end;
        bool operator==(const Result& o) const { return at == o.at && (at < 0 || end == o.end); }
    };

    static Result Component(CTextView* v, const QByteArray& p, long from, long to)
    {
        v->Send(B::SCI_SETTARGETRANGE, from, to);
        const long at = v->Send(B::SCI_SEARCHINTARGET, p.size(), reinterpret_cast<intptr_t>(p.constData()));
        return {at < 0 ? -1 : at, v->Send(B::SCI_GETTARGETEND)};
    }
    static Result Scan(CTextView* v, const QByteArray& p, long from, long to, bool* handled)
    {
        v->Send(B::SCI_SETTARGETRANGE, from, to);
        const long at = PlainSearchInTarget(v, p.constData(), p.size(), from, to, handled);
        return {at, v->Send(B::SCI_GETTARGETEND)};
    }

    // Compares both searches over every range that starts or ends at a
    // character start, both ways; returns how many the scan answered.
    int CompareAll(CTextView* v, const QByteArray& p, int flags)
    {
        v->Send(B::SCI_SETSEARCHFLAGS, flags);
        const long length = v->TextLength();
        int answered = 0;
        for (long pos = 0;; pos = v->Send(B::SCI_POSITIONAFTER, pos)) {
            const long ranges[][2] = {{pos, length}, {0, pos}, {pos, 0}, {length, pos}};
            for (const auto& r : ranges) {
                bool handled = false;
                const Result fast = Scan(v, p, r[0], r[1], &handled);
                if (!handled)
                    continue;
                ++answered;
                const Result slow = Component(v, p, r[0], r[1]);
                EXPECT_TRUE(fast == slow) << "pattern '" << p.toStdString() << "' flags " << flags << " range "
                                          << r[0] << ".." << r[1] << ": scan " << fast.at << "-" << fast.end
                                          << ", component " << slow.at << "-" << slow.end;
            }
            if (pos >= length)
                break;
        }
        return answered;
    }
};

constexpr int Case = B::SCFIND_MATCHCASE;

TEST_F(PlainSearch, SameMatchesAsTheComponent)
{
    // Mixed case, overlapping runs, multibyte letters, letters that fold to
    // ASCII without case (Kelvin sign, long s, ligature ff, sharp s), CRLF,
    // matches at the very start and end.
    const QByteArray utf8 = "Aaaa aAaA\r\nstra\xC3\x9F" "e ss Kelvin \xE2\x84\xAA ok \xC5\xBFun sun "
                            "\xEF\xAC\x80 ff \xC3\x84\xC3\xB6 \xC3\xA4\xC3\x96 \xC3\xA9" "clair\r\n"
                            "word-words _word word\nkaaa\r\naaaa";
    const QByteArray ascii = "Aaaa aAaA\r\nWord word-words _WORD\nsun SUN kaaa\r\naaaa";
    const QList<QByteArray> patterns = {"a", "aa", "aaa", "A", "aA", "k", "K", "ok", "s", "sun", "ss", "ff",
                                        "word", "WORD", "\r\n", "\n", "a\r\nk", "\xC3\xA4", "\xC3\x84\xC3\xB6",
                                        "\xC3\xA9" "clair", "stra\xC3\x9F" "e", "aaaa", "zzz",
                                        "aaaa aAaA\r\nWord word-words _WORD\nsun SUN kaaa\r\naaaa!"};
    const int flagSets[] = {0, Case, B::SCFIND_WHOLEWORD, B::SCFIND_WORDSTART | Case};

    struct Doc {
        const QByteArray& text;
        int codePage;
    };
    for (const Doc& d : {Doc{utf8, B::SC_CP_UTF8}, Doc{ascii, B::SC_CP_UTF8}, Doc{ascii, 0}}) {
        CTextView* v = Document(d.text)->textView;
        v->Send(B::SCI_SETCODEPAGE, d.codePage);
        for (const QByteArray& p : patterns) {
            for (int flags : flagSets) {
                SCOPED_TRACE(testing::Message() << "code page " << d.codePage << " doc " << d.text.size());
                const int answered = CompareAll(v, p, flags);
                const bool wordFlags = flags & (B::SCFIND_WHOLEWORD | B::SCFIND_WORDSTART);
                const bool asciiPattern = !p.contains('\xC3');
                // The scan must actually answer where it is certain, or the
                // comparison above proves nothing.
                if (wordFlags)
                    EXPECT_EQ(answered, 0);
                else if ((flags & Case) || (&d.text == &ascii && asciiPattern))
                    EXPECT_GT(answered, 0);
            }
        }
    }
}

TEST_F(PlainSearch, CaseFoldingBeyondAsciiIsLeftToTheComponent)
{
    // Without case the scan folds ASCII letters only. Whether the component
    // folds a letter such as the Kelvin sign to 'k' depends on its Unicode
    // tables, so non-ASCII text before a match sends the search back to it;
    // with case, bytes are bytes and the scan answers.
    CTextView* v = Document("\xE2\x84\xAA ok")->textView;
    v->Send(B::SCI_SETCODEPAGE, B::SC_CP_UTF8);
    v->Send(B::SCI_SETSEARCHFLAGS, 0);
    bool handled = true;
    PlainSearchInTarget(v, "k", 1, 0, v->TextLength(), &handled);
    EXPECT_FALSE(handled);
    v->Send(B::SCI_SETSEARCHFLAGS, Case);
    EXPECT_EQ(PlainSearchInTarget(v, "k", 1, 0, v->TextLength(), &handled), 5);
    EXPECT_TRUE(handled);
    EXPECT_EQ(v->Send(B::SCI_GETTARGETEND), 6);
}

// Not run by default: prints how long a search for a word on the last line
// of a 200 MB document takes through the component and through the scan.
TEST_F(PlainSearch, DISABLED_TimeOn200MB)
{
    QByteArray text;
    const QByteArray line = "The quick brown fox jumps over the lazy dog while counting lines 0123456789\n";
    text.reserve(200 * 1024 * 1024 + 100);
    while (text.size() < 200 * 1024 * 1024)
        text += line;
    text += "the last line holds the needle\n";
    CTextView* v = Document(text)->textView;
    text.clear();
    v->Send(B::SCI_SETCODEPAGE, B::SC_CP_UTF8);
    const QByteArray p = "needle";
    for (int flags : {0, Case}) {
        v->Send(B::SCI_SETSEARCHFLAGS, flags);
        QElapsedTimer t;
        t.start();
        const long slow = v->TextLength() > 0 ? (v->Send(B::SCI_SETTARGETRANGE, 0, v->TextLength()),
                                                 v->Send(B::SCI_SEARCHINTARGET, p.size(), intptr_t(p.constData())))
                                              : -1;
        const qint64 slowMs = t.restart();
        bool handled = false;
        const long fast = PlainSearchInTarget(v, p.constData(), p.size(), 0, v->TextLength(), &handled);
        const qint64 fastMs = t.restart();
        const long back = PlainSearchInTarget(v, p.constData(), p.size(), v->TextLength(), 0, &handled);
        const qint64 backMs = t.elapsed();
        std::printf("flags %d: component %lld ms (at %ld), scan %lld ms (at %ld), backward scan %lld ms (at %ld)\n",
                    flags, qint64(slowMs), slow, qint64(fastMs), fast, qint64(backMs), back);
        EXPECT_EQ(slow, fast);
    }
    // Find next as the user runs it, from the document start.
    Options().findText = QString::fromLatin1(p);
    Options().flags = findflag::Forward;
    v->Send(B::SCI_SETSEL, 0, 0);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(FindNext(v, Options(), nullptr), FindFound);
    std::printf("find next: %lld ms\n", qint64(t.elapsed()));
}

} // namespace
