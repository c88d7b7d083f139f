// Parsing ctags output lines, pieces split anywhere, and the command line.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "symbols/TagReader.h"

namespace {

// Holds owned copies of a record's fields, compared field by field. The operator<< below gives
// gtest a readable form when a case fails.
struct Got {
    int kind;
    std::string name, scope, pattern;
    int line;
    bool operator==(const Got& o) const
    {
        return kind == o.kind && name == o.name && scope == o.scope && pattern == o.pattern && line == o.line;
    }
};

std::ostream& operator<<(std::ostream& os, const Got& g)
{
    return os << g.name << " kind " << g.kind << " scope '" << g.scope << "' pattern '" << g.pattern << "' line "
              << g.line;
}

struct Sink : ITagSink {
    std::vector<Got> tags;
    void ReceiveTag(const TagRecord& t) override
    {
        tags.push_back({t.kind, std::string(t.name), std::string(t.scope), std::string(t.pattern), t.line});
    }
};

// Feeds the whole text as one piece and returns the tags in the order the sink got them. A last
// line with no line end is not delivered.
std::vector<Got> ParseAll(const std::string& text, const std::string& lexer = "cpp")
{
    Sink sink;
    TagLineParser parser(sink, lexer);
    parser.Feed(text.data(), text.size());
    return sink.tags;
}

} // namespace

// Rules shown by these cases: the scope comes from a class, struct or union key, and a later key
// replaces an earlier one, so class:A then struct:B gives B. The line comes from line: and is 0
// when that key is missing. A /^...$/ address is kept without its delimiters, even with "$" or ";"
// inside, and so is a pattern cut off without "$". A numeric address leaves the pattern empty. No
// kind field gives KindUnknown, and namespace: and file: are ignored.
TEST(TagLineParser, LinesGiveRecords)
{
    struct Case {
        const char* line;
        Got want;
    } cases[] = {
        {"draw\t/src/w.cpp\t42;\"\tf\tline:42\tclass:Widget\tfile:", {KindFunction, "draw", "Widget", "", 42}},
        {"x\tp.c\t2;\"\tm\tline:2\tclass:A\tstruct:B", {KindMember, "x", "B", "", 2}},
        {"u\tp.c\t7;\"\tm\tunion:U\tline:7", {KindMember, "u", "U", "", 7}},
        {"main\tm.c\t/^int main(void)$/;\"\tf\tline:3", {KindFunction, "main", "", "int main(void)", 3}},
        // "$" and ";" inside a pattern, and a pattern cut off without "$"
        {"run\tr.sh\t/^run() { echo $x; }$/;\"\tf", {KindFunction, "run", "", "run() { echo $x; }", 0}},
        {"long\tl.c\t/^void long_name(int a,/;\"\tp\tline:9", {KindPrototype, "long", "", "void long_name(int a,", 9}},
        // no fields after the address, and keys that are ignored
        {"bare\tb.c\t5;\"", {KindUnknown, "bare", "", "", 0}},
        {"ns\tb.c\t1;\"\tn\tnamespace:outer\tfile:\tline:1", {KindNamespace, "ns", "", "", 1}},
        // bytes beyond ASCII stay as they are
        {"gr\xc3\xb6\xc3\x9f" "e\tu.c\t4;\"\tv\tline:4", {KindVariable, "gr\xc3\xb6\xc3\x9f" "e", "", "", 4}},
    };
    for (const Case& c : cases) {
        // A line end is added because only finished lines are delivered.
        const std::vector<Got> got = ParseAll(std::string(c.line) + "\n");
        ASSERT_EQ(got.size(), size_t(1)) << c.line;
        EXPECT_EQ(got[0], c.want) << c.line;
    }
}

TEST(TagLineParser, BadLinesAreSkippedAndTheRestOfThePieceIsStillRead)
{
    // Of the five lines, only "good" parses. The "!_TAG" header is skipped without being counted,
    // so Malformed is 3, not 4.
    const std::string text =
        "!_TAG_FILE_FORMAT\t2\t/extended/\n"
        "ctags: Warning: something odd\n"            // no second field
        "name\tfile-without-address\n"               // no third field
        "open\tf.c\t/^never closed$\n"               // pattern without its end
        "good\tf.c\t3;\"\tf\tline:3\n";
    Sink sink;
    TagLineParser parser(sink, "cpp");
    parser.Feed(text.data(), text.size());
    ASSERT_EQ(sink.tags.size(), size_t(1));
    EXPECT_EQ(sink.tags[0].name, "good");
    EXPECT_EQ(parser.Malformed(), size_t(3));
}

TEST(TagLineParser, SplittingTheOutputAnywhereGivesTheSameTags)
{
    const std::string text =
        "alpha\ta.c\t1;\"\tf\tline:1\r\n"
        "beta\ta.c\t2;\"\tv\tline:2\tstruct:S\r"
        "gamma\ta.c\t/^int gamma;$/;\"\tv\tline:3\n"
        "delta\ta.c\t4;\"\td\tline:4\n";
    const std::vector<Got> whole = ParseAll(text);
    ASSERT_EQ(whole.size(), size_t(4));
    // Cuts the text into three pieces at every cut1 and at every seventh cut2 from there on, empty
    // pieces included. The text mixes CRLF, a lone CR and LF, so a CR ending one piece with its LF
    // starting the next must not produce an extra line, and a lone CR must still end a line.
    for (size_t cut1 = 0; cut1 <= text.size(); ++cut1) {
        for (size_t cut2 = cut1; cut2 <= text.size(); cut2 += 7) {
            Sink sink;
            TagLineParser parser(sink, "cpp");
            parser.Feed(text.data(), cut1);
            parser.Feed(text.data() + cut1, cut2 - cut1);
            parser.Feed(text.data() + cut2, text.size() - cut2);
            ASSERT_EQ(sink.tags, whole) << "cut at " << cut1 << " and " << cut2;
        }
    }
}

TEST(TagLineParser, AnUnfinishedLastLineIsNeverDelivered)
{
    Sink sink;
    TagLineParser parser(sink, "cpp");
    const std::string text = "one\ta.c\t1;\"\tf\tline:1\ntwo\ta.c\t2;\"\tf\tline:2";
    parser.Feed(text.data(), text.size());
    ASSERT_EQ(sink.tags.size(), size_t(1));
    EXPECT_EQ(sink.tags[0].name, "one");
    // Pending reports the bytes held back for the unfinished second line.
    EXPECT_GT(parser.Pending(), size_t(0));
}

TEST(TagLineParser, AnOverlongLineIsDroppedAndTheNextOneRead)
{
    Sink sink;
    TagLineParser parser(sink, "cpp");
    const std::string chunk(64 * 1024, 'n');
    // Sends 64 KiB chunks of 'n' with no line end until more than kMaxLine bytes have gone, while
    // the held bytes never pass kMaxLine. The rest of that line up to its line end is dropped even
    // though it would parse as a tag, and only "next" is delivered.
    for (size_t sent = 0; sent <= TagLineParser::kMaxLine; sent += chunk.size())
        parser.Feed(chunk.data(), chunk.size());
    EXPECT_LE(parser.Pending(), TagLineParser::kMaxLine);
    const std::string rest = "\tx.c\t1;\"\tf\nnext\tx.c\t2;\"\tf\tline:2\n";
    parser.Feed(rest.data(), rest.size());
    ASSERT_EQ(sink.tags.size(), size_t(1));
    EXPECT_EQ(sink.tags[0].name, "next");
}

TEST(TagLineParser, KindFilterDropsTags)
{
    Sink sink;
    KindFilter only;
    only.mask1 = 1u << KindFunction;
    only.mask2 = 0;
    // Only the function bit is set, so the 'v' tag is dropped before it reaches the sink.
    TagLineParser parser(sink, "cpp", only);
    const std::string text = "f\ta.c\t1;\"\tf\nv\ta.c\t2;\"\tv\n";
    parser.Feed(text.data(), text.size());
    ASSERT_EQ(sink.tags.size(), size_t(1));
    EXPECT_EQ(sink.tags[0].name, "f");
}

TEST(TaggerArguments, LanguageIsForcedOnlyWithoutExtensionOrForTmp)
{
    // The forced-language flag, when present, comes first, then the fixed tail, then the path. A
    // language is forced when the file name has no extension, where a dot in a folder name does
    // not count, or when its extension starts with ".tmp" in any case. Even then it is forced only
    // if the lexer has a ctags language, which markdown does not.
    const QStringList tail{"-n", "--fields=fkns", "-f", "-"};
    struct Case {
        const char* path;
        const char* lexer;
        const char* forced;  // null: none
    } cases[] = {
        {"/src/Makefile", "makefile", "--language-force=Make"},
        {"/src/main.cpp", "cpp", nullptr},
        {"/src/main.tmp", "cpp", "--language-force=C++"},
        {"/src/x.TMP", "cpp", "--language-force=C++"},
        {"/src/x.tmpl", "cpp", "--language-force=C++"},   // begins with ".tmp"
        {"/src/x.tm", "cpp", nullptr},
        {"/home/a.b/configure", "bash", "--language-force=Sh"},  // a dot in a folder name only
        {"/src/README", "markdown", nullptr},                     // no ctags language for the lexer
    };
    for (const Case& c : cases) {
        QStringList want;
        if (c.forced)
            want << c.forced;
        want << tail << c.path;
        EXPECT_EQ(TaggerArguments(c.path, c.lexer), want) << c.path;
    }
}

TEST(TagLineParser, DeliveryStopsAtTheTagOrByteLimit)
{
    // The byte limit counts name plus scope bytes: abcd and efgh give 8, and "ij" with "K" brings
    // it to 11. So a limit of 10 stops after two tags, and 11 lets the third through before
    // refusing "last". LimitReached means some tag was refused, which is why exactly 4 tags under
    // a tag limit of 4 leaves it false.
    const std::string text =
        "abcd\ta.c\t1;\"\tf\n"
        "efgh\ta.c\t2;\"\tf\n"
        "ij\ta.c\t3;\"\tf\tclass:K\n"   // 3 bytes with its scope
        "last\ta.c\t4;\"\tf\n";
    struct Case {
        size_t tags, bytes;
        size_t delivered;
        bool reached;
    } cases[] = {
        {2, 1000, 2, true},
        {10, 10, 2, true},   // "ij" + "K" would pass 10 bytes
        {10, 11, 3, true},
        {4, 1000, 4, false},  // exactly the limit: nothing was refused
    };
    for (const Case& c : cases) {
        Sink sink;
        TagLineParser parser(sink, "cpp");
        parser.SetLimits(c.tags, c.bytes);
        parser.Feed(text.data(), text.size());
        EXPECT_EQ(sink.tags.size(), c.delivered) << c.tags << "/" << c.bytes;
        EXPECT_EQ(parser.LimitReached(), c.reached) << c.tags << "/" << c.bytes;
        // Once reached, later output is not looked at.
        parser.Feed(text.data(), text.size());
        if (c.reached)
            EXPECT_EQ(sink.tags.size(), c.delivered);
    }
}
