// Screen readers: the Symbol pane's tree and the Symbols dialog's list expose
// each visible row once, named by its text; the dialog's field is labelled.
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include "symbols/JumpToDialog.h"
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
}

// The names of the accessible rows of a tree, in order (after the view
// has laid them out, as it has by the time a screen reader asks).
QStringList RowNames(QWidget* widget)
{
    QCoreApplication::processEvents();
    QStringList names;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    if (!a)
        return {"<no interface>"};
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* c = a->child(i);
        if (!c)
            names << "<null>";
        else if (c->role() != QAccessible::ColumnHeader)  // Qt lists the (hidden) header too
            names << c->text(QAccessible::Name);
    }
    return names;
}

} // namespace

TEST(SymbolAccessibility, TreeRowsAreExposedOnceByTheirText)
{
    CTagsTreeCtrl tree(nullptr);
    tree.resize(300, 400);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    Feed(tree, {T("main", KindFunction, 1), T("draw", KindFunction, 5, "Widget"), T("size", KindMember, 6, "Widget"),
                T("__anon1", KindStructure, 8)});
    EXPECT_EQ(RowNames(&tree), QStringList({"main", "Widget::draw", "Widget::size", "(anonymous struct)"}));
    // Grouped by type only the expanded rows are there: collapsing hides the children.
    tree.SetGrouping(GroupByType);
    EXPECT_EQ(RowNames(&tree), QStringList({"main", "Widget", "draw", "size", "(anonymous struct)"}));
    tree.ExpandChains(false);
    EXPECT_EQ(RowNames(&tree), QStringList({"main", "Widget", "(anonymous struct)"}));
    // Opening one item shows its children in place.
    tree.setCurrentIndex(tree.Model()->RootIndex(1));
    QTest::keyClick(&tree, Qt::Key_Plus);
    EXPECT_EQ(RowNames(&tree), QStringList({"main", "Widget", "draw", "size", "(anonymous struct)"}));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&tree)->text(QAccessible::Name), "Symbols");
}

TEST(SymbolAccessibility, DialogRowsFollowTheFilterAndTheFieldHasItsLabel)
{
    CJumpToDialog dlg;
    dlg.SetTags({T("module_init", KindFunction, 3), T("other", KindFunction, 4), T("init", KindFunction, 9)});
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.SymbolField()->setText("init");
    QCoreApplication::processEvents();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dlg.List());
    ASSERT_TRUE(list && list->tableInterface());
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->cellAt(0, SymbolListModel::TagColumn)->text(QAccessible::Name), "init");
    EXPECT_EQ(table->cellAt(1, SymbolListModel::TagColumn)->text(QAccessible::Name), "module_init");
    EXPECT_EQ(table->cellAt(1, SymbolListModel::LineColumn)->text(QAccessible::Name), "3");

    QLabel* label = nullptr;
    for (QLabel* l : dlg.findChildren<QLabel*>())
        if (l->buddy() == dlg.SymbolField())
            label = l;
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "&Symbols:");
    // The field is announced by its label.
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(dlg.SymbolField());
    ASSERT_TRUE(field);
    const auto labelled = field->relations(QAccessible::Label);
    ASSERT_FALSE(labelled.isEmpty());
    EXPECT_EQ(labelled.front().first->object(), label);
}
