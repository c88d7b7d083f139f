// The order and nesting of symbol trees in the three groupings.
#include <gtest/gtest.h>
#include "symbols/SymbolLayout.h"

namespace {

struct T {
    const char* name;
    int kind;
    int line;
    const char* scope = "";
};

SymbolLayout Build(const std::vector<T>& tags, int grouping)
{
    auto store = std::make_shared<TagStore>();
    for (const T& t : tags)
        store->Add(t.kind, QString::fromUtf8(t.name), QString::fromUtf8(t.scope), t.line);
    return BuildSymbolLayout(store, grouping);
}

// "label(child,child)" for each root item, joined by spaces.
QString Shape(const SymbolLayout& layout)
{
    QStringList out;
    for (size_t r = 0; r < layout.RootCount(); ++r) {
        QString s = layout.Label(layout.Root(r));
        if (layout.ChildCount(r) > 0) {
            QStringList kids;
            for (int c = 0; c < layout.ChildCount(r); ++c) {
                kids << layout.Label(layout.Child(r, c));
                EXPECT_EQ(layout.ParentRow(layout.Child(r, c)), int(r));
            }
            s += "(" + kids.join(",") + ")";
        }
        EXPECT_EQ(layout.ParentRow(layout.Root(r)), -1);
        out << s;
    }
    return out.join(" ");
}

} // namespace

TEST(SymbolLayout, ByLineSortsByLineAndKeepsArrivalOrderOnTies)
{
    const SymbolLayout layout = Build({{"c", KindFunction, 30}, {"a", KindFunction, 10}, {"m", KindMember, 20, "W"},
                                       {"b", KindVariable, 10}, {"z", KindMacro, 1}},
                                      GroupByLine);
    EXPECT_EQ(Shape(layout), "z a b W::m c");
    EXPECT_EQ(layout.Value(layout.Root(3)), 20);
}

TEST(SymbolLayout, ByNameIgnoresCaseAndKeepsArrivalOrderOnTies)
{
    EXPECT_EQ(Shape(Build({{"beta", KindFunction, 1}, {"Alpha", KindFunction, 2}, {"gamma", KindFunction, 3},
                           {"ALPHA", KindVariable, 4}, {"x", KindMember, 5, "Beta"}},
                          GroupByName)),
              "Alpha ALPHA beta Beta::x gamma");
    // Beyond ASCII the folded texts are compared; "::" sorts like the text it is.
    EXPECT_EQ(Shape(Build({{"\xc3\x96l", KindFunction, 1}, {"zebra", KindFunction, 2}, {"\xc3\xb6" "b", KindFunction, 3},
                           {"a", KindMember, 4, "A"}, {"a_b", KindFunction, 5}},
                          GroupByName)),
              "A::a a_b zebra \u00f6b \u00d6l");
}

TEST(SymbolLayout, ByTypeGroupsKindsAfterTheirFirstItem)
{
    // Within a kind the first tag stays first and later ones follow in
    // reverse arrival order.
    const SymbolLayout layout = Build({{"f1", KindFunction, 1}, {"v1", KindVariable, 2}, {"f2", KindFunction, 3},
                                       {"f3", KindFunction, 4}, {"v2", KindVariable, 5}},
                                      GroupByType);
    EXPECT_EQ(Shape(layout), "f1 f3 f2 v1 v2");
    EXPECT_EQ(layout.Value(layout.Root(1)), (static_cast<long long>(KindFunction) << 24) + 4);
}

TEST(SymbolLayout, ByTypeHangsScopedTagsUnderOneScopeItem)
{
    const SymbolLayout layout = Build(
        {
            {"main", KindFunction, 1},
            {"draw", KindFunction, 5, "Widget"},  // no Widget item yet: a scope node after main
            {"size", KindMember, 6, "Widget"},
            {"x", KindMember, 9, "_anon"},        // scope node at the end: no member item at the root
            {"Point", KindStructure, 10},
            {"px", KindMember, 11, "Point"},      // the structure item itself takes its members
        },
        GroupByType);
    EXPECT_EQ(Shape(layout), "main Widget(draw,size) _anon(x) Point(px)");
    EXPECT_TRUE(layout.IsScope(layout.Root(1)));
    EXPECT_EQ(layout.Value(layout.Root(1)), -1);
    EXPECT_EQ(layout.Line(layout.Root(1)), -1);
    EXPECT_EQ(layout.Image(layout.Root(1)), TagKind[KindClass].image);
    EXPECT_EQ(layout.Image(layout.Root(2)), TagKind[KindStructure].image);
    EXPECT_FALSE(layout.IsScope(layout.Root(3)));
    EXPECT_EQ(layout.Value(layout.Child(1, 0)), (static_cast<long long>(KindFunction) << 24) + 5);
}

TEST(SymbolLayout, ByTypeScopeGoesToTheFirstRootItemWithItsNameInDisplayOrder)
{
    // variable Point arrives before function Point, but function Point is
    // shown first (after the first function), so it takes the member.
    const SymbolLayout layout = Build(
        {{"a", KindFunction, 1}, {"Point", KindVariable, 2}, {"Point", KindFunction, 3}, {"x", KindMember, 4, "Point"}},
        GroupByType);
    EXPECT_EQ(Shape(layout), "a Point(x) Point");
    EXPECT_EQ(layout.Kind(layout.Root(1)), KindFunction);
}
