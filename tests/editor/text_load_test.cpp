// Loading a file in blocks (CTextView::BeginOpenDocument with its reader in
// TextLoad.h): the text that arrives is the file's in every form, the view
// is read-only and unmodified meanwhile, Cancel empties it, and a file that
// shrinks or grows while it is read is loaded as far as it goes and said so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "config/AppSettings.h"
#include "editor/TextLoad.h"
#include "editor/TextView.h"
#include "platform/CodePage.h"

namespace {

using B = QsciScintillaBase;

QByteArray TextOf(const CTextView& view)
{
    const long n = view.Send(B::SCI_GETLENGTH);
    QByteArray text(int(n) + 1, '\0');
    view.Send(B::SCI_GETTEXT, uintptr_t(n + 1), reinterpret_cast<intptr_t>(text.data()));
    text.resize(int(n));
    return text;
}

// Lines of mixed content, `bytes` long.
QByteArray Lines(qint64 bytes, const QByteArray& line = "a line of text, caf\xC3\xA9 \xE2\x82\xAC 42\n")
{
    QByteArray text;
    text.reserve(int(bytes + line.size()));
    while (text.size() < bytes)
        text += line;
    text.truncate(int(bytes));
    return text;
}

class BlockLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedCodePage = cp::ProcessCodePage();
        cp::SetProcessCodePage(1252);
        settings.utf8System = true;
        scoped = std::make_unique<ScopedSettings>(settings);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        scoped.reset();
        cp::SetProcessCodePage(savedCodePage);
    }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // Waits for loadFinished; its argument, or false after the time limit.
    bool Finish(CTextView& v, QSignalSpy& done)
    {
        if (done.isEmpty() && !QTest::qWaitFor([&] { return !done.isEmpty(); }, 20000))
            return false;
        return done.first().first().toBool();
    }

    AppSettings settings{AppSettings::InMemory{}};
    std::unique_ptr<ScopedSettings> scoped;
    QTemporaryDir dir;
    int savedCodePage = 0;
};

TEST_F(BlockLoad, TheTextIsTheFilesInEveryFormAndTheViewIsReadOnlyUntilItIsIn)
{
    const QByteArray utf8 = Lines(5 << 20);
    QByteArray utf16le("\xFF\xFE", 2);
    for (QChar c : QString::fromUtf8(Lines(3 << 20, "UTF-16 line \xC3\xA9\xE2\x82\xAC\r\n")))
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    const struct {
        const char* name;
        QByteArray file;
        int request;
        TextEncoding encoding;
        QByteArray text;   // what the component must hold
    } cases[] = {
        {"UTF-8 without mark", utf8, EncodingDetect, EncodingUtf8, utf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8, EncodingDetect, EncodingUtf8Bom, utf8},
        {"UTF-16 little endian", utf16le, EncodingDetect, EncodingUtf16LE,
         Lines(3 << 20, "UTF-16 line \xC3\xA9\xE2\x82\xAC\r\n")},
        {"ANSI requested", Lines(3 << 20, "ANSI \xE9\n"), EncodingAnsi, EncodingAnsi,
         QByteArray()},
    };
    for (const auto& c : cases) {
        CTextView view;
        const QString path = Write(QStringLiteral("in.txt"), c.file);
        QSignalSpy done(&view, &CTextView::loadFinished);
        QSignalSpy progress(&view, &CTextView::loadProgress);
        ASSERT_TRUE(view.BeginOpenDocument(path, c.request, false)) << c.name;
        EXPECT_TRUE(view.IsLoading()) << c.name;
        EXPECT_TRUE(view.IsReadOnly()) << c.name;
        QCoreApplication::processEvents();
        EXPECT_FALSE(view.IsModified()) << c.name;
        ASSERT_TRUE(Finish(view, done)) << c.name << ": " << view.FileError().toStdString();
        EXPECT_FALSE(view.IsLoading());
        EXPECT_FALSE(view.IsReadOnly()) << c.name;
        EXPECT_FALSE(view.IsModified()) << c.name;
        EXPECT_FALSE(view.CanUndo()) << c.name;
        EXPECT_GE(progress.size(), 2) << c.name;
        EXPECT_EQ(view.DocumentEncoding(), c.encoding) << c.name;
        if (!c.text.isEmpty()) {
            EXPECT_TRUE(TextOf(view) == c.text) << c.name;
        } else {
            // ANSI: the same text as a whole load gives.
            CTextView whole;
            ASSERT_TRUE(whole.OpenDocument(path, c.request));
            EXPECT_TRUE(TextOf(view) == TextOf(whole)) << c.name;
        }
    }
}

TEST_F(BlockLoad, OneTurnOfTheLoadPerPassOfTheEventLoop)
{
    // Turns that ran straight from the reader's wakes came in batches: a
    // reader that keeps up posts a wake for every piece taken, and the
    // window answered nothing until the batch was through.
    const QString path = Write(QStringLiteral("log.txt"), Lines(48 << 20));
    CTextView view;
    QSignalSpy done(&view, &CTextView::loadFinished);
    int turns = 0, most = 0;
    QObject::connect(&view, &CTextView::loadProgress, &view, [&] { ++turns; });
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, &view, [&] {
        most = std::max(most, turns);
        turns = 0;
    });
    tick.start();
    ASSERT_TRUE(view.BeginOpenDocument(path, EncodingDetect, true));
    ASSERT_TRUE(Finish(view, done));
    EXPECT_LE(most, 2);
}

TEST_F(BlockLoad, TextBeyondWhatTheComponentCanHoldIsRefusedWithoutAPartialText)
{
    // ANSI letters take two bytes in UTF-8: 3 MiB of them make 6 MiB of
    // text, over a limit of 4 MiB (the real one is 2 GiB, reached by a
    // 1 GiB file of such letters).
    textload::SetTextLimitForTest(4 << 20);
    struct Restore {
        ~Restore() { textload::SetTextLimitForTest(-1); }
    } restore;
    const QString path = Write(QStringLiteral("ansi.txt"), QByteArray(3 << 20, '\xE9'));
    const QString tooLarge = QString::fromLocal8Bit(strerror(EFBIG));
    {
        CTextView view;
        QSignalSpy done(&view, &CTextView::loadFinished);
        ASSERT_TRUE(view.BeginOpenDocument(path, EncodingAnsi, true));
        EXPECT_FALSE(Finish(view, done));
        EXPECT_EQ(view.FileError(), tooLarge);
        EXPECT_EQ(view.TextLength(), 0);
        EXPECT_FALSE(view.IsModified());
    }
    {
        CTextView view;
        EXPECT_FALSE(view.OpenDocument(path, EncodingAnsi));
        EXPECT_EQ(view.FileError(), tooLarge);
        EXPECT_EQ(view.TextLength(), 0);
        // A reload that fails so keeps the text there was.
        ASSERT_TRUE(view.OpenDocument(Write(QStringLiteral("small.txt"), "small\n"), EncodingDetect));
        EXPECT_FALSE(view.LoadDocument(path, EncodingAnsi));
        EXPECT_EQ(TextOf(view), QByteArray("small\n"));
    }
}

TEST_F(BlockLoad, Utf16WithLoneSurrogatesAndControlCharactersSavesBackUnchanged)
{
    // Units around the reader's 1 MiB block edges and the pieces handed to
    // the component: a pair cut in two, lone halves, zero and other control
    // characters, a right-to-left run.
    QByteArray units;
    auto put = [&](std::initializer_list<ushort> us) {
        for (ushort u : us)
            units.append(char(u & 0xFF)).append(char(u >> 8));
    };
    while (units.size() < (1 << 20) - 4)
        put({'a', 0x05D0, '\r', '\n'});
    put({0xD83D, 0xDE00});                 // a pair across the first block edge
    put({0xD800, 'x', 0xDC00, 0xDBFF});   // lone halves, one right before the next pair's start
    put({0x0000, 0x0001, 0x001B, 0x007F, 0x0085, 0x2028, 0xFEFF, 0xFFFE});
    while (units.size() < (3 << 20))
        put({'b', 0x0627, 0x0644, 0x0000, '\n'});
    put({0xDBFF});                          // a high half at the very end
    const QByteArray file = QByteArray("\xFF\xFE", 2) + units;
    const QString path = Write(QStringLiteral("u16.txt"), file);
    CTextView view;
    QSignalSpy done(&view, &CTextView::loadFinished);
    ASSERT_TRUE(view.BeginOpenDocument(path, EncodingDetect, true));
    ASSERT_TRUE(Finish(view, done)) << view.FileError().toStdString();
    EXPECT_EQ(view.DocumentEncoding(), EncodingUtf16LE);
    const QString out = dir.filePath(QStringLiteral("u16-out.txt"));
    ASSERT_TRUE(view.SaveDocument(out));
    QFile saved(out);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == file);
}

TEST_F(BlockLoad, CancelLeavesAnEmptyViewAndDestroyingTheViewStopsTheReader)
{
    const QString path = Write(QStringLiteral("big.txt"), Lines(40 << 20));
    {
        CTextView view;
        QSignalSpy done(&view, &CTextView::loadFinished);
        ASSERT_TRUE(view.BeginOpenDocument(path, EncodingDetect, true));
        QCoreApplication::processEvents();
        view.CancelLoad();
        ASSERT_EQ(done.size(), 1);
        EXPECT_FALSE(done.first().first().toBool());
        EXPECT_TRUE(view.FileError().isEmpty());
        EXPECT_EQ(view.TextLength(), 0);
        EXPECT_FALSE(view.IsLoading());
        EXPECT_FALSE(view.IsModified());
        // The view takes a new file afterwards.
        ASSERT_TRUE(view.OpenDocument(Write(QStringLiteral("small.txt"), "small\n"), EncodingDetect));
        EXPECT_EQ(TextOf(view), QByteArray("small\n"));
    }
    {
        auto view = std::make_unique<CTextView>();
        ASSERT_TRUE(view->BeginOpenDocument(path, EncodingDetect, true));
        QCoreApplication::processEvents();
        view.reset();   // joins the reader; nothing arrives later
        QCoreApplication::processEvents();
    }
}

TEST_F(BlockLoad, AFileThatShrinksOrGrowsWhileItIsReadLoadsAsFarAsItGoesAndSaysSo)
{
    const QByteArray text = Lines(40 << 20);
    const struct {
        const char* name;
        qint64 newSize;   // the file's size once the load has begun
        qint64 loaded;
        const char* note;
    } cases[] = {
        {"truncated", 20 << 20, 20 << 20, "shrank"},
        {"grown", (40 << 20) + 4096, 40 << 20, "grew"},
    };
    for (const auto& c : cases) {
        const QString path = Write(QStringLiteral("log.txt"), text);
        CTextView view;
        QSignalSpy done(&view, &CTextView::loadFinished);
        QSignalSpy notes(&view, &CTextView::statusNote);
        ASSERT_TRUE(view.BeginOpenDocument(path, EncodingDetect, true));
        // The reader waits once its queue is full, which is long before
        // 20 MiB: nothing past that point has been read yet.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        if (c.newSize > f.size()) {
            f.seek(f.size());
            f.write(QByteArray(int(c.newSize - f.size()), 'x'));
        } else {
            f.resize(c.newSize);
        }
        f.close();
        ASSERT_TRUE(Finish(view, done)) << c.name << ": " << view.FileError().toStdString();
        EXPECT_EQ(view.TextLength(), c.loaded) << c.name;
        EXPECT_TRUE(TextOf(view) == text.left(int(c.loaded))) << c.name;
        bool said = false;
        for (const auto& n : notes)
            said = said || n.first().toString().contains(QLatin1String(c.note));
        EXPECT_TRUE(said) << c.name;
        EXPECT_FALSE(view.IsModified()) << c.name;
    }
}

TEST_F(BlockLoad, PlainLoadsKeepNoStyleBytesAndFailuresAreReportedBeforeAnyText)
{
    const QString path = Write(QStringLiteral("plain.c"), Lines(3 << 20, "int x = 1; /* c */\n"));
    CTextView view;
    QSignalSpy done(&view, &CTextView::loadFinished);
    ASSERT_TRUE(view.BeginOpenDocument(path, EncodingDetect, true));
    ASSERT_TRUE(Finish(view, done));
    EXPECT_EQ(view.Send(B::SCI_GETDOCUMENTOPTIONS) & B::SC_DOCUMENTOPTION_STYLES_NONE,
              long(B::SC_DOCUMENTOPTION_STYLES_NONE));
    EXPECT_FALSE(view.SyntaxHighlight());
    EXPECT_LE(view.Send(B::SCI_GETLEXER), 1L);   // no lexer: container or null
    // The text stays editable and saves back unchanged.
    EXPECT_TRUE(view.SaveDocument(dir.filePath(QStringLiteral("out.c"))));
    QFile out(dir.filePath(QStringLiteral("out.c")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.readAll() == Lines(3 << 20, "int x = 1; /* c */\n"));

    // Folders, missing files: false at once, with the reason.
    for (const QString& bad : {dir.path(), dir.filePath(QStringLiteral("missing.txt"))}) {
        CTextView v;
        EXPECT_FALSE(v.BeginOpenDocument(bad, EncodingDetect, false)) << bad.toStdString();
        EXPECT_FALSE(v.FileError().isEmpty());
        EXPECT_FALSE(v.IsLoading());
    }
}

// Reload from Disk in blocks: the file's new text, caret and top line kept,
// one undo action that brings the old text back; a reload that fails or is
// cancelled part way leaves the old text, byte for byte.
TEST_F(BlockLoad, ReloadInBlocksIsOneUndoActionAndAFailureKeepsTheOldText)
{
    const QByteArray before = Lines(6 << 20, "old line \xC3\xA9\r\n");
    const QByteArray after = Lines(5 << 20, "new text, longer than before \xE2\x82\xAC\r\n");
    const QString path = Write(QStringLiteral("log.txt"), before);
    CTextView view;
    view.resize(600, 400);
    ASSERT_TRUE(view.OpenDocument(path, EncodingDetect));
    view.Send(B::SCI_GOTOLINE, 5000);
    view.Send(B::SCI_SETFIRSTVISIBLELINE, 4990);
    const long caret = view.Send(B::SCI_GETCURRENTPOS);
    Write(QStringLiteral("log.txt"), after);

    QSignalSpy done(&view, &CTextView::reloadFinished);
    QSignalSpy opened(&view, &CTextView::loadFinished);
    ASSERT_TRUE(view.BeginReloadDocument(path));
    EXPECT_TRUE(view.IsLoading());
    EXPECT_TRUE(view.IsReadOnly());
    ASSERT_TRUE(done.wait(20000) || !done.isEmpty());
    EXPECT_TRUE(done.first().first().toBool()) << view.FileError().toStdString();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(view.IsLoading());
    EXPECT_FALSE(view.IsReadOnly());
    EXPECT_FALSE(view.IsModified());
    EXPECT_TRUE(TextOf(view) == after);
    EXPECT_EQ(view.Send(B::SCI_GETCURRENTPOS), caret);
    EXPECT_EQ(view.Send(B::SCI_GETFIRSTVISIBLELINE), 4990);
    EXPECT_EQ(view.LineEndCount(LineEndCrLf), uint64_t(after.count("\r\n")));
    // One undo action: the old text whole, then nothing more to undo.
    view.Undo();
    EXPECT_TRUE(TextOf(view) == before);
    EXPECT_FALSE(view.CanUndo());
    view.Send(B::SCI_REDO);
    EXPECT_TRUE(TextOf(view) == after);

    // Part way: too large for the component, then a cancel. The old text
    // (the new one of the reload above) stays, nothing more.
    textload::SetTextLimitForTest(1 << 20);
    struct Restore {
        ~Restore() { textload::SetTextLimitForTest(-1); }
    } restore;
    Write(QStringLiteral("log.txt"), before);
    done.clear();
    ASSERT_TRUE(view.BeginReloadDocument(path));
    ASSERT_TRUE(done.wait(20000) || !done.isEmpty());
    EXPECT_FALSE(done.first().first().toBool());
    EXPECT_EQ(view.FileError(), QString::fromLocal8Bit(strerror(EFBIG)));
    EXPECT_TRUE(TextOf(view) == after);
    EXPECT_FALSE(view.IsReadOnly());
    EXPECT_FALSE(view.IsModified());
    textload::SetTextLimitForTest(-1);

    done.clear();
    ASSERT_TRUE(view.BeginReloadDocument(path));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    view.CancelLoad();
    ASSERT_EQ(done.size(), 1);
    EXPECT_FALSE(done.first().first().toBool());
    EXPECT_TRUE(view.FileError().isEmpty());
    EXPECT_TRUE(TextOf(view) == after);
    EXPECT_FALSE(view.IsLoading());

    // Cancelled before its first turn: nothing changed, so nothing is
    // undone (the reload before it stays).
    done.clear();
    ASSERT_TRUE(view.BeginReloadDocument(path));
    view.CancelLoad();
    ASSERT_EQ(done.size(), 1);
    EXPECT_TRUE(TextOf(view) == after);
    EXPECT_TRUE(view.CanUndo());

    // A file that cannot be opened: false at once, the view untouched.
    done.clear();
    EXPECT_FALSE(view.BeginReloadDocument(dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_FALSE(view.FileError().isEmpty());
    EXPECT_FALSE(view.IsLoading());
    EXPECT_TRUE(done.isEmpty());
    EXPECT_TRUE(TextOf(view) == after);
}

} // namespace
