// The symbol tree widget: showing layouts, expanding, keeping the selected
// label, choosing a symbol with the mouse.
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include "symbols/TagsTreeCtrl.h"

namespace {

Tag T(const char* name, int kind, int line, const char* scope = "")
{
    Tag t;
    t.name = name;
    t.kind = kind;
    t.line = line;
    t.scope = scope;
    return t;
}

void Feed(CTagsTreeCtrl& tree, const std::vector<Tag>& tags)
{
    for (const Tag& t : tags) {
        const QByteArray name = t.name.toUtf8(), scope = t.scope.toUtf8();
        TagRecord r;
        r.kind = t.kind;
        r.name = std::string_view(name.constData(), size_t(name.size()));
        r.scope = std::string_view(scope.constData(), size_t(scope.size()));
        r.line = t.line;
        tree.ReceiveTag(r);
    }
    tree.Fill();
    tree.ExpandChains(true);
}

const std::vector<Tag>& Sample()
{
    static const std::vector<Tag> tags{T("main", KindFunction, 1), T("draw", KindFunction, 5, "Widget"),
                                       T("size", KindMember, 6, "Widget"), T("Widget", KindClass, 3),
                                       T("deep", KindMember, 8, "draw")};
    return tags;
}

} // namespace

TEST(CTagsTreeCtrl, ByTypeExpandsChainsAndSelectsNestedLabels)
{
    CTagsTreeCtrl tree(nullptr);
    tree.resize(300, 400);
    tree.show();
    Feed(tree, Sample());
    EXPECT_EQ(tree.Grouping(), GroupByLine);
    tree.SetGrouping(GroupByType);
    SymbolTreeModel* m = tree.Model();
    ASSERT_EQ(m->rowCount(), 4);  // main, Widget scope, Widget class, draw scope
    const QModelIndex scope = m->index(1, 0);
    EXPECT_EQ(scope.data().toString(), "Widget");
    EXPECT_EQ(scope.data(SymbolTreeModel::ValueRole).toLongLong(), -1);
    EXPECT_TRUE(tree.isExpanded(scope));
    // A second child is found too, not only the chain of first children.
    ASSERT_TRUE(tree.SelectLabel("size"));
    EXPECT_EQ(tree.SelectedLabel(), "size");
    tree.ExpandChains(false);
    EXPECT_FALSE(tree.isExpanded(scope));
    EXPECT_FALSE(tree.SelectLabel("nowhere"));
    EXPECT_TRUE(tree.SelectedLabel().isEmpty());
}

TEST(CTagsTreeCtrl, ChangingTheGroupingKeepsTheSelectedLabel)
{
    CTagsTreeCtrl tree(nullptr);
    tree.show();
    Feed(tree, {T("b", KindFunction, 2), T("a", KindFunction, 1), T("c", KindVariable, 3)});
    ASSERT_TRUE(tree.SelectLabel("c"));
    tree.SetGrouping(GroupByName);
    EXPECT_EQ(tree.SelectedLabel(), "c");
    EXPECT_EQ(tree.Model()->index(0, 0).data().toString(), "a");
}

TEST(CTagsTreeCtrl, ClickingASymbolChoosesItsLineAndAScopeNodeNothing)
{
    CTagsTreeCtrl tree(nullptr);
    tree.resize(300, 400);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    Feed(tree, Sample());
    tree.SetGrouping(GroupByType);
    QSignalSpy chosen(&tree, &CTagsTreeCtrl::symbolChosen);
    auto click = [&](const QModelIndex& index) {
        const QRect r = tree.visualRect(index);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, r.center());
    };
    click(tree.Model()->index(1, 0));               // the Widget scope node
    EXPECT_EQ(chosen.count(), 0);
    click(tree.Model()->index(0, 0, tree.Model()->index(1, 0)));  // draw
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 5);
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 2);
}

TEST(CTagsTreeCtrl, ManyTagsAreLaidOutOnAWorkerAndTheLatestGroupingWins)
{
    CTagsTreeCtrl tree(nullptr);
    std::vector<Tag> tags;
    const int count = int(CTagsTreeCtrl::kSyncLayoutLimit) * 4;
    for (int i = 0; i < count; ++i)
        tags.push_back(T(i % 2 ? "odd" : "even", i % 3 ? KindFunction : KindMember, count - i, i % 7 ? "" : "S"));
    Feed(tree, tags);
    EXPECT_TRUE(tree.IsBusy());
    tree.SetGrouping(GroupByType);
    tree.SetGrouping(GroupByName);
    QSignalSpy filled(&tree, &CTagsTreeCtrl::treeFilled);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree.IsBusy(); }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(filled.count(), 1);  // the layouts asked for before are dropped
    EXPECT_EQ(tree.Model()->rowCount(), count);
    EXPECT_EQ(tree.Model()->index(0, 0).data().toString(), "even");
    EXPECT_EQ(tree.Model()->index(count - 1, 0).data().toString(), "S::odd");
}

TEST(CTagsTreeCtrl, AnonymousScopesShowReadableNamesAndStayApart)
{
    CTagsTreeCtrl tree(nullptr);
    Feed(tree, {T("__anon1a", KindStructure, 1), T("x", KindMember, 2, "__anon1a"), T("__anon2b", KindUnion, 4),
                T("y", KindMember, 5, "__anon2b"), T("__anon3c", KindEnumname, 7)});
    SymbolTreeModel* m = tree.Model();
    // By line: "scope::name" labels.
    EXPECT_EQ(m->index(1, 0).data().toString(), "(anonymous struct)::x");
    EXPECT_EQ(m->index(4, 0).data().toString(), "(anonymous enum)");
    EXPECT_EQ(m->index(1, 0).data(Qt::AccessibleTextRole).toString(), "(anonymous struct)::x");
    // By type: each anonymous struct or union keeps its own members.
    tree.SetGrouping(GroupByType);
    QStringList shown;
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex i = m->index(r, 0);
        QString s = i.data().toString();
        for (int c = 0; c < m->rowCount(i); ++c)
            s += " > " + m->index(c, 0, i).data().toString();
        shown << s;
    }
    EXPECT_EQ(shown.join(" | "), "(anonymous struct) > x | (anonymous union) > y | (anonymous enum)");
    // The remembered selection uses the raw label.
    tree.SetGrouping(GroupByLine);
    ASSERT_TRUE(tree.SelectLabel("__anon2b::y"));
    tree.SetGrouping(GroupByName);
    EXPECT_EQ(tree.SelectedLabel(), "__anon2b::y");
    EXPECT_EQ(tree.currentIndex().data().toString(), "(anonymous union)::y");
}
