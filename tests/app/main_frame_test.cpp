// Widget tests of the main frame and its document windows, driven through
// the frame's commands on the offscreen platform. Questions are answered by
// the dialog hooks, so each test states what the user clicks.
#include <gtest/gtest.h>
#include "platform/CodePage.h"
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QDockWidget>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QPointer>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <sys/stat.h>
#include "host/AppDialogs.h"
#include "config/AppSettings.h"
#include "app/ChildFrame.h"
#include "app/CommandLine.h"
#include "config/CommandIds.h"
#include "app/DocumentIo.h"
#include "host/FrameHost.h"
#include "app/MainFrame.h"
#include "editor/TextView.h"
#include "editor/DocView.h"
#include <memory>

namespace {

struct Asked {
    QMessageBox::Icon icon;
    QString text;
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = new AppSettings(dir.path());
        g_settings = settings;
        ui::messageHook = [this](QMessageBox::Icon icon, const QString&, const QString& text,
                                 QMessageBox::StandardButtons) {
            asked.push_back({icon, text});
            if (answers.empty())
                return QMessageBox::No;
            auto a = answers.front();
            answers.pop_front();
            return a;
        };
        ui::saveAsHook = [this](const QString&, const QString&) {
            ++saveAsCalls;
            return saveAsPath;
        };
        frame = new CMainFrame();
        frame->show();
    }

    void TearDown() override
    {
        // Close without questions.
        ui::messageHook = [](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::No;
        };
        ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>&, bool) { return QMessageBox::No; };
        frame->close();
        delete frame;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::messageHook = nullptr;
        ui::saveModifiedHook = nullptr;
        ui::saveAsHook = nullptr;
        g_settings = nullptr;
        delete settings;
    }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    static void Type(CChildFrame* child, const char* text)
    {
        child->TextView()->SendStr(QsciScintillaBase::SCI_ADDTEXT, strlen(text), text);
    }

    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QTemporaryDir dir;
    AppSettings* settings = nullptr;
    CMainFrame* frame = nullptr;
    std::vector<Asked> asked;
    std::deque<QMessageBox::StandardButton> answers;
    QString saveAsPath;
    int saveAsCalls = 0;
};

TEST_F(FrameTest, NextAndPreviousWrapAround)
{
    CChildFrame* a = frame->NewDocument();
    CChildFrame* b = frame->NewDocument();
    CChildFrame* c = frame->NewDocument();
    ASSERT_EQ(frame->ActiveChild(), c);
    frame->OnCommand(cmd::WindowNext);
    EXPECT_EQ(frame->ActiveChild(), a);
    frame->OnCommand(cmd::WindowNext);
    EXPECT_EQ(frame->ActiveChild(), b);
    frame->OnCommand(cmd::WindowPrev);
    frame->OnCommand(cmd::WindowPrev);
    EXPECT_EQ(frame->ActiveChild(), c);
}

TEST_F(FrameTest, ClosingModifiedDocumentAsksAndCancelKeepsIt)
{
    const QString path = Write("notes.txt", "abc\n");
    CChildFrame* child = frame->OpenFile(path);
    ASSERT_TRUE(child);
    Type(child, "more ");
    ASSERT_TRUE(child->IsModified());

    answers = {QMessageBox::Cancel};
    frame->OnCommand(cmd::FileClose);
    Settle();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QStringLiteral("Save changes to: notes.txt?"));
    EXPECT_EQ(frame->Documents().size(), 1);
    // The window that stayed still notices changes made outside.
    QTest::qWait(20);
    Write("notes.txt", "changed outside\n");
    answers = {QMessageBox::No};
    child->CheckFile();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].text.contains("modified outside"));

    // No closes it without writing.
    answers = {QMessageBox::No};
    frame->OnCommand(cmd::FileClose);
    Settle();
    EXPECT_EQ(frame->Documents().size(), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("changed outside\n"));
    // With no document left the status bar is empty.
    EXPECT_TRUE(frame->StatusText(1).isEmpty());
    EXPECT_TRUE(frame->StatusText(3).isEmpty());
}

TEST_F(FrameTest, DroppedFilesStopAtTheFirstFolder)
{
    const QString a = Write("a.txt", "a");
    const QString b = Write("b.txt", "b");
    const QString folder = dir.filePath("sub");
    QDir().mkpath(folder);
    struct Case { QStringList drop; int opened; };
    const Case cases[] = {
        {{folder, a, b}, 0},
        {{a, b, folder}, 2},
        {{a, folder, b}, 1},
    };
    for (const Case& c : cases) {
        frame->OpenDroppedFiles(c.drop);
        EXPECT_EQ(frame->Documents().size(), c.opened) << c.drop.join(',').toStdString();
        for (CChildFrame* child : frame->Documents())
            child->CloseWithoutAsking();
        Settle();
    }
}

TEST_F(FrameTest, SameFileThroughLinkOrOtherSpellingReusesTheWindow)
{
    const QString path = Write("real.txt", "x\n");
    const QString link = dir.filePath("link.txt");
    ASSERT_TRUE(QFile::link(path, link));
    QDir().mkpath(dir.filePath("sub"));
    CChildFrame* first = frame->OpenFile(path);
    CChildFrame* other = frame->NewDocument();
    ASSERT_EQ(frame->ActiveChild(), other);
    EXPECT_EQ(frame->OpenFile(link), first);
    EXPECT_EQ(frame->OpenFile(dir.path() + "/./sub/../real.txt"), first);
    EXPECT_EQ(frame->ActiveChild(), first);
    EXPECT_EQ(frame->Documents().size(), 2);
}

TEST_F(FrameTest, OpenFailureIsReportedExceptWhileStartingUp)
{
    const QString missing = dir.filePath("missing.txt");
    frame->startingUp = true;
    EXPECT_EQ(frame->OpenFile(missing), nullptr);
    EXPECT_TRUE(asked.empty());
    frame->startingUp = false;
    EXPECT_EQ(frame->OpenFile(missing), nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(asked[0].text.startsWith("Open file failure.\n" + missing + "\n\n")) << asked[0].text.toStdString();
    EXPECT_TRUE(frame->Documents().isEmpty());

    // A folder and a pipe are refused with a reason; opening the pipe must
    // not wait for a writer.
    const QString folder = dir.filePath("folder");
    const QString pipe = dir.filePath("pipe");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct { QString path; const char* reason; } cases[] = {
        {folder, "Is a directory"},
        {pipe, "Not a regular file"},
    };
    for (const auto& c : cases) {
        asked.clear();
        EXPECT_EQ(frame->OpenFile(c.path), nullptr);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, "Open file failure.\n" + c.path + "\n\n" + c.reason);
    }
    EXPECT_TRUE(frame->Documents().isEmpty());

    // A regular file whose reading fails (this one opens, but reading at
    // offset 0 is an I/O error) is reported, whether the first bytes are
    // read for detection or the loader meets the error.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    if (QFileInfo(unreadable).isFile()) {
        asked.clear();
        EXPECT_EQ(frame->OpenFile(unreadable, EncodingDetect), nullptr);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].text.startsWith("Open file failure.\n" + unreadable + "\n\n"));
        asked.clear();
        CChildFrame* shown = frame->OpenFile(unreadable, EncodingAnsi);
        ASSERT_TRUE(shown);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].text.startsWith("Open file failure.\n" + unreadable + "\n\n"));
        EXPECT_FALSE(asked[0].text.endsWith("\n\n"));
    }
}

// Switching a document whose file has gone to the other view kind reads the
// file again; when that fails the user is told once, with the reason,
// instead of being shown an empty view as if it were the file.
TEST_F(FrameTest, ViewSwitchThatCannotReadTheFileSaysWhy)
{
    const QString path = Write("gone.txt", "text");
    CChildFrame* child = frame->OpenFile(path);
    ASSERT_TRUE(child);
    ASSERT_TRUE(QFile::remove(path));
    asked.clear();
    frame->OnCommand(cmd::LanguageHex);
    ASSERT_TRUE(child->IsHex());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].icon, QMessageBox::Critical);
    EXPECT_EQ(asked[0].text, "Open file failure.\n" + path + "\n\nNo such file or directory");
}

// The loader and the writer give one result with the reason; the caller
// reports it (the reason is never empty for a failure).
TEST_F(FrameTest, LoadAndSaveResultsCarryTheirReason)
{
    std::unique_ptr<CDocView> text(docio::CreateView(false, nullptr));
    std::unique_ptr<CDocView> hex(docio::CreateView(true, nullptr));
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct { CDocView* view; QString path; const char* reason; } loads[] = {
        {text.get(), dir.filePath("missing.txt"), "No such file or directory"},
        {hex.get(), dir.filePath("missing.bin"), "No such file or directory"},
        {hex.get(), folder, "Is a directory"},
    };
    for (const auto& c : loads) {
        const docio::IoResult r = docio::Load(c.view, c.path, c.view == hex.get() ? EncodingHex : EncodingDetect);
        EXPECT_TRUE(r.IsFailure()) << c.path.toStdString();
        EXPECT_EQ(r.reason, QString::fromUtf8(c.reason)) << c.path.toStdString();
    }
    for (CDocView* view : {text.get(), hex.get()}) {
        const docio::IoResult r = docio::Save(view, dir.filePath("no/such/folder/file.txt"));
        EXPECT_TRUE(r.IsFailure());
        EXPECT_FALSE(r.reason.isEmpty());
    }
    EXPECT_TRUE(docio::Save(text.get(), dir.filePath("written.txt")).Ok());
}

TEST_F(FrameTest, BinaryHeadOpensInHexOnlyWhenLongEnough)
{
    QByteArray binary(64, 'a');
    binary[4] = 0;
    binary[5] = 0;
    QByteArray shortOne("abcd\0\0efgh", 10);
    EXPECT_TRUE(frame->OpenFile(Write("bin.dat", binary))->IsHex());
    EXPECT_FALSE(frame->OpenFile(Write("short.dat", shortOne))->IsHex());
    EXPECT_TRUE(frame->OpenFile(Write("plain.txt", "plain"), EncodingHex)->IsHex());
}

TEST(SizeText, Formats)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    struct Case { qint64 size; const char* text; };
    const Case cases[] = {
        {0, "0 Bytes"},
        {999, "999 Bytes"},
        {1023, "1,023 Bytes"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1,024.00 KB"},
        {5LL * 1024 * 1024, "5.00 MB"},
        {3LL * 1024 * 1024 * 1024, "3.00 GB"},
        {2048LL * 1024 * 1024 * 1024, "2,048.00 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMainFrame::FormatSizeText(c.size, en), QString::fromLatin1(c.text)) << c.size;
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(CMainFrame::FormatSizeText(1536, de), QStringLiteral("1,50 KB"));
}

TEST_F(FrameTest, EnableRulesFollowTheDocumentState)
{
    struct Rule { int id; bool noDoc; bool clean; bool modified; };
    const Rule rules[] = {
        {cmd::FileNew, true, true, true},
        {cmd::FileClose, false, true, true},
        {cmd::FileSave, false, false, true},
        {cmd::FileReload, false, false, true},
        {cmd::ExportHtml, false, true, true},
        {cmd::SearchGoTo, false, true, true},
        {cmd::LanguageHex, false, true, true},
        {cmd::WindowNext, false, true, true},
        {cmd::ClearReadOnlyAttribute, false, false, false},
        {cmd::EditCut, false, false, false},
    };
    for (const Rule& r : rules)
        EXPECT_EQ(frame->Commands().State(r.id).enabled, r.noDoc) << "no document, " << r.id;
    // Paste needs a document, whatever the clipboard holds.
    QApplication::clipboard()->setText("clip");
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->Commands().State(cmd::EditPaste).enabled);
    CChildFrame* child = frame->OpenFile(Write("r.txt", "text\n"));
    ASSERT_TRUE(child);
    for (const Rule& r : rules)
        EXPECT_EQ(frame->Commands().State(r.id).enabled, r.clean) << "clean, " << r.id;
    Type(child, "x");
    for (const Rule& r : rules)
        EXPECT_EQ(frame->Commands().State(r.id).enabled, r.modified) << "modified, " << r.id;
    // Selection enables Cut; Hex is unchecked for a text view.
    child->TextView()->Send(QsciScintillaBase::SCI_SELECTALL);
    EXPECT_TRUE(frame->Commands().State(cmd::EditCut).enabled);
    EXPECT_FALSE(frame->Commands().State(cmd::LanguageHex).checked);
    // Paste follows the clipboard.
    QApplication::clipboard()->setText("clip");
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->Commands().State(cmd::EditPaste).enabled);
    QApplication::clipboard()->clear();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->Commands().State(cmd::EditPaste).enabled);
}

TEST_F(FrameTest, WindowMenuListsDocumentsInTabOrder)
{
    frame->NewDocument();
    CChildFrame* named = frame->OpenFile(Write("w.txt", "w"));
    QMenu* window = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == "&Window")
            window = a->menu();
    ASSERT_TRUE(window);
    emit window->aboutToShow();
    QStringList texts;
    QList<bool> checks;
    for (QAction* a : window->actions())
        if (a->data().toInt() >= cmd::WindowDocFirst) {
            texts << a->text();
            checks << a->isChecked();
        }
    EXPECT_EQ(texts, (QStringList{"<new>", "w.txt"}));
    EXPECT_EQ(checks, (QList<bool>{false, true}));
    // Opening the menu again does not repeat the list.
    emit window->aboutToShow();
    int count = 0;
    for (QAction* a : window->actions())
        count += a->data().toInt() >= cmd::WindowDocFirst;
    EXPECT_EQ(count, 2);
    frame->OnCommand(cmd::WindowDocFirst);
    EXPECT_NE(frame->ActiveChild(), named);
}

TEST_F(FrameTest, SaveModifiedDialogDropsUncheckedAndCancelledSaveAsKeepsRunning)
{
    const QString keepPath = Write("keep.txt", "keep\n");
    const QString skipPath = Write("skip.txt", "skip\n");
    CChildFrame* keep = frame->OpenFile(keepPath);
    CChildFrame* skip = frame->OpenFile(skipPath);
    Type(keep, "K");
    Type(skip, "S");
    QStringList shown;
    ui::saveModifiedHook = [&](QVector<ui::SaveModifiedItem>& items, bool) {
        for (auto& item : items) {
            shown << item.name;
            item.checked = item.name != "skip.txt";
        }
        return QMessageBox::Yes;
    };
    EXPECT_EQ(frame->AskSaveModified(true), CMainFrame::Saved);
    EXPECT_EQ(shown, (QStringList{"keep.txt", "skip.txt"}));
    QFile k(keepPath), s(skipPath);
    ASSERT_TRUE(k.open(QIODevice::ReadOnly) && s.open(QIODevice::ReadOnly));
    EXPECT_EQ(k.readAll(), QByteArray("Kkeep\n"));
    EXPECT_EQ(s.readAll(), QByteArray("skip\n"));

    // An untitled document whose Save As is cancelled stops the frame's close.
    CChildFrame* untitled = frame->NewDocument();
    Type(untitled, "draft");
    ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>& items, bool) {
        EXPECT_EQ(items.last().description, QStringLiteral("New"));
        return QMessageBox::Yes;
    };
    saveAsPath.clear();
    EXPECT_FALSE(frame->close());
    EXPECT_GE(saveAsCalls, 1);
    EXPECT_TRUE(frame->Documents().contains(untitled));
}

TEST_F(FrameTest, FailedSaveKeepsTheDocumentModifiedAndSaysSo)
{
    const QString path = Write("locked/doc.txt", "v1\n");
    CChildFrame* child = frame->OpenFile(path);
    Type(child, "edit ");
    // The file turns into a folder behind our back: every write fails.
    QFile::remove(path);
    QDir().mkpath(path);
    EXPECT_FALSE(child->Save());
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked.back().text.startsWith("Save file failure.\n" + path)) << asked.back().text.toStdString();
    EXPECT_TRUE(child->IsModified());

    // Save As to a place that cannot be written keeps the old name.
    saveAsPath = dir.filePath("no/such/folder/x.txt");
    asked.clear();
    EXPECT_FALSE(child->SaveAs());
    EXPECT_EQ(child->FilePath(), path);
    EXPECT_FALSE(asked.empty());
    EXPECT_TRUE(child->IsModified());
}

// An ANSI document holding a character its code page lacks is not written
// with "?" in its place: the user is asked first and may save it as UTF-8 or
// cancel (which writes nothing and reports no failure). Text the code page
// holds is saved without a question.
TEST_F(FrameTest, LossyAnsiSaveAsksBeforeWriting)
{
    const int savedCodePage = cp::ProcessCodePage();
    cp::SetProcessCodePage(1252);
    const QString path = Write("ansi.txt", "plain\n");
    auto onDisk = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    CChildFrame* child = frame->OpenFile(path, EncodingAnsi);
    ASSERT_NE(child, nullptr);

    Type(child, "caf\xC3\xA9 ");   // all in windows-1252
    asked.clear();
    EXPECT_TRUE(child->Save());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(onDisk(), QByteArray("caf\xE9 plain\n"));

    Type(child, "\xCE\xA9 ");   // GREEK CAPITAL OMEGA, not in windows-1252
    answers = {QMessageBox::Cancel};
    EXPECT_FALSE(child->Save());
    ASSERT_EQ(asked.size(), 1u) << "a cancel is not reported as a failure";
    EXPECT_TRUE(asked[0].text.contains("UTF-8")) << asked[0].text.toStdString();
    EXPECT_EQ(onDisk(), QByteArray("caf\xE9 plain\n"));
    EXPECT_TRUE(child->IsModified());

    answers = {QMessageBox::Yes};
    EXPECT_TRUE(child->Save());
    EXPECT_EQ(onDisk(), QByteArray("caf\xC3\xA9 \xCE\xA9 plain\n"));
    EXPECT_FALSE(child->IsModified());
    EXPECT_EQ(docio::Encoding(child->TextView()), int(EncodingUtf8));
    cp::SetProcessCodePage(savedCodePage);
}

TEST_F(FrameTest, OutsideChangesAreNoticed)
{
    const QString path = Write("ext.txt", "one\n");
    CChildFrame* child = frame->OpenFile(path);
    ASSERT_FALSE(child->IsModified());

    // Another program rewrites the file; the user declines the reload.
    QTest::qWait(20);
    Write("ext.txt", "two, longer\n");
    ASSERT_TRUE(child->FileChangedOnDisk());
    answers = {QMessageBox::No};
    child->CheckFile();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.startsWith(path + "\n\nThe file has been modified outside"));
    EXPECT_TRUE(child->IsModified());
    child->CheckFile();   // the same change is not asked about again
    EXPECT_EQ(asked.size(), 1u);

    // Yes reloads the text.
    QTest::qWait(20);
    Write("ext.txt", "three\n");
    answers = {QMessageBox::Yes};
    child->CheckFile();
    EXPECT_FALSE(child->IsModified());
    EXPECT_EQ(child->TextView()->Send(QsciScintillaBase::SCI_GETLENGTH), 6);

    // A vanished file shows the notice and counts as modified.
    QFile::remove(path);
    child->CheckFile();
    EXPECT_EQ(frame->StatusText(0), "File '" + path + "' doesn't exist.");
    EXPECT_TRUE(child->IsModified());
}

// Unsaved edits are not discarded by a reload or an outside change without
// the user's yes; the question says that they would be.
TEST_F(FrameTest, ReloadAsksBeforeDiscardingEdits)
{
    const QString path = Write("edited.txt", "on disk\n");
    CChildFrame* child = frame->OpenFile(path);
    ASSERT_TRUE(child);
    Type(child, "typed ");
    const long edited = child->TextView()->Send(QsciScintillaBase::SCI_GETLENGTH);
    const struct {
        const char* name;
        std::function<void()> trigger;
        const char* mentions;
    } cases[] = {
        {"Reload from Disk", [&] { frame->OnCommand(cmd::FileReload); }, "unsaved changes"},
        {"outside change", [&] {
             QTest::qWait(20);
             Write("edited.txt", "changed outside\n");
             child->CheckFile();
         }, "unsaved changes"},
    };
    for (const auto& c : cases) {
        asked.clear();
        answers = {QMessageBox::No};
        c.trigger();
        ASSERT_EQ(asked.size(), 1u) << c.name;
        EXPECT_TRUE(asked[0].text.contains(c.mentions)) << c.name << ": " << asked[0].text.toStdString();
        EXPECT_EQ(child->TextView()->Send(QsciScintillaBase::SCI_GETLENGTH), edited) << c.name;
        EXPECT_TRUE(child->IsModified()) << c.name;
    }
    answers = {QMessageBox::Yes};
    frame->OnCommand(cmd::FileReload);
    EXPECT_EQ(child->TextView()->Send(QsciScintillaBase::SCI_GETLENGTH), 16);
    EXPECT_FALSE(child->IsModified());
}

// A reload that cannot read the file must not make the document look saved:
// its text is then the only copy and closing has to offer it for saving.
TEST_F(FrameTest, FailedReloadKeepsTheTextOfferedForSaving)
{
    const QString path = Write("gone.txt", "kept text\n");
    CChildFrame* child = frame->OpenFile(path);
    ASSERT_TRUE(child);

    // Changed outside, reload declined: modified by force only.
    QTest::qWait(20);
    Write("gone.txt", "outside\n");
    answers = {QMessageBox::No};
    child->CheckFile();
    ASSERT_TRUE(child->IsModified());

    // The file vanishes; Reload from Disk (the user agrees to drop the
    // edits) has nothing to read.
    QFile::remove(path);
    answers = {QMessageBox::Yes};
    frame->OnCommand(cmd::FileReload);
    EXPECT_TRUE(child->IsModified());
    EXPECT_EQ(frame->StatusText(0), "File '" + path + "' doesn't exist.");
    EXPECT_EQ(child->TextView()->Send(QsciScintillaBase::SCI_GETLENGTH), 10);

    // It comes back as something that cannot be read as text; the user
    // accepts the reload question.
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    asked.clear();
    answers = {QMessageBox::Yes};
    child->CheckFile();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].text.startsWith("Open file failure.\n" + path));
    EXPECT_TRUE(child->IsModified());
    EXPECT_EQ(child->TextView()->Send(QsciScintillaBase::SCI_GETLENGTH), 10);
    QFile::remove(path);

    // Closing asks to save.
    asked.clear();
    answers = {QMessageBox::Cancel};
    EXPECT_FALSE(child->RequestClose());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.startsWith("Save changes to: gone.txt"));
}

// A large file is reloaded in blocks, whether by Reload from Disk or after
// an outside change: the document is announced as reloaded once the new
// text is all in, and a reload cancelled part way keeps the old text,
// still offered for saving.
TEST_F(FrameTest, LargeFileReloadsInBlocksAndIsAnnouncedOnceItIsIn)
{
    QByteArray before, after;
    while (before.size() < (3 << 20))
        before += "before line\n";
    while (after.size() < (4 << 20))
        after += "after, a longer line\n";
    const QString path = Write("big.txt", before);
    CChildFrame* child = frame->OpenFile(path);
    ASSERT_TRUE(child);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !child->IsLoading(); }, 20000));
    CTextView* view = child->TextView();
    int reloaded = 0;
    long lengthThen = -1;
    QObject::connect(&frame->Host().Events(), &DocumentEvents::documentReloaded, view, [&](DocumentWindow* doc) {
        if (doc == child) {
            ++reloaded;
            lengthThen = view->TextLength();
        }
    });
    const struct {
        const char* name;
        const QByteArray& text;
        std::function<void()> trigger;
    } cases[] = {
        {"outside change", after, [&] {
             answers = {QMessageBox::Yes};
             child->CheckFile();
         }},
        {"Reload from Disk", before, [&] { child->Reload(); }},
    };
    for (const auto& c : cases) {
        QTest::qWait(20);
        Write("big.txt", c.text);
        reloaded = 0;
        c.trigger();
        EXPECT_TRUE(child->IsLoading()) << c.name;
        EXPECT_EQ(reloaded, 0) << c.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !child->IsLoading(); }, 20000)) << c.name;
        EXPECT_EQ(reloaded, 1) << c.name;
        EXPECT_EQ(lengthThen, long(c.text.size())) << c.name;
        EXPECT_TRUE(view->TextRange(0, view->TextLength()) == c.text) << c.name;
        EXPECT_FALSE(child->IsModified()) << c.name;
        EXPECT_FALSE(child->FileChangedOnDisk()) << c.name;
    }

    QTest::qWait(20);
    Write("big.txt", after);
    reloaded = 0;
    child->Reload();
    ASSERT_TRUE(child->IsLoading());
    child->CancelLoad();
    EXPECT_FALSE(child->IsLoading());
    EXPECT_TRUE(view->TextRange(0, view->TextLength()) == before);
    EXPECT_TRUE(child->IsModified());
    EXPECT_EQ(reloaded, 0);
    EXPECT_TRUE(frame->Documents().contains(child));   // a cancelled reload keeps the window
}

TEST_F(FrameTest, CommandLineOpensRelativeFilesAndMovesTheCaret)
{
    Write("cl/a.txt", "0\n1\n2\n3\nline four\n");
    Write("cl/b.txt", "0\n1\n2\n3\nab\n");
    Write("cl/c.txt", "0\n1\n2\n3\n");
    frame->ProcessCommandLine(dir.filePath("cl"), {"scrivlet", "c.txt", "-line:4,3", "a.txt", "b.txt"});
    const QList<CChildFrame*> docs = frame->Documents();
    ASSERT_EQ(docs.size(), 3);
    auto caret = [](CChildFrame* c) {
        CTextView* v = c->TextView();
        long pos = v->Send(QsciScintillaBase::SCI_GETCURRENTPOS);
        long line = v->Send(QsciScintillaBase::SCI_LINEFROMPOSITION, pos);
        return qMakePair(line, pos - v->Send(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
    };
    EXPECT_EQ(caret(docs[0]), qMakePair(0L, 0L));   // before the switch
    EXPECT_EQ(caret(docs[1]), qMakePair(4L, 2L));   // fifth line, third character
    EXPECT_EQ(caret(docs[2]), qMakePair(4L, 2L));   // "ab": stops at the line end
    EXPECT_EQ(frame->ActiveChild(), docs[2]);
}

TEST_F(FrameTest, CommandLineNameThatDoesNotExistBecomesANewDocumentSavedThere)
{
    QDir().mkpath(dir.filePath("nf"));
    frame->ProcessCommandLine(dir.filePath("nf"), {"scrivlet", "newfile.c", "-line:3"});
    ASSERT_EQ(frame->Documents().size(), 1);
    CChildFrame* doc = frame->Documents()[0];
    const QString path = dir.filePath("nf/newfile.c");
    EXPECT_EQ(doc->FilePath(), path);
    EXPECT_FALSE(doc->IsUntitled());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(QFile::exists(path));   // nothing is written before a save
    EXPECT_TRUE(asked.empty());

    // Activation finds no file and says nothing; the first save creates it
    // without asking for a name.
    doc->CheckFile();
    EXPECT_FALSE(doc->IsModified());
    Type(doc, "int main(void) { return 0; }\n");
    ASSERT_TRUE(doc->Save());
    EXPECT_EQ(saveAsCalls, 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("int main(void) { return 0; }\n"));
    EXPECT_FALSE(doc->IsModified());

    // Named again: the same window, not a second one.
    frame->ProcessCommandLine(dir.filePath("nf"), {"scrivlet", "newfile.c"});
    EXPECT_EQ(frame->Documents().size(), 1);
    // Other ways of opening still report a missing file (the recent list
    // drops it on that failure).
    EXPECT_EQ(frame->OpenFile(dir.filePath("nf/missing.txt")), nullptr);
    EXPECT_EQ(frame->Documents().size(), 1);
}

TEST_F(FrameTest, HandOverWithoutArgumentsOpensNothing)
{
    frame->OnHandOver(dir.path(), {});
    EXPECT_TRUE(frame->Documents().isEmpty());
    Write("h.txt", "h");
    frame->OnHandOver(dir.path(), {"h.txt"});
    ASSERT_EQ(frame->Documents().size(), 1);
    EXPECT_EQ(frame->Documents()[0]->FilePath(), dir.filePath("h.txt"));
}

TEST_F(FrameTest, PaneCommandsShowBringForwardAndHide)
{
    ASSERT_TRUE(frame->PaneGroupVisible(0));
    ASSERT_FALSE(frame->PaneGroupVisible(1));
    frame->OnCommand(cmd::PaneFile, true);          // key on the active pane: stays
    EXPECT_TRUE(frame->PaneGroupVisible(0));
    frame->OnCommand(cmd::PaneSymbol, false);       // another tab comes forward
    EXPECT_EQ(frame->PaneTabs(0)->currentIndex(), 2);
    frame->OnCommand(cmd::PaneSymbol, false);       // click on the active pane hides
    EXPECT_FALSE(frame->PaneGroupVisible(0));
    frame->OnCommand(cmd::PaneCommand, true);       // hidden group shows
    EXPECT_TRUE(frame->PaneGroupVisible(1));
    EXPECT_EQ(frame->PaneTabs(1)->currentIndex(), 0);
    // Toggle Panel hides the visible group and brings back only that one.
    frame->OnCommand(cmd::TogglePanel);
    EXPECT_FALSE(frame->PaneGroupVisible(1));
    frame->OnCommand(cmd::TogglePanel);
    EXPECT_TRUE(frame->PaneGroupVisible(1));
    EXPECT_FALSE(frame->PaneGroupVisible(0));
}

TEST_F(FrameTest, CopyNameCommandsPutPlainText)
{
    const QString path = Write("copy/me.txt", "m");
    frame->OpenFile(path);
    struct Case { int id; QString text; };
    const Case cases[] = {
        {cmd::CopyFileName, "me.txt"},
        {cmd::CopyFilePath, dir.filePath("copy")},
        {cmd::CopyFullFilePath, path},
    };
    for (const Case& c : cases) {
        frame->OnCommand(c.id);
        EXPECT_EQ(QApplication::clipboard()->text(), c.text);
    }
    frame->NewDocument();
    frame->OnCommand(cmd::CopyFullFilePath);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<new>"));
    frame->OnCommand(cmd::CopyFileName);
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
}

TEST_F(FrameTest, ShortcutsReachTheFrameFromTheView)
{
    CChildFrame* a = frame->NewDocument();
    CChildFrame* b = frame->NewDocument();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    b->View()->Widget()->setFocus();
    QTest::keyClick(b->View()->Widget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(frame->ActiveChild(), a);
    // Alt+4 shows the find group, and a key never hides it again.
    QTest::keyClick(a->View()->Widget(), Qt::Key_4, Qt::AltModifier);
    EXPECT_TRUE(frame->PaneGroupVisible(1));
    QTest::keyClick(a->View()->Widget(), Qt::Key_4, Qt::AltModifier);
    EXPECT_TRUE(frame->PaneGroupVisible(1));
    // Escape in the document hides it.
    QTest::keyClick(a->View()->Widget(), Qt::Key_Escape);
    EXPECT_FALSE(frame->PaneGroupVisible(1));
}

// Modules register their commands after the frame is built, many with keys:
// the key table follows them (once, on the next turn of the event loop), so
// their keys work before any menu was opened, and the menus show them.
TEST_F(FrameTest, KeysOfLaterRegistrationsWorkBeforeAnyMenuOpens)
{
    int marks = 0, clears = 0;
    frame->Commands().Add(cmd::AddMark, [&] { ++marks; }).Text("Add Mark").Keys("Ctrl+M");
    frame->Commands().Add(cmd::ClearAllMarks, [&] { ++clears; }).Text("Clear All Mark").Keys("Ctrl+Shift+M");
    QCoreApplication::processEvents();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTest::keyClick(frame, Qt::Key_M, Qt::ControlModifier);
    QTest::keyClick(frame, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(frame->Action(cmd::AddMark)->text(), QStringLiteral("Add Mark\tCtrl+M"));
    // A table set by the user stays: later registrations do not replace it.
    frame->SetKeyTable({{cmd::AddMark, QKeySequence(QStringLiteral("Ctrl+K"))}});
    frame->Commands().Add(cmd::SearchFindNext, [] {}).Text("Find &Next").Keys("F3");
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->KeyTable().size(), 1);
    QTest::keyClick(frame, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(marks, 2);
}

// Keys of the frame must not collide with keys the document windows bring
// along: Ctrl+W closes the document, from a text view and from a hex view.
TEST_F(FrameTest, CloseKeyClosesTheActiveDocument)
{
    CChildFrame* text = frame->NewDocument();
    CChildFrame* hex = frame->OpenFile(Write("bytes.bin", "0123"), EncodingHex, false);
    ASSERT_TRUE(text && hex && hex->IsHex());
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    for (CChildFrame* child : {hex, text}) {
        frame->ActivateChild(child);
        child->View()->Widget()->setFocus();
        const int before = frame->Documents().size();
        QTest::keyClick(child->View()->Widget(), Qt::Key_W, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(frame->Documents().size(), before - 1);
    }
}

TEST_F(FrameTest, FontPresetMenuListsPresetsUntilTheFirstEmptyOne)
{
    settings->WriteString("FONT", "1", "font:Courier New,size:12");
    settings->WriteString("FONT", "2", "font:Monospace,bold");
    settings->WriteString("FONT", "3", "size:9");          // no face: the list ends here
    settings->WriteString("FONT", "4", "font:Sans");
    const auto items = frame->FontPresetItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].second, QStringLiteral("&1 Light \u2014 Courier New, 12"));
    EXPECT_EQ(items[1].second, QStringLiteral("&2 Light \u2014 Monospace"));
    frame->OnCommand(cmd::FontPresetFirst + 1);
    EXPECT_EQ(frame->CurrentFontPreset(), 2);
    EXPECT_EQ(settings->ReadInt("FONT", "CurSel", 0), 2);
    EXPECT_TRUE(frame->PresetFont().bold());
    EXPECT_GT(frame->PresetLineHeight(), 0);
}

TEST_F(FrameTest, DialogFiltersComeFromTheFilterSection)
{
    EXPECT_EQ(ui::DialogFilters(512), (QStringList{"All Files (*)"}));
    settings->WriteSection("FILTER", {"Text files|*.txt;*.log", "C++ (*.cpp)|*.cpp;*.h|x", "no bar here"});
    EXPECT_EQ(ui::DialogFilters(512), (QStringList{"Text files (*.txt *.log)", "C++ (*.cpp *.h|x)"}));
}

TEST_F(FrameTest, SwitchingViewKindKeepsUnsavedText)
{
    const QString path = Write("switch.txt", "0123456789\n");
    CChildFrame* child = frame->OpenFile(path);
    frame->OnCommand(cmd::LanguageHex);
    ASSERT_TRUE(child->IsHex());
    EXPECT_TRUE(frame->Commands().State(cmd::LanguageHex).enabled);
    EXPECT_TRUE(frame->Commands().State(cmd::LanguageHex).checked);
    EXPECT_EQ(frame->StatusText(3), QStringLiteral("Hex"));
    frame->OnCommand(cmd::LanguageFirst);
    ASSERT_FALSE(child->IsHex());
    EXPECT_EQ(child->TextView()->Send(QsciScintillaBase::SCI_GETLENGTH), 11);

    // Unsaved edits: Cancel keeps the text view and the edits.
    Type(child, "edit");
    answers = {QMessageBox::Cancel};
    frame->OnCommand(cmd::LanguageHex);
    EXPECT_FALSE(child->IsHex());
    EXPECT_TRUE(child->IsModified());
    // An untitled document cannot be shown in hex without being saved.
    CChildFrame* untitled = frame->NewDocument();
    Type(untitled, "draft");
    answers = {QMessageBox::No};
    frame->OnCommand(cmd::LanguageHex);
    EXPECT_FALSE(untitled->IsHex());
    EXPECT_EQ(untitled->TextView()->Send(QsciScintillaBase::SCI_GETLENGTH), 5);
}

TEST_F(FrameTest, TabStripDoubleClicksFollowTheOptions)
{
    auto* tabs = frame->findChild<QTabBar*>("documentTabs");
    ASSERT_TRUE(tabs);
    frame->NewDocument();
    QCoreApplication::processEvents();
    const QPoint onTab = tabs->tabRect(0).center();
    const QPoint empty(tabs->width() - 5, tabs->height() / 2);
    ASSERT_LT(tabs->tabAt(empty), 0);
    struct Case { uint32_t mask; QPoint at; int documents; };
    const Case cases[] = {
        {0, onTab, 1},
        {0, empty, 1},
        {mask::DoubleClickTabStripNew, empty, 2},
        {mask::DoubleClickTabCloses, QPoint(), 1},   // closes the first tab again
    };
    for (const Case& c : cases) {
        settings->editorMask = c.mask;
        QTest::mouseDClick(tabs, Qt::LeftButton, Qt::NoModifier, c.at.isNull() ? tabs->tabRect(0).center() : c.at);
        Settle();
        EXPECT_EQ(frame->Documents().size(), c.documents) << c.mask;
    }
}

TEST_F(FrameTest, DeferredStartupOpensBlankDocumentThenCommandLineFiles)
{
    settings->editorMask = mask::StartWithBlankDocument;
    Write("s1.txt", "1");
    Write("s2.txt", "2\n3\n4\n");
    bool restored = false;
    frame->Host().SetSessionPersistence([] {}, [&] { restored = true; });
    frame->BeginStartup(dir.path(), {"scrivlet", "missing.txt", "-line:1", "s1.txt", "s2.txt"});
    EXPECT_TRUE(frame->startingUp);
    Settle();
    EXPECT_FALSE(frame->startingUp);
    EXPECT_TRUE(restored);
    EXPECT_TRUE(asked.empty());
    // The name that does not exist opens as a new document under its path.
    const QList<CChildFrame*> docs = frame->Documents();
    ASSERT_EQ(docs.size(), 4);
    EXPECT_TRUE(docs[0]->IsUntitled());
    EXPECT_EQ(docs[1]->FilePath(), dir.filePath("missing.txt"));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.txt")));
    EXPECT_EQ(frame->ActiveChild(), docs[3]);
    CTextView* v = docs[3]->TextView();
    EXPECT_EQ(v->Send(QsciScintillaBase::SCI_LINEFROMPOSITION, v->Send(QsciScintillaBase::SCI_GETCURRENTPOS)), 1);
}

TEST(Program, VersionSwitchPrintsTheVersionAndExits)
{
    const QString program = QStringLiteral(SV_BIN_DIR) + "/scrivlet";
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "scrivlet is not built";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, {"--version"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromLatin1(p.readAllStandardOutput()).trimmed(), QStringLiteral(SCRIVLET_VERSION_STR));

    // --help: the usage, exit 0, no window and no hand-over.
    p.start(program, {"--help"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardOutput()), commandline::UsageText());
}

TEST(Program, ShortVersionIsTheFirstThreeNumbers)
{
    // The About box shows "a.b.c" of the four-part build version.
    const QStringList parts = QStringLiteral(SCRIVLET_VERSION_STR).split('.');
    ASSERT_GE(parts.size(), 3);
    EXPECT_EQ(ui::ShortVersion(), parts.mid(0, 3).join('.'));
}

TEST_F(FrameTest, CloseAllAsksThenWritesTheSessionUnlessForgettingFiles)
{
    int sessions = 0;
    frame->Host().SetSessionPersistence([&] { ++sessions; }, [] {});
    CChildFrame* doc = frame->OpenFile(Write("all.txt", "a\n"));
    Type(doc, "x");
    ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>&, bool) { return QMessageBox::Cancel; };
    frame->OnCommand(cmd::FileCloseAll);
    Settle();
    EXPECT_EQ(frame->Documents().size(), 1);
    EXPECT_EQ(sessions, 0);

    ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>&, bool) { return QMessageBox::No; };
    frame->OnCommand(cmd::FileCloseAll);
    Settle();
    EXPECT_TRUE(frame->Documents().isEmpty());
    EXPECT_EQ(sessions, 1);

    settings->editorMask = mask::DontRememberFiles;
    frame->NewDocument();
    frame->OnCommand(cmd::FileCloseAll);
    Settle();
    EXPECT_TRUE(frame->Documents().isEmpty());
    EXPECT_EQ(sessions, 1);
}

TEST_F(FrameTest, SaveAllWritesEveryModifiedDocument)
{
    const QString p1 = Write("s1.txt", "1\n"), p2 = Write("s2.txt", "2\n");
    CChildFrame* d1 = frame->OpenFile(p1);
    CChildFrame* d2 = frame->OpenFile(p2);
    Type(d1, "a");
    Type(d2, "b");
    CChildFrame* untitled = frame->NewDocument();
    Type(untitled, "new text");
    saveAsPath = dir.filePath("saved-new.txt");
    frame->OnCommand(cmd::FileSaveAll);
    EXPECT_FALSE(d1->IsModified());
    EXPECT_FALSE(d2->IsModified());
    EXPECT_FALSE(untitled->IsModified());
    EXPECT_EQ(untitled->FilePath(), saveAsPath);
    QFile f(saveAsPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new text"));
}

TEST_F(FrameTest, FullScreenHidesTheBarsAndBringsThemBack)
{
    frame->OnCommand(cmd::PaneCommand);   // the find group is visible too
    frame->OnCommand(cmd::ViewStatusBar); // and the status bar is hidden
    frame->OnCommand(cmd::ViewFullScreen);
    EXPECT_TRUE(frame->menuBar()->isHidden());
    EXPECT_FALSE(frame->PaneGroupVisible(0));
    EXPECT_FALSE(frame->PaneGroupVisible(1));
    EXPECT_TRUE(frame->Commands().State(cmd::ViewFullScreen).checked);
    frame->OnCommand(cmd::ViewFullScreen);
    EXPECT_FALSE(frame->menuBar()->isHidden());
    EXPECT_TRUE(frame->PaneGroupVisible(0));
    EXPECT_TRUE(frame->PaneGroupVisible(1));
    EXPECT_FALSE(frame->Commands().State(cmd::ViewStatusBar).checked);
}

TEST_F(FrameTest, LaterFeaturesStayDisabledUntilTheyAnswer)
{
    frame->OpenFile(Write("f.txt", "find me\n"));
    EXPECT_FALSE(frame->Commands().State(cmd::SearchFind).enabled);
    EXPECT_FALSE(frame->Commands().State(cmd::Options).enabled);
    EXPECT_FALSE(frame->Commands().State(cmd::SessionLoad).enabled);
    QList<int> ran;
    for (int id : {cmd::SearchFind, cmd::SearchFindInFiles})
        frame->Commands().Register(id, [&](int id, bool) { ran << id; },
                                   [](int) { return CommandState{true, false}; });
    EXPECT_TRUE(frame->Commands().State(cmd::SearchFind).enabled);
    EXPECT_FALSE(frame->Commands().State(cmd::SearchReplace).enabled);
    frame->OnCommand(cmd::SearchFind);
    EXPECT_EQ(ran, (QList<int>{cmd::SearchFind}));
}

// A greyed command's key does nothing: Ctrl+S on a clean untitled document
// asked for a file name, and Ctrl+F while the command was disabled (the Find
// dialog open) replaced the text to find with the word at the caret.
TEST_F(FrameTest, KeysOfDisabledCommandsDoNothing)
{
    CChildFrame* doc = frame->NewDocument();
    Type(doc, "word");
    doc->TextView()->Send(QsciScintillaBase::SCI_SETSAVEPOINT);
    doc->TextView()->Send(QsciScintillaBase::SCI_GOTOPOS, 1);
    settings->findText = QStringLiteral("kept");
    bool found = false;
    frame->Commands().Register(cmd::SearchFind, [&] { found = true; }, [] { return false; });
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QWidget* view = doc->View()->Widget();
    view->setFocus();
    ASSERT_FALSE(frame->Commands().State(cmd::FileSave).enabled);
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(saveAsCalls, 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(settings->findText, QStringLiteral("kept"));
    // The same keys run their commands once enabled.
    Type(doc, "x");
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(saveAsCalls, 1);
}

TEST_F(FrameTest, SaveAsRenamesTabAndTitleAndTellsTheRecentList)
{
    QStringList recent;
    QObject::connect(&frame->Events(), &DocumentEvents::fileOpenedByUser, [&](const QString& path) { recent << path; });
    CChildFrame* child = frame->OpenFile(Write("old.txt", "text\n"));
    ASSERT_EQ(recent.size(), 1);
    saveAsPath = dir.filePath("renamed.txt");
    frame->OnCommand(cmd::FileSaveAs);
    EXPECT_EQ(child->FilePath(), saveAsPath);
    EXPECT_EQ(recent.last(), saveAsPath);
    auto* tabs = frame->findChild<QTabBar*>("documentTabs");
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("renamed.txt"));
    EXPECT_EQ(tabs->tabToolTip(0), saveAsPath);
    EXPECT_EQ(child->windowTitle(), QStringLiteral("renamed.txt"));
    EXPECT_TRUE(QFile::exists(saveAsPath));
    // Cancelling the dialog changes nothing.
    saveAsPath.clear();
    EXPECT_FALSE(child->SaveAs());
    EXPECT_EQ(child->FilePath(), dir.filePath("renamed.txt"));
}

TEST_F(FrameTest, EveryActivationIsAnnounced)
{
    QList<CChildFrame*> seen;
    QObject::connect(&frame->Events(), &DocumentEvents::activeDocumentChanged,
                     [&](DocumentWindow* d) { seen << dynamic_cast<CChildFrame*>(d); });
    CChildFrame* a = frame->NewDocument();
    CChildFrame* b = frame->NewDocument();
    frame->OnCommand(cmd::WindowNext);
    a->CloseWithoutAsking();
    Settle();
    b->CloseWithoutAsking();
    Settle();
    EXPECT_EQ(seen, (QList<CChildFrame*>{a, b, a, b, nullptr}));
}

TEST_F(FrameTest, FrameDeletedWithOpenDocumentsTearsDownCleanly)
{
    auto* other = new CMainFrame();
    other->show();
    other->NewDocument();
    CChildFrame* opened = other->OpenFile(Write("open.txt", "o"));
    ASSERT_TRUE(opened);
    Type(opened, "unsaved ");
    QPointer<CChildFrame> child = opened;
    QPointer<QWidget> view = opened->TextView();
    const size_t questions = asked.size();
    delete other;
    Settle();
    // The document windows and their views went with the frame, without a
    // question and without writing the file; the other frame still works.
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(asked.size(), questions);
    QFile f(dir.filePath("open.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("o"));
    EXPECT_NE(frame->OpenFile(Write("after.txt", "a")), nullptr);
}

// The text view takes drops of files itself (a maximised document covers
// almost the whole window): they open like files dropped on the frame.
TEST_F(FrameTest, FilesDroppedOnATextViewOpenInOrderUntilAFolder)
{
    CChildFrame* target = frame->OpenFile(Write("target.txt", "t"));
    ASSERT_TRUE(target && target->TextView());
    QDir(dir.path()).mkdir("folder");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Write("a.txt", "a")), QUrl("https://example.org/x.txt"),
                  QUrl::fromLocalFile(Write("b.txt", "b")), QUrl::fromLocalFile(dir.filePath("folder")),
                  QUrl::fromLocalFile(Write("c.txt", "c"))});
    // What a drag from a file manager delivers: enter, then drop.
    QWidget* viewport = target->TextView()->viewport();
    QDragEnterEvent enter(viewport->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent event(QPointF(viewport->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &event);
    Settle();
    QStringList names;
    for (CChildFrame* child : frame->Documents())
        names << QFileInfo(child->FilePath()).fileName();
    EXPECT_EQ(names, (QStringList{"target.txt", "a.txt", "b.txt"}));
    EXPECT_EQ(target->TextView()->Send(QsciScintillaBase::SCI_GETLENGTH), 1);  // nothing inserted
}

// The About box is centred on the frame with its real size.
TEST_F(FrameTest, AboutBoxIsCentredOnTheFrame)
{
    frame->setGeometry(100, 80, 900, 700);
    QCoreApplication::processEvents();
    QRect shown;
    QTimer::singleShot(0, [&] {
        if (QWidget* dlg = QApplication::activeModalWidget()) {
            shown = dlg->frameGeometry();
            dlg->close();
        }
    });
    frame->OnCommand(cmd::HelpAbout);
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(shown.width(), 150);
    EXPECT_LE((shown.center() - frame->frameGeometry().center()).manhattanLength(), 4)
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
}

// A checkable item shows its state in every menu: an icon there would take
// the place of the check mark (Word Wrap, Show End Of Line, the panes).
TEST_F(FrameTest, CheckableMenuItemsShowCheckMarksNotIcons)
{
    int checkable = 0;
    std::function<void(QMenu*)> visit = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                visit(a->menu());
            if (!a->isCheckable())
                continue;
            ++checkable;
            EXPECT_TRUE(a->icon().isNull() || !a->isIconVisibleInMenu()) << a->text().toStdString();
        }
    };
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu())
            visit(top->menu());
    EXPECT_GT(checkable, 0);
}

TEST_F(FrameTest, DropsOnTheFilePaneGroupOpenNothing)
{
    const QString file = Write("dropped.txt", "d");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    auto drop = [&](const QPoint& at) {
        QDropEvent event(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Delivered as the drag manager would, past the application's
        // checks for a drag in progress.
        static_cast<QObject*>(frame)->event(&event);
    };
    ASSERT_TRUE(frame->PaneGroupVisible(0));
    drop(frame->PaneGroup(0)->geometry().center());
    EXPECT_TRUE(frame->Documents().isEmpty());
    drop(frame->centralWidget()->geometry().center());
    EXPECT_EQ(frame->Documents().size(), 1);
}

TEST_F(FrameTest, TabStripSitsAtTheTopBottomOrNowhere)
{
    auto* tabs = frame->findChild<QTabBar*>("documentTabs");
    frame->NewDocument();
    struct Case { uint32_t mask; bool visible; bool below; };
    const Case cases[] = {
        {0, true, false},
        {mask::TabsAtBottom, true, true},
        {mask::TabStripHidden, false, false},
    };
    for (const Case& c : cases) {
        settings->editorMask = c.mask;
        frame->ApplyTabStripOptions();
        QCoreApplication::processEvents();
        EXPECT_EQ(!tabs->isHidden(), c.visible) << c.mask;
        if (c.visible)
            EXPECT_EQ(tabs->y() > frame->centralWidget()->height() / 2, c.below) << c.mask;
    }
}

TEST_F(FrameTest, LayoutSurvivesARestart)
{
    // Defaults: main group at the left, find group hidden.
    frame->RestoreLayout();
    EXPECT_TRUE(frame->PaneGroupVisible(0));
    EXPECT_FALSE(frame->PaneGroupVisible(1));
    frame->OnCommand(cmd::PaneFind2);
    frame->OnCommand(cmd::PaneSymbol);    // the symbol tab comes forward
    frame->OnCommand(cmd::PaneSymbol);    // and a second click hides the group
    frame->SaveLayout();
    EXPECT_EQ(settings->ReadInt("UISTATE", "MainTabState", -1), 5);
    EXPECT_EQ(settings->ReadInt("UISTATE", "MainTabActive", -1), 2);
    EXPECT_EQ(settings->ReadInt("UISTATE", "FindTabState", -1), 3);
    EXPECT_EQ(settings->ReadInt("UISTATE", "FindTabActive", -1), 2);

    CMainFrame second;
    second.RestoreLayout();
    EXPECT_FALSE(second.PaneGroupVisible(0));
    EXPECT_TRUE(second.PaneGroupVisible(1));
    EXPECT_EQ(second.PaneTabs(0)->currentIndex(), 2);
    EXPECT_EQ(second.PaneTabs(1)->currentIndex(), 2);
    second.close();
}

// A hand-edited layout with values out of range: each gets its declared
// default (main group at the left, find group hidden, first tabs), and a
// rectangle without area is no placement.
TEST_F(FrameTest, HandEditedLayoutFallsBackToTheDefaults)
{
    for (const char* key : {"MainTabState", "FindTabState", "MainTabActive", "FindTabActive", "MainTabSize"})
        settings->WriteString("UISTATE", key, "-7");
    settings->WriteString("UISTATE", "FindTabState", "99");
    settings->WriteString("UISTATE", "FindTabActive", "abc");
    settings->WriteString("UISTATE", "FindTabSize", "99999999999");
    settings->WriteInt("UISTATE", "left", 500);
    settings->WriteInt("UISTATE", "right", 100);
    settings->WriteInt("UISTATE", "top", 10);
    settings->WriteInt("UISTATE", "bottom", 400);
    const QRect before = frame->geometry();
    frame->RestoreLayout();
    EXPECT_TRUE(frame->PaneGroupVisible(0));
    EXPECT_FALSE(frame->PaneGroupVisible(1));
    EXPECT_EQ(frame->dockWidgetArea(frame->PaneGroup(0)), Qt::LeftDockWidgetArea);
    EXPECT_EQ(frame->PaneTabs(0)->currentIndex(), 0);
    EXPECT_EQ(frame->PaneTabs(1)->currentIndex(), 0);
    EXPECT_EQ(frame->GroupSize(1), setting::FindTabSize.def);
    EXPECT_EQ(frame->geometry().size(), before.size());
}

} // namespace
