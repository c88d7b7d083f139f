// The compact tag store: texts come back as they went in (ANSI documents'
// names decoded), scopes are kept once, and a name split across the
// parser's pieces is still whole.
#include <gtest/gtest.h>
#include "symbols/TagStore.h"

TEST(TagStore, KeepsEveryTagAndEachScopeOnce)
{
    TagStore utf8(false), ansi(true);
    TagRecord r;
    r.kind = KindMember;
    r.line = 7;
    r.name = "gr\xc3\xb6\xc3\x9f" "e";
    r.scope = "Widget";
    utf8.ReceiveTag(r);
    r.name = "gr\xf6\xdf" "e";
    r.scope = "\xc4rger";  // ANSI scope
    ansi.ReceiveTag(r);
    EXPECT_EQ(utf8.Name(0), QString::fromUtf8("gr\xc3\xb6\xc3\x9f" "e"));
    EXPECT_EQ(ansi.Name(0), QString::fromUtf8("gr\xc3\xb6\xc3\x9f" "e"));
    EXPECT_EQ(ansi.Scope(0), QString::fromUtf8("\xc3\x84rger"));
    EXPECT_EQ(utf8.Kind(0), KindMember);
    EXPECT_EQ(utf8.Line(0), 7);

    TagStore s;
    const char* scopes[] = {"A", "", "B", "A", "B", "", "A"};
    for (int i = 0; i < 2000; ++i)
        s.Add(KindFunction, QString("n%1").arg(i), scopes[i % 7], i + 1);
    ASSERT_EQ(s.Size(), size_t(2000));
    EXPECT_EQ(s.ScopeCount(), size_t(2));
    for (size_t i = 0; i < s.Size(); ++i) {
        ASSERT_EQ(s.Name(i), QString("n%1").arg(i));
        ASSERT_EQ(s.Scope(i), QString(scopes[i % 7]));
        ASSERT_EQ(s.Line(i), int(i) + 1);
    }
    EXPECT_EQ(s.ScopeId(0), s.ScopeId(3));
    EXPECT_EQ(s.ScopeId(1), -1);
    EXPECT_EQ(s.FindScope("B"), s.ScopeId(2));
    EXPECT_EQ(s.FindScope("C"), -1);
    // Out-of-range kinds are kept as unknown, not as a wrapped byte.
    s.Add(300, "odd", "", 1);
    EXPECT_EQ(s.Kind(2000), KindUnknown);
}
