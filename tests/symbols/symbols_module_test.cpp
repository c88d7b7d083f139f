// The symbols module against a fake frame: trees follow the documents, a
// chosen symbol moves the caret, Search Symbol, the context menu, failures.
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "fake_host.h"
#include "symbols/FunctionDocker.h"
#include "symbols/JumpToDialog.h"
#include "symbols/SymbolsModule.h"
#include "symbols/TagsTreeCtrl.h"
#include "symbols_fixture.h"

using namespace symtest;

namespace {

class SymbolsModuleTest : public ::testing::Test {
protected:
    // Every test here fills its trees by running a ctags found on the path, so the test is skipped
    // when none is installed, even for tests that later install a fake program with ScopedTagger.
    // The pane is shown last because, as the inline comment says, trees are only made after that.
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ctags")).isEmpty())
            GTEST_SKIP() << "universal-ctags is not installed";
        ASSERT_TRUE(dir.isValid());
        module = std::make_unique<SymbolsModule>(host, nullptr);
        docker = module->Docker();
        docker->show();   // trees are made once the pane was shown
    }
    // The module is destroyed here, before the fixture's members, so it goes away while the host
    // it was built with still exists.
    void TearDown() override { module.reset(); }

    // Returns null at once, without waiting, when the docker has no tree for the document, for
    // example an untitled one or one showing a hex view. Otherwise it runs the event loop until
    // the tag run stops, or until WaitUntil's default of 10 s passes, and returns the tree even if
    // it is still running.
    CTagsTreeCtrl* TreeReady(DocumentWindow* doc)
    {
        CTagsTreeCtrl* tree = docker->Tree(doc);
        if (!tree)
            return nullptr;
        WaitUntil([&] { return !tree->IsRunning(); });
        return tree;
    }
    // Sends the module the same signal order a real close would: aboutToClose while the document
    // is still listed, then removal, then documentClosed and activeDocumentChanged. The active
    // document falls back to the last one still open, or to null when none are left. For a pointer
    // the host does not list, only the first signal is sent.
    void Close(FakeDocument* doc)
    {
        emit host.events.documentAboutToClose(doc);
        for (auto it = host.documents.begin(); it != host.documents.end(); ++it) {
            if (it->get() == doc) {
                // `owned` keeps the document alive until this function returns, so both later
                // signals carry a pointer to a live object.
                std::unique_ptr<FakeDocument> owned = std::move(*it);
                host.documents.erase(it);
                if (host.active == doc)
                    host.active = host.documents.empty() ? nullptr : host.documents.back().get();
                emit host.events.documentClosed(doc);
                emit host.events.activeDocumentChanged(host.active);
                return;
            }
        }
    }
    static long CaretLine(CTextView* view)
    {
        return view->Send(QsciScintillaBase::SCI_LINEFROMPOSITION, view->Send(QsciScintillaBase::SCI_GETCURRENTPOS));
    }

    QTemporaryDir dir;
    FakeHost host;
    std::unique_ptr<SymbolsModule> module;
    CFunctionDocker* docker = nullptr;
};

} // namespace

TEST_F(SymbolsModuleTest, OpeningAFileFillsThePaneAndAChosenSymbolMovesTheCaret)
{
    EXPECT_EQ(host.PaneWidget(cmd::PaneSymbol), docker);
    DocumentWindow* doc = host.OpenFile(WriteFile(dir, "w.cpp", WidgetSource()), EncodingDetect, true);
    CTagsTreeCtrl* tree = TreeReady(doc);
    ASSERT_TRUE(tree);
    EXPECT_EQ(docker->CurrentTree(), tree);
    EXPECT_EQ(tree->Grouping(), GroupByLine);
    ASSERT_GE(tree->Model()->rowCount(), 8);
    EXPECT_EQ(tree->Model()->index(0, 0).data().toString(), "LIMIT");

    ASSERT_TRUE(tree->SelectLabel("helper"));
    emit tree->symbolChosen(tree->currentIndex().data(SymbolTreeModel::LineRole).toInt());
    EXPECT_EQ(CaretLine(doc->TextView()), 8);
}

TEST_F(SymbolsModuleTest, EachDocumentHasItsOwnTreeUntilItCloses)
{
    FakeDocument* a = static_cast<FakeDocument*>(host.OpenFile(WriteFile(dir, "a.c", "int alpha(void) { return 0; }\n"),
                                                               EncodingDetect, true));
    FakeDocument* b = static_cast<FakeDocument*>(host.OpenFile(WriteFile(dir, "b.c", "int beta;\n"), EncodingDetect, true));
    FakeDocument* hex = host.AddDocument(WriteFile(dir, "h.c", "int h;\n"), true);
    emit host.events.documentLoaded(hex);
    FakeDocument* untitled = host.AddDocument("<new>");
    emit host.events.documentLoaded(untitled);
    // Only a.c and b.c were opened as files. The two documents made with AddDocument and announced
    // through documentLoaded get no tree.
    EXPECT_EQ(docker->TreeCount(), 2);
    EXPECT_EQ(docker->CurrentTree(), nullptr);   // the untitled document is active

    host.active = a;
    emit host.events.activeDocumentChanged(a);
    // TreeReady also waits for the run to finish, so the label checks below see a filled model.
    ASSERT_EQ(docker->CurrentTree(), TreeReady(a));
    EXPECT_EQ(TreeReady(a)->Model()->index(0, 0).data().toString(), "alpha");
    EXPECT_EQ(TreeReady(b)->Model()->index(0, 0).data().toString(), "beta");

    Close(a);
    EXPECT_EQ(docker->Tree(a), nullptr);
    EXPECT_EQ(docker->TreeCount(), 1);
    (void)b;
}

TEST_F(SymbolsModuleTest, NoTagRunBeforeThePaneIsShownThenTreesForTheOpenDocuments)
{
    // A second host and module whose pane is never shown before the files open, so no tag run may
    // start for them. show() must then make one tree for each open document at once, without the
    // event loop running. The last opened document, b, is the active one, so its tree is current.
    FakeHost quiet;
    SymbolsModule lazy(quiet, nullptr);
    CFunctionDocker* pane = lazy.Docker();
    DocumentWindow* a = quiet.OpenFile(WriteFile(dir, "la.c", "int alpha(void) { return 0; }\n"), EncodingDetect, true);
    DocumentWindow* b = quiet.OpenFile(WriteFile(dir, "lb.c", "int beta;\n"), EncodingDetect, true);
    EXPECT_EQ(pane->TreeCount(), 0);

    pane->show();
    EXPECT_EQ(pane->TreeCount(), 2);
    CTagsTreeCtrl* tree = pane->Tree(b);
    ASSERT_TRUE(tree);
    WaitUntil([&] { return !tree->IsRunning(); });
    EXPECT_EQ(pane->CurrentTree(), tree);   // the active document's tree
    EXPECT_EQ(tree->Model()->index(0, 0).data().toString(), "beta");
    EXPECT_TRUE(pane->Tree(a));
}

TEST_F(SymbolsModuleTest, TheHexViewHasNoTreeAndTheTextViewGetsOneBack)
{
    FakeDocument* doc = static_cast<FakeDocument*>(host.OpenFile(WriteFile(dir, "v.c", "int v;\n"), EncodingDetect, true));
    ASSERT_TRUE(TreeReady(doc));
    // While it is detached from the document, the text view is held by a unique_ptr, so it is
    // deleted if an assertion ends the test early. release() hands it back to the document. Each
    // viewReplaced signal must drop the tree or make a new one that runs again.
    std::unique_ptr<QWidget> oldView(doc->textView);
    doc->textView = nullptr;
    doc->hexView = new CHexView(doc->widget.get());
    emit host.events.viewReplaced(doc);
    EXPECT_EQ(docker->Tree(doc), nullptr);
    EXPECT_EQ(docker->CurrentTree(), nullptr);

    delete doc->hexView;
    doc->hexView = nullptr;
    doc->textView = static_cast<CTextView*>(oldView.release());
    emit host.events.viewReplaced(doc);
    CTagsTreeCtrl* tree = TreeReady(doc);
    ASSERT_TRUE(tree);
    EXPECT_EQ(docker->CurrentTree(), tree);
    EXPECT_EQ(tree->Model()->index(0, 0).data().toString(), "v");
}

TEST_F(SymbolsModuleTest, PaneColoursFollowTheSettings)
{
    AppSettings settings{AppSettings::InMemory()};
    ScopedSettings scoped(settings);
    DocumentWindow* doc = host.OpenFile(WriteFile(dir, "k.c", "int k;\n"), EncodingDetect, true);
    CTagsTreeCtrl* tree = TreeReady(doc);
    ASSERT_TRUE(tree);
    // Colours are stored as 0x00BBGGRR, so 0x00203040 is red 0x40, green 0x30, blue 0x20, and
    // 0x000000FF is pure red. They are set before activeDocumentChanged is emitted, and they must
    // show up in both the tree's and the docker's palettes.
    settings.symbolBack = 0x00203040;  // 0x00BBGGRR
    settings.symbolFore = 0x000000FF;
    emit host.events.activeDocumentChanged(doc);
    EXPECT_EQ(tree->palette().color(QPalette::Base), QColor(0x40, 0x30, 0x20));
    EXPECT_EQ(tree->palette().color(QPalette::Text), QColor(0xFF, 0, 0));
    EXPECT_EQ(docker->palette().color(QPalette::Window), QColor(0x40, 0x30, 0x20));
}

TEST_F(SymbolsModuleTest, ClosingADocumentWhileItsRunIsGoingDropsTheResult)
{
    // The fake ctags sleeps 0.3 s before printing one tag, so that run is still going when the
    // document closes.
    const QString slow = WriteFile(dir, "ctags-slow",
                                   "#!/bin/sh\nsleep 0.3\nprintf 'late\\tx.c\\t1;\"\\tf\\tline:1\\n'\n", true);
    ScopedTagger tagger(slow);
    FakeDocument* doc = static_cast<FakeDocument*>(host.OpenFile(WriteFile(dir, "x.c", "int x;\n"), EncodingDetect, true));
    ASSERT_TRUE(docker->Tree(doc));
    EXPECT_TRUE(docker->Tree(doc)->IsRunning());
    Close(doc);
    // A new document may get the same address; the late result must not reach it.
    FakeDocument* next = static_cast<FakeDocument*>(host.OpenFile(WriteFile(dir, "y.c", "int y;\n"), EncodingDetect, true));
    CTagsTreeCtrl* tree = TreeReady(next);
    ASSERT_TRUE(tree);
    // The condition never holds, so this only runs the event loop for the full 400 ms, longer than
    // the fake's sleep. Any late output has arrived by then, and it must not have added a tree or
    // reached the new document.
    WaitUntil([] { return false; }, 400);
    EXPECT_EQ(docker->TreeCount(), 1);
    EXPECT_EQ(tree->Document(), next);
}

TEST_F(SymbolsModuleTest, APaneCutOffAtTheTagLimitSaysSo)
{
    DocumentWindow* endless = nullptr;
    {
        // The fake program pipes `yes` to repeat one valid tag line forever, so the run ends only
        // through the parser's tag limit. The ScopedTagger leaves at the end of this block, so the
        // later file is tagged by the real ctags.
        ScopedTagger tagger(WriteFile(dir, "ctags-endless",
                                      "#!/bin/sh\nline=$(printf 'f\\tx.c\\t1;\"\\tf')\nexec yes \"$line\"\n", true));
        endless = host.OpenFile(WriteFile(dir, "e.c", "int e;\n"), EncodingDetect, true);
        CTagsTreeCtrl* tree = TreeReady(endless);
        ASSERT_TRUE(tree);
        // Truncation is checked only after IsBusy also clears, with up to 20 s allowed for the
        // endless output to be cut off.
        ASSERT_TRUE(WaitUntil([&] { return !tree->IsBusy(); }, 20000));
        EXPECT_TRUE(tree->Truncated());
        EXPECT_EQ(tree->Tags().Size(), TagLineParser::kMaxTags);
    }
    EXPECT_TRUE(host.status.isEmpty());  // not a failure
    QLabel* notice = docker->LimitNotice();
    EXPECT_TRUE(notice->isVisibleTo(docker));
    // QLocale().toString formats the limit with the default locale's digit grouping, so the notice
    // is matched against the number as it is displayed.
    EXPECT_TRUE(notice->text().contains(QLocale().toString(qulonglong(TagLineParser::kMaxTags))))
        << notice->text().toStdString();

    // A document with all its tags shows no notice; back again, it returns.
    DocumentWindow* small = host.OpenFile(WriteFile(dir, "w.cpp", WidgetSource()), EncodingDetect, true);
    ASSERT_TRUE(TreeReady(small));
    emit host.events.activeDocumentChanged(small);
    EXPECT_FALSE(notice->isVisibleTo(docker));
    emit host.events.activeDocumentChanged(endless);
    EXPECT_TRUE(notice->isVisibleTo(docker));
}

TEST_F(SymbolsModuleTest, MissingCtagsSaysFailureToParse)
{
    // The program path names a file that is never written, so no tagger can start. The status must
    // read "Failure to parse." within 3 s, yet the document still gets an empty tree.
    ScopedTagger tagger(dir.filePath("no-ctags-here"));
    DocumentWindow* doc = host.OpenFile(WriteFile(dir, "m.c", "int m;\n"), EncodingDetect, true);
    CTagsTreeCtrl* tree = TreeReady(doc);
    ASSERT_TRUE(tree);
    ASSERT_TRUE(WaitUntil([&] { return !host.status.isEmpty(); }, 3000));
    EXPECT_EQ(host.status, "Failure to parse.");
    EXPECT_TRUE(tree->IsEmpty());
}

TEST_F(SymbolsModuleTest, SavingRebuildsTheTreeAndKeepsTheSelection)
{
    const QString path = WriteFile(dir, "s.c", "int first(void) { return 1; }\nint second(void) { return 2; }\n");
    DocumentWindow* doc = host.OpenFile(path, EncodingDetect, true);
    CTagsTreeCtrl* tree = TreeReady(doc);
    ASSERT_TRUE(tree);
    tree->SetGrouping(GroupByName);
    ASSERT_TRUE(tree->SelectLabel("second"));

    // The file on disk gains a function placed first. Right after documentSaved, without any event
    // processing, a new run must already be going. It must keep name grouping, which puts "added"
    // first of 3 rows, and must keep the selected label.
    WriteFile(dir, "s.c", "int added(void) { return 0; }\nint first(void) { return 1; }\nint second(void) { return 2; }\n");
    emit host.events.documentSaved(doc, false);
    ASSERT_TRUE(tree->IsRunning());
    // Fetched again from the docker, not reused from the old pointer, then waited on until the new
    // run stops.
    tree = TreeReady(doc);
    EXPECT_EQ(tree->Model()->rowCount(), 3);
    EXPECT_EQ(tree->Model()->index(0, 0).data().toString(), "added");
    EXPECT_EQ(tree->Grouping(), GroupByName);
    EXPECT_EQ(tree->SelectedLabel(), "second");
}

TEST_F(SymbolsModuleTest, SearchSymbolJumpsToTheTypedSymbol)
{
    DocumentWindow* doc = host.OpenFile(WriteFile(dir, "d.cpp", WidgetSource()), EncodingDetect, true);
    TreeReady(doc);
    EXPECT_TRUE(host.Commands().State(cmd::SearchSymbol).enabled);
    int rows = 0;
    module->dialogHook = [&](CJumpToDialog& dlg) {
        WaitUntil([&] { return dlg.Model()->rowCount() > 0; });
        rows = dlg.Model()->rowCount();
        QTest::keyClicks(dlg.SymbolField(), "HEL");
        QTest::keyClick(dlg.SymbolField(), Qt::Key_Return);
        return dlg.result();
    };
    EXPECT_TRUE(host.RunCommand(cmd::SearchSymbol));
    EXPECT_GE(rows, 8);
    EXPECT_EQ(CaretLine(doc->TextView()), 8);

    // Only the active pointer changes and no signal is sent, yet the command must turn disabled.
    // So its state is expected to follow the host's active document at the time State is asked.
    host.active = nullptr;
    EXPECT_FALSE(host.Commands().State(cmd::SearchSymbol).enabled);
}

TEST_F(SymbolsModuleTest, ContextMenuFollowsTheCurrentTree)
{
    // Writes each non-separator action as its data number, then "+" or "-" for enabled, then "*"
    // when checked. With no document every entry is disabled. With a tree, all are enabled and
    // 1002 is the one checked under the default grouping.
    auto states = [&] {
        QMenu menu;
        module->FillContextMenu(menu);
        QString s;
        for (QAction* a : menu.actions()) {
            if (a->isSeparator())
                continue;
            s += QString::number(a->data().toInt()) + (a->isEnabled() ? "+" : "-") + (a->isChecked() ? "*" : "") + " ";
        }
        return s.trimmed();
    };
    EXPECT_EQ(states(), "1000- 1001- 1002- 1003- 1004- 408-");
    DocumentWindow* doc = host.OpenFile(WriteFile(dir, "c.cpp", WidgetSource()), EncodingDetect, true);
    CTagsTreeCtrl* tree = TreeReady(doc);
    EXPECT_EQ(states(), "1000+ 1001+ 1002+* 1003+ 1004+ 408+");
    EXPECT_TRUE(host.Commands().Execute(cmd::SymbolByType));
    EXPECT_EQ(tree->Grouping(), GroupByType);
    EXPECT_TRUE(host.Commands().State(cmd::SymbolByType).checked);
    EXPECT_TRUE(host.Commands().Execute(cmd::SymbolCollapseAll));
}
