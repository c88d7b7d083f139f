// The Template pane against a scratch database and the fake frame.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "fake_host.h"
#include "template_fixture.h"
#include "templates/TemplateDialogs.h"
#include "templates/TemplateDocker.h"

using tpl::MessageLog;
using tpl::ScratchDb;

namespace {

using B = QsciScintillaBase;

// Owns a scratch database with two groups, a host and a message recorder. The pane is built only
// when Pane() is first called, so a test can reset it and build a fresh one on the same database
// file.
struct PaneFixture {
    ScratchDb scratch;
    FakeHost host;
    MessageLog log;
    std::unique_ptr<CTemplateDocker> pane;

    PaneFixture()
    {
        // Cpp gets three rows. The middle one has Gap 1, which the pane lists as an empty
        // separator row. The first content joins two lines with CR LF and holds a | that marks
        // where the caret lands after insertion.
        scratch.AddGroup("Cpp", "INSERT INTO Cpp (Gap, Name, Content) VALUES "
                                "(0, 'if', 'if (|) {' || char(13,10) || '}'),"
                                "(1, 'sep', 'hidden'),"
                                "(0, 'file', '// $(FILENAME)');");
        // Python leaves out Gap, so the column default of 0 applies.
        scratch.AddGroup("Python", "INSERT INTO Python (Name, Content) VALUES ('def', 'def |():');");
    }
    CTemplateDocker& Pane()
    {
        if (!pane) {
            // The fixed size gives the list a real geometry for the hit tests on rows and the
            // viewport.
            pane = std::make_unique<CTemplateDocker>(host, scratch.path);
            pane->resize(200, 300);
        }
        return *pane;
    }
    // Adds a text document in UTF-8 with LF line ends, which the expected byte strings assume. It
    // fills the document and moves the caret past the last byte, where insertions happen.
    CTextView* Document(const char* path, const QByteArray& text)
    {
        FakeDocument* doc = host.AddDocument(QString::fromUtf8(path));
        doc->textView->Send(B::SCI_SETCODEPAGE, B::SC_CP_UTF8);
        doc->textView->Send(B::SCI_SETEOLMODE, B::SC_EOL_LF);
        doc->textView->SendStr(B::SCI_SETTEXT, 0, text.constData());
        doc->textView->Send(B::SCI_GOTOPOS, text.size());
        return doc->textView;
    }
    // Reads pane directly, so Pane() must have been called first.
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < pane->EntryList()->count(); ++i)
            rows << pane->EntryList()->item(i)->text();
        return rows;
    }
    void Key(QWidget* w, int key) { QTest::keyClick(w, Qt::Key(key)); }
};

// Returns the whole document as bytes, for comparison with UTF-8 literals.
QByteArray ViewText(CTextView* v)
{
    return v->TextRange(0, v->TextLength());
}

TEST(TemplatePane, ListsGroupsAndEntriesAndFollowsTheDropDown)
{
    PaneFixture f;
    CTemplateDocker& pane = f.Pane();
    ASSERT_EQ(pane.GroupList()->count(), 2);  // tools and sqlite_sequence are hidden
    EXPECT_EQ(pane.SelectedGroup(), QStringLiteral("Cpp"));
    EXPECT_EQ(f.Rows(), (QStringList{"if", "", "file"}));  // the separator shows empty
    // Changing the drop-down selection reloads the entry list for the newly chosen group.
    pane.GroupList()->setCurrentIndex(1);
    EXPECT_EQ(pane.SelectedGroup(), QStringLiteral("Python"));
    EXPECT_EQ(f.Rows(), QStringList{"def"});
    EXPECT_TRUE(f.log.shown.isEmpty());
    // Both lists must carry non-empty accessible names.
    EXPECT_FALSE(pane.GroupList()->accessibleName().isEmpty());
    EXPECT_FALSE(pane.EntryList()->accessibleName().isEmpty());
}

TEST(TemplatePane, EnterAndDoubleClickInsertIntoTheActiveDocument)
{
    PaneFixture f;
    CTemplateDocker& pane = f.Pane();
    CTextView* view = f.Document("/work/a.cpp", "  ");
    pane.EntryList()->setCurrentRow(0);
    f.Key(pane.EntryList(), Qt::Key_Return);
    EXPECT_EQ(ViewText(view), QByteArray("  if () {\n  }"));
    // The inserted second line takes the two-space indent, and the stored CR LF arrives as \n. The
    // | is removed and the caret sits in its place: 2 spaces plus "if (" gives 6.
    EXPECT_EQ(view->Send(B::SCI_GETCURRENTPOS), 6);

    // Emitting itemDoubleClicked directly triggers the same insertion as a double-click. Row 2
    // expands $(FILENAME) to "a.cpp" at the caret, which is still inside the parentheses.
    emit pane.EntryList()->itemDoubleClicked(pane.EntryList()->item(2));
    EXPECT_EQ(ViewText(view), QByteArray("  if (// a.cpp) {\n  }"));

    // A separator inserts its stored content.
    pane.InsertTemplate(1);
    EXPECT_TRUE(ViewText(view).contains("hidden"));
    EXPECT_TRUE(f.log.shown.isEmpty());
}

TEST(TemplatePane, NothingHappensWithoutATextDocument)
{
    PaneFixture f;
    CTemplateDocker& pane = f.Pane();
    pane.InsertTemplate(0);  // no document at all
    f.host.AddDocument(QStringLiteral("/work/b.bin"), true);
    pane.InsertTemplate(0);  // a hex view
    CTextView* view = f.Document("/work/c.txt", "x");
    pane.InsertTemplate(7);  // no such row
    // The text document added last stays as it was, and no message appears, after all three calls.
    EXPECT_EQ(ViewText(view), QByteArray("x"));
    EXPECT_TRUE(f.log.shown.isEmpty());
}

TEST(TemplatePane, RightClickBelowTheLastRowSelectsIt)
{
    PaneFixture f;
    CTemplateDocker& pane = f.Pane();
    pane.show();
    QListWidget* list = pane.EntryList();
    const QRect first = list->visualItemRect(list->item(0));
    // Right-clicking a row's centre selects that row. A point in the empty area near the bottom of
    // the viewport selects the last row, index 2.
    pane.ShowContextMenu(first.center());
    EXPECT_EQ(list->currentRow(), 0);
    // Hidden after each call, so the next ShowContextMenu starts from a closed menu.
    pane.ContextMenu()->hide();
    pane.ShowContextMenu(QPoint(5, list->viewport()->height() - 2));
    EXPECT_EQ(list->currentRow(), 2);
    pane.ContextMenu()->hide();
    // The empty text is the menu separator; the & characters mark mnemonics.
    QStringList texts;
    for (QAction* a : pane.ContextMenu()->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Add Template", "Edit Template", "Delete Template", "",
                                  "Add &New Template Group", "Delete &This Template Group"}));
}

TEST(TemplatePane, DeleteAsksWithTheRowText)
{
    PaneFixture f;
    CTemplateDocker& pane = f.Pane();
    pane.EntryList()->setCurrentRow(1);  // the separator
    // The recorder returns this answer whenever the message box offers it as a button.
    f.log.answer = QMessageBox::No;
    pane.RunMenuCommand(cmd::TemplateDelete);
    ASSERT_EQ(f.log.shown.size(), 1);
    EXPECT_EQ(f.log.shown[0].text, QStringLiteral("Are you sure to delete template: ?"));
    EXPECT_EQ(f.Rows().size(), 3);

    f.log.answer = QMessageBox::Yes;
    pane.EntryList()->setCurrentRow(0);
    pane.RunMenuCommand(cmd::TemplateDelete);
    EXPECT_EQ(f.Rows(), (QStringList{"", "file"}));

    pane.RunMenuCommand(cmd::TemplateGroupDelete);
    // Deleting a group quotes its name, then selects the only remaining group.
    EXPECT_EQ(f.log.shown.last().text, QStringLiteral("Are you sure to delete template group: 'Cpp'?"));
    EXPECT_EQ(pane.GroupList()->count(), 1);
    EXPECT_EQ(pane.SelectedGroup(), QStringLiteral("Python"));
}

TEST(TemplatePane, AddGroupDialogRules)
{
    PaneFixture f;
    CTemplateDocker& pane = f.Pane();
    QString typed;
    int result = -1;
    // Replaces showing the dialog: the hook types the case's text, presses OK and records the
    // dialog's result, so each command runs without input.
    templateDialogHook = [&](QDialog* d) {
        auto* dialog = static_cast<CAddTempGroupDialog*>(d);
        dialog->NameField()->setText(typed);
        dialog->OnOk();
        result = dialog->result();
        return result;
    };
    struct Case {
        const char* typed;
        bool accepted;
        int messages;       // new message boxes
        const char* selected;
    } cases[] = {
        {" \t ", false, 0, "Cpp"},                              // blank: stays open
        {"  Shell\t", true, 0, "Shell"},                        // trimmed and selected
        {"my group", true, 1, "Cpp"},                           // statement fails, still closes
        {"tools", true, 1, "Cpp"},                              // the tools table exists
        {"abcdefghijabcdefghijabcdefghij", false, 1, "Cpp"},   // 30 characters: refused
        {"abcdefghijabcdefghijabcdefghi", true, 0, "abcdefghijabcdefghijabcdefghi"},
    };
    // Reloading with Cpp selected before each case means a refused or failed add must leave Cpp
    // selected.
    for (const Case& k : cases) {
        pane.LoadGroups(QStringLiteral("Cpp"));
        typed = QString::fromUtf8(k.typed);
        const int before = f.log.shown.size();
        pane.RunMenuCommand(cmd::TemplateGroupAdd);
        EXPECT_EQ(result == QDialog::Accepted, k.accepted) << k.typed;
        EXPECT_EQ(f.log.shown.size() - before, k.messages) << k.typed;
        EXPECT_EQ(pane.SelectedGroup(), QString::fromUtf8(k.selected)) << k.typed;
    }
    // The hook captures locals of this test by reference, so it is cleared before they go out of
    // scope.
    templateDialogHook = nullptr;
    QStringList groups;
    for (int i = 0; i < pane.GroupList()->count(); ++i)
        groups << pane.GroupList()->itemText(i);
    // Only Shell and the 29-character name were created. They are listed in binary order,
    // uppercase initials first.
    EXPECT_EQ(groups, (QStringList{"Cpp", "Python", "Shell", "abcdefghijabcdefghijabcdefghi"}));
}

TEST(TemplatePane, AddAndEditTemplatesSurviveARestart)
{
    PaneFixture f;
    // Set before each command to decide what the dialog receives; the hook then presses OK.
    std::function<void(CEditTempDialog*)> fill;
    templateDialogHook = [&](QDialog* d) {
        auto* dialog = static_cast<CEditTempDialog*>(d);
        fill(dialog);
        dialog->OnOk();
        return dialog->result();
    };
    {
        CTemplateDocker& pane = f.Pane();
        // Empty name without Separator: refused, nothing stored.
        fill = [](CEditTempDialog* d) { d->ContentField()->setPlainText(QStringLiteral("x")); };
        pane.AddTemplate();
        EXPECT_EQ(f.log.shown.last().text, QStringLiteral("Template name cannot be empty."));
        EXPECT_EQ(f.Rows().size(), 3);

        // AddTemplate given text prefills the content field, and the new entry is appended as the
        // last row.
        fill = [](CEditTempDialog* d) {
            EXPECT_EQ(d->ContentField()->toPlainText(), QStringLiteral("one\ntwo"));
            d->NameField()->setText(QStringLiteral("é →'s"));
            d->ContentField()->setPlainText(QStringLiteral("é\n→ |"));
        };
        pane.AddTemplate(QStringLiteral("one\ntwo"));
        EXPECT_EQ(f.Rows().last(), QStringLiteral("é →'s"));

        // Too long a content is refused rather than cut.
        fill = [](CEditTempDialog* d) {
            d->NameField()->setText(QStringLiteral("long"));
            // 2048 characters, one over the 2047 limit in the message. The row count stays at the
            // four reached by the previous add.
            d->ContentField()->setPlainText(QString(2048, QLatin1Char('y')));
        };
        pane.AddTemplate();
        EXPECT_TRUE(f.log.shown.last().text.startsWith(QStringLiteral("A template can hold at most 2047")));
        EXPECT_EQ(f.Rows().size(), 4);

        // Edit mode shows the stored entry; Separator disables the fields.
        pane.EntryList()->setCurrentRow(0);
        fill = [](CEditTempDialog* d) {
            EXPECT_FALSE(d->IsAddMode());
            EXPECT_EQ(d->NameField()->text(), QStringLiteral("if"));
            EXPECT_EQ(d->ContentField()->toPlainText(), QStringLiteral("if (|) {\n}"));
            d->SeparatorBox()->setChecked(true);
            EXPECT_FALSE(d->NameField()->isEnabled());
            EXPECT_FALSE(d->ContentField()->isEnabled());
        };
        // Saving the edit with Separator checked turns row 0 into an empty row.
        pane.RunMenuCommand(cmd::TemplateEdit);
        EXPECT_EQ(f.Rows().first(), QString());
    }
    templateDialogHook = nullptr;
    // Destroying the pane lets the next Pane() build a new one that reads the same file.
    f.pane.reset();

    // A new pane on the same file: everything is there, line ends as CR LF.
    CTemplateDocker& again = f.Pane();
    // Two separators now lead the list, and the refused long entry was never stored.
    EXPECT_EQ(f.Rows(), (QStringList{"", "", "file", "é →'s"}));
    // ID 4 is the added entry, since the fixture rows took IDs 1 to 3. The LF typed into the
    // dialog is stored as CR LF.
    EXPECT_EQ(again.Store().GetContent(QStringLiteral("Cpp"), 4), QStringLiteral("é\r\n→ |"));
    CTextView* view = f.Document("/w/x.txt", "");
    // Row 3 inserts into an LF document: the stored CR LF arrives as \n and the | is dropped where
    // the caret lands.
    again.InsertTemplate(3);
    EXPECT_EQ(ViewText(view), QByteArray("\xc3\xa9\n\xe2\x86\x92 "));
}

TEST(TemplatePane, InsertPopupAtTheCaret)
{
    PaneFixture f;
    CTemplateDocker& pane = f.Pane();
    CTextView* view = f.Document("/w/p.py", "x");
    view->resize(600, 400);
    view->show();
    // Selects Python, whose single entry is def.
    pane.GroupList()->setCurrentIndex(1);

    // The popup must be a child of the view, have the fixed kPopupWidth by kPopupHeight size, open
    // near the caret at the top left and have its first row current.
    pane.ShowInsertPopup(view);
    QPointer<CAutoListBox> popup = pane.InsertPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->parentWidget(), view);
    EXPECT_EQ(popup->count(), 1);
    EXPECT_EQ(popup->currentRow(), 0);
    EXPECT_LT(popup->x(), 100);
    EXPECT_LT(popup->y(), 100);
    EXPECT_EQ(popup->size(), QSize(CTemplateDocker::kPopupWidth, CTemplateDocker::kPopupHeight));
    // Return inserts the selected template and deletes the popup later. Sending the DeferredDelete
    // events lets the QPointer become null.
    QTest::keyClick(popup, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popup);
    EXPECT_EQ(ViewText(view), QByteArray("xdef ():"));
    // The caret ends after "xdef ", at 5, where the | was.
    EXPECT_EQ(view->Send(B::SCI_GETCURRENTPOS), 5);

    // Near the bottom right corner it opens to the left and above; Esc closes it.
    view->SendStr(B::SCI_SETTEXT, 0, QByteArray(20, '\n').append(QByteArray(30, 'w')).constData());
    view->resize(800, 800);
    view->Send(B::SCI_DOCUMENTEND);
    const long caret = view->Send(B::SCI_GETCURRENTPOS);
    // Scintilla reports caret points in viewport coordinates, which are mapped here into the view
    // that parents the popup.
    auto caretPoint = [&] {
        return view->viewport()->mapTo(view, QPoint(int(view->Send(B::SCI_POINTXFROMPOSITION, 0, caret)),
                                                    int(view->Send(B::SCI_POINTYFROMPOSITION, 0, caret))));
    };
    QPoint point = caretPoint();
    // Shrink the view so the caret stays visible but the popup would not fit.
    view->resize(point.x() + 60, point.y() + 60);
    // Lets the resize take effect before the caret point is measured again.
    QCoreApplication::processEvents();
    point = caretPoint();
    ASSERT_GT(point.x() + CTemplateDocker::kPopupWidth, view->width());
    ASSERT_GT(point.y() + CTemplateDocker::kPopupHeight, view->height());
    // The popup opens one popup size left of and above the caret, clamped at 0. With a width of
    // 200, a caret at x 300 gives x 100, and a caret at x 150 gives 0.
    const QPoint expected(qMax(0, point.x() - CTemplateDocker::kPopupWidth),
                          qMax(0, point.y() - CTemplateDocker::kPopupHeight));
    pane.ShowInsertPopup(view);
    popup = pane.InsertPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->pos(), expected);
    EXPECT_LT(popup->x(), point.x());
    EXPECT_LT(popup->y(), point.y());
    QTest::keyClick(popup, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popup);
    // Escape closes the popup without inserting anything, so the caret stays where it was.
    EXPECT_EQ(view->Send(B::SCI_GETCURRENTPOS), caret);
}

TEST(TemplatePane, CorruptDatabaseIsReportedOnceAndThePaneStaysEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/scrivlet.db");
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // A file of bytes that SQLite cannot read as a database.
    junk.write(QByteArray(2048, '\x01'));
    junk.close();
    FakeHost host;
    MessageLog log;
    // The corruption is reported during construction, before any command runs.
    CTemplateDocker pane(host, path);
    ASSERT_EQ(log.shown.size(), 1);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("template.db is corrupted"));
    EXPECT_EQ(log.shown[0].caption, QStringLiteral("Scrivlet"));
    EXPECT_EQ(log.shown[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(pane.GroupList()->count(), 0);
    pane.RunMenuCommand(cmd::TemplateAdd);  // no group: nothing
    EXPECT_EQ(log.shown.size(), 1);

    // A missing file: no message, an empty database appears.
    const QString fresh = dir.path() + QStringLiteral("/fresh.db");
    // A missing path creates a new database file without showing any message.
    CTemplateDocker empty(host, fresh);
    EXPECT_EQ(log.shown.size(), 1);
    EXPECT_TRUE(QFile::exists(fresh));
}

TEST(TemplatePane, ColoursFollowTheSettings)
{
    AppSettings settings{AppSettings::InMemory{}};
    ScopedSettings use(settings);
    settings.templateFore = 0x0000FF;  // red, as 0x00BBGGRR
    // Read in the same byte order, this gives red 0x30, green 0x20 and blue 0x10, the QColor
    // expected below.
    settings.templateBack = 0x102030;
    PaneFixture f;
    CTemplateDocker& pane = f.Pane();
    EXPECT_EQ(pane.EntryList()->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(pane.EntryList()->palette().color(QPalette::Base), QColor(0x30, 0x20, 0x10));
    // The drop-down's list view gets the same background as the entry list.
    EXPECT_EQ(pane.GroupList()->view()->palette().color(QPalette::Base), QColor(0x30, 0x20, 0x10));

    // Changed on the colour page: the next repaint shows them.
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    settings.templateBack = 0xFFFFFF;
    // The colours are read again at repaint rather than only at construction, so changing
    // templateBack and then repainting updates the palette.
    pane.EntryList()->viewport()->repaint();
    EXPECT_EQ(pane.EntryList()->palette().color(QPalette::Base), QColor(Qt::white));
}

} // namespace
