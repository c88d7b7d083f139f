/*
 * Drives the file pane's CFileDocker widget through the FilePaneTest fixture. The fixture gives a
 * folder root, a fake host whose opened list records files sent to the editor, settings that tests
 * edit or reload, and a captured list of message boxes whose answer the test chooses. Each test
 * makes files under root, builds the docker with NewDocker, then browses, types, clicks or drops
 * as a user would. It reads the results back through Shown, the history lists, the selection and
 * the host. Names that are not UTF-8 are created and checked with POSIX calls on raw bytes, since
 * a QString path cannot carry them.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QDirIterator>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QToolButton>

#include <fcntl.h>
#include <unistd.h>

#include "file_pane_fixture.h"
#include "filepane/Favorites.h"
#include "filepane/FolderProbe.h"

TEST_F(FilePaneTest, FirstStartShowsHomeWithTheDefaults)
{
    NewDocker();
    EXPECT_EQ(docker->CurrentFolder(), Home());
    EXPECT_EQ(docker->FilterText(), "*.*");
    EXPECT_EQ(docker->ViewMode(), CFileDocker::ModeList);
    // 4 is the starting flags value; turning on hidden files later gives 5.
    EXPECT_EQ(docker->ViewFlags(), 4);
    auto* back = docker->findChild<QWidget*>("backButton");
    ASSERT_NE(back, nullptr);
    // No folder has been left yet, so there is nothing to go back to.
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FilePaneTest, FilterHidesOtherFilesButKeepsFolders)
{
    MakeFile("w/a.txt");
    MakeFile("w/B.TXT");
    MakeFile("w/c.cpp");
    MakeFile("w/README");
    MakeDir("w/folder.cpp");
    settings->WriteSection("FILTER", {"All Files|*.*", "Text Files|*.txt;*.log", "C (*.c;*.cpp)|*.c"});
    NewDocker();
    docker->BrowseTo(root + "/w", true);
    // Names sort case-sensitively with capitals first, and folders sort among the files.
    EXPECT_EQ(Shown(5), (QStringList{"B.TXT", "README", "a.txt", "c.cpp", "folder.cpp"}));

    // The box is set by the description before the '|', and FilterPatterns returns the patterns
    // after it.
    docker->SetFilterText("Text Files");
    EXPECT_EQ(docker->FilterPatterns(), "*.txt;*.log");
    // *.txt matches B.TXT, so matching ignores case; folder.cpp stays because folders are not
    // filtered.
    EXPECT_EQ(Shown(), (QStringList{"B.TXT", "a.txt", "folder.cpp"}));

    docker->SetFilterText("C (*.c;*.cpp)");
    EXPECT_EQ(Shown(), (QStringList{"c.cpp", "folder.cpp"}));

    // A bare pattern typed instead of a description applies as it is, and all five entries come
    // back.
    docker->SetFilterText("*.*");
    EXPECT_EQ(Shown(5).size(), 5);
}

TEST_F(FilePaneTest, BackAndForwardKeepEightFolders)
{
    QStringList folders;
    for (int i = 0; i < 10; ++i)
        folders.append(MakeDir(QStringLiteral("h/f%1").arg(i)));
    NewDocker();
    docker->BrowseTo(folders[0], false);
    for (int i = 1; i < 10; ++i)
        docker->BrowseTo(folders[i], true);
    // Going to the folder already shown changes nothing.
    docker->BrowseTo(folders[9], true);
    // Ten folders were visited, but only the latest eight left behind are kept, newest first:
    // folders[8] down to folders[1].
    EXPECT_EQ(docker->BackHistory().size(), 8);
    EXPECT_EQ(docker->BackHistory().first(), folders[8]);

    int steps = 0;
    // Each GoBack removes one entry and puts the folder just left on the forward list, so eight
    // steps end at folders[1] with folders[2] to folders[9] ahead.
    while (!docker->BackHistory().isEmpty()) {
        docker->GoBack();
        ++steps;
    }
    EXPECT_EQ(steps, 8);
    EXPECT_EQ(docker->CurrentFolder(), folders[1]);
    EXPECT_EQ(docker->ForwardHistory().size(), 8);

    docker->GoForward();
    EXPECT_EQ(docker->CurrentFolder(), folders[2]);
    // Entry 2 of the forward drop-down jumps three steps; the folders passed
    // go onto the back history in order.
    docker->GoForward(3);
    EXPECT_EQ(docker->CurrentFolder(), folders[5]);
    // Going from folders[2] to folders[5] passes 3 and 4, so the back list now starts 4, 3, 2,
    // most recent first.
    EXPECT_EQ(docker->BackHistory().mid(0, 3), (QStringList{folders[4], folders[3], folders[2]}));
    // GoBack(2) from folders[5] lands on folders[3] and leaves 4 and then 5 on the forward list,
    // nearest first.
    docker->GoBack(2);
    EXPECT_EQ(docker->CurrentFolder(), folders[3]);
    EXPECT_EQ(docker->ForwardHistory().mid(0, 2), (QStringList{folders[4], folders[5]}));

    // GoUp counts as a move, so the folder it leaves goes onto the back history.
    docker->GoUp();
    EXPECT_EQ(docker->CurrentFolder(), root + "/h");
    EXPECT_EQ(docker->BackHistory().first(), folders[3]);
}

TEST_F(FilePaneTest, TypedPaths)
{
    const QString target = MakeDir("t/target");
    const QString blank = MakeDir("t/ends in blank ");
    NewDocker();
    docker->BrowseTo(root + "/t", false);
    auto* edit = docker->findChild<QComboBox*>("addressBox")->lineEdit();

    struct Case { QString typed; QString expected; bool error; };
    const Case cases[] = {
        {target + "/ ", target, false},             // trailing slash and blank dropped
        {"..", root + "/t", false},                   // relative to the folder shown
        {"target", target, false},
        {blank, blank, false},                        // a real trailing blank is kept
        {root + "/t/nowhere", blank, true},           // stays, with the message
        {root + "/t/target/../../t/x/..", root + "/t", false},
    };
    // Cases run in order, each starting from the folder the one before reached. ".." is therefore
    // read from target, and the failed path leaves the pane on the folder with the trailing blank.
    for (const Case& c : cases) {
        messages.clear();
        edit->setText(c.typed);
        // Return in the address box's line edit is what makes the pane go to the typed text.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(docker->CurrentFolder(), c.expected) << qPrintable(c.typed);
        if (c.error) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
            EXPECT_EQ(messages[0].text, "Cannot find path: '" + c.typed + "'.");
            // After a failed path the box shows the folder still displayed, not the text that was
            // typed.
            EXPECT_EQ(edit->text(), c.expected);
        } else {
            EXPECT_TRUE(messages.isEmpty()) << qPrintable(c.typed);
        }
    }
    // A file is not a folder.
    const QString file = MakeFile("t/file.txt");
    edit->setText(file);
    QTest::keyClick(edit, Qt::Key_Return);
    // A path to a file is refused with a single message, as a missing folder is.
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(FilePaneTest, DoubleClickOpensInEditorOrDefaultApplication)
{
    const QString a = MakeFile("d/a.c");
    const QString b = MakeFile("d/b.pdf");
    const QString e = MakeFile("d/b.exe");
    QStringList started;
    // Replaces launching the default application; it records the file together with the folder it
    // is launched from.
    CFileDocker::defaultAppHook = [&](const QString& path, const QString& folder) {
        started.append(path + "|" + folder);
        return true;
    };
    NewDocker();
    struct Case { bool blackList; const char* list; QString file; bool editor; };
    // With the black list off, the extensions list names what opens in the editor; with it on, the
    // list names what goes to the default application instead.
    const Case cases[] = {
        {false, "*.c;*.h", a, true},
        {false, "*.c;*.h", b, false},
        {true, "*.exe", a, true},
        {true, "*.exe", e, false},
    };
    for (const Case& c : cases) {
        host.opened.clear();
        started.clear();
        settings->SetMask(mask::FilePaneBlackList, c.blackList);
        settings->filePaneExtensions = c.list;
        docker->ActivateItem(c.file, false);
        if (c.editor) {
            EXPECT_EQ(host.opened, QStringList{c.file});
            EXPECT_TRUE(started.isEmpty());
        } else {
            EXPECT_TRUE(host.opened.isEmpty());
            EXPECT_EQ(started, QStringList{c.file + "|" + root + "/d"});
        }
    }
    // A folder is browsed into, with history.
    docker->ActivateItem(MakeDir("d/sub"), true);
    EXPECT_EQ(docker->CurrentFolder(), root + "/d/sub");
    EXPECT_FALSE(docker->BackHistory().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

// Every name a file may have here is listed and opened by its exact path;
// a name whose bytes are not UTF-8 is listed too, with U+FFFD for the bad
// bytes.
TEST_F(FilePaneTest, UnusualNames)
{
    const QString folder = MakeDir("names");
    const QStringList names = {"-dash.c", "back\\slash.c", "new\nline.c", "tab\there.c", " lead.c",
                               "trail .c", "*star?.c", "[br].c", "quote'\"s.c", "ünï.c", "日本.c"};
    for (const QString& n : names)
        MakeFile("names/" + n);
    // The name is built as bytes and created with open(2), since a QString path cannot hold bytes
    // that are not UTF-8.
    const QByteArray raw = QFile::encodeName(folder) + "/bad\xff\xfe name.c";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    settings->filePaneExtensions = "*.c";
    NewDocker();
    docker->BrowseTo(folder, false);
    QStringList expected = names;
    // Each of the two bad bytes becomes its own U+FFFD in the listed name.
    expected.append(QString::fromUtf8("bad\uFFFD\uFFFD name.c"));
    expected.sort();
    EXPECT_EQ(Shown(expected.size()), expected);
    // Every name, including the line break and the wildcard characters, must reach the host
    // exactly as spelled.
    for (const QString& n : names)
        docker->ActivateItem(folder + "/" + n, false);
    QStringList opened;
    for (const QString& n : names)
        opened.append(folder + "/" + n);
    EXPECT_EQ(host.opened, opened);
    EXPECT_TRUE(messages.isEmpty());
    ::unlink(raw.constData());
}

// A name that is not UTF-8 is worked on by its bytes: renaming, the trash,
// a drag and the default application reach the real file, never one whose
// name merely looks the same.
TEST_F(FilePaneTest, NamesThatAreNotUtf8ReachTheRealFile)
{
    const QString folder = MakeDir("raw");
    const QByteArray rawFolder = QFile::encodeName(folder);
    // An ASSERT inside this void lambda only leaves the lambda, not the test.
    auto make = [&](const QByteArray& name, const QByteArray& data) {
        const int fd = ::open((rawFolder + "/" + name).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, data.constData(), data.size()), data.size());
        ::close(fd);
    };
    // access(2) on the raw bytes, so the answer is about that exact name and never the decoy.
    auto exists = [&](const QByteArray& name) { return ::access((rawFolder + "/" + name).constData(), F_OK) == 0; };
    make("a\xff.pdf", "one");
    make("b\xfe.c", "two");
    // Looks like "a\xff.pdf" once decoded: must never be touched instead.
    MakeFile(QString::fromUtf8("raw/a\uFFFD.pdf"), "decoy");
    NewDocker();
    docker->show();
    docker->BrowseTo(folder, false);
    // The two raw files and the decoy are all listed.
    ASSERT_EQ(Shown(3).size(), 3);
    filepane::FolderModel* m = docker->Model();

    // The default application gets the file's address made from its bytes.
    const QModelIndex pdf = m->IndexOfRaw("a\xff.pdf");
    ASSERT_TRUE(pdf.isValid());
    // The view's own model is asked for the same row, as a double click on that row would give.
    emit docker->ActiveView()->activated(docker->ActiveView()->model()->index(pdf.row(), 0));
    // The 0xFF byte is percent-encoded as %FF in the file URL, so the address names the real file
    // and not the decoy.
    EXPECT_EQ(started, QStringList{"file://" + folder + "/a%FF.pdf"});
    // A document is known by its path as text, which cannot name it: said so.
    settings->filePaneExtensions = "*.c";
    const QModelIndex c = m->IndexOfRaw("b\xfe.c");
    emit docker->ActiveView()->activated(docker->ActiveView()->model()->index(c.row(), 0));
    EXPECT_TRUE(host.opened.isEmpty());
    ASSERT_EQ(messages.size(), 1);

    // A drag carries the bytes.
    std::unique_ptr<QMimeData> drag(m->mimeData({pdf}));
    ASSERT_EQ(drag->urls().size(), 1);
    // toEncoded keeps %FF, and the folder part is percent-encoded with its slashes left as they
    // are.
    EXPECT_EQ(drag->urls()[0].toEncoded(), "file://" + QUrl::toPercentEncoding(folder, "/") + "/a%FF.pdf");

    // Renaming in place: the real file gets the new name; a taken name is
    // refused and nothing is overwritten.
    EXPECT_TRUE(m->setData(c, "renamed.c", Qt::EditRole));
    EXPECT_FALSE(exists("b\xfe.c"));
    EXPECT_TRUE(exists("renamed.c"));
    messages.clear();
    const QModelIndex renamed = m->IndexOfRaw("renamed.c");
    // The new name is the decoy's, which is taken, so the rename fails with one message and both
    // files keep their contents.
    EXPECT_FALSE(m->setData(renamed, QString::fromUtf8("a\uFFFD.pdf"), Qt::EditRole));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(exists("renamed.c"));
    QFile decoy(folder + QString::fromUtf8("/a\uFFFD.pdf"));
    ASSERT_TRUE(decoy.open(QIODevice::ReadOnly));
    EXPECT_EQ(decoy.readAll(), "decoy");
    decoy.close();

    // The trash takes the real file.
    m->WaitLoaded();
    ASSERT_TRUE(m->IndexOfRaw("a\xff.pdf").isValid());
    QAbstractItemView* view = docker->ActiveView();
    const QModelIndex row = view->model()->index(m->IndexOfRaw("a\xff.pdf").row(), 0);
    view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    // SelectedRawPaths gives the byte path, which a text path could not name.
    EXPECT_EQ(docker->SelectedRawPaths(), QList<QByteArray>{rawFolder + "/a\xff.pdf"});
    messages.clear();
    docker->DeleteSelection();
    EXPECT_FALSE(exists("a\xff.pdf"));
    // The trash under root/data keeps the name's original bytes.
    EXPECT_EQ(::access(QFile::encodeName(root + "/data/Trash/files/").append("a\xff.pdf").constData(), F_OK), 0);
    EXPECT_TRUE(QFile::exists(folder + QString::fromUtf8("/a\uFFFD.pdf")));
}

TEST_F(FilePaneTest, DeleteMovesToTrashAfterConfirmation)
{
    const QString victim = MakeFile("del/victim.txt", "keep me");
    MakeFile("del/other.txt");
    NewDocker();
    docker->show();
    docker->BrowseTo(root + "/del", false);
    ASSERT_EQ(Shown(2).size(), 2);
    auto* deleteButton = docker->findChild<QWidget*>("deleteButton");
    // Nothing is selected yet, so Delete is disabled.
    EXPECT_FALSE(deleteButton->isEnabled());

    QAbstractItemView* view = docker->ActiveView();
    ASSERT_TRUE(docker->Select(victim));
    EXPECT_TRUE(deleteButton->isEnabled());
    EXPECT_EQ(docker->SelectedPaths(), QStringList{victim});

    // The captured box returns answer; No must leave the file where it is.
    answer = QMessageBox::No;
    docker->DeleteSelection();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, "Move '" + victim + "' to the trash?");
    EXPECT_TRUE(QFile::exists(victim));

    answer = QMessageBox::Yes;
    // The Delete key goes through the same confirmation, so a second message appears.
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_FALSE(QFile::exists(victim));
    // It is in the trash, contents intact, with its origin recorded.
    QFile trashed(root + "/data/Trash/files/victim.txt");
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(trashed.readAll(), "keep me");
    // The .trashinfo record in the info folder is what lets the file be put back.
    EXPECT_TRUE(QFile::exists(root + "/data/Trash/info/victim.txt.trashinfo"));
    EXPECT_TRUE(QFile::exists(root + "/del/other.txt"));

    // A line break in the name cannot break the record of where it came from.
    const QString broken = MakeFile("del/two\nlines.txt");
    // The listing now holds other.txt and the new file.
    Shown(2);
    ASSERT_TRUE(docker->Select(broken));
    docker->DeleteSelection();
    EXPECT_FALSE(QFile::exists(broken));
    QFile info(root + "/data/Trash/info/two\nlines.txt.trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = info.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(QByteArray::fromPercentEncoding(lines[1]), "Path=" + QFile::encodeName(broken));

    // A new account has no trash folder yet: it is made where it belongs,
    // not in the working folder.
    qputenv("XDG_DATA_HOME", (root + "/fresh/share").toLocal8Bit());
    const QString second = MakeFile("del/second.txt");
    Shown(2);
    ASSERT_TRUE(docker->Select(second));
    docker->DeleteSelection();
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(root + "/fresh/share/Trash/files/second.txt"));
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/files/second.txt"));
}

TEST_F(FilePaneTest, NewFolderIsNumberedWhenTaken)
{
    MakeDir("nf/New Folder");
    NewDocker();
    docker->show();
    docker->BrowseTo(root + "/nf", false);
    Shown(1);
    docker->NewFolder();
    // New Folder is taken, so the next free name gets " (2)".
    EXPECT_TRUE(QFileInfo(root + "/nf/New Folder (2)").isDir());
    // The new folder is selected only after the listing shows it, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(docker->SelectedPaths(), QStringList{root + "/nf/New Folder (2)"}, 5000);
}

TEST_F(FilePaneTest, RemovedFolderGivesWayToItsNearestParent)
{
    const QString deep = MakeDir("gone/a/b");
    NewDocker();
    docker->BrowseTo(deep, false);
    QSignalSpy changed(docker.get(), &CFileDocker::folderChanged);
    ASSERT_TRUE(QDir(root + "/gone/a").removeRecursively());
    // The pane notices the removal by itself, without a call from the test, and moves to
    // root/gone, the nearest parent still there.
    QTRY_COMPARE_WITH_TIMEOUT(docker->CurrentFolder(), root + "/gone", 5000);
    EXPECT_TRUE(messages.isEmpty());

    // Going back to a folder that vanished meanwhile shows its nearest parent.
    const QString other = MakeDir("gone/x/y");
    docker->BrowseTo(other, true);
    // Recreating gone empty removes everything that was below it, including the folder now shown.
    QDir(root + "/gone").removeRecursively();
    MakeDir("gone");
    // The pane must have left the vanished folder before going back is tried.
    QTRY_VERIFY_WITH_TIMEOUT(!docker->CurrentFolder().startsWith(other), 5000);
    docker->GoBack();
    // Back leads to a folder that is gone; the pane must end on a folder that exists.
    EXPECT_TRUE(QFileInfo(docker->CurrentFolder()).isDir());
}

TEST_F(FilePaneTest, StateComesBackAfterRestart)
{
    const QString folder = MakeDir("state/here");
    settings->WriteSection("FILTER", {"All Files|*.*", "Text Files|*.txt"});
    NewDocker();
    docker->BrowseTo(folder, true);
    docker->SetFilterText("Text Files");
    docker->SetViewMode(CFileDocker::ModeDetails);
    docker->SetShowHidden(true);
    docker->SaveState();
    docker.reset();

    // Settings are read again, so only what SaveState wrote carries over into the new docker.
    ReloadSettings();
    NewDocker();
    EXPECT_EQ(docker->CurrentFolder(), folder);
    EXPECT_EQ(docker->FilterText(), "Text Files");
    EXPECT_EQ(docker->FilterPatterns(), "*.txt");
    EXPECT_EQ(docker->ViewMode(), CFileDocker::ModeDetails);
    // The starting 4 plus 1 for the hidden files turned on above.
    EXPECT_EQ(docker->ViewFlags(), 5);
    // History is not saved: after a restart the back list is empty.
    EXPECT_TRUE(docker->BackHistory().isEmpty());

    // The home folder is stored as the documents-folder text and read back.
    docker->BrowseTo(Home(), true);
    docker->SaveState();
    // Home is stored as this fixed text instead of its path, and NewDocker turns the text back
    // into Home().
    EXPECT_EQ(settings->ReadString("USER", "path"), "::{450d8fba-ad25-11d0-98a8-0800361b1103}");
    docker.reset();
    NewDocker();
    EXPECT_EQ(docker->CurrentFolder(), Home());
}

TEST_F(FilePaneTest, UnusableStoredStateFallsBack)
{
    struct Case { const char* path; int mode; QString expected; };
    // A missing folder, a relative path and an empty path all fall back to home. Whatever mode is
    // stored here, the pane shows ModeList, with no message.
    const Case cases[] = {
        {"/no/such/folder/anywhere", 99, Home()},
        {"relative/path", 0, Home()},
        {"", -1, Home()},
    };
    for (const Case& c : cases) {
        settings->WriteString("USER", "path", c.path);
        settings->WriteInt("USER", "ViewMode", c.mode);
        NewDocker();
        EXPECT_EQ(docker->CurrentFolder(), c.expected) << c.path;
        EXPECT_EQ(docker->ViewMode(), CFileDocker::ModeList);
        EXPECT_TRUE(messages.isEmpty());
    }
}

TEST_F(FilePaneTest, Favorites)
{
    const QString fav = MakeDir("fav/one");
    NewDocker();
    docker->BrowseTo(fav, true);
    docker->AddCurrentToFavorites();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(favorites::Read(), QStringList{fav});
    // Adding the same folder again gives a warning naming its last component.
    docker->AddCurrentToFavorites();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(messages[0].text, "'one' already exist in favorites.");

    favorites::Write({fav, root + "/fav/vanished"});
    docker->BrowseTo(root, true);
    // OpenFavorite counts from 1.
    docker->OpenFavorite(1);
    EXPECT_EQ(docker->CurrentFolder(), fav);
    // A favorite that no longer exists sends the pane home, not to its parent.
    docker->OpenFavorite(2);
    EXPECT_EQ(docker->CurrentFolder(), Home());

    // The menu: one item per favourite, a separator, then "Organize Favorites..".
    auto* button = qobject_cast<QToolButton*>(docker->findChild<QWidget*>("favoritesButton"));
    ASSERT_NE(button, nullptr);
    QMenu* menu = button->defaultAction()->menu();
    // The menu is filled when it is about to show, so the signal is emitted by hand before the
    // actions are read.
    emit menu->aboutToShow();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    // Each item gets an & shortcut from its 1-based position, followed by the folder's last name.
    EXPECT_EQ(items[0]->text(), "&1 one");
    EXPECT_EQ(items[1]->text(), "&2 vanished");
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), "Organize Favorites..");
    items[0]->trigger();
    EXPECT_EQ(docker->CurrentFolder(), fav);
}

TEST_F(FilePaneTest, LocateFileSelectsTheFile)
{
    for (int i = 0; i < 300; ++i)
        MakeFile(QStringLiteral("loc/file%1.txt").arg(i, 3, 10, QChar('0')));
    const QString target = root + "/loc/file250.txt";
    NewDocker();
    docker->show();
    docker->LocateFile(target);
    EXPECT_EQ(docker->CurrentFolder(), root + "/loc");
    QTRY_COMPARE_WITH_TIMEOUT(docker->SelectedPaths(), QStringList{target}, 5000);

    // The parent folder is missing, so the message names it and the pane stays in loc.
    docker->LocateFile(root + "/nowhere/x.txt");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, "Cannot find path: '" + root + "/nowhere'.");
    EXPECT_EQ(docker->CurrentFolder(), root + "/loc");
    // A path without a slash is ignored, with no message, so the count stays at one.
    docker->LocateFile("no-slash");
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(FilePaneTest, DroppedFolderIsShown)
{
    const QString folder = MakeDir("drop/inside");
    const QString file = MakeFile("drop/inside/f.txt");
    NewDocker();
    docker->show();
    auto drop = [&](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // A drop reaches the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(docker.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(docker.get(), &event);
    };
    drop(folder);
    EXPECT_EQ(docker->CurrentFolder(), folder);
    docker->BrowseTo(root, true);
    // Dropping a file shows the folder that holds it and selects the file.
    drop(file);
    EXPECT_EQ(docker->CurrentFolder(), folder);
    QTRY_COMPARE_WITH_TIMEOUT(docker->SelectedPaths(), QStringList{file}, 5000);
}

TEST_F(FilePaneTest, HungMountLeavesThePaneWhereItWas)
{
    const QString start = MakeDir("here");
    NewDocker();
    docker->BrowseTo(start, false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    // forceSlow sends the check through slowCheckHook, which blocks here until release is set.
    filepane::FolderProbe::forceSlow = true;
    filepane::FolderProbe::slowCheckHook = [release](const QString&) {
        while (!release->load())
            usleep(1000);
        return filepane::FolderState::Folder;
    };
    // The timeout is cut to 200 ms so the not-responding message comes quickly.
    docker->findChild<filepane::FolderProbe*>()->timeoutMs = 200;
    docker->BrowseTo("/mnt/dead", true);
    // While the check runs, the pane reports Busy and keeps showing the old folder.
    EXPECT_TRUE(docker->Busy());
    EXPECT_EQ(docker->CurrentFolder(), start);
    QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 5000);
    EXPECT_EQ(messages[0].text, "Folder '/mnt/dead' is not responding.");
    EXPECT_EQ(docker->CurrentFolder(), start);
    // Setting release lets the blocked check return; the hook holds the flag by shared pointer, so
    // the flag outlives this test.
    release->store(true);
    filepane::FolderProbe::forceSlow = false;
    filepane::FolderProbe::slowCheckHook = nullptr;
}

TEST_F(FilePaneTest, ControlsAreNamedAndLabelled)
{
    NewDocker();
    for (const char* name : {"addressBox", "filterBox", "folderList", "folderDetails", "filePaneToolbar",
                             "backButton", "forwardButton", "upButton", "deleteButton", "newFolderButton",
                             "viewTypeButton", "favoritesButton", "addFavoriteButton", "optionsButton"}) {
        auto* w = docker->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << name;
    }
    int buddies = 0;
    for (QLabel* label : docker->findChildren<QLabel*>())
        buddies += label->buddy() != nullptr;
    // Exactly two labels are tied to a control as its buddy.
    EXPECT_EQ(buddies, 2);
}

// A folder the user may not read, or one whose server does not answer: the
// pane says so and stays where it was. (The check runs as the user, so the
// answer is given here instead of by the file system.)
TEST_F(FilePaneTest, FoldersThatCannotBeShown)
{
    const QString start = MakeDir("stay");
    NewDocker();
    docker->BrowseTo(start, false);
    struct Case { filepane::FolderState state; QString message; };
    const Case cases[] = {
        {filepane::FolderState::Unreadable, "Cannot open folder '/srv/locked': permission denied."},
        {filepane::FolderState::NotResponding, "Folder '/srv/locked' is not responding."},
    };
    filepane::FolderProbe::forceSlow = true;
    for (const Case& c : cases) {
        messages.clear();
        const filepane::FolderState state = c.state;
        // Captured by value, so the hook does not depend on the loop variable.
        filepane::FolderProbe::slowCheckHook = [state](const QString&) { return state; };
        docker->BrowseTo("/srv/locked", true);
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 5000);
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(docker->CurrentFolder(), start);
        // A folder that could not be shown is not added to history.
        EXPECT_TRUE(docker->BackHistory().isEmpty());
    }
    filepane::FolderProbe::forceSlow = false;
    filepane::FolderProbe::slowCheckHook = nullptr;
}
