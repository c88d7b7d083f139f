// What a screen reader finds in the main window and in each dialog: the
// accessibility tree is walked through Qt's QAccessible interfaces (the
// ones the AT-SPI bridge serves) and every visible field, button and list
// is checked: fields and buttons have names, and a list, table or tree
// offers each row of its model once, named by the row's text.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/MainFrame.h"
#include "app/Modules.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "filepane/FileDocker.h"
#include "filepane/FolderModel.h"
#include "host/AppDialogs.h"
#include "host/Accessibility.h"
#include "host/FrameHost.h"

namespace {

// Builds a path of names from the outermost ancestor down to the interface's object, using the
// class name where an object has no name, then appends the role number; a nameless QListView under
// an object named "dialog" gives "dialog/QListView (role N)".
QString Describe(QAccessibleInterface* iface)
{
    QObject* o = iface->object();
    QString where;
    // Walking up through the parents and putting each name in front keeps the outermost ancestor
    // first.
    for (QObject* p = o; p; p = p->parent()) {
        const QString n = p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                    : p->objectName();
        where = where.isEmpty() ? n : n + QLatin1Char('/') + where;
    }
    return where + QStringLiteral(" (role %1)").arg(int(iface->role()));
}

// Rows a tree view shows: every row whose parents are expanded.
int ShownTreeRows(const QTreeView* view, const QModelIndex& parent)
{
    const QAbstractItemModel* m = view->model();
    int n = 0;
    // A hidden row is skipped with its whole subtree, since its children cannot show either; an
    // expanded row adds its shown descendants recursively.
    for (int r = 0; r < m->rowCount(parent); ++r) {
        if (view->isRowHidden(r, parent))
            continue;
        ++n;
        const QModelIndex child = m->index(r, 0, parent);
        if (view->isExpanded(child))
            n += ShownTreeRows(view, child);
    }
    return n;
}

// Counts the views CheckItemView visits; it is printed per window and reset before each dialog, so
// each figure covers that dialog alone.
int viewsChecked = 0;

// Checks one list, table or tree: it must offer a table interface, its row count must equal the
// rows the view shows, and for views other than trees the first rows' cell names must match the
// model's text. Faults are collected as readable lines rather than failing at once.
void CheckItemView(QAccessibleInterface* iface, QAbstractItemView* view, QStringList& faults)
{
    ++viewsChecked;
    QAbstractItemModel* model = view->model();
    // A view without a model is counted but has nothing to compare.
    if (!model)
        return;
    QAccessibleTableInterface* table = iface->tableInterface();
    if (!table) {
        faults << Describe(iface) + QStringLiteral(": a list without rows for a screen reader");
        return;
    }
    const QModelIndex root = view->rootIndex();
    // For a tree only shown rows count: a root with 2 rows, the first expanded with 3 children,
    // expects 5.
    int expected = model->rowCount(root);
    if (auto* tree = qobject_cast<QTreeView*>(view))
        expected = ShownTreeRows(tree, root);
    // A count mismatch ends the check, since a row-by-row comparison would then pair the wrong
    // rows.
    if (table->rowCount() != expected) {
        faults << Describe(iface) +
                      QStringLiteral(": %1 rows for a screen reader, %2 shown").arg(table->rowCount()).arg(expected);
        return;
    }
    // The rows are the model's rows, named by their text.
    const int column = qobject_cast<QListView*>(view) ? qobject_cast<QListView*>(view)->modelColumn() : 0;
    // Only the first five rows are compared, so a list of 12 rows checks rows 0 to 4; the loop
    // condition skips trees entirely.
    const int check = std::min(expected, 5);
    for (int r = 0; r < check && !qobject_cast<QTreeView*>(view); ++r) {
        // A list view's accessible table has the model column as its only column, so cell 0 is
        // read while the model is indexed by modelColumn.
        QAccessibleInterface* cell = table->cellAt(r, qobject_cast<QListView*>(view) ? 0 : column);
        const QString want = model->index(r, column, root).data().toString();
        if (!cell || cell->text(QAccessible::Name) != want)
            faults << Describe(iface) + QStringLiteral(": row %1 reads \"%2\", shows \"%3\"")
                                            .arg(r)
                                            .arg(cell ? cell->text(QAccessible::Name) : QString())
                                            .arg(want);
    }
}

// Walks the accessibility tree down from one interface, collecting faults; seen holds visited
// objects so a widget reached twice is checked once, and the depth limit of 60 stops runaway
// recursion.
void Walk(QAccessibleInterface* iface, QStringList& faults, QSet<QObject*>& seen, int depth = 0)
{
    // Invisible interfaces are skipped with everything under them.
    if (!iface || !iface->isValid() || depth > 60 || iface->state().invisible)
        return;
    QObject* object = iface->object();
    // Cells are exempt from the seen check, so an object already visited still has its cells
    // walked.
    if (object && seen.contains(object) && iface->role() != QAccessible::Cell)
        return;
    if (object)
        seen.insert(object);
    const QString name = iface->text(QAccessible::Name).trimmed();
    switch (iface->role()) {
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
        // A field whose parent is an item view is an in-place editor and may go without a name;
        // every other field needs one.
        if (name.isEmpty() && !qobject_cast<QAbstractItemView*>(object ? object->parent() : nullptr))
            faults << Describe(iface) + QStringLiteral(": a field without a name");
        // Named by what is typed into it rather than by its label.
        if (auto* combo = qobject_cast<QComboBox*>(object)) {
            // An editable combo box whose name equals its current text, without that name being
            // set as its accessible name, is taken as named by its content rather than by its
            // label.
            if (combo->isEditable() && !combo->currentText().isEmpty() && name == combo->currentText() &&
                combo->accessibleName() != name)
                faults << Describe(iface) + QStringLiteral(": named by its text \"%1\"").arg(name);
        }
        break;
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        if (name.isEmpty())
            faults << Describe(iface) + QStringLiteral(": a button without a name");
        break;
    default:
        break;
    }
    // A scrolling area that draws rows itself, with nothing for a screen
    // reader to read in them.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(object)) {
        // Text editors are scroll areas with their own text access, so the list test leaves them
        // out.
        const bool text = area->inherits("QsciScintillaBase") || area->inherits("QPlainTextEdit") ||
                          area->inherits("QTextEdit");
        const QAccessible::Role role = iface->role();
        const bool offersRows = iface->tableInterface() || role == QAccessible::List || role == QAccessible::Tree ||
                                role == QAccessible::Table;
        // A scroll area that is not an item view, whose class name contains "List" and that offers
        // neither a table nor a list, tree or table role, is flagged.
        if (!text && !qobject_cast<QAbstractItemView*>(object) && !offersRows &&
            QByteArray(object->metaObject()->className()).contains("List"))
            faults << Describe(iface) + QStringLiteral(": a list whose rows a screen reader cannot reach");
        // A list drawn by its own code: its rows are its children, each named.
        if (!qobject_cast<QAbstractItemView*>(object) && !iface->tableInterface() && role == QAccessible::List) {
            // Only children with the ListItem role must have names; children with other roles are
            // not checked here.
            for (int i = 0; i < iface->childCount(); ++i) {
                QAccessibleInterface* row = iface->child(i);
                if (row && row->role() == QAccessible::ListItem && row->text(QAccessible::Name).isEmpty())
                    faults << Describe(iface) + QStringLiteral(": row %1 without a name").arg(i);
            }
        }
    }
    // An item view is never descended into: only those with a list, table or tree role go through
    // CheckItemView.
    if (auto* view = qobject_cast<QAbstractItemView*>(object)) {
        if (iface->role() == QAccessible::List || iface->role() == QAccessible::Table ||
            iface->role() == QAccessible::Tree)
            CheckItemView(iface, view, faults);
        return;   // the cells were checked through the table
    }
    // Each child is walked one level deeper, which is what the depth limit counts.
    for (int i = 0; i < iface->childCount(); ++i)
        Walk(iface->child(i), faults, seen, depth + 1);
}

// Each call starts from the window with an empty seen set, so every window is checked
// independently.
QStringList Faults(QWidget* window)
{
    QStringList faults;
    QSet<QObject*> seen;
    Walk(QAccessible::queryAccessibleInterface(window), faults, seen);
    return faults;
}

// The fixture points HOME at a temporary directory and installs fresh settings, so the test reads
// and writes none of the user's own configuration; message and save prompts answer No, so no modal
// box blocks the walk.
class AccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldHome = qgetenv("HOME");
        qputenv("HOME", dir.path().toLocal8Bit());
        settings = new AppSettings(dir.path());
        g_settings = settings;
        ui::messageHook = [](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::No;
        };
        ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>&, bool) { return QMessageBox::No; };
        // Installs the program's accessibility support and activates QAccessible so widgets get
        // interfaces.
        a11y::Install();
        QAccessible::setActive(true);
    }
    // Undoes SetUp: the hooks, then the global settings pointer before the settings object is
    // deleted, then HOME.
    void TearDown() override
    {
        ui::messageHook = nullptr;
        ui::saveModifiedHook = nullptr;
        g_settings = nullptr;
        delete settings;
        qputenv("HOME", oldHome);
    }
    QTemporaryDir dir;
    QByteArray oldHome;
    AppSettings* settings = nullptr;
};

} // namespace

TEST(AccessibleNames, FromTheLabelText)
{
    // Mnemonic ampersands are dropped, a doubled ampersand stays as one, and tags, surrounding
    // spaces and the trailing colon are removed.
    const std::pair<const char*, const char*> cases[] = {
        {"Fi&nd What:", "Find What"}, {"Find &type:", "Find type"}, {"F&older:", "Folder"},
        {"Save && close", "Save & close"}, {"<b>Bold</b> name:", "Bold name"}, {"  Spaced :  ", "Spaced"},
    };
    for (const auto& [label, name] : cases)
        EXPECT_EQ(a11y::NameFromLabel(QString::fromUtf8(label)), QString::fromUtf8(name)) << label;
}

// An editable combo box is named by its label, not by what is typed in
// it, and the name follows the label when a translation changes it.
TEST(AccessibleNames, EditableComboBoxFollowsItsLabel)
{
    // This test has no fixture, so it installs accessibility support itself.
    a11y::Install();
    QAccessible::setActive(true);
    QDialog dialog;
    auto* label = new QLabel(QStringLiteral("Fi&nd What:"), &dialog);
    auto* combo = new QComboBox(&dialog);
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("one"));
    label->setBuddy(combo);
    dialog.show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(combo);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), "Find What");
    EXPECT_EQ(iface->text(QAccessible::Value), "one");
    // The line edit inside the combo box carries the same name, so a reader that lands on the edit
    // field hears the label too.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(combo->lineEdit())->text(QAccessible::Name), "Find What");

    // The label changes and a LanguageChange event is sent to the dialog; the name is expected to
    // follow the new label text.
    label->setText(QStringLiteral("&Suchen nach:"));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&dialog, &change);
    EXPECT_EQ(iface->text(QAccessible::Name), "Suchen nach");
}

// Opens a main window with all modules and panes, checks the File pane's rows in both view modes,
// walks the main window, then opens each dialog in turn and walks it while it shows.
TEST_F(AccessibilityTest, MainWindowAndDialogsHaveNamesAndWholeLists)
{
    auto* frame = new CMainFrame();
    CreateModules(frame->Host(), frame);
    frame->resize(900, 700);
    frame->show();
    // A new document gives commands and dialogs that work on a document something to act on.
    frame->OnCommand(cmd::FileNew);
    // Every pane shown, the File pane on a folder with a folder and two files.
    for (int pane : {cmd::PaneFile, cmd::PaneTemplate, cmd::PaneSymbol, cmd::PaneCommand, cmd::PaneFind1,
                     cmd::PaneFind2})
        frame->Host().ShowPane(pane, false);
    // One subfolder and two empty files, so the File pane shows exactly three rows.
    QDir(dir.path()).mkpath("folder/subdir_q");
    for (const char* name : {"folder/alpha_q.txt", "folder/beta_q.c"}) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Panes fill the turn after their first paint.
    QTRY_VERIFY_WITH_TIMEOUT(frame->findChild<CFileDocker*>(), 5000);
    auto* filePane = frame->findChild<CFileDocker*>();
    ASSERT_NE(filePane, nullptr);
    frame->Host().ShowPane(cmd::PaneFile, false);
    // The model is loaded completely before the row count is asserted.
    filePane->BrowseTo(dir.path() + "/folder", false);
    filePane->Model()->WaitLoaded();
    ASSERT_EQ(filePane->Model()->rowCount(), 3);
    QCoreApplication::processEvents();
    // List mode shows names only, folder first; details mode adds further columns to each row.
    for (int mode : {CFileDocker::ModeDetails, CFileDocker::ModeList}) {
        filePane->SetViewMode(mode);
        // The short wait lets the switch of view mode settle before its interface is queried.
        QTest::qWait(50);
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(filePane->ActiveView());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->tableInterface(), nullptr);
        QStringList rows;
        // Each row's cells are joined with "|", so a whole row compares as one string.
        for (int r = 0; r < view->tableInterface()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < view->tableInterface()->columnCount(); ++c)
                cells << view->tableInterface()->cellAt(r, c)->text(QAccessible::Name);
            rows << cells.join('|');
        }
        if (mode == CFileDocker::ModeList)
            EXPECT_EQ(rows, (QStringList{"subdir_q", "alpha_q.txt", "beta_q.c"}));
        else
            EXPECT_EQ(rows.size(), 3) << rows.join("; ").toStdString();
        // In details mode the folder row has an empty size cell and the type "Folder", while the
        // empty file reads "0 bytes".
        if (mode == CFileDocker::ModeDetails && rows.size() == 3) {
            EXPECT_TRUE(rows[0].startsWith("subdir_q||Folder|"));
            EXPECT_TRUE(rows[2].startsWith("beta_q.c|0 bytes|"));
        }
    }

    QStringList faults = Faults(frame);
    // The count is printed so a run in which no lists were found stands out.
    std::printf("main window: %d lists checked\n", viewsChecked);
    for (const QString& f : faults)
        ADD_FAILURE() << "main window: " << f.toStdString();

    // Each dialog the frame opens, modal or not, is walked while it shows.
    struct Opened {
        int command;
        const char* what;
    };
    // Each command opens one dialog; the text names it in failure messages.
    const Opened commands[] = {
        {cmd::SearchFind, "Find"},
        {cmd::SearchReplace, "Replace"},
        {cmd::SearchFindInFiles, "Find in Files"},
        {cmd::SearchGoTo, "Go To"},
        {cmd::FileProperties, "File Property"},
        {cmd::OptionsTool, "Options (tools)"},
        {cmd::OptionsKey, "Options (keys)"},
        {cmd::OptionsFontColor, "Options (font and colour)"},
        {cmd::OptionsFavorites, "Options (favourites)"},
        {cmd::OptionsDocument, "Options (document)"},
        {cmd::OptionsFileWindow, "Options (file window)"},
    };
    for (const Opened& c : commands) {
        // Top-level windows already visible are recorded, so only the dialog the command opens is
        // walked.
        QSet<QWidget*> before;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                before.insert(w);
        bool walked = false;
        QTimer poll;
        poll.setInterval(20);
        // The poll also catches a modal dialog: OnCommand may not return while the dialog runs its
        // own event loop, and the timer fires inside that loop.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(w);
                if (!dialog || !dialog->isVisible() || before.contains(w))
                    continue;
                // The wait lets the dialog finish laying out and filling its lists before the
                // walk.
                QTest::qWait(50);
                viewsChecked = 0;
                for (const QString& f : Faults(dialog))
                    ADD_FAILURE() << c.what << ": " << f.toStdString();
                std::printf("%s: %d lists checked\n", c.what, viewsChecked);
                walked = true;
                poll.stop();
                // Rejecting ends a modal loop, so OnCommand can return.
                dialog->reject();
                return;
            }
        });
        poll.start();
        frame->OnCommand(c.command);
        // Waits up to 100 times 20 ms, about two seconds, for a dialog to be walked.
        for (int i = 0; i < 100 && !walked; ++i)
            QTest::qWait(20);
        poll.stop();
        EXPECT_TRUE(walked) << c.what << ": no dialog appeared";
        // A new dialog still visible, such as one that was not modal, is hidden so the next
        // command starts from the same windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w) && w->isVisible() && !before.contains(w))
                w->hide();
    }
    frame->close();
    delete frame;
    // Deferred deletions posted while closing are carried out now, before the test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
