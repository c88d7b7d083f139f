// Recovery copies: what a crash leaves behind comes back as modified
// documents; garbage never replaces a document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/Recovery.h"
#include "config/AppSettings.h"
#include "host/AppDialogs.h"
#include "fake_host.h"

namespace {

using Sci = QsciScintillaBase;

QByteArray Text(DocumentWindow* d)
{
    CTextView* v = d->TextView();
    QByteArray t(int(v->Send(Sci::SCI_GETLENGTH)), '\0');
    v->Send(Sci::SCI_GETTEXT, uintptr_t(t.size() + 1), intptr_t(t.data()));
    return t;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The fake's documents keep a modified flag of their own; here it follows
// the component's save point, as a real document window's does.
void FollowSavePoints(FakeHost& host)
{
    QObject::connect(&host.Events(), &DocumentEvents::documentCreated, [](DocumentWindow* d) {
        auto* doc = static_cast<FakeDocument*>(d);
        if (CTextView* v = doc->TextView()) {
            QObject::connect(v, &QsciScintillaBase::SCN_SAVEPOINTLEFT, [doc] { doc->modified = true; });
            QObject::connect(v, &QsciScintillaBase::SCN_SAVEPOINTREACHED, [doc] { doc->modified = false; });
        }
    });
}

// A document window on screen, as the frame shows it (the component sends
// its change notifications only then).
FakeDocument* ShownDocument(FakeHost& host, const QString& path)
{
    FakeDocument* doc = host.AddDocument(path);
    doc->Widget()->resize(300, 200);
    doc->Widget()->show();
    return doc;
}

void Type(CTextView* v, const char* text)
{
    v->Send(Sci::SCI_ADDTEXT, strlen(text), intptr_t(text));
}

// Answers the restore question for the duration of a test.
struct AnswerRestore {
    explicit AnswerRestore(bool yes, QStringList* seen = nullptr)
    {
        RecoveryModule::restoreQuestionHook = [yes, seen](const QStringList& names) {
            if (seen)
                *seen = names;
            return yes;
        };
    }
    ~AnswerRestore() { RecoveryModule::restoreQuestionHook = nullptr; }
};

TEST(Recovery, CopiesDecodeOnlyWhenComplete)
{
    RecoveredDocument doc;
    doc.path = QStringLiteral("/tmp/a b→.txt");
    doc.encoding = 3;
    doc.caret = 4;
    doc.text = "caf\xc3\xa9\nline\n";
    const QByteArray bytes = RecoveryModule::Encode(doc);
    RecoveredDocument back;
    ASSERT_TRUE(RecoveryModule::Decode(bytes, &back));
    EXPECT_EQ(back.path, doc.path);
    EXPECT_EQ(back.text, doc.text);
    EXPECT_EQ(back.encoding, 3);
    EXPECT_EQ(back.caret, 4);
    for (const QByteArray& bad : {bytes.left(bytes.size() - 1), bytes + "x", QByteArray("garbage"),
                                  QByteArray("SCRIVLET-RECOVERY 1 9 0 0 %2F\n")})
        EXPECT_FALSE(RecoveryModule::Decode(bad, &back));
}

// A run folder without a live owner (the editor was killed) is offered at
// the next start and restored as modified documents.
TEST(Recovery, AbandonedCopiesAreRestoredAsModifiedDocuments)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("edited.txt");
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("on disk\n");
    }
    const QString run = dir.filePath("recovery/run-999999");
    QDir().mkpath(run);
    RecoveredDocument edited{file, 4, 3, "edited text\n"};
    RecoveredDocument untitled{QStringLiteral("<new>"), 4, 0, "never saved\n"};
    for (auto [name, doc] : {std::pair{"doc-1.rec", edited}, std::pair{"doc-2.rec", untitled}}) {
        QFile f(run + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(RecoveryModule::Encode(doc));
    }
    QFile garbage(run + "/doc-3.rec");
    garbage.open(QIODevice::WriteOnly);
    garbage.write("SCRIVLET-RECOVERY 1 4 0 999 %2Fetc%2Fhostname\nshort");
    garbage.close();

    FakeHost host;
    RecoveryModule recovery(host, nullptr, dir.filePath("recovery"));
    EXPECT_EQ(recovery.AbandonedRuns(), QStringList{run});
    QStringList names;
    {
        AnswerRestore yes(true, &names);
        EXPECT_EQ(recovery.OfferRestore(), 2);
    }
    EXPECT_TRUE(names.contains(file));
    ASSERT_EQ(host.documents.size(), 2u);
    EXPECT_EQ(host.documents[0]->path, file);
    EXPECT_EQ(Text(host.documents[0].get()), QByteArray("edited text\n"));
    EXPECT_TRUE(host.documents[0]->TextView()->Send(Sci::SCI_GETMODIFY));
    EXPECT_EQ(Text(host.documents[1].get()), QByteArray("never saved\n"));
}

// A large file arrives in blocks; the recovered text must replace all of
// it, not be appended to or lost under the blocks still coming.
TEST(Recovery, ALargeFileThatLoadsInBlocksGetsTheRecoveredText)
{
    QTemporaryDir dir;
    AppSettings settings(dir.path());
    ScopedSettings installed(settings);
    const QString file = dir.filePath("big.log");
    QByteArray lines;
    while (lines.size() < (3 << 20))
        lines += "a line of the log that is being recovered\n";
    WriteFile(file, lines);
    const QString run = dir.filePath("recovery/run-999998");
    QDir().mkpath(run);
    WriteFile(run + "/doc-1.rec", RecoveryModule::Encode(RecoveredDocument{file, 4, 3, "edited text\n"}));

    auto* frame = new CMainFrame();
    frame->show();
    {
        RecoveryModule recovery(frame->Host(), nullptr, dir.filePath("recovery"));
        AnswerRestore yes(true);
        EXPECT_EQ(recovery.OfferRestore(), 1);
        ASSERT_EQ(frame->Documents().size(), 1);
        CChildFrame* child = frame->Documents()[0];
        EXPECT_FALSE(child->IsLoading());
        QTest::qWait(200);   // nothing more arrives
        EXPECT_EQ(Text(child), QByteArray("edited text\n"));
        EXPECT_TRUE(child->IsModified());
    }
    ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>&, bool) { return QMessageBox::No; };
    ui::messageHook = [](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
        return QMessageBox::No;
    };
    frame->close();
    delete frame;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::saveModifiedHook = nullptr;
    ui::messageHook = nullptr;
}

// Typing leaves a copy after the pause; saving removes it; a clean exit
// removes the run folder.
TEST(Recovery, CopiesFollowTypingSavingAndACleanExit)
{
    QTemporaryDir dir;
    FakeHost host;
    RecoveryModule recovery(host, nullptr, dir.filePath("recovery"));
    FakeDocument* doc = host.AddDocument(QStringLiteral("<new>"));
    doc->modified = true;
    doc->Widget()->resize(300, 200);
    doc->Widget()->show();
    CTextView* v = doc->TextView();
    v->Send(Sci::SCI_APPENDTEXT, 5, intptr_t("hello"));
    const QString copy = recovery.RunFolder() + "/doc-1.rec";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(copy); }, 8000));
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    RecoveredDocument back;
    ASSERT_TRUE(RecoveryModule::Decode(f.readAll(), &back));
    EXPECT_EQ(back.text, QByteArray("hello"));

    emit host.Events().documentSaved(doc, false);
    EXPECT_FALSE(QFile::exists(copy));

    v->Send(Sci::SCI_APPENDTEXT, 1, intptr_t("!"));
    recovery.Flush();
    EXPECT_TRUE(QFile::exists(copy));
    emit host.Events().aboutToQuit();
    EXPECT_FALSE(QDir(recovery.RunFolder()).exists());
}

// After a restore the old copies stay until the restored documents have
// copies of their own: a second crash right after the restore loses nothing.
// Declined copies go at once.
TEST(Recovery, OldCopiesStayUntilTheRestoredDocumentsHaveTheirOwn)
{
    for (const bool yes : {true, false}) {
        QTemporaryDir dir;
        const QString run = dir.filePath("recovery/run-999998");
        QDir().mkpath(run);
        WriteFile(run + "/doc-1.rec", RecoveryModule::Encode({QStringLiteral("<new>"), 4, 0, "kept\n"}));
        FakeHost host;
        FollowSavePoints(host);
        RecoveryModule recovery(host, nullptr, dir.filePath("recovery"));
        AnswerRestore answer(yes);
        EXPECT_EQ(recovery.OfferRestore(), yes ? 1 : 0);
        if (!yes) {
            EXPECT_FALSE(QDir(run).exists()) << "declined copies are removed";
            continue;
        }
        EXPECT_TRUE(QFile::exists(run + "/doc-1.rec")) << "removed before the new copy exists";
        const QString own = recovery.RunFolder() + "/doc-1.rec";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QDir(run).exists(); }, 5000));
        RecoveredDocument back;
        ASSERT_TRUE(RecoveryModule::ReadCopy(own, &back)) << "the old copies went first";
        EXPECT_EQ(back.text, QByteArray("kept\n"));
    }
}

// A copy that no longer differs from the file (undone to the save point, or
// an untitled document emptied) is removed: a crash must not bring undone
// edits back as unsaved changes.
TEST(Recovery, ACopyGoesWhenTheDocumentHasNothingToKeep)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("saved.txt");
    WriteFile(file, "saved\n");
    struct Case {
        const char* name;
        QString path;
        std::function<void(CTextView*)> back;
        int withinMs;   // the removal must not wait for the usual pause
    } cases[] = {
        {"undo to the save point", file, [](CTextView* v) { v->Send(Sci::SCI_UNDO); }, 1000},
        {"untitled emptied", QStringLiteral("<new>"), [](CTextView* v) {
             v->Send(Sci::SCI_SELECTALL);
             v->Send(Sci::SCI_CLEAR);
         }, 8000},
    };
    for (const Case& c : cases) {
        FakeHost host;
        FollowSavePoints(host);
        RecoveryModule recovery(host, nullptr, dir.filePath("recovery"));
        FakeDocument* doc = ShownDocument(host, c.path);
        CTextView* v = doc->TextView();
        if (QFile::exists(c.path))
            v->OpenDocument(c.path, EncodingDetect);
        v->Send(Sci::SCI_DOCUMENTEND);
        v->Send(Sci::SCI_BEGINUNDOACTION);
        Type(v, "replaced everywhere");
        v->Send(Sci::SCI_ENDUNDOACTION);
        const QString copy = recovery.RunFolder() + "/doc-1.rec";
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(copy); }, 8000)) << c.name;
        c.back(v);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(copy); }, c.withinMs)) << c.name;
        // Nothing writes it back later either.
        QTest::qWait(200);
        EXPECT_FALSE(QFile::exists(copy)) << c.name;
    }
}

// Typing that never pauses for the quiet time is still copied, at the
// latest after the longest delay.
TEST(Recovery, ContinuousTypingIsCopied)
{
    QTemporaryDir dir;
    FakeHost host;
    FollowSavePoints(host);
    RecoveryModule recovery(host, nullptr, dir.filePath("recovery"));
    FakeDocument* doc = ShownDocument(host, QStringLiteral("<new>"));
    const QString copy = recovery.RunFolder() + "/doc-1.rec";
    QElapsedTimer clock;
    clock.start();
    const int step = RecoveryModule::kQuietMs / 2;
    while (!QFile::exists(copy) && clock.elapsed() < RecoveryModule::kMaxDelayMs + 3 * step) {
        Type(doc->TextView(), "k");
        QTest::qWait(step);
    }
    EXPECT_TRUE(QFile::exists(copy)) << "nothing copied after " << clock.elapsed() << " ms of typing";
    EXPECT_LT(clock.elapsed(), RecoveryModule::kMaxDelayMs + 2 * step);
}

// Only real folders named like run folders are read, and only the files
// the module wrote are removed: a link named like a run folder, links and
// other files inside one, and copies that are FIFOs, devices or links to
// them are left alone (and never block the start).
TEST(Recovery, HostileRecoveryFoldersAreNeitherFollowedNorEmptied)
{
    ::alarm(60);   // a blocked read ends the test instead of hanging it
    QTemporaryDir dir;
    const QString recovery = dir.filePath("recovery");
    const QString victim = dir.filePath("victim");
    QDir().mkpath(victim + "/sub");
    WriteFile(victim + "/doc-1.rec", RecoveryModule::Encode({QStringLiteral("<new>"), 4, 0, "not ours\n"}));
    WriteFile(victim + "/sub/precious.txt", "precious\n");
    WriteFile(victim + "/lock", "");
    QDir().mkpath(recovery);
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(),
                        QFile::encodeName(recovery + "/run-77777").constData()), 0);

    const QString run = recovery + "/run-77778";
    QDir().mkpath(run);
    WriteFile(run + "/doc-1.rec", RecoveryModule::Encode({QStringLiteral("<new>"), 4, 0, "good\n"}));
    WriteFile(run + "/notes.txt", "someone else's\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(run + "/doc-2.rec").constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("fifo")).constData(),
                        QFile::encodeName(run + "/doc-3.rec").constData()), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(run + "/doc-4.rec").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(run + "/doc-5.rec").constData()), 0);

    FakeHost host;
    RecoveryModule module(host, nullptr, recovery);
    EXPECT_EQ(module.AbandonedRuns(), QStringList{run});
    QStringList names;
    AnswerRestore no(false, &names);
    EXPECT_EQ(module.OfferRestore(), 0);
    ::alarm(0);
    EXPECT_EQ(names.size(), 1) << names.join(", ").toStdString();
    for (const char* kept : {"doc-1.rec", "lock", "sub/precious.txt"})
        EXPECT_TRUE(QFile::exists(victim + "/" + kept)) << kept;
    EXPECT_TRUE(QFileInfo(recovery + "/run-77777").isSymLink());
    EXPECT_FALSE(QFile::exists(run + "/doc-1.rec")) << "our own copy is removed";
    EXPECT_TRUE(QFile::exists(run + "/notes.txt")) << "a file the module did not write stays";
    EXPECT_TRUE(QFileInfo(run + "/doc-5.rec").isSymLink());
}

// Hundreds of copies are listed in a scrolling list, not one line each in a
// box taller than the screen.
TEST(Recovery, TheRestoreQuestionFitsTheScreen)
{
    QTemporaryDir dir;
    const QString run = dir.filePath("recovery/run-999997");
    QDir().mkpath(run);
    for (int i = 1; i <= 300; ++i)
        WriteFile(run + QStringLiteral("/doc-%1.rec").arg(i),
                  RecoveryModule::Encode({QStringLiteral("/tmp/file-%1.txt").arg(i), 4, 0, "x"}));
    FakeHost host;
    RecoveryModule module(host, nullptr, dir.filePath("recovery"));
    int listed = -1, height = 0;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            if (auto* list = dialog->findChild<QListWidget*>())
                listed = list->count();
            height = dialog->frameGeometry().height();
            dialog->reject();
        }
    });
    EXPECT_EQ(module.OfferRestore(), 0);
    EXPECT_EQ(listed, 300);
    EXPECT_GT(height, 0);
    EXPECT_LE(height, QApplication::primaryScreen()->availableGeometry().height());
}

} // namespace
