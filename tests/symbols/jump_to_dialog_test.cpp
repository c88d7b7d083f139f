// The Symbols dialog: type-ahead, row keys, OK and double click, columns.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include "config/StringTable.h"
#include "symbols/JumpToDialog.h"
#include "symbols_fixture.h"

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

// The names of the rows shown, in order.
static QString Shown(const CJumpToDialog& dlg)
{
    // Reads the tag column of the dialog's model row by row, so the result reflects the current
    // filter and ordering.
    QStringList names;
    for (int r = 0; r < dlg.Model()->rowCount(); ++r)
        names << dlg.Model()->index(r, SymbolListModel::TagColumn).data().toString();
    return names.join(' ');
}

TEST(CJumpToDialog, TypedTextFindsNamesHoldingItBestFirst)
{
    CJumpToDialog dlg;
    std::vector<Tag> tags;
    int line = 1;
    for (const char* n : {"reinit_all", "module_init", "init", "initialize", "INIT_LIST", "print_int",
                          "sysinit", "nothing_here", "xinitx"}) {
        Tag t;
        t.name = n;
        t.kind = KindFunction;
        t.line = line++;
        tags.push_back(t);
    }
    dlg.SetTags(tags);
    // After SetTags, the first row is selected.
    EXPECT_EQ(dlg.SelectedRow(), 0);
    struct Case {
        const char* typed;
        const char* shown;  // best first
    } cases[] = {
        // whole name, prefixes (shorter first), word starts, inside a word, letters in order
        {"init", "init INIT_LIST initialize module_init xinitx reinit_all sysinit print_int"},
        {"mi", "module_init"},           // letters in order only
        {"INITIALIZE", "initialize"},    // case ignored
        {"zzz", ""},                     // nothing matches: no rows
        {"", "reinit_all module_init init initialize INIT_LIST print_int sysinit nothing_here xinitx"},
    };
    // Each text typed refilters the list. The selection moves to row 0, or to -1 when no row
    // matches.
    for (const Case& c : cases) {
        dlg.SymbolField()->setText(c.typed);
        EXPECT_EQ(Shown(dlg), c.shown) << c.typed;
        EXPECT_EQ(dlg.SelectedRow(), *c.shown ? 0 : -1) << c.typed;
    }
    // The chosen row is the tag shown, not the row of the unfiltered list.
    dlg.SymbolField()->setText("module");
    QTest::keyClick(dlg.SymbolField(), Qt::Key_Return);
    EXPECT_EQ(dlg.ChosenLine(), 2);
}

TEST(CJumpToDialog, TextTypedBeforeTheRowsArriveIsApplied)
{
    CJumpToDialog dlg;
    // Text typed before any rows exist is applied once SetTags arrives. "he" keeps only Helper and
    // helpMe, ignoring case.
    dlg.SymbolField()->setText("he");
    dlg.SetTags(Rows());
    EXPECT_EQ(Shown(dlg), "Helper helpMe");
    EXPECT_EQ(dlg.SelectedRow(), 0);
}

TEST(CJumpToDialog, AnonymousScopesShowReadableNames)
{
    std::vector<Tag> tags;
    auto add = [&](const char* name, int kind, const char* scope) {
        Tag t;
        t.name = name;
        t.kind = kind;
        t.scope = scope;
        t.line = int(tags.size()) + 1;
        tags.push_back(t);
    };
    // Names starting "__anon" show a wording chosen by their kind. A member's class column uses
    // the same wording when its scope's tag is in the list, and plain "(anonymous)" when it is
    // not.
    add("__anon1f2e", KindStructure, "");
    add("x", KindMember, "__anon1f2e");
    add("__anon77aa", KindUnion, "");
    add("__anon0003", KindEnumname, "");
    add("y", KindMember, "__anon9999");  // its scope's own tag is not there
    CJumpToDialog dlg;
    dlg.SetTags(tags);
    const QAbstractItemModel* m = dlg.List()->model();
    EXPECT_EQ(m->index(0, SymbolListModel::TagColumn).data().toString(), "(anonymous struct)");
    EXPECT_EQ(m->index(1, SymbolListModel::ClassColumn).data().toString(), "(anonymous struct)");
    EXPECT_EQ(m->index(2, SymbolListModel::TagColumn).data().toString(), "(anonymous union)");
    EXPECT_EQ(m->index(3, SymbolListModel::TagColumn).data().toString(), "(anonymous enum)");
    EXPECT_EQ(m->index(4, SymbolListModel::ClassColumn).data().toString(), "(anonymous)");
    // They are found by what they show.
    dlg.SymbolField()->setText("anonymous un");
    EXPECT_EQ(Shown(dlg), "(anonymous union)");
}

TEST(CJumpToDialog, UpAndDownInTheFieldStopAtTheEnds)
{
    CJumpToDialog dlg;
    dlg.SetTags(Rows());
    // Up on the first row stays at 0. Six Downs over five rows stop at the last row, 4.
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
        // With no tags at all, Return still accepts, and ChosenLine reports -1.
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
    // The columns are Class, Tag and Line. Row 3 (draw) shows Widget and 13, and its tag cell
    // carries an icon.
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Class");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Tag");
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), "Line");
    EXPECT_EQ(m->index(3, 0).data().toString(), "Widget");
    EXPECT_EQ(m->index(3, 2).data().toString(), "13");
    EXPECT_FALSE(m->index(3, 1).data(Qt::DecorationRole).isNull());

    QHeaderView* h = dlg.List()->horizontalHeader();
    // At first, the class and tag columns are about equal in width, and the line column is about
    // half the class column.
    const int classW = h->sectionSize(0), tagW = h->sectionSize(1), lineW = h->sectionSize(2);
    EXPECT_NEAR(classW, tagW, 5);
    EXPECT_NEAR(lineW * 2, classW, 8);
    // After widening the dialog by 100, the class and line widths stay fixed and the tag column
    // takes the extra. qWait gives the layout time to run.
    dlg.resize(dlg.width() + 100, dlg.height() + 50);
    QTest::qWait(10);
    EXPECT_EQ(h->sectionSize(0), classW);
    EXPECT_EQ(h->sectionSize(2), lineW);
    EXPECT_NEAR(h->sectionSize(1), tagW + 100, 2);
}

// A run cut off at the tag limit says so under the list, in the language
// installed; a complete list has no note.
TEST(CJumpToDialog, ListCutOffAtTheTagLimitSaysSo)
{
    QTemporaryDir dir;
    // The script writes the same tag line endlessly, so the run never ends by itself and only
    // tagLimit (7) stops it.
    symtest::ScopedTagger tagger(symtest::WriteFile(
        dir, "ctags-endless", "#!/bin/sh\nline=$(printf 'f\\tx.c\\t1;\"\\tf')\nexec yes \"$line\"\n", true));
    // Replaces one UI string, looked up by id, so the notice's wording and the substituted limit
    // can be checked.
    SetUiStringTranslator([](int id, const QString& builtIn) {
        return id == 1689 ? QStringLiteral("Nur die ersten %s Symbole sind aufgelistet.") : builtIn;
    });
    CJumpToDialog dlg;
    dlg.tagLimit = 7;
    QSignalSpy ready(&dlg, &CJumpToDialog::tagsReady);
    // tagsReady's first argument is true for this run, which was cut off at the limit.
    dlg.Start(symtest::WriteFile(dir, "x.c", "int f;\n"), "cpp", false);
    const bool done = symtest::WaitUntil([&] { return !ready.isEmpty(); }, 20000);
    // The translator is removed before the assertion, so a failed wait cannot leave it installed
    // for other tests.
    SetUiStringTranslator(nullptr);
    ASSERT_TRUE(done);
    EXPECT_TRUE(ready.front().front().toBool());
    EXPECT_EQ(dlg.Model()->rowCount(), 7);
    EXPECT_FALSE(dlg.LimitNotice()->isHidden());
    EXPECT_EQ(dlg.LimitNotice()->text(), QStringLiteral("Nur die ersten 7 Symbole sind aufgelistet."));

    // Loading a complete list through SetTags hides the notice again.
    dlg.SetTags(Rows());
    EXPECT_TRUE(dlg.LimitNotice()->isHidden());
}
