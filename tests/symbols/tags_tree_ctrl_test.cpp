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
    ASSERT_EQ(m->Layout().RootCount(), 4u);  // main, Widget scope, Widget class, draw scope
    const QModelIndex scope = m->RootIndex(1);
    EXPECT_EQ(scope.data().toString(), "Widget");
    EXPECT_EQ(scope.data(SymbolTreeModel::ValueRole).toLongLong(), -1);
    EXPECT_TRUE(tree.IsExpanded(1));
    EXPECT_EQ(m->rowCount(), 7);  // the children shown below their scopes
    // A second child is found too, not only the chain of first children.
    ASSERT_TRUE(tree.SelectLabel("size"));
    EXPECT_EQ(tree.SelectedLabel(), "size");
    // Collapsing hides the children; the selection moves to the root item.
    tree.ExpandChains(false);
    EXPECT_FALSE(tree.IsExpanded(1));
    EXPECT_EQ(m->rowCount(), 4);
    EXPECT_EQ(tree.currentIndex(), m->RootIndex(1));
    // Selecting a hidden child opens its root item.
    ASSERT_TRUE(tree.SelectLabel("size"));
    EXPECT_TRUE(tree.IsExpanded(1));
    EXPECT_EQ(tree.currentIndex().data().toString(), "size");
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
    click(tree.Model()->RootIndex(1));               // the Widget scope node
    EXPECT_EQ(chosen.count(), 0);
    click(tree.Model()->ChildIndex(1, 0));  // draw
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 5);
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 2);
}

// The list draws a tree: the expand button and a double click open and
// close an item without choosing anything, and the keys of a tree move
// in and out of it.
TEST(CTagsTreeCtrl, ButtonsDoubleClicksAndKeysOpenAndCloseItems)
{
    CTagsTreeCtrl tree(nullptr);
    tree.resize(300, 400);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    Feed(tree, Sample());
    tree.SetGrouping(GroupByType);
    SymbolTreeModel* m = tree.Model();
    QSignalSpy chosen(&tree, &CTagsTreeCtrl::symbolChosen);
    const QRect scope = tree.visualRect(m->RootIndex(1));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(scope.left() + 3, scope.center().y()));
    EXPECT_FALSE(tree.IsExpanded(1));
    EXPECT_EQ(m->rowCount(), 5);
    EXPECT_EQ(m->index(2, 0).data().toString(), "Widget");  // the class after the closed scope
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(scope.left() + 3, scope.center().y()));
    EXPECT_TRUE(tree.IsExpanded(1));
    EXPECT_EQ(m->index(2, 0).data().toString(), "draw");
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(m->RootIndex(1)).center());
    EXPECT_FALSE(tree.IsExpanded(1));
    EXPECT_EQ(chosen.count(), 0);
    // A child's label starts further right than its root item's.
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(m->RootIndex(1)).center());
    ASSERT_TRUE(tree.IsExpanded(1));
    EXPECT_GT(tree.LabelLeft(m->ChildIndex(1, 0)), tree.LabelLeft(m->RootIndex(1)));

    tree.setFocus();
    tree.setCurrentIndex(m->RootIndex(1));
    QTest::keyClick(&tree, Qt::Key_Right);   // open: into the first child
    EXPECT_EQ(tree.currentIndex(), m->ChildIndex(1, 0));
    QTest::keyClick(&tree, Qt::Key_Left);    // out to the parent
    EXPECT_EQ(tree.currentIndex(), m->RootIndex(1));
    QTest::keyClick(&tree, Qt::Key_Left);    // close
    EXPECT_FALSE(tree.IsExpanded(1));
    QTest::keyClick(&tree, Qt::Key_Right);   // open
    EXPECT_TRUE(tree.IsExpanded(1));
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(tree.currentIndex().data().toString(), "draw");
    EXPECT_EQ(chosen.count(), 0);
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
    // Grouped by name there are no children, and the list keeps nothing
    // per row beyond the layout.
    EXPECT_EQ(tree.Model()->MemoryBytes(), 0u);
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
    for (size_t r = 0; r < m->Layout().RootCount(); ++r) {
        QString s = m->RootIndex(r).data().toString();
        for (int c = 0; c < m->Layout().ChildCount(r); ++c)
            s += " > " + m->ChildIndex(r, c).data().toString();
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
