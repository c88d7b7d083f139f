// The module as the frame sees it: commands with their enable rules, the
// dialogs and their histories, the find commands' messages.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "config/CommandIds.h"
#include "search/FileSearchRunner.h"
#include "search/FindDialogs.h"
#include "search/FindView.h"
#include "search/SearchHistory.h"
#include "search/SearchModule.h"
#include "search_fixture.h"

using namespace search;
using namespace searchtest;

namespace {

// Fixture that adds a SearchModule tied to the fake frame. Enabled reads the enable state that the
// frame's command table holds for a command id, so the tests check that table rather than any
// widget.
struct ModuleTest : SearchFixture {
    // Base-class members are built before this one, so the module starts with the in-memory
    // settings, the temporary user store and the fake frame already in place.
    SearchModule module{host, nullptr};
    bool Enabled(int id) { return host.Commands().State(id).enabled; }
};

} // namespace

TEST_F(ModuleTest, PanesAndEnableRules)
{
    // The result panes are made when first needed, inside the frame's panes.
    for (int id : {cmd::PaneFind1, cmd::PaneFind2})
        EXPECT_FALSE(host.PaneWidget(id)->findChild<CFindView*>()) << id;
    // Asking for pane 1 creates its find view inside the frame's first pane. The next line shows
    // pane 2 still has none, so each pane is created on its own.
    ASSERT_TRUE(module.Pane(1));
    EXPECT_TRUE(host.PaneWidget(cmd::PaneFind1)->isAncestorOf(module.Pane(1)));
    EXPECT_FALSE(host.PaneWidget(cmd::PaneFind2)->findChild<CFindView*>());
    EXPECT_TRUE(host.PaneWidget(cmd::PaneFind2)->isAncestorOf(module.Pane(2)));
    // With no document open, the find commands are off but Find in Files is on, so Find in Files
    // does not depend on an open view.
    EXPECT_FALSE(Enabled(cmd::SearchFind));
    EXPECT_FALSE(Enabled(cmd::SearchFindNext));
    EXPECT_TRUE(Enabled(cmd::SearchFindInFiles));
    // Opening a text document enables every find, replace, word-search and mark command listed
    // below.
    Document("alpha beta");
    for (int id : {cmd::SearchFind, cmd::SearchReplace, cmd::SearchFindNext, cmd::SearchFindPrev,
                   cmd::SearchFindNextWord, cmd::SearchFindPrevWord, cmd::AddMark, cmd::ClearAllMarks})
        EXPECT_TRUE(Enabled(id)) << id;
    // The second argument adds the document as a hex view. Once it is active, Find Next turns off
    // again, so the rules follow the kind of the active document, not just whether any document is
    // open.
    host.AddDocument(QStringLiteral("/tmp/x.bin"), true);   // hex view
    EXPECT_FALSE(Enabled(cmd::SearchFindNext));
}

TEST_F(ModuleTest, DialogSeedsTheWordAndDisablesTheOpeners)
{
    CTextView* v = Document("alpha beta")->textView;
    // The caret at offset 7 lies inside "beta" (offsets 6 to 10), so the dialog fills its find
    // field with the word under the caret even though nothing is selected.
    v->Send(B::SCI_SETSEL, 7, 7);
    ASSERT_TRUE(host.Commands().Execute(cmd::SearchFind));
    CFindReplaceDialog* dialog = module.FindDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findCombo->currentText(), QStringLiteral("beta"));
    // While the dialog is open, the commands that open a search dialog are disabled, but Find Next
    // stays usable.
    for (int id : {cmd::SearchFind, cmd::SearchReplace, cmd::SearchFindInFiles})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(cmd::SearchFindNext));
    dialog->findCombo->setEditText(QStringLiteral("alpha"));
    dialog->closeButton->click();
    // Closing only schedules the dialog's deletion. Flushing DeferredDelete events removes it
    // before DialogOpen and the enable rules are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(module.DialogOpen());
    EXPECT_TRUE(Enabled(cmd::SearchFind));
    EXPECT_EQ(Options().findText, QStringLiteral("alpha"));   // copied on close
    // A new SearchHistory reloads the "Find" list from the per-user store. The list is empty
    // because closing without pressing a search button adds nothing.
    SearchHistory history(QStringLiteral("Find"));
    history.Load();
    EXPECT_EQ(history.Entries(), QStringList());   // only actions add to it
}

TEST_F(ModuleTest, FindButtonMessagesAndHistory)
{
    CTextView* v = Document("one two one")->textView;
    // With the caret at 0, the match found starts at 0, so the search runs down from the caret.
    // Searching up would have wrapped to the second "one", at offset 8.
    v->Send(B::SCI_SETSEL, 0, 0);
    module.OpenFindDialog(false);
    CFindReplaceDialog* d = module.FindDialog();
    // No stored option word: every option off, and the first search goes
    // down from the caret (not up, which wrapped to the end of the file).
    EXPECT_FALSE(d->searchUp->isChecked());
    d->findCombo->setEditText(QStringLiteral("one"));
    d->findButton->click();
    EXPECT_EQ(v->Send(B::SCI_GETSELECTIONSTART), 0);
    // The button press writes the dialog's state back into the shared FindOptions, which now has
    // Wrap and Forward set.
    EXPECT_TRUE(Options().Has(findflag::Wrap));
    EXPECT_TRUE(Options().Has(findflag::Forward));
    d->findCombo->setEditText(QStringLiteral("two"));
    d->findButton->click();
    EXPECT_EQ(v->SelectedText(), QByteArray("two"));
    d->findCombo->setEditText(QStringLiteral("zzz"));
    d->findButton->click();
    // A missing text gives an information box quoting it. Each text searched goes to the top of
    // the combo's list, so "zzz" comes before "two".
    EXPECT_EQ(messages.texts.value(0), QStringLiteral("Cannot find string 'zzz'."));
    EXPECT_EQ(messages.icons.value(0), QMessageBox::Information);
    EXPECT_EQ(d->findCombo->itemText(0), QStringLiteral("zzz"));
    EXPECT_EQ(d->findCombo->itemText(1), QStringLiteral("two"));
    // The regular-expression menu is only offered with the option on.
    EXPECT_FALSE(d->findRegexButton->isEnabled());
    // Checking the regular-expression box enables the menu button that inserts pattern items.
    d->regularExpression->setChecked(true);
    EXPECT_TRUE(d->findRegexButton->isEnabled());
    d->findCombo->setEditText(QString());
    d->InsertRegexItem(1555);   // a group: the caret goes inside it
    EXPECT_EQ(d->findCombo->currentText(), QStringLiteral("()"));
    // Cursor position 1 falls between "(" and ")" of the inserted text.
    EXPECT_EQ(d->findCombo->lineEdit()->cursorPosition(), 1);
    // The direction chosen is the one the dialog shows next time.
    d->searchUp->setChecked(true);
    // Closing, flushing the deletion and reopening shows that the Up choice is kept across
    // dialogs.
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    module.OpenFindDialog(false);
    EXPECT_TRUE(module.FindDialog()->searchUp->isChecked());
    module.FindDialog()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ModuleTest, FindNextCommands)
{
    CTextView* v = Document("ab x ab")->textView;
    // An empty find text opens the Find dialog instead.
    host.Commands().Execute(cmd::SearchFindNext);
    // Find Next with an empty find text has opened the dialog. It is closed and deleted before the
    // option-driven part begins.
    ASSERT_TRUE(module.FindDialog());
    module.FindDialog()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    Options().findText = "ab";
    // Only Forward is set, without Wrap, which decides the outcome of the second Find Previous
    // below.
    Options().flags = findflag::Forward;
    v->Send(B::SCI_SETSEL, 3, 3);
    // Find Previous from offset 3 selects the "ab" at 0, then restores Forward, so the reverse
    // direction lasts for this command only.
    host.Commands().Execute(cmd::SearchFindPrev);
    EXPECT_EQ(v->Send(B::SCI_GETSELECTIONSTART), 0);
    EXPECT_TRUE(Options().Has(findflag::Forward));   // restored
    // Without Wrap, searching up from the match at 0 finds nothing. This message has no icon,
    // unlike the dialog's information box.
    host.Commands().Execute(cmd::SearchFindPrev);
    EXPECT_EQ(messages.texts.value(0), QStringLiteral("Cannot find string 'ab'."));
    EXPECT_EQ(messages.icons.value(0), QMessageBox::NoIcon);

    v->Send(B::SCI_SETSEL, 3, 3);   // on "x"
    // Find Next Word makes the word under the caret ("x", at offset 3) the new find text and
    // selects its match.
    host.Commands().Execute(cmd::SearchFindNextWord);
    EXPECT_EQ(Options().findText, QStringLiteral("x"));
    EXPECT_EQ(v->SelectedText(), QByteArray("x"));
}

TEST_F(ModuleTest, AddMarkKeepsTheFindText)
{
    CTextView* v = Document("dog cat\ncat")->textView;
    Options().findText = "keep";
    // The range 4 to 9 covers "cat\nc" and crosses the line break, so Add Mark does nothing and
    // offset 4 stays unmarked.
    v->Send(B::SCI_SETSEL, 4, 9);   // spans two lines: nothing
    host.Commands().Execute(cmd::AddMark);
    EXPECT_EQ(v->Send(B::SCI_INDICATORVALUEAT, CTextView::MarkIndicator, 4), 0);
    // Selecting "cat" (4 to 7) marks each "cat", both this one and the one on the next line at
    // offset 8, and leaves the find text as it was.
    v->Send(B::SCI_SETSEL, 4, 7);
    host.Commands().Execute(cmd::AddMark);
    EXPECT_EQ(v->Send(B::SCI_INDICATORVALUEAT, CTextView::MarkIndicator, 4), 1);
    EXPECT_EQ(v->Send(B::SCI_INDICATORVALUEAT, CTextView::MarkIndicator, 8), 1);
    EXPECT_EQ(Options().findText, QStringLiteral("keep"));
    host.Commands().Execute(cmd::ClearAllMarks);
    EXPECT_EQ(v->Send(B::SCI_INDICATORVALUEAT, CTextView::MarkIndicator, 8), 0);
}

TEST_F(ModuleTest, ReplaceAllFromTheDialog)
{
    // Each new document becomes the active one, so the second document is active when the dialog
    // opens.
    CTextView* first = Document("a a", "/tmp/1.txt")->textView;
    CTextView* second = Document("a b a", "/tmp/2.txt")->textView;
    module.OpenFindDialog(true);
    CFindReplaceDialog* d = module.FindDialog();
    d->findCombo->setEditText(QStringLiteral("a"));
    d->replaceCombo->setEditText(QStringLiteral("z"));
    // Replace All with the default range changes only the active document. Both "a" in the second
    // document become "z", the first document is untouched, and the count message reports 2.
    d->replaceAllButton->click();
    EXPECT_EQ(Text(second), QByteArray("z b z"));
    EXPECT_EQ(Text(first), QByteArray("a a"));
    EXPECT_EQ(messages.texts.value(0), QStringLiteral("2 occurrences have been replaced."));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(module.DialogOpen());   // closes after Replace all

    module.OpenFindDialog(true);
    d = module.FindDialog();
    // The all-open-files range searches every document. The first has no "z", so only the second
    // changes, and no count message is added, leaving exactly one.
    d->rangeAllOpen->setChecked(true);
    d->replaceCombo->setEditText(QStringLiteral("y"));
    d->findCombo->setEditText(QStringLiteral("z"));
    d->replaceAllButton->click();
    EXPECT_EQ(Text(second), QByteArray("y b y"));
    EXPECT_EQ(messages.texts.size(), 1);   // no message for all open files
    // Both replacement texts are stored in the Replace history, newest first.
    SearchHistory history(QStringLiteral("Replace"));
    history.Load();
    EXPECT_EQ(history.Entries(), (QStringList{QStringLiteral("y"), QStringLiteral("z")}));
}

TEST_F(ModuleTest, FindAllGoesToTheChosenPane)
{
    Document("x1\nx2", "/tmp/1.txt");
    Document("x3", "/tmp/2.txt");
    module.OpenFindDialog(false);
    CFindReplaceDialog* d = module.FindDialog();
    d->findCombo->setEditText(QStringLiteral("x"));
    // window2 sends the results to the second find pane. The frame is asked to show PaneFind2, and
    // pane 1 stays empty.
    d->window2->setChecked(true);
    d->findAllOpenButton->click();
    EXPECT_EQ(host.shownPanes.value(0), int(cmd::PaneFind2));
    EXPECT_EQ(module.Pane(2)->List()->Count(), 3);
    EXPECT_EQ(module.Pane(1)->List()->Count(), 0);
    // Searching only the current document replaces pane 2's list: the active /tmp/2.txt holds one
    // "x", so the count drops from 3 to 1.
    d->findAllCurrentButton->click();
    EXPECT_EQ(module.Pane(2)->List()->Count(), 1);
    d->close();
}

TEST_F(ModuleTest, FindInFilesDialogSeedsAndSearches)
{
    const QString dir = temp.filePath(QStringLiteral("src"));
    WriteFile(QStringLiteral("src/main.cpp"), "int needle;\n");
    WriteFile(QStringLiteral("src/other.h"), "needle\n");
    // An open document seeds the dialog with its folder and with a type pattern made from its
    // extension, "*cpp".
    host.AddDocument(dir + QStringLiteral("/main.cpp"));
    module.OpenFindInFilesDialog();
    CFindInFileDialog* d = module.FindInFileDialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->typeCombo->currentText(), QStringLiteral("*cpp"));
    EXPECT_EQ(d->folderCombo->currentText(), dir);
    EXPECT_FALSE(d->regexButton->isEnabled());
    // The hook receives the folder field's text as its start folder, and its result replaces that
    // field. Clearing the hook afterwards keeps it out of later tests.
    CFindInFileDialog::chooseFolderHook = [&](const QString& start) {
        EXPECT_EQ(start, dir);
        return temp.path();
    };
    d->browseButton->click();
    CFindInFileDialog::chooseFolderHook = nullptr;
    EXPECT_EQ(d->folderCombo->currentText(), temp.path());
    d->folderCombo->setEditText(dir);
    d->findCombo->setEditText(QStringLiteral("needle"));
    d->window2->setChecked(true);
    // The file search runs asynchronously. The spy waits for runner 2's finished signal while
    // processing events, for up to 10 seconds.
    QSignalSpy done(module.Runner(2), &FileSearchRunner::finished);
    d->findButton->click();
    ASSERT_TRUE(done.wait(10000));
    // Only main.cpp is listed because "*cpp" excludes other.h. Each hit reads "path(line): text".
    EXPECT_EQ(module.Pane(2)->List()->Count(), 1);
    EXPECT_EQ(module.Pane(2)->List()->Line(0).text, dir + QStringLiteral("/main.cpp(1): int needle;"));
    // The searched folder goes into the FindWhere history, and the type pattern is stored under
    // the FindType key.
    SearchHistory where(QStringLiteral("FindWhere"));
    where.Load();
    EXPECT_EQ(where.Entries().value(0), dir);
    EXPECT_EQ(userstore::ReadString(QStringLiteral("Software\\Scrivlet\\FindType"), QStringLiteral("a")),
              QStringLiteral("*cpp"));

    // Second search: a regular expression, and a size limit under the
    // size of main.cpp (12 bytes is under 1 KiB, so a bigger file is made).
    WriteFile(QStringLiteral("src/big.cpp"), QByteArray(3000, ' ') + "\nneedle 2\n");
    module.OpenFindInFilesDialog();
    d = module.FindInFileDialog();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->regularExpression->isChecked());
    d->regularExpression->setChecked(true);
    // As in the find dialog, the pattern menu button is enabled only while the regular-expression
    // box is checked.
    EXPECT_TRUE(d->regexButton->isEnabled());
    // The size limit is in KiB and starts at 1024. Setting it to 2 gives 2048 bytes, as
    // MaxFileSize confirms below.
    EXPECT_EQ(d->sizeLimit->value(), 1024);
    d->sizeLimit->setValue(2);
    // main.cpp's one line matches "int", giving one hit. big.cpp is 3010 bytes (3000 spaces, a
    // newline and "needle 2\n"), which is over 2 KiB, so it is skipped and counted in the status
    // text.
    d->findCombo->setEditText(QStringLiteral("int|needle \\d"));
    d->typeCombo->setEditText(QStringLiteral("*.cpp"));
    d->findButton->click();
    ASSERT_TRUE(done.wait(10000));
    ASSERT_EQ(module.Pane(2)->List()->Count(), 1);
    EXPECT_EQ(module.Pane(2)->List()->Line(0).text, dir + QStringLiteral("/main.cpp(1): int needle;"));
    EXPECT_TRUE(host.status.endsWith(QStringLiteral(" 1 files over 2 KiB skipped."))) << host.status.toStdString();
    EXPECT_EQ(module.MaxFileSize(), 2048);
    // Running the search stores the regular-expression flag in the shared options.
    EXPECT_TRUE(Options().Has(findflag::RegularExpression));
}

TEST_F(ModuleTest, HistoriesKeep26NewestFirst)
{
    SearchHistory h(QStringLiteral("Find"));
    for (int i = 0; i < 30; ++i)
        h.Add(QString::number(i));
    // After 30 adds, only "29" down to "4" remain, since "3" was dropped when "29" arrived. "5" is
    // still present, so adding it again moves it to the front instead of duplicating it.
    h.Add(QStringLiteral("5"));
    // Save writes to the per-user store, and a second history object loading it sees the same
    // order.
    h.Save();
    SearchHistory again(QStringLiteral("Find"));
    again.Load();
    ASSERT_EQ(again.Entries().size(), 26);
    EXPECT_EQ(again.Entries().first(), QStringLiteral("5"));
    EXPECT_EQ(again.Entries().value(1), QStringLiteral("29"));
    EXPECT_FALSE(again.Entries().contains(QStringLiteral("3")));
}

// Every input field of the three dialogs is the buddy of its label, and a
// screen reader names it by that label.
TEST_F(ModuleTest, DialogFieldsAreNamedByTheirLabels)
{
    Document("x");
    auto check = [](QDialog* d) {
        QList<QWidget*> buddies;
        for (QLabel* label : d->findChildren<QLabel*>()) {
            if (!label->buddy())
                continue;
            buddies.append(label->buddy());
            // The expected accessible name is the label text without its '&' mnemonic and trailing
            // colon; for example, "&Symbols:" gives "Symbols".
            QString name = label->text().remove('&');
            if (name.endsWith(':'))
                name.chop(1);
            EXPECT_EQ(label->buddy()->accessibleName(), name) << d->objectName().toStdString();
        }
        // Every combo box and spin box must be some label's buddy, so no input field is left
        // without a name.
        for (QComboBox* combo : d->findChildren<QComboBox*>())
            EXPECT_TRUE(buddies.contains(combo)) << combo->objectName().toStdString();
        for (QSpinBox* spin : d->findChildren<QSpinBox*>())
            EXPECT_TRUE(buddies.contains(spin)) << spin->objectName().toStdString();
    };
    for (bool replace : {false, true}) {
        module.OpenFindDialog(replace);
        check(module.FindDialog());
        module.FindDialog()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    module.OpenFindInFilesDialog();
    check(module.FindInFileDialog());
    module.FindInFileDialog()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
