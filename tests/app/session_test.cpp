// Sessions: positions and bookmarks come back, the active window is the
// "index" one, hostile files change nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Session.h"
#include "fake_host.h"

namespace {

using Sci = QsciScintillaBase;

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

TEST(Session, RoundTripKeepsPositionsBookmarksAndTheActiveWindow)
{
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    // A name outside every 8-bit code page survives.
    const QString a = Write(dir, QStringLiteral("a→ü.txt"), text);
    const QString b = Write(dir, "b.txt", text);
    const QString session = dir.filePath("s.svs");
    {
        FakeHost host;
        SessionModule module(host, nullptr);
        host.AddDocument(QStringLiteral("<new>"));   // untitled: not saved
        DocumentWindow* da = host.OpenFile(a, EncodingDetect, true);
        DocumentWindow* db = host.OpenFile(b, EncodingDetect, true);
        CTextView* v = da->TextView();
        v->Send(Sci::SCI_SETSEL, 10, 14);
        v->Send(Sci::SCI_MARKERADD, 0, 1);
        v->Send(Sci::SCI_MARKERADD, 7, 1);
        host.active = static_cast<FakeDocument*>(da);
        (void)db;
        ASSERT_TRUE(module.Save(session));
    }
    FakeHost host;
    SessionModule module(host, nullptr);
    module.Load(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !module.Restoring(); }, 5000));
    ASSERT_EQ(host.documents.size(), 2u);
    FakeDocument* da = host.documents[0].get();
    EXPECT_EQ(da->FilePath(), a);
    EXPECT_EQ(da->activations, 1) << "the window of \"index\" is brought to the top";
    CTextView* v = da->TextView();
    EXPECT_EQ(v->Send(Sci::SCI_GETSELECTIONSTART), 10);
    EXPECT_EQ(v->Send(Sci::SCI_GETSELECTIONEND), 14);
    EXPECT_EQ(v->Send(Sci::SCI_MARKERNEXT, 0, 2), 0);
    EXPECT_EQ(v->Send(Sci::SCI_MARKERNEXT, 1, 2), 7);
    EXPECT_EQ(v->Send(Sci::SCI_MARKERNEXT, 8, 2), -1);
}

TEST(Session, IndexCountsMissingFilesAndOldAnsiFilesStillRead)
{
    QTemporaryDir dir;
    const QString b = Write(dir, "b.txt", "b\n");
    const QString c = Write(dir, "c.txt", "c\n");
    // Written the old way: no paths attribute, so the paths are ANSI.
    const QString session = Write(dir, "old.xml",
        "<Scrivlet><session index=\"1\"><file>" + dir.filePath("gone.txt").toLatin1() + "</file>"
        "<file firstVisibleLine=\"0\">" + b.toLatin1() + "</file><file>" + c.toLatin1() + "</file></session></Scrivlet>");
    FakeHost host;
    SessionModule module(host, nullptr);
    module.Load(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !module.Restoring(); }, 5000));
    // The file that vanished is passed over; the index still counts it.
    ASSERT_EQ(host.documents.size(), 2u);
    for (const auto& d : host.documents)
        EXPECT_EQ(d->activations, d->path == b ? 1 : 0) << d->path.toStdString();
}

// A long session comes back a few files per turn of the event loop: the
// window answers meanwhile, a window made active meanwhile (a file from the
// command line) stays on top, and a session written before the end still
// lists every file.
TEST(Session, RestoredInSlicesKeepingWhatTheUserChoseAndEveryFileListed)
{
    QTemporaryDir dir;
    QByteArray xml = "<Scrivlet><session index=\"0\" paths=\"utf-8\">";
    QStringList files;
    QByteArray text;
    for (int i = 0; i < 8000; ++i)
        text += "static int value_" + QByteArray::number(i) + " = 42;\n";
    for (int i = 0; i < 40; ++i) {
        files << Write(dir, QStringLiteral("f%1.c").arg(i), text);
        xml += "<file startPos=\"5\" endPos=\"9\">" + files.last().toUtf8() + "<Mark line=\"3\"/></file>";
    }
    xml += "</session></Scrivlet>";
    const QString session = Write(dir, "s.svs", xml);

    FakeHost host;
    SessionModule module(host, nullptr);
    module.Load(session);
    EXPECT_TRUE(module.Restoring());
    EXPECT_TRUE(host.documents.empty()) << "nothing opens before the event loop turns";
    QCoreApplication::processEvents();
    const size_t afterOneTurn = host.documents.size();
    EXPECT_GE(afterOneTurn, 1u);
    EXPECT_LT(afterOneTurn, 40u);

    // Written now, the session holds the open files and those still to come.
    const QByteArray midway = module.Serialize();
    for (const QString& f : files)
        EXPECT_TRUE(midway.contains(f.toUtf8())) << f.toStdString();

    // Another window becomes active (a command-line file).
    host.AddDocument(Write(dir, "chosen.txt", "x\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !module.Restoring(); }, 10000));
    EXPECT_EQ(host.documents.size(), 41u);
    for (const auto& d : host.documents)
        EXPECT_EQ(d->activations, 0) << d->path.toStdString();
    // Positions and bookmarks reach every file, also those opened late.
    CTextView* last = host.documents.back()->TextView();
    EXPECT_EQ(last->Send(Sci::SCI_GETSELECTIONSTART), 5);
    EXPECT_EQ(last->Send(Sci::SCI_MARKERNEXT, 0, 2), 3);
}

// Quitting with no document open writes a session without files; the next
// start restores it as nothing (it used to read past the empty list).
TEST(Session, ASessionWithoutFilesComesBackAsNothing)
{
    QTemporaryDir dir;
    FakeHost host;
    SessionModule module(host, nullptr);
    const QString path = dir.filePath(QStringLiteral("empty.xml"));
    ASSERT_TRUE(module.Save(path));
    module.Load(path);
    for (int i = 0; i < 50 && module.Restoring(); ++i)
        QTest::qWait(10);
    QTest::qWait(20);   // the restore's turn runs on the event loop
    EXPECT_FALSE(module.Restoring());
    EXPECT_TRUE(host.documents.empty());
}

TEST(Session, HostileOrBrokenFilesChangeNothing)
{
    QTemporaryDir dir;
    QByteArray deep = "<Scrivlet><session index=\"0\">";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // Nesting hidden from a reader that does not understand quoted values.
    QByteArray deepInAttributes = "<Scrivlet><session index=\"0\">";
    for (int i = 0; i < 300000; ++i)
        deepInAttributes += "<a x=\"/>\">";
    const struct { const char* name; QByteArray bytes; } cases[] = {
        {"deep", deep},
        {"deep in attributes", deepInAttributes},
        {"truncated", "<Scrivlet><session index=\"0\"><file>/x"},
        {"binary", QByteArray("\0\1\2\xff<Scrivlet>", 14)},
        {"wrong root", "<Other><session><file>/etc/hostname</file></session></Other>"},
        {"no session", "<Scrivlet></Scrivlet>"},
        {"huge attribute", "<Scrivlet><session index=\"" + QByteArray(10 * 1024 * 1024, '9') + "\"></session></Scrivlet>"},
    };
    for (const auto& c : cases) {
        FakeHost host;
        SessionModule module(host, nullptr);
        module.Load(Write(dir, QString::fromLatin1(c.name), c.bytes));
        EXPECT_TRUE(host.documents.empty()) << c.name;
    }
}

// A session file replaced by a FIFO or a link to a device neither blocks
// the start nor reads without end: it is passed over with a note.
TEST(Session, FifosAndDevicesAreNotRead)
{
    ::alarm(60);   // a blocked read ends the test instead of hanging it
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.xml");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.xml");
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    for (const QString& path : {fifo, zero, dir.path()}) {
        FakeHost host;
        SessionModule module(host, nullptr);
        QString note;
        module.Load(path, &note);
        EXPECT_TRUE(host.documents.empty());
        EXPECT_FALSE(note.isEmpty()) << path.toStdString();
    }
    ::alarm(0);
    QString note = QStringLiteral("x");
    FakeHost host;
    SessionModule module(host, nullptr);
    module.Load(dir.filePath("missing.xml"), &note);
    EXPECT_TRUE(note.isEmpty()) << "a missing session is not worth a note";
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The automatic session follows the open documents while the editor runs,
// so a kill -9 restores the whole workspace; the windows closed after the
// frame's own write (exit, Close All) leave it as the frame wrote it.
TEST(Session, KeptCurrentWhileRunning)
{
    QTemporaryDir dir;
    const QString automatic = dir.filePath("session.xml");
    const QString a = Write(dir, "a.txt", "a\n");
    const QString b = Write(dir, "b.txt", "b\n");
    FakeHost host;
    SessionModule module(host, nullptr, automatic);
    emit host.Events().startupFinished();
    DocumentWindow* da = host.OpenFile(a, EncodingDetect, true);
    DocumentWindow* db = host.OpenFile(b, EncodingDetect, true);
    auto order = [&] {
        const QByteArray text = Read(automatic);
        const int ia = text.indexOf(QFile::encodeName(a)), ib = text.indexOf(QFile::encodeName(b));
        return ia < 0 || ib < 0 ? QByteArray() : ia < ib ? QByteArray("ab") : QByteArray("ba");
    };
    auto active = [&] { return Read(automatic).contains("index=\"0\"") ? 'a' : 'x'; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return order() == "ab"; }, 5000)) << Read(automatic).constData();

    host.active = static_cast<FakeDocument*>(da);
    emit host.Events().activeDocumentChanged(da);
    EXPECT_TRUE(QTest::qWaitFor([&] { return active() == 'a'; }, 5000)) << "the active window";

    // A tab dragged to the front announces nothing; the order still follows.
    std::swap(host.documents[0], host.documents[1]);
    EXPECT_TRUE(QTest::qWaitFor([&] { return order() == "ba"; }, 3 * SessionModule::kOrderCheckMs));

    host.saveSession();
    const QByteArray written = Read(automatic);
    for (DocumentWindow* d : {da, db})
        emit host.Events().documentClosed(d);
    host.documents.clear();
    host.active = nullptr;
    QTest::qWait(2 * SessionModule::kWriteDelayMs);
    EXPECT_EQ(Read(automatic), written) << "closing after the frame's write changed the session";
}

} // namespace
