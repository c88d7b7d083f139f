// The order and nesting of symbol trees in the three groupings.
#include <gtest/gtest.h>
#include "symbols/SymbolLayout.h"

namespace {

Tag T(const char* name, int kind, int line, const char* scope = "")
{
    Tag t;
    t.name = QString::fromUtf8(name);
    t.kind = kind;
    t.line = line;
    t.scope = QString::fromUtf8(scope);
    return t;
}

// "label(child,child)" for each root item, joined by spaces.
QString Shape(const SymbolLayout& layout)
{
    QStringList out;
    for (int r : layout.roots) {
        const SymbolNode& n = layout.nodes[size_t(r)];
        QString s = n.label;
        if (!n.children.empty()) {
            QStringList kids;
            for (int c : n.children)
                kids << layout.nodes[size_t(c)].label;
            s += "(" + kids.join(",") + ")";
        }
        out << s;
    }
    return out.join(" ");
}

const SymbolNode& Root(const SymbolLayout& layout, int i)
{
    return layout.nodes[size_t(layout.roots[size_t(i)])];
}

} // namespace

TEST(SymbolLayout, ByLineSortsByLineAndKeepsArrivalOrderOnTies)
{
    const std::vector<Tag> tags{T("c", KindFunction, 30), T("a", KindFunction, 10), T("m", KindMember, 20, "W"),
                                T("b", KindVariable, 10), T("z", KindMacro, 1)};
    const SymbolLayout layout = BuildSymbolLayout(tags, GroupByLine);
    EXPECT_EQ(Shape(layout), "z a b W::m c");
    EXPECT_EQ(Root(layout, 3).Value(GroupByLine), 20);
}

TEST(SymbolLayout, ByNameIgnoresCaseAndKeepsArrivalOrderOnTies)
{
    const std::vector<Tag> tags{T("beta", KindFunction, 1), T("Alpha", KindFunction, 2), T("gamma", KindFunction, 3),
                                T("ALPHA", KindVariable, 4), T("x", KindMember, 5, "Beta")};
    EXPECT_EQ(Shape(BuildSymbolLayout(tags, GroupByName)), "Alpha ALPHA beta Beta::x gamma");
}

TEST(SymbolLayout, ByTypeGroupsKindsAfterTheirFirstItem)
{
    // Within a kind the first tag stays first and later ones follow in
    // reverse arrival order.
    const std::vector<Tag> tags{T("f1", KindFunction, 1), T("v1", KindVariable, 2), T("f2", KindFunction, 3),
                                T("f3", KindFunction, 4), T("v2", KindVariable, 5)};
    const SymbolLayout layout = BuildSymbolLayout(tags, GroupByType);
    EXPECT_EQ(Shape(layout), "f1 f3 f2 v1 v2");
    EXPECT_EQ(Root(layout, 1).Value(GroupByType), (static_cast<long long>(KindFunction) << 24) + 4);
}

TEST(SymbolLayout, ByTypeHangsScopedTagsUnderOneScopeItem)
{
    const std::vector<Tag> tags{
        T("main", KindFunction, 1),
        T("draw", KindFunction, 5, "Widget"),   // no Widget item yet: a scope node after main
        T("size", KindMember, 6, "Widget"),
        T("x", KindMember, 9, "_anon"),         // scope node at the end: no member item at the root
        T("Point", KindStructure, 10),
        T("px", KindMember, 11, "Point"),       // the structure item itself takes its members
    };
    const SymbolLayout layout = BuildSymbolLayout(tags, GroupByType);
    EXPECT_EQ(Shape(layout), "main Widget(draw,size) _anon(x) Point(px)");
    EXPECT_TRUE(Root(layout, 1).IsScope());
    EXPECT_EQ(Root(layout, 1).Value(GroupByType), -1);
    EXPECT_EQ(Root(layout, 1).image, TagKind[KindClass].image);
    EXPECT_EQ(Root(layout, 2).image, TagKind[KindStructure].image);
    EXPECT_FALSE(Root(layout, 3).IsScope());
    const SymbolNode& draw = layout.nodes[size_t(Root(layout, 1).children[0])];
    EXPECT_EQ(draw.Value(GroupByType), (static_cast<long long>(KindFunction) << 24) + 5);
    EXPECT_EQ(draw.row, 0);
}

TEST(SymbolLayout, ByTypeScopeGoesToTheFirstRootItemWithItsNameInDisplayOrder)
{
    // variable Point arrives before function Point, but function Point is
    // shown first (after the first function), so it takes the member.
    const std::vector<Tag> tags{T("a", KindFunction, 1), T("Point", KindVariable, 2), T("Point", KindFunction, 3),
                                T("x", KindMember, 4, "Point")};
    const SymbolLayout layout = BuildSymbolLayout(tags, GroupByType);
    EXPECT_EQ(Shape(layout), "a Point(x) Point");
    EXPECT_EQ(Root(layout, 1).kind, KindFunction);
}
