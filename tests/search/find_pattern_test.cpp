// Escape expansion and the mapping of options to the component's flags.
#include <gtest/gtest.h>

#include "config/AppSettings.h"
#include "search/FindPattern.h"

#include <Qsci/qsciscintillabase.h>

using namespace search;

TEST(FindPattern, ExpandEscapes)
{
    struct Case { QByteArray in, out; };
    const Case cases[] = {
        {"a\\tb", QByteArray("a\tb")},
        {"\\a\\b\\f\\n\\r\\v", QByteArray("\a\b\f\n\r\v")},
        {"\\x41", "A"},
        {"\\x4g", QByteArray("\x04g")},
        {"\\x", QByteArray("\0", 1)},
        {"\\xZ", QByteArray("\0Z", 2)},
        {"\\101", "A"},
        {"\\18", QByteArray("\x01" "8")},      // a non-octal digit ends the number
        {"\\0", QByteArray("\0", 1)},
        {"\\\\", "\\"},
        {"\\q", "q"},
        {"end\\", "end\\"},                    // a trailing backslash stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandEscapes(c.in), c.out) << c.in.constData();
}

TEST(FindPattern, RegularExpressionsExpandOnlyLowOctal)
{
    EXPECT_EQ(ExpandOctalEscapes("\\011x"), QByteArray("\tx"));
    EXPECT_EQ(ExpandOctalEscapes("\\(a\\)\\1\\t"), QByteArray("\\(a\\)\\1\\t"));
    EXPECT_EQ(ExpandOctalEscapes("\\08"), QByteArray("\\08"));
    // With both options set the tagged group reaches the engine unchanged.
    EXPECT_EQ(PreparePattern(QStringLiteral("\\(ab\\)\\t"), findflag::AllowEscapes | findflag::RegularExpression, 65001),
              QByteArray("\\(ab\\)\\t"));
    EXPECT_EQ(PreparePattern(QStringLiteral("\\(ab\\)\\t"), findflag::AllowEscapes, 65001), QByteArray("(ab)\t"));
    EXPECT_EQ(PreparePattern(QStringLiteral("a\\tb"), 0, 65001), QByteArray("a\\tb"));
}

TEST(FindPattern, DocumentFormIsUtf8)
{
    // Characters outside the ANSI code page are searchable too.
    EXPECT_EQ(PreparePattern(QString::fromUtf8("ж€é"), 0, 65001), QByteArray("ж€é"));
}

TEST(FindPattern, ComponentFlags)
{
    using B = QsciScintillaBase;
    EXPECT_EQ(ComponentFlags(findflag::WholeWord), int(B::SCFIND_WHOLEWORD));
    EXPECT_EQ(ComponentFlags(findflag::MatchCase), int(B::SCFIND_MATCHCASE));
    EXPECT_EQ(ComponentFlags(findflag::RegularExpression), int(B::SCFIND_REGEXP));
    EXPECT_EQ(ComponentFlags(0xFFFFFFFFu), int(B::SCFIND_WHOLEWORD | B::SCFIND_MATCHCASE | B::SCFIND_REGEXP));
}
