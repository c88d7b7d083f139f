// The regular-expression engine: syntax, its limits on hostile patterns,
// and the replacement text.
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "search/RegexEngine.h"

using namespace search;

namespace {

// The matches of `pattern` in `text` as "start-end" pairs.
std::string Matches(const char* pattern, const QByteArray& text, bool matchCase = true, bool whole = false)
{
    Regex re(pattern, matchCase, true, whole);
    EXPECT_TRUE(re.IsValid()) << pattern << ": " << re.ErrorText().toStdString();
    std::string out;
    size_t from = 0;
    bool afterMatch = false;
    while (re.Find(text.constData(), size_t(text.size()), from, false, afterMatch) == Regex::Found) {
        out += (out.empty() ? "" : " ") + std::to_string(re.MatchStart()) + "-" + std::to_string(re.MatchEnd());
        afterMatch = re.MatchEnd() > re.MatchStart();
        from = afterMatch ? re.MatchEnd() : re.MatchEnd() + 1;
        if (from > size_t(text.size()))
            break;
    }
    return out;
}

} // namespace

TEST(RegexEngine, SyntaxUsersKnow)
{
    struct Case { const char* pattern; QByteArray text; std::string matches; bool matchCase; bool whole; };
    const Case cases[] = {
        {"(NULL|module)+", "x NULL modulemodule", "2-6 7-19", true, false},
        {"x{2}", "x xx xxx", "2-4 5-7", true, false},
        {"\\d+", "a12 b3", "1-3 5-6", true, false},
        {"\\bcat\\b", "cat concat cat.", "0-3 11-14", true, false},
        {"foo(?=bar)", "foobaz foobar", "7-10", true, false},
        {"^\\w", "ab\r\ncd\nef", "0-1 4-5 7-8", true, false},
        {"b$", "ab\r\nab\nab", "1-2 5-6 8-9", true, false},
        {"a.c", "a\nc abc", "4-7", true, false},               // "." stops at line ends
        {"\\x{436}", "\xd0\xb6", "0-2", true, false},           // UTF-8 code points
        {"\xd0\x96", "\xd0\xb6", "0-2", false, false},           // case ignored beyond ASCII
        {"a", "\xff" "a", "1-2", true, false},                    // invalid UTF-8 is skipped, not an error
        {"cat", "Cat concat cat_x cat", "0-3 17-20", false, true},   // whole word
        {"x*", "xa", "0-1 2-2", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Matches(c.pattern, c.text, c.matchCase, c.whole), c.matches) << c.pattern;
}

TEST(RegexEngine, InvalidPatternsNameTheProblem)
{
    const char* bad[] = {"[abc", "(a", "a)", "x{2,1}", "*a", "(?<=a+)b", "\\"};
    for (const char* p : bad) {
        Regex re(p, true, true);
        EXPECT_FALSE(re.IsValid()) << p;
        EXPECT_TRUE(re.ErrorText().startsWith("Invalid regular expression: ")) << p;
        EXPECT_EQ(re.Find("abc", 3, 0), Regex::NotFound) << p;
    }
    Regex re("[abc", true, true, true);   // the position counts in the user's text, not the word wrapper
    EXPECT_EQ(re.ErrorText(), QStringLiteral("Invalid regular expression: missing terminating ] for character class at character 5."));
}

TEST(RegexEngine, CatastrophicBacktrackingEndsQuickly)
{
    // Without a limit the first ones take longer than the age of the
    // universe; the engine's own shortcuts settle some of the others at once.
    const QByteArray line = QByteArray(5000, 'x') + "!y";
    struct Case { const char* pattern; bool mustFail; };
    for (const Case& c : {Case{"(x+x+)+y", true}, Case{"(x|xx)*y", true}, Case{"(x+)+$", false}, Case{"(x*)*z", false}}) {
        Regex re(c.pattern, true, true);
        QElapsedTimer clock;
        clock.start();
        const Regex::Status status = re.Find(line.constData(), size_t(line.size()), 0);
        EXPECT_LT(clock.elapsed(), 5000) << c.pattern;
        EXPECT_NE(status, Regex::Found) << c.pattern;
        if (c.mustFail) {
            EXPECT_EQ(status, Regex::Failed) << c.pattern;
            EXPECT_TRUE(re.FailureText().contains("too much work")) << c.pattern;
        }
    }
}

TEST(RegexEngine, ReplacementGroups)
{
    const QByteArray text = "k=v abcdefghijkl";
    Regex re("(\\w)=(\\w)|(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", true, true);
    ASSERT_EQ(re.Find(text.constData(), size_t(text.size()), 0), Regex::Found);
    struct Case { const char* replacement; QByteArray result; };
    const Case first[] = {
        {"$2=$1", "v=k"},
        {"\\2=\\1", "v=k"},
        {"${2}0", "v0"},
        {"[$&][$0][\\0]", "[k=v][k=v][k=v]"},
        {"$3|$12", "|"},                 // groups that took no part
        {"$$1 \\\\1", "$1 \\1"},
        {"$x \\q $", "$x \\q $"},       // anything else stands as it is
        {"$99 ${x}", "9 ${x}"},         // group 9 (unset) then "9"; "${x}" names no group
    };
    QByteArray out;
    for (const Case& c : first) {
        EXPECT_TRUE(re.Expand(c.replacement, text.constData(), &out)) << c.replacement;
        EXPECT_EQ(out, c.result) << c.replacement;
    }
    ASSERT_EQ(re.Find(text.constData(), size_t(text.size()), 3), Regex::Found);
    EXPECT_TRUE(re.Expand("$12-$1-$14", text.constData(), &out));   // two digits when that group exists
    EXPECT_EQ(out, QByteArray("j--l"));
}

TEST(RegexEngine, ReplacementThatWouldBeHugeIsRefused)
{
    const QByteArray text(1 << 20, 'a');
    Regex re("a+", true, true);
    ASSERT_EQ(re.Find(text.constData(), size_t(text.size()), 0), Regex::Found);
    QByteArray out;
    EXPECT_FALSE(re.Expand(QByteArray(17, '$').replace('$', "$0"), text.constData(), &out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(re.Expand("$0$0", text.constData(), &out));
    EXPECT_EQ(out.size(), 2 << 20);
}
