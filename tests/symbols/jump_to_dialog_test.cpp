// The Symbols dialog: type-ahead, row keys, OK and double click, columns.
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include "symbols/JumpToDialog.h"

namespace {

std::vector<Tag> Rows()
{
    std::vector<Tag> tags;
    const char* names[] = {"main", "Helper", "helpMe", "draw", "zeta"};
    int line = 10;
    for (const char* n : names) {
        Tag t;
        t.name = n;
        t.kind = KindFunction;
        t.line = line++;
        t.scope = QString(n) == "draw" ? "Widget" : "";
        tags.push_back(t);
    }
    return tags;
}

} // namespace

TEST(CJumpToDialog, TypeAheadSelectsTheFirstNameWithThePrefix)
{
    CJumpToDialog dlg;
    dlg.SetTags(Rows());
    EXPECT_EQ(dlg.SelectedRow(), 0);
    struct Case {
        const char* typed;
        int row;
    } cases[] = {{"h", 1}, {"HELPM", 2}, {"z", 4}, {"nothing", 4}, {"d", 3}};
    for (const Case& c : cases) {
        dlg.SymbolField()->setText(c.typed);
        EXPECT_EQ(dlg.SelectedRow(), c.row) << c.typed;
    }
}

TEST(CJumpToDialog, TextTypedBeforeTheRowsArriveIsApplied)
{
    CJumpToDialog dlg;
    dlg.SymbolField()->setText("he");
    dlg.SetTags(Rows());
    EXPECT_EQ(dlg.SelectedRow(), 1);
}

TEST(CJumpToDialog, UpAndDownInTheFieldStopAtTheEnds)
{
    CJumpToDialog dlg;
    dlg.SetTags(Rows());
    QTest::keyClick(dlg.SymbolField(), Qt::Key_Up);
    EXPECT_EQ(dlg.SelectedRow(), 0);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(dlg.SymbolField(), Qt::Key_Down);
    EXPECT_EQ(dlg.SelectedRow(), 4);
    QTest::keyClick(dlg.SymbolField(), Qt::Key_Up);
    EXPECT_EQ(dlg.SelectedRow(), 3);
}

TEST(CJumpToDialog, OkAndDoubleClickChooseTheSelectedLine)
{
    {
        CJumpToDialog dlg;
        dlg.SetTags(Rows());
        dlg.SymbolField()->setText("dr");
        QTest::keyClick(dlg.SymbolField(), Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.ChosenLine(), 13);
    }
    {
        // No rows: OK closes without a line.
        CJumpToDialog dlg;
        dlg.show();
        QTest::keyClick(dlg.SymbolField(), Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.ChosenLine(), -1);
    }
    {
        CJumpToDialog dlg;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.SetTags(Rows());
        const QRect r = dlg.List()->visualRect(dlg.Model()->index(2, 1));
        // A double click arrives as press, release, double click.
        QTest::mouseClick(dlg.List()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(dlg.List()->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(dlg.ChosenLine(), 12);
    }
}

TEST(CJumpToDialog, ColumnsAreClassTagLineAndTagTakesTheSlack)
{
    CJumpToDialog dlg;
    dlg.SetTags(Rows());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QAbstractItemModel* m = dlg.List()->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Class");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Tag");
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), "Line");
    EXPECT_EQ(m->index(3, 0).data().toString(), "Widget");
    EXPECT_EQ(m->index(3, 2).data().toString(), "13");
    EXPECT_FALSE(m->index(3, 1).data(Qt::DecorationRole).isNull());

    QHeaderView* h = dlg.List()->horizontalHeader();
    const int classW = h->sectionSize(0), tagW = h->sectionSize(1), lineW = h->sectionSize(2);
    EXPECT_NEAR(classW, tagW, 5);
    EXPECT_NEAR(lineW * 2, classW, 8);
    dlg.resize(dlg.width() + 100, dlg.height() + 50);
    QTest::qWait(10);
    EXPECT_EQ(h->sectionSize(0), classW);
    EXPECT_EQ(h->sectionSize(2), lineW);
    EXPECT_NEAR(h->sectionSize(1), tagW + 100, 2);
}
