// The Command pane: the terminal screen (fed directly, no shell) and a real
// bash on a pseudo-terminal.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include "tools_fixture.h"

namespace {

std::unique_ptr<CCmdView> BareTerminal(QSize size = QSize(640, 400))
{
    auto v = std::make_unique<CCmdView>(ShellConfig{}, nullptr, false);
    v->resize(size);
    v->show();
    return v;
}

} // namespace

TEST(CmdViewScreen, ColoursAndAttributes)
{
    auto v = BareTerminal();
    v->FeedOutput("\033[1;4;31mR\033[0;3;38;5;21mI\033[0;7;38;2;1;2;3;48;2;250;251;252mT\033[0mx");
    struct Case { int col; uint32_t fg; uint32_t bg; uint8_t attrs; };
    const Case cases[] = {
        {0, 0xE00000, TermCell::kDefaultColor, AttrBold | AttrUnderline},   // red of the 16-colour table
        {1, 0x0000FF, TermCell::kDefaultColor, AttrItalic},                 // 256-colour cube entry 21
        {2, 0x010203, 0xFAFBFC, AttrReverse},                                // true colour
        {3, TermCell::kDefaultColor, TermCell::kDefaultColor, 0},
    };
    for (const Case& c : cases) {
        const TermCell cell = v->CellAt(0, c.col);
        EXPECT_EQ(cell.fg, c.fg) << c.col;
        EXPECT_EQ(cell.bg, c.bg) << c.col;
        EXPECT_EQ(cell.attrs, c.attrs) << c.col;
    }
    EXPECT_EQ(v->LineText(0), QStringLiteral("RITx"));
}

TEST(CmdViewScreen, Utf8WideAndInvalidBytes)
{
    auto v = BareTerminal();
    v->FeedOutput("h\xC3\xA9llo \xE4\xB8\x96\xE7\x95\x8C!\r\nbad \xFF\xC3 end");
    EXPECT_EQ(v->LineText(0), QStringLiteral("héllo 世界!"));
    EXPECT_EQ(v->CellAt(0, 6).width, 2);
    EXPECT_EQ(v->CellAt(0, 10).ch, U'!');
    EXPECT_TRUE(v->LineText(1).startsWith(QStringLiteral("bad ")));
    EXPECT_TRUE(v->LineText(1).endsWith(QStringLiteral("end")));
}

TEST(CmdViewScreen, ScrollbackKeepsTheNewestLinesAndScrolls)
{
    auto v = BareTerminal();
    const int rows = v->Rows();
    QByteArray out;
    const int total = CCmdView::kScrollbackLines + 2000;
    for (int i = 1; i <= total; ++i)
        out += "line " + QByteArray::number(i) + "\r\n";
    v->FeedOutput(out);
    ASSERT_EQ(v->ScrollbackSize(), CCmdView::kScrollbackLines);
    // The screen shows the last lines and an empty row for the cursor.
    EXPECT_EQ(v->LineText(rows - 2), QStringLiteral("line %1").arg(total));
    const int newestInHistory = total - (rows - 1);
    EXPECT_EQ(v->ScrollbackLine(CCmdView::kScrollbackLines - 1), QStringLiteral("line %1").arg(newestInHistory));
    EXPECT_EQ(v->ScrollbackLine(0), QStringLiteral("line %1").arg(newestInHistory - CCmdView::kScrollbackLines + 1));

    // Scrolling back keeps its place while more output arrives.
    v->ScrollBy(5);
    EXPECT_EQ(v->ScrollOffset(), 5);
    v->FeedOutput("more\r\n");
    EXPECT_EQ(v->ScrollOffset(), 6);
    v->ScrollBy(-100);
    EXPECT_EQ(v->ScrollOffset(), 0);

    // Selection across rows gives the text with line ends.
    v->Select(QPoint(0, rows - 3), QPoint(4, rows - 2));
    EXPECT_EQ(v->SelectedText(), QStringLiteral("line %1\nmore").arg(total));
}

TEST(CmdViewScreen, BurstsOfTextEndLikeLineByLineOutput)
{
    // A burst takes the shortcut through the history; fed one line at a
    // time the same text goes through the emulator. Both must agree.
    struct Case { const char* name; QByteArray before; QByteArray line; int lines; };
    const Case cases[] = {
        {"short lines after a prompt", "$ prompt\r\n$ cat x\r\n", "plain line", 300},
        {"lines that wrap", "$ ", QByteArray(130, 'w') + " tail", 200},
        {"tabs, UTF-8 and wide characters", "", "a\tb\tc h\xC3\xA9 \xE4\xB8\x96\xE7\x95\x8C end", 150},
        {"carriage return overwrites", "", "progress 10%\rdone", 120},
        {"a coloured pen", "\033[31;44m", "coloured text", 120},
        {"more lines than the history keeps", "", "y", CCmdView::kScrollbackLines + 500},
    };
    for (const Case& c : cases) {
        QByteArray burst = c.before;
        for (int i = 0; i < c.lines; ++i)
            burst += c.line + " " + QByteArray::number(i) + "\r\n";
        burst += "$ last";
        auto fast = BareTerminal();
        auto slow = BareTerminal();
        fast->FeedOutput(burst);
        for (const QByteArray& piece : burst.split('\n'))
            slow->FeedOutput(piece + (piece.endsWith("$ last") ? "" : "\n"));
        EXPECT_EQ(fast->ScreenText(), slow->ScreenText()) << c.name;
        EXPECT_EQ(fast->CursorPos(), slow->CursorPos()) << c.name;
        ASSERT_EQ(fast->ScrollbackSize(), slow->ScrollbackSize()) << c.name;
        for (int i = 0; i < fast->ScrollbackSize(); ++i)
            ASSERT_EQ(fast->ScrollbackLine(i), slow->ScrollbackLine(i)) << c.name << " history line " << i;
        for (int col : {0, 5})
            EXPECT_EQ(fast->CellAt(0, col).bg, slow->CellAt(0, col).bg) << c.name;
    }
}

TEST(CmdViewScreen, SuccessiveBurstsKeepTheHistoryOfLineByLineOutput)
{
    // A burst that runs through the whole history leaves its rows to be
    // made when shown; later output, scrolling back, a resize and the
    // alternate screen must all find the same history as line-by-line
    // output would have left.
    auto lines = [](const QByteArray& text, int count, const QByteArray& tag) {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += text + " " + tag + QByteArray::number(i) + "\r\n";
        return out;
    };
    const int k = CCmdView::kScrollbackLines;
    struct Step { QByteArray output; QSize resize; };
    struct Case { const char* name; std::vector<Step> steps; };
    const Case cases[] = {
        {"a flood, then a few lines", {{lines("y", k + 3000, "a"), {}}, {lines("short", 5, "b"), {}}}},
        {"two floods, the second with wrapping lines",
         {{lines("y", k + 100, "a"), {}}, {lines(QByteArray(150, 'w'), k / 2 + 200, "b"), {}}, {"$ ", {}}}},
        {"a flood, then growing and shrinking the screen",
         {{lines("y", k + 50, "a"), {}}, {"", QSize(640, 700)}, {"", QSize(300, 200)}, {lines("z", 40, "b"), {}}}},
        {"a flood, a full-screen program, and more output",
         {{lines("y", k + 10, "a"), {}}, {"\033[?1049h\033[2J\033[HFULL\r\n" + lines("alt", 100, "c"), {}},
          {"\033[?1049l", {}}, {lines("after", 30, "d"), {}}}},
        {"a flood with a line that is not plain ASCII",
         {{lines("y", k + 10, "a") + "h\xC3\xA9llo\r\n" + lines("y", 60, "b"), {}}, {lines("x", 3, "c"), {}}}},
    };
    for (const Case& c : cases) {
        auto fast = BareTerminal();
        auto slow = BareTerminal();
        for (const Step& step : c.steps) {
            if (!step.resize.isEmpty()) {
                fast->resize(step.resize);
                slow->resize(step.resize);
            }
            fast->FeedOutput(step.output);
            const QList<QByteArray> pieces = step.output.split('\n');
            for (qsizetype i = 0; i < pieces.size(); ++i)
                slow->FeedOutput(i + 1 < pieces.size() ? pieces[i] + "\n" : pieces[i]);
        }
        EXPECT_EQ(fast->ScreenText(), slow->ScreenText()) << c.name;
        ASSERT_EQ(fast->ScrollbackSize(), slow->ScrollbackSize()) << c.name;
        // Looking at the oldest rows first, then all of them.
        fast->ScrollBy(fast->ScrollbackSize());
        slow->ScrollBy(slow->ScrollbackSize());
        EXPECT_EQ(fast->ScreenText(), slow->ScreenText()) << c.name << " scrolled back";
        for (int i = 0; i < fast->ScrollbackSize(); ++i)
            ASSERT_EQ(fast->ScrollbackLine(i), slow->ScrollbackLine(i)) << c.name << " history line " << i;
    }
}

TEST(CmdViewScreen, AlternateScreenRestoresTheShellScreen)
{
    auto v = BareTerminal();
    v->FeedOutput("prompt$ vim\r\n");
    v->FeedOutput("\033[?1049h\033[2J\033[HFULL SCREEN");
    EXPECT_TRUE(v->AltScreenActive());
    EXPECT_EQ(v->LineText(0), QStringLiteral("FULL SCREEN"));
    const int history = v->ScrollbackSize();
    v->FeedOutput(QByteArray(200, '\n'));   // scrolling the alternate screen adds no history
    EXPECT_EQ(v->ScrollbackSize(), history);
    v->FeedOutput("\033[?1049l");
    EXPECT_FALSE(v->AltScreenActive());
    EXPECT_EQ(v->LineText(0), QStringLiteral("prompt$ vim"));
}

TEST(CmdViewScreen, ResizeKeepsTextAndCursorInside)
{
    auto v = BareTerminal(QSize(640, 400));
    QByteArray out;
    for (int i = 0; i < 40; ++i)
        out += "row " + QByteArray::number(i) + "\r\n";
    v->FeedOutput(out);
    const int before = v->Rows();
    v->resize(300, 120);
    EXPECT_LT(v->Rows(), before);
    EXPECT_LT(v->CursorPos().y(), v->Rows());
    EXPECT_LT(v->CursorPos().x(), v->Columns());
    v->resize(640, 400);
    EXPECT_EQ(v->Rows(), before);
    // Lines pushed into the history on shrinking come back when it grows.
    EXPECT_EQ(v->LineText(before - 2), QStringLiteral("row 39"));
}

TEST(CmdViewScreen, ShrinkingKeepsCursorAndScrollingRegionOnTheScreen)
{
    // Text at the bottom, the cursor at the top (a program went home): the
    // emulator used to move the cursor above the screen on a shrink, and
    // the next output was written outside it.
    auto v = BareTerminal(QSize(640, 400));
    for (int i = 0; i < v->Rows() + 5; ++i)
        v->FeedOutput("line " + QByteArray::number(i) + "\r\n");
    v->FeedOutput("bottom\033[Htop");
    v->resize(640, 60);
    ASSERT_GE(v->Rows(), 1);
    const QPoint cursor = v->CursorPos();
    EXPECT_GE(cursor.y(), 0);
    EXPECT_LT(cursor.y(), v->Rows());
    v->FeedOutput("\r\nafter");
    EXPECT_TRUE(v->ScreenText().contains(QStringLiteral("after")));
    v->resize(640, 400);
    v->grab();

    // A scrolling region set for the larger screen (a pager) used to reach
    // past the new bottom: the next scroll moved memory outside the screen.
    auto w = BareTerminal(QSize(640, 400));
    w->FeedOutput("\033[10;" + QByteArray::number(w->Rows()) + "r\033[" + QByteArray::number(w->Rows()) + ";1H");
    w->resize(640, 60);
    for (int i = 0; i < 20; ++i)
        w->FeedOutput("scroll " + QByteArray::number(i) + "\r\n");
    EXPECT_TRUE(w->ScreenText().contains(QStringLiteral("scroll 19")));
    w->grab();
}

TEST(CmdViewScreen, ForeignDotSequencesAreSwallowedAndIgnored)
{
    auto v = BareTerminal();
    QSignalSpy spy(v.get(), &CCmdView::dotCommand);
    DotCommand c{QStringLiteral("/tmp"), QStringLiteral(".open"), {QStringLiteral("/etc/passwd")}};
    // Either terminator, split at every byte across two writes (a "\\" left
    // behind when a read ended between ESC and "\\" used to be printed).
    for (const QByteArray end : {QByteArray("\007"), QByteArray("\033\\")}) {
        const QByteArray seq = "\033]7766;" + EncodeDotCommand("not-the-token", c) + end;
        for (int cut = 0; cut <= seq.size(); ++cut) {
            v->FeedOutput("\033[Ha" + seq.left(cut));
            v->FeedOutput(seq.mid(cut) + "b\r\n");
            ASSERT_EQ(v->LineText(0), QStringLiteral("ab")) << cut;
        }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
}

TEST(CmdViewScreen, SequencesWithTooManyParametersLeaveTheTerminalWhole)
{
    // Sequences the emulator cannot hold or answer (these used to end the editor),
    // as a cat of a two-line file would print them, whole or split over
    // two reads.
    auto params = [](int n) {
        QByteArray s;
        for (int i = 1; i <= n; ++i)
            s += (i > 1 ? ";" : "") + QByteArray::number(i);
        return s;
    };
    const QByteArray hostile[] = {
        "\033[" + params(17) + "m", "\033[" + params(20) + "m", "\033[" + params(40) + "m",
        "\033[" + params(100) + "m", "\033[" + params(40) + "H", "\033[" + params(40).replace(';', ':') + "m",
        "\033P" + params(40) + "q#0\033\\", "\033P$q r\033\\", "\033P$qt\007",   // status requests it cannot answer
    };
    {
        // Repeat the last character before any was printed: the emulator
        // used to loop for ever.
        auto v = BareTerminal();
        v->FeedOutput("\033[b\033[2bok\033[2b");
        EXPECT_EQ(v->LineText(0), QStringLiteral("okkk"));
        // A C1 control in UTF-8 at the first column used to move the
        // cursor off the screen.
        v->FeedOutput("\r\n\xC2\x96\xC2\x88x");
        EXPECT_EQ(v->CursorPos().y(), 1);
        EXPECT_GE(v->CursorPos().x(), 1);
        EXPECT_TRUE(v->LineText(1).endsWith(QLatin1Char('x')));
    }
    for (const QByteArray& seq : hostile) {
        for (int cut : {-1, 3, int(seq.size()) / 2}) {
            SCOPED_TRACE(seq.left(12).toStdString() + " cut " + std::to_string(cut));
            auto v = BareTerminal();
            const QByteArray text = "first line\r\n" + seq + "second\r\n";
            if (cut < 0) {
                v->FeedOutput(text);
            } else {
                const int at = int(sizeof "first line\r\n" - 1) + cut;
                v->FeedOutput(text.left(at));
                v->FeedOutput(text.mid(at));
            }
            v->FeedOutput("\033[1mbold\033[0m");
            EXPECT_EQ(v->ScreenText().split(QLatin1Char('\n')).mid(0, 3).join(QLatin1Char('|')),
                      QStringLiteral("first line|second|bold"));
            EXPECT_EQ(v->CellAt(1, 0).attrs, 0);                 // nothing of the sequence applied
            EXPECT_EQ(v->CellAt(2, 0).attrs, AttrBold);          // the emulator still works
            v->grab();
        }
    }
}

TEST(CmdViewScreen, RandomAndHostileBytesNeverCrash)
{
    auto v = BareTerminal();
    const int seconds = qEnvironmentVariableIntValue("SV_FUZZ_SECONDS");
    const quint32 seed = qEnvironmentVariableIsSet("SV_FUZZ_SEED") ? quint32(qEnvironmentVariable("SV_FUZZ_SEED").toUInt())
                       : seconds > 0 ? QRandomGenerator::global()->generate() : 1234;
    SCOPED_TRACE(seed);
    if (seconds > 0)
        std::fprintf(stderr, "fuzz seed %u\n", unsigned(seed));
    QRandomGenerator rng(seed);
    const QByteArray hostile[] = {
        "\033[99999999;99999999H", "\033[?99999h", "\033[38;2;999;999;999m", "\033]0;" + QByteArray(100000, 'x') + "\007",
        "\033P" + QByteArray(50000, 'q') + "\033\\", "\033[" + QByteArray(5000, '1') + "m", "\033]7766;" + QByteArray(3 << 20, 'f'),
        "\007", "\033#8", "\033[5n\033[6n\033[c",
    };
    for (const QByteArray& h : hostile)
        v->FeedOutput(h);
    // SV_FUZZ_SECONDS=N keeps feeding random output for N seconds (a long
    // fuzzing run); by default a short one.
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 200 || clock.elapsed() < seconds * 1000LL; ++round) {
        if (round % 500 == 0 && !qEnvironmentVariableIsSet("SV_FUZZ_NO_RESIZE"))
            v->resize(int(rng.bounded(20, 900)), int(rng.bounded(10, 600)));
        if (round % 50 == 0)
            v->grab();
        QByteArray chunk(int(rng.bounded(1, 4096)), Qt::Uninitialized);
        for (char& ch : chunk) {
            const quint32 r = rng.bounded(100);
            ch = r < 8 ? '\033' : r < 18 ? char("[;?0123456789mHJK"[rng.bounded(17)]) : r < 28 ? char("\r\n\t"[rng.bounded(3)])
               : r < 60 ? char(rng.bounded(0x20, 0x7F)) : char(rng.bounded(256));
        }
        if (qEnvironmentVariableIsSet("SV_FUZZ_DROP"))
            for (char d : qgetenv("SV_FUZZ_DROP"))
                chunk.replace(d, "");
        v->FeedOutput(chunk);
    }
    v->FeedOutput("\033c\033[0mok");
    EXPECT_TRUE(v->ScreenText().contains(QStringLiteral("ok")));
    v->grab();   // paints whatever the screen holds
}

// ---- with a shell ---------------------------------------------------------------

TEST(CmdViewShell, RunsCommandsAndFollowsTheSize)
{
    ShellPane pane;
    ASSERT_TRUE(pane.view->IsShellRunning());
    pane.view->TypeCommandLine(QStringLiteral("echo \"$TERM\" 'quoted' && stty size"));
    const QString size = QStringLiteral("%1 %2").arg(pane.view->Rows()).arg(pane.view->Columns());
    ASSERT_TRUE(pane.ScreenHas(QStringLiteral("xterm-256color quoted")));
    EXPECT_TRUE(pane.ScreenHas(size));
    pane.view->resize(500, 200);
    // Typed once the shell has the terminal back from the last command.
    ASSERT_TRUE(WaitUntil([&] { return pane.view->TypeCommandLine(QStringLiteral("stty size")); }));
    EXPECT_TRUE(pane.ScreenHas(QStringLiteral("%1 %2").arg(pane.view->Rows()).arg(pane.view->Columns())));
    EXPECT_EQ(QDir(pane.view->ShellFolder()).canonicalPath(), QDir(pane.dir.path()).canonicalPath());
}

TEST(CmdViewShell, KeysReachTheShellAndCtrlCStopsAProgram)
{
    ShellPane pane;
    ASSERT_TRUE(pane.Sync());
    pane.view->setFocus();
    QTest::keyClicks(pane.view.get(), "echo k1");
    QTest::keyClick(pane.view.get(), Qt::Key_Left);
    QTest::keyClicks(pane.view.get(), "X");
    QTest::keyClick(pane.view.get(), Qt::Key_Return);
    EXPECT_TRUE(pane.ScreenHas(QStringLiteral("kX1")));

    pane.view->TypeCommandLine(QStringLiteral("sleep 100; echo after-'sleep'"));
    QTest::qWait(300);
    QTest::keyClick(pane.view.get(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(pane.Sync(3000));
    EXPECT_FALSE(pane.view->ScreenText().contains(QStringLiteral("after-sleep")));
}

TEST(CmdViewShell, AFloodEndsWithItsLastLinesOnScreenAndInTheHistory)
{
    ShellPane pane;
    ASSERT_TRUE(pane.Sync());
    const int total = 300000;
    pane.view->TypeCommandLine(QStringLiteral("seq 1 %1; echo flood-'over'").arg(total));
    ASSERT_TRUE(pane.ScreenHas(QStringLiteral("flood-over"), 60000));
    // The screen ends with the last numbers, the marker and the prompt; the
    // history holds the numbers just before them, in order.
    int markerRow = -1;
    for (int r = 0; r < pane.view->Rows(); ++r)
        if (pane.view->LineText(r) == QStringLiteral("flood-over"))
            markerRow = r;
    ASSERT_GT(markerRow, 1);
    EXPECT_EQ(pane.view->LineText(markerRow - 1), QString::number(total));
    const int firstOnScreen = pane.view->LineText(0).toInt();
    ASSERT_GT(firstOnScreen, CCmdView::kScrollbackLines);
    EXPECT_EQ(firstOnScreen, total - markerRow + 1);
    const int history = pane.view->ScrollbackSize();
    ASSERT_EQ(history, CCmdView::kScrollbackLines);
    for (int i : {0, 1, history / 2, history - 1})
        EXPECT_EQ(pane.view->ScrollbackLine(i), QString::number(firstOnScreen - history + i)) << i;
}

TEST(CmdViewShell, CtrlCStopsAFlood)
{
    ShellPane pane;
    ASSERT_TRUE(pane.Sync());
    pane.view->setFocus();
    pane.view->TypeCommandLine(QStringLiteral("yes flooding"));
    ASSERT_TRUE(pane.ScreenHas(QStringLiteral("flooding")));
    QTest::qWait(300);
    QTest::keyClick(pane.view.get(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return pane.view->ShellInForeground(); }, 5000));
    EXPECT_TRUE(pane.Sync(5000));
}

TEST(CmdViewShell, APaneClosedDuringAFloodEndsAtOnce)
{
    // The terminal's reader thread waits for room while nobody takes its
    // output; closing the pane must wake it, end the shell and return.
    auto pane = std::make_unique<ShellPane>();
    ASSERT_TRUE(pane->Sync());
    pane->view->TypeCommandLine(QStringLiteral("yes flooding"));
    ASSERT_TRUE(pane->ScreenHas(QStringLiteral("flooding")));
    QThread::msleep(500);   // no event loop: the inbox fills up
    QElapsedTimer clock;
    clock.start();
    pane.reset();
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST(CmdViewShell, OutputBeforeTheShellEndsIsShownBeforeTheNotice)
{
    ShellPane pane;
    ASSERT_TRUE(pane.Sync());
    QSignalSpy started(pane.view.get(), &CCmdView::shellStarted);
    QTest::qWait(1100);   // not a shell that fails at once
    pane.view->TypeCommandLine(QStringLiteral("seq 1 200000; exit 4"));
    ASSERT_TRUE(WaitUntil([&] { return started.count() == 1; }, 30000));
    int last = -1, notice = -1;
    for (int r = 0; r < pane.view->Rows(); ++r) {
        if (pane.view->LineText(r) == QStringLiteral("200000"))
            last = r;
        if (pane.view->LineText(r).contains(QStringLiteral("status 4")))
            notice = r;
    }
    ASSERT_GE(last, 0) << pane.view->ScreenText().toStdString();
    EXPECT_GT(notice, last);
    EXPECT_EQ(pane.view->LineText(last - 1), QStringLiteral("199999"));
}

TEST(CmdViewShell, TypedLinesReachOnlyTheShellPromptAndCtrlSNeverFreezes)
{
    // Used to be: a typed line appended to whatever was half-typed, typed
    // into a running program, and Ctrl+S stopping the output until Ctrl+Q.
    ShellPane pane;
    ASSERT_TRUE(pane.Sync());
    pane.view->setFocus();

    QTest::keyClicks(pane.view.get(), "echo PARTIAL");
    QTest::keyClick(pane.view.get(), Qt::Key_Left);
    ASSERT_TRUE(pane.view->TypeCommandLine(QStringLiteral("echo typed-'alone'")));
    EXPECT_TRUE(pane.ScreenHas(QStringLiteral("typed-alone")));
    EXPECT_FALSE(pane.view->ScreenText().contains(QStringLiteral("PARTIA")));

    ASSERT_TRUE(pane.view->TypeCommandLine(QStringLiteral("cat")));
    ASSERT_TRUE(WaitUntil([&] { return !pane.view->ShellInForeground(); }));
    EXPECT_FALSE(pane.view->TypeCommandLine(QStringLiteral("echo into-'cat'")));
    // Ctrl+C again every half second: one typed while the shell was still
    // handing the terminal over to cat may reach it as a plain character.
    QElapsedTimer sinceInterrupt;
    QTest::keyClick(pane.view.get(), Qt::Key_C, Qt::ControlModifier);
    sinceInterrupt.start();
    ASSERT_TRUE(WaitUntil([&] {
        if (pane.view->ShellInForeground())
            return true;
        if (sinceInterrupt.elapsed() > 500) {
            QTest::keyClick(pane.view.get(), Qt::Key_C, Qt::ControlModifier);
            sinceInterrupt.restart();
        }
        return false;
    }, 20000));
    ASSERT_TRUE(pane.Sync());
    EXPECT_FALSE(pane.view->ScreenText().contains(QStringLiteral("into-cat")));

    QTest::keyClick(pane.view.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(pane.view->TypeCommandLine(QStringLiteral("stty -a | grep -o -- '-ixon'; echo flow-'checked'")));
    ASSERT_TRUE(pane.ScreenHas(QStringLiteral("flow-checked"), 3000));
    EXPECT_TRUE(pane.view->ScreenText().contains(QStringLiteral("-ixon")));
}

TEST(CmdViewShell, ExitStartsAFreshShell)
{
    ShellPane pane;
    ASSERT_TRUE(pane.Sync());
    QSignalSpy ended(pane.view.get(), &CCmdView::shellEnded);
    QSignalSpy started(pane.view.get(), &CCmdView::shellStarted);
    QTest::qWait(1100);   // not a shell that fails at once
    pane.view->TypeCommandLine(QStringLiteral("exit 3"));
    ASSERT_TRUE(WaitUntil([&] { return started.count() == 1; }));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).toInt(), 3);
    EXPECT_TRUE(pane.view->ScreenText().contains(QStringLiteral("a new shell is starting")));
    EXPECT_TRUE(pane.Sync());
}

TEST(CmdViewShell, DotCommandsArriveWithTheirArguments)
{
    ShellPane pane;
    ASSERT_TRUE(pane.Sync());
    QSignalSpy spy(pane.view.get(), &CCmdView::dotCommand);
    pane.view->TypeCommandLine(QStringLiteral("mkdir -p 'sub dir' && cd 'sub dir' && .open a.txt 'b c.txt' \"it's\""));
    ASSERT_TRUE(WaitUntil([&] { return spy.count() == 1; }));
    const DotCommand cmd = spy.at(0).at(0).value<DotCommand>();
    EXPECT_EQ(cmd.word, QStringLiteral(".open"));
    EXPECT_EQ(cmd.args, (QStringList{"a.txt", "b c.txt", "it's"}));
    EXPECT_EQ(QDir(cmd.folder).canonicalPath(), QDir(pane.dir.filePath("sub dir")).canonicalPath());

    pane.view->TypeCommandLine(QStringLiteral(".about"));
    EXPECT_TRUE(pane.ScreenHas(QStringLiteral("Scrivlet")));
    pane.view->TypeCommandLine(QStringLiteral(".foo bar; nosuchcommand-xyz"));
    ASSERT_TRUE(pane.ScreenHas(QStringLiteral("nosuchcommand-xyz: command not found")));
    EXPECT_FALSE(pane.view->ScreenText().contains(QStringLiteral(".foo: command not found")));
    ASSERT_TRUE(WaitUntil([&] { return spy.count() == 3; }));
    EXPECT_EQ(spy.at(2).at(0).value<DotCommand>().word, QStringLiteral(".foo"));
}

TEST(CmdViewShell, StartupScriptSeesTheStartFolder)
{
    QTemporaryDir programDir;
    QFile init(programDir.filePath(QStringLiteral("initcmd.sh")));
    ASSERT_TRUE(init.open(QIODevice::WriteOnly));
    init.write("echo \"init saw [$SVINITPATH] in $(pwd)\"\n");
    init.close();
    QTemporaryDir docs;
    const QString file = docs.filePath(QStringLiteral("main.c"));

    ShellConfig config = ShellConfig::FromEnvironment(programDir.path(), {QStringLiteral("-x"), file, QStringLiteral("other")});
    EXPECT_EQ(config.startFolder, docs.path() + QLatin1Char('/'));
    EXPECT_TRUE(ShellConfig::FromEnvironment(programDir.path(), {QStringLiteral("plain.txt")}).startFolder.isEmpty());
    EXPECT_TRUE(ShellConfig::FromEnvironment(programDir.path(), {}).startFolder.isEmpty());

    ShellPane pane(config);
    EXPECT_TRUE(pane.ScreenHas(QStringLiteral("init saw [%1/] in %1").arg(docs.path())));
}

TEST(CmdViewShell, CopyAndBracketedPaste)
{
    ShellPane pane;
    ASSERT_TRUE(pane.Sync());
    // cat -v shows the paste markers a program asked for with mode 2004.
    pane.view->TypeCommandLine(QStringLiteral("printf '\\033[?2004h'; cat -v"));
    QTest::qWait(300);
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted text"));
    pane.view->paste();
    QTest::keyClick(pane.view.get(), Qt::Key_Return);
    EXPECT_TRUE(pane.ScreenHas(QStringLiteral("^[[200~pasted text^[[201~")));
    QTest::keyClick(pane.view.get(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(pane.Sync());

    pane.view->Select(QPoint(0, 0), QPoint(pane.view->Columns(), 0));
    pane.view->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), pane.view->LineText(0));
}

TEST(CmdViewShell, OpenAndAboutWorkInEveryShell)
{
    // scripts/deps.sh installs dash, zsh and fish; a missing one fails here
    // rather than passing unseen.
    for (const char* name : {"bash", "dash", "zsh", "fish"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        ASSERT_FALSE(program.isEmpty()) << name << " is not installed";
        ShellConfig config;
        config.program = program;
        ShellPane pane(config);
        ASSERT_TRUE(pane.Sync(10000)) << name << ": " << pane.view->ScreenText().toStdString();
        QSignalSpy spy(pane.view.get(), &CCmdView::dotCommand);
        // A folder whose name needs quoting in every shell's own way.
        const QString folder = pane.dir.filePath(QStringLiteral("it's a \\ dir\\"));
        ASSERT_TRUE(QDir().mkpath(folder));
        pane.view->TypeCommandLine(QStringLiteral("cd -- %1 && .open a.txt 'b c.txt'").arg(pane.view->QuoteForShell(folder)));
        ASSERT_TRUE(WaitUntil([&] { return spy.count() == 1; }, 10000)) << name << ": " << pane.view->ScreenText().toStdString();
        const DotCommand cmd = spy.at(0).at(0).value<DotCommand>();
        EXPECT_EQ(cmd.word, QStringLiteral(".open")) << name;
        EXPECT_EQ(cmd.args, (QStringList{"a.txt", "b c.txt"})) << name;
        EXPECT_EQ(QDir(cmd.folder).canonicalPath(), QDir(folder).canonicalPath()) << name;
        ASSERT_TRUE(WaitUntil([&] { return pane.view->TypeCommandLine(QStringLiteral(".ABOUT")); })) << name;
        EXPECT_TRUE(pane.ScreenHas(QStringLiteral("Scrivlet"), 10000)) << name << ": " << pane.view->ScreenText().toStdString();
    }
}
