#pragma once
// The Command pane: the user's shell in a pseudo-terminal, its screen kept by
// libvterm and painted here.
//
// What it offers the rest of the editor:
//  - TypeCommandLine: a line handed to the shell as if typed and ended with
//    Enter (external tools, Switch Command Window Directory);
//  - dotCommand: ".open", ".about" and any other word beginning with "."
//    typed at the prompt (see ShellHook.h); ".about" is answered here, the
//    rest is announced;
//  - SlavePath: the terminal device, so a tool's process can print into the
//    pane as a console program shares its console.
//
// The shell ending (exit, Ctrl+D, a crash) does not end the editor: the pane
// says so and starts a fresh shell. A shell that keeps failing at once is
// given up after a few tries, with a message in the pane.
//
// The terminal is read by a thread of its own (see Pty.h); everything else
// runs on the interface thread. Output is taken in slices of a few
// milliseconds, one per event-loop turn, so a burst of output never
// stops the window from repainting or taking keys. Plain text is laid out
// once per frame, just before the paint (or when the screen is read), and
// lines that scroll through the whole history in one go are counted rather
// than laid out; painting is limited to the screen's refresh rate.
#include <QElapsedTimer>
#include <QHash>
#include <QPoint>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "tools/EscapeSanitizer.h"
#include "tools/ShellHook.h"

#include <vterm.h>

class PtyProcess;
class QScrollBar;
class TempFolder;
class QTimer;

// How the shell is started.
struct ShellConfig {
    QString program;          // the shell; empty: $SHELL, else bash, else sh
    QString initScript;       // start-up script (initcmd.sh), run first when present
    QString startFolder;      // first folder and SVINITPATH (with trailing "/"); empty: none
    bool userStartupFile = true;   // read the user's ~/.bashrc / ~/.zshrc

    // The shell from the environment, initcmd.sh in `programDir`, and the
    // folder of the first file on the editor's command line (`arguments`
    // without the program name; options starting with "-" are skipped).
    static ShellConfig FromEnvironment(const QString& programDir, const QStringList& arguments);
};

// One character cell as the view keeps it (screen and scrollback alike).
struct TermCell {
    char32_t ch = 0;             // 0: blank
    uint32_t fg = kDefaultColor; // 0xRRGGBB, or kDefaultColor
    uint32_t bg = kDefaultColor;
    uint8_t attrs = 0;           // TermAttr bits
    uint8_t width = 1;           // 2 for the first half of a wide character, 0 for the second
    static constexpr uint32_t kDefaultColor = 0x1000000;
};
enum TermAttr : uint8_t { AttrBold = 1, AttrUnderline = 2, AttrItalic = 4, AttrReverse = 8, AttrStrike = 16, AttrBlink = 32 };

class CCmdView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollbackLines = 10000;

    // startShell false: a terminal without a shell (tests feed it output).
    explicit CCmdView(const ShellConfig& config, QWidget* parent = nullptr, bool startShell = true);
    ~CCmdView() override;

    // Types `text` followed by Enter (a CR is added unless it ends with one),
    // after discarding whatever is half-typed at the prompt. False, and
    // nothing typed, when no shell runs or a program it started has the
    // terminal (an editor, a pager, a build): the text would go to it.
    bool TypeCommandLine(const QString& text);
    bool ShellInForeground() const;
    // `text` quoted for the pane's shell (see ShellQuote).
    QString QuoteForShell(const QString& text) const { return ShellQuote(text, shellKind); }
    // Bytes as if the shell had printed them (the read path uses it too).
    void FeedOutput(const QByteArray& bytes);
    // Output of a program that wrote through a pipe rather than the
    // terminal: line ends become CR LF as the terminal would make them.
    void ShowProgramOutput(const QByteArray& bytes);
    // Every byte the shell's terminal prints from now on (private sequences
    // removed) also goes to `tap`; an empty function ends it.
    using OutputTap = std::function<void(const char* bytes, size_t len)>;
    void SetOutputTap(OutputTap tap) { outputTap = std::move(tap); }
    // Text of the logical line at visible row `row`: rows that the terminal
    // wrapped (full to the last column) are joined with their neighbours.
    QString LogicalLineAt(int row) const;

    bool IsShellRunning() const;
    QString SlavePath() const;
    // The shell's current folder; empty when unknown.
    QString ShellFolder() const;
    // Starts a shell when none runs (after a failure was given up).
    bool StartShell(QString* error = nullptr);

    // ---- screen state, for tests and the benchmark -------------------------
    int Rows() const { return rows; }
    int Columns() const { return cols; }
    // Text of screen row `row` (0 = top of the live screen), trailing blanks cut.
    QString LineText(int row) const;
    QString ScreenText() const;       // all rows, joined by "\n"
    TermCell CellAt(int row, int col) const;
    int ScrollbackSize() const { return HistorySize(); }
    QString ScrollbackLine(int index) const;    // 0 = oldest kept
    bool AltScreenActive() const { return altScreen; }
    QPoint CursorPos() const;         // x = column, y = row
    int ScrollOffset() const { return scrollOffset; }   // lines scrolled back from the bottom
    void ScrollBy(int lines);         // positive: back into the history
    // Selection in terms of visible rows (of the current scroll position).
    void Select(QPoint from, QPoint to);
    QString SelectedText() const;
    int LongestStallMs() const { return longestStall; }
    void ResetStallMeter() { longestStall = 0; }
    qint64 BytesProcessed() const { return bytesProcessed; }

public slots:
    // Copy the selection; paste the clipboard (bracketed when the program asked).
    void copy();
    void paste();

signals:
    // A dot command typed at the prompt (queued: the handler may open
    // dialogs without re-entering the terminal).
    void dotCommand(const DotCommand& command);
    void shellStarted();
    // A line of output was double-clicked (its text, wrapped rows joined).
    void lineDoubleClicked(const QString& text);
    void shellEnded(int status);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    friend struct VTermCallbacks;
    void OnReadyRead();
    void OnShellFinished(int status);
    void WriteToShell(const QByteArray& bytes);
    void FeedTerminal(const char* bytes, size_t len);
    void FeedEmulator(const char* bytes, size_t len);   // screened bytes only
    void OnSequenceBody(const QByteArray& body);
    void ScheduleRepaint();
    void UpdateGeometry();
    void UpdateScrollBar();
    void ToBottom();
    void Flash();
    void SetFonts();

    // rows of the combined history + screen; absolute row numbers count
    // lines ever pushed, so a selection stays on its text while the
    // history grows
    qint64 AbsoluteRow(int visibleRow) const;
    void RowCells(qint64 absRow, std::vector<TermCell>& out) const;
    TermCell ConvertCell(const VTermScreenCell& c) const;
    QPoint CellAtPixel(QPoint p) const;
    bool MouseReporting() const { return mouseMode != 0; }

    // A history row: cells, or (for plain ASCII text from a burst, made
    // into cells only when shown) the text with the pen it was written in.
    struct HistoryRow {
        std::vector<TermCell> cells;
        QByteArray ascii;           // shared by the rows of one burst
        int asciiFrom = 0, asciiLen = 0;
        TermCell pen;
        bool isAscii = false;
    };
    static void HistoryCells(const HistoryRow& row, std::vector<TermCell>& out);
    // Output that only prints text and line ends (see FeedPlainText).
    static size_t PlainTextPrefix(const char* bytes, size_t len);
    void FeedPlainText(const char* bytes, size_t len);
    // Plain text waiting for FeedPlainText: consecutive plain output up to
    // the next paint goes through it at once, so lines that scroll away
    // unseen are counted rather than laid out.
    void FlushPlainText();
    void FeedFromShell(const QByteArray& bytes);
    void RenderPlainLine(const char* bytes, size_t len, const TermCell& pen);
    TermCell CurrentPen() const;
    void AppendHistory(std::vector<TermCell>&& line);
    void AppendHistory(HistoryRow&& row);
    // The kept lines of a burst that starts an empty history, counted
    // rather than made into rows: in a flood the next burst replaces them
    // before anything shows them. False (nothing done) unless every line is
    // printable ASCII.
    bool DeferRows(const QByteArray& block, const TermCell& pen);
    // Makes the counted rows; every reader of a history row calls it.
    void BuildDeferredRows() const;
    int HistorySize() const
    {
        Settle();
        return int(scrollback.size()) + (deferred.active ? deferred.rows : 0);
    }
    // Lays out plain text still waiting (see OnReadyRead) before the screen
    // or the history is read; it changes what is shown only as the next
    // paint would, so queries may do it.
    void Settle() const
    {
        if (!pendingPlain.isEmpty())
            const_cast<CCmdView*>(this)->FlushPlainText();
    }

    // libvterm callbacks
    int PushLine(int ncols, const VTermScreenCell* cells);
    int PopLine(int ncols, VTermScreenCell* cells);

    ShellConfig config;
    VTerm* vt = nullptr;
    VTermScreen* vtScreen = nullptr;
    PtyProcess* pty = nullptr;
    std::unique_ptr<TempFolder> rcDir;
    QByteArray token;
    DotSequenceScanner scanner;
    EscapeSanitizer sanitizer;
    OutputTap outputTap;
    QByteArray pendingPlain;
    ShellKind shellKind = ShellKind::Posix;
    bool crPending = false;          // ShowProgramOutput: the last piece ended in CR
    QScrollBar* scrollBar = nullptr;
    QTimer* repaintTimer = nullptr;
    QTimer* readTimer = nullptr;
    QTimer* flashTimer = nullptr;

    int rows = 24, cols = 80;
    qreal cellW = 8;
    int cellH = 16, ascent = 12;
    QFont fonts[4];                 // regular, bold, italic, bold italic
    mutable QHash<char32_t, bool> inFont;
    // The faces as glyph tables, and the glyph of each character drawn so
    // far (0: the face lacks it); glyphRuns: the face is drawn by glyphs.
    static constexpr quint32 kUnknownGlyph = 0xFFFFFFFF;
    QRawFont rawFonts[4];
    bool glyphRuns[4] = {};
    mutable quint32 asciiGlyphs[4][128];
    mutable QHash<char32_t, quint32> glyphIndex[4];
    quint32 GlyphOf(int fontIndex, char32_t ch) const;

    std::deque<HistoryRow> scrollback;
    // The oldest rows of the history when they are not made yet (see
    // DeferRows); `scrollback` holds the rows after them.
    struct DeferredRows {
        QByteArray block;           // the lines, each ending in "\n"
        TermCell pen;
        int cols = 0;               // the width they were laid out at
        int rows = 0;               // rows they make within the history
        qint64 skipRows = 0;        // their first rows, beyond the history
        bool active = false;
    } deferred;
    qint64 dropped = 0;             // history lines dropped from the front
    int scrollOffset = 0;
    bool historyChanged = false;    // the scroll bar needs the new size

    bool altScreen = false;
    bool cursorVisible = true;
    int cursorShape = 1;
    bool reverseScreen = false;
    int mouseMode = 0;
    bool flashing = false;
    bool focused = false;

    bool selecting = false;
    bool hasSelection = false;
    qint64 selAnchorRow = 0, selEndRow = 0;
    int selAnchorCol = 0, selEndCol = 0;
    int mouseButtons = 0;

    int quickFailures = 0;          // shells that ended right after starting
    QElapsedTimer shellClock;
    QElapsedTimer lastSlice;        // when output was last taken
    QElapsedTimer stallClock;
    int longestStall = 0;
    qint64 bytesProcessed = 0;
    bool destroying = false;
};
