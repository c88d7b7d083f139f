/*
 * A terminal widget that runs the user's shell on a pseudo-terminal, emulates the screen with
 * libvterm and keeps its own scrollback history. Output flows from PtyProcess::readyRead into
 * OnReadyRead in time-boxed slices, then through the sequence scanner (which pulls out dot-command
 * bodies), the sanitizer and FeedEmulator, which queues runs of plain text in pendingPlain and
 * writes everything else to libvterm in order. Queued text is laid out by FlushPlainText, and
 * FeedPlainText may put the lines of a long flood straight into the history. Rows are numbered
 * absolutely: dropped counts the rows lost from the front of the history, so selections keep
 * pointing at the same text while output scrolls.
 */
#include "tools/CmdView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include "config/StringTable.h"
#include "platform/TempFolder.h"
#include "tools/Pty.h"
#include "tools/TerminalResize.h"


namespace {

// Bytes taken per read call: a copy from the terminal's inbox (see Pty.h),
// small enough that the clock is looked at often within a slice.
constexpr int kReadSlice = 128 * 1024;
// Output that arrives within this long of the last slice waits for the end
// of it: a flood then costs the interface thread a few turns per frame
// rather than one per piece the kernel hands over.
constexpr qint64 kMinSliceGapMs = 4;
// Output taken in one event-loop turn: for at most this long, and at most
// this many bytes of plain text, whose layout follows in the same turn. Both
// keep a turn within a few milliseconds, so the window paints and takes keys
// at the display's rate while a program floods the terminal.
constexpr qint64 kReadBudgetNs = 3000000;
// Upper bound for pendingPlain: FeedEmulator flushes before an append would pass it, and
// OnReadyRead reads no slice that could push it over, so one layout normally covers at most 1 MiB
// of text.
constexpr qsizetype kMaxPendingPlain = 1 << 20;
// A shell that ends within this many milliseconds of its start counts as a quick failure;
// OnShellFinished gives up restarting after kMaxQuickFailures of them in a row.
constexpr int kQuickFailureMs = 1000;
constexpr int kMaxQuickFailures = 3;

// The same black on white that the constructor gives libvterm as its default colours; cells marked
// with TermCell::kDefaultColor are painted with these, swapped for a reverse screen or a bell
// flash.
const QColor kDefaultFg(0, 0, 0);
const QColor kDefaultBg(255, 255, 255);

// Packs the colour as 0xRRGGBB in the low 24 bits; e.g. red 255, green 128, blue 0 gives 0xFF8000.
uint32_t PackColor(const VTermColor& c)
{
    return (uint32_t(c.rgb.red) << 16) | (uint32_t(c.rgb.green) << 8) | uint32_t(c.rgb.blue);
}

// Undoes PackColor; a value carrying the kDefaultColor bit means the caller's default, which
// paintEvent chooses after applying reverse screen and flashing.
QColor ColorOf(uint32_t packed, const QColor& def)
{
    if (packed & TermCell::kDefaultColor)
        return def;
    return QColor((packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF);
}

// Cells with the same colours and attributes are drawn as one run in paintEvent; character and
// width are not compared because the run loop handles each cell's character itself.
bool SameLook(const TermCell& a, const TermCell& b)
{
    return a.fg == b.fg && a.bg == b.bg && a.attrs == b.attrs;
}

// An empty cell (ch 0) reads as a space so copied text keeps its columns; callers cut the trailing
// spaces afterwards.
QString CellText(const TermCell& c)
{
    if (c.ch == 0)
        return QStringLiteral(" ");
    return QString::fromUcs4(&c.ch, 1);
}

} // namespace

// ---- libvterm callbacks ------------------------------------------------------

struct VTermCallbacks {
    // Screen changes only schedule a repaint; the repaint timer folds any number of them into one
    // paint per display refresh.
    static int Damage(VTermRect, void* user)
    {
        static_cast<CCmdView*>(user)->ScheduleRepaint();
        return 1;
    }
    static int MoveCursor(VTermPos, VTermPos, int, void* user)
    {
        static_cast<CCmdView*>(user)->ScheduleRepaint();
        return 1;
    }
    static int SetTermProp(VTermProp prop, VTermValue* val, void* user)
    {
        auto* v = static_cast<CCmdView*>(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: v->cursorVisible = val->boolean; break;
        // Switching screens returns the view to the live screen and drops the selection, whose
        // absolute rows belong to the other screen; UpdateScrollBar then offers no history range
        // while the alternate screen is up.
        case VTERM_PROP_ALTSCREEN:
            v->altScreen = val->boolean;
            v->scrollOffset = 0;
            v->hasSelection = false;
            v->UpdateScrollBar();
            break;
        case VTERM_PROP_REVERSE: v->reverseScreen = val->boolean; break;
        case VTERM_PROP_CURSORSHAPE: v->cursorShape = val->number; break;
        case VTERM_PROP_MOUSE: v->mouseMode = val->number; break;
        default: break;
        }
        v->ScheduleRepaint();
        return 1;
    }
    static int Bell(void* user)
    {
        static_cast<CCmdView*>(user)->Flash();
        return 1;
    }
    // libvterm hands over the top row when it scrolls off the screen; PopLine is asked for rows
    // back when the screen grows and answers 0 when the history is empty.
    static int PushLine(int ncols, const VTermScreenCell* cells, void* user)
    {
        return static_cast<CCmdView*>(user)->PushLine(ncols, cells);
    }
    static int PopLine(int ncols, VTermScreenCell* cells, void* user)
    {
        return static_cast<CCmdView*>(user)->PopLine(ncols, cells);
    }
    // Bytes that libvterm generates itself (encoded keys, mouse reports, bracketed-paste markers,
    // answers to queries) go to the shell unchanged.
    static void Output(const char* s, size_t len, void* user)
    {
        static_cast<CCmdView*>(user)->WriteToShell(QByteArray(s, qsizetype(len)));
    }
};

namespace {
// Filled positionally in the field order of VTermScreenCallbacks; the two null entries leave those
// events unhandled here.
const VTermScreenCallbacks kScreenCallbacks = {
    &VTermCallbacks::Damage,   nullptr,
    &VTermCallbacks::MoveCursor, &VTermCallbacks::SetTermProp,
    &VTermCallbacks::Bell,     nullptr,
    &VTermCallbacks::PushLine, &VTermCallbacks::PopLine,
};
} // namespace

// ---- configuration -----------------------------------------------------------

ShellConfig ShellConfig::FromEnvironment(const QString& programDir, const QStringList& arguments)
{
    // The init script is looked for beside the program; the start folder comes from the first
    // argument that is not an option.
    ShellConfig c;
    c.initScript = QDir(programDir).filePath(QStringLiteral("initcmd.sh"));
    for (const QString& arg : arguments) {
        if (arg.startsWith(QLatin1Char('-')))
            continue;
        // Only the first file counts, and only when it names a folder.
        if (arg.contains(QLatin1Char('/'))) {
            // Keeps the part up to and including the last slash and makes it absolute, e.g.
            // "src/main.c" gives the current folder plus "src/"; a first argument without a slash
            // leaves the start folder empty.
            QString folder = QFileInfo(arg.left(arg.lastIndexOf(QLatin1Char('/')) + 1)).absoluteFilePath();
            if (!folder.endsWith(QLatin1Char('/')))
                folder += QLatin1Char('/');
            c.startFolder = folder;
        }
        break;
    }
    return c;
}

namespace {

// Tries the configured program, then $SHELL, then /bin/bash and /bin/sh, returning the first that
// is an executable file; when none is, the first candidate is returned as given and the start then
// fails with that path.
QString ChooseShell(const QString& wanted)
{
    QStringList candidates;
    if (!wanted.isEmpty())
        candidates << wanted;
    const QString env = qEnvironmentVariable("SHELL");
    if (!env.isEmpty())
        candidates << env;
    candidates << QStringLiteral("/bin/bash") << QStringLiteral("/bin/sh");
    for (const QString& c : candidates) {
        const QFileInfo fi(c);
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    return candidates.first();
}

} // namespace

// ---- construction --------------------------------------------------------------

CCmdView::CCmdView(const ShellConfig& cfg, QWidget* parent, bool startShell) : QWidget(parent), config(cfg)
{
    setObjectName(QStringLiteral("commandPane"));
    setAccessibleName(QStringLiteral("Command"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(0, 0);
    setCursor(Qt::IBeamCursor);
    SetFonts();

    scrollBar = new QScrollBar(Qt::Vertical, this);
    scrollBar->setObjectName(QStringLiteral("commandScrollBar"));
    scrollBar->setAccessibleName(QStringLiteral("Command history"));
    scrollBar->setCursor(Qt::ArrowCursor);
    scrollBar->setFocusPolicy(Qt::NoFocus);
    // The bar's value counts from the top of the history while scrollOffset counts rows back from
    // the live screen: with 500 history rows, value 500 is offset 0 and value 0 is offset 500.
    connect(scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        const int offset = scrollBar->maximum() - value;
        if (offset != scrollOffset) {
            scrollOffset = offset;
            update();
        }
    });

    repaintTimer = new QTimer(this);
    repaintTimer->setSingleShot(true);
    // Buffered plain text is laid out first so that the history size, and with it the scroll bar,
    // already include it when the paint runs.
    connect(repaintTimer, &QTimer::timeout, this, [this] {
        FlushPlainText();
        if (historyChanged) {
            historyChanged = false;
            UpdateScrollBar();
        }
        update();
    });
    // Runs the next read slice on a later event-loop turn, either at once (0 ms) or after what is
    // left of kMinSliceGapMs.
    readTimer = new QTimer(this);
    readTimer->setSingleShot(true);
    connect(readTimer, &QTimer::timeout, this, &CCmdView::OnReadyRead);
    flashTimer = new QTimer(this);
    flashTimer->setSingleShot(true);
    // Length of the visual bell: paintEvent swaps the default colours while flashing is set.
    flashTimer->setInterval(120);
    connect(flashTimer, &QTimer::timeout, this, [this] {
        flashing = false;
        update();
    });

    // Made at the initial size; UpdateGeometry resizes the emulator and the pty once the widget
    // knows its own size.
    vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &VTermCallbacks::Output, this);
    vtScreen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(vtScreen, &kScreenCallbacks, this);
    vterm_screen_set_damage_merge(vtScreen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(vtScreen, 1);
    VTermState* state = vterm_obtain_state(vt);
    VTermColor fg, bg;
    vterm_color_rgb(&fg, 0, 0, 0);
    vterm_color_rgb(&bg, 255, 255, 255);
    vterm_state_set_default_colors(state, &fg, &bg);
    // Bold text keeps its colour rather than turning into the bright variant, matching the bold
    // faces SetFonts prepares.
    vterm_state_set_bold_highbright(state, 0);
    vterm_screen_reset(vtScreen, 1);

    // 128 random bits, hex-encoded to 32 characters and handed to the shell as SCRIVLET_DOT_TOKEN;
    // OnSequenceBody acts only on sequence bodies that DecodeDotCommand accepts against this
    // token.
    quint64 t[2] = {QRandomGenerator::system()->generate64(), QRandomGenerator::system()->generate64()};
    token = QByteArray(reinterpret_cast<const char*>(t), sizeof t).toHex();

    pty = new PtyProcess(this);
    // While a slice of a burst is still to come (readTimer), that slice
    // takes the waiting output: the terminal stays readable all the while,
    // and taking it here as well would make two slices of one turn.
    connect(pty, &PtyProcess::readyRead, this, [this] {
        if (readTimer->isActive())
            return;
        // Without a previous slice, since equals the gap and the output is read at once; e.g.
        // output arriving 1 ms after a slice waits 3 ms on readTimer, and further readyRead
        // signals meanwhile are ignored.
        const qint64 since = lastSlice.isValid() ? lastSlice.elapsed() : kMinSliceGapMs;
        if (since >= kMinSliceGapMs)
            OnReadyRead();
        else
            readTimer->start(int(kMinSliceGapMs - since));
    });
    connect(pty, &PtyProcess::finished, this, &CCmdView::OnShellFinished);

    // Sets rows and cols from the widget before StartShell, which passes them to the pty.
    UpdateGeometry();
    if (startShell) {
        QString error;
        // A failed start is shown in the terminal itself; FeedOutput lays it out at once.
        if (!StartShell(&error))
            FeedOutput(("\r\n" + error + "\r\n").toUtf8());
    }
}

CCmdView::~CCmdView()
{
    // The pty is disconnected before it is deleted so no signal from it reaches a view being torn
    // down; the flag also makes OnShellFinished do nothing. The emulator is freed last because the
    // pty's teardown may still go through code that uses it.
    destroying = true;
    disconnect(pty, nullptr, this, nullptr);
    delete pty;
    pty = nullptr;
    vterm_free(vt);
}

void CCmdView::SetFonts()
{
    // Four faces indexed by bold (1) plus italic (2), the same index paintEvent computes from a
    // cell's attributes.
    QFont base = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    base.setStyleHint(QFont::TypeWriter);
    base.setKerning(false);
    base.setHintingPreference(QFont::PreferFullHinting);
    fonts[0] = base;
    fonts[1] = base;
    fonts[1].setBold(true);
    fonts[2] = base;
    fonts[2].setItalic(true);
    fonts[3] = fonts[1];
    fonts[3].setItalic(true);
    setFont(base);
    const QFontMetricsF fm(base);
    // Cell width is the average advance of ten M's, so a fractional width is kept; a metric below
    // one pixel falls back to 8. Positions in paintEvent multiply by this value, so the grid does
    // not drift.
    cellW = fm.horizontalAdvance(QStringLiteral("MMMMMMMMMM")) / 10.0;
    if (cellW < 1)
        cellW = 8;
    cellH = qMax(1, int(std::ceil(fm.height())));
    ascent = int(std::ceil(fm.ascent()));
    // The caches depend on the faces just chosen, so they are emptied together with them.
    inFont.clear();
    // A face drawn by glyph indexes must be the face asked for: where the
    // bold or italic face is made up from the regular one, text drawing
    // does that and the glyph path is not taken.
    for (int i = 0; i < 4; ++i) {
        rawFonts[i] = QRawFont::fromFont(fonts[i]);
        // e.g. a family without a real bold face gives a regular-weight QRawFont for fonts[1]; the
        // weight test fails and bold text is then drawn with drawText, which makes the bold up.
        glyphRuns[i] = rawFonts[i].isValid() && (rawFonts[i].weight() >= QFont::DemiBold) == fonts[i].bold()
                       && (rawFonts[i].style() != QFont::StyleNormal) == fonts[i].italic();
        std::fill(std::begin(asciiGlyphs[i]), std::end(asciiGlyphs[i]), kUnknownGlyph);
        glyphIndex[i].clear();
    }
}

// Looks a character up once per face: ASCII in a 128-slot array, others in a hash. A character
// that maps to no glyph or to several is cached as 0, which paintEvent takes as "draw it as text
// in its cell".
quint32 CCmdView::GlyphOf(int fontIndex, char32_t ch) const
{
    quint32* slot = ch < 128 ? &asciiGlyphs[fontIndex][ch] : nullptr;
    if (slot && *slot != kUnknownGlyph)
        return *slot;
    if (!slot) {
        const auto it = glyphIndex[fontIndex].constFind(ch);
        if (it != glyphIndex[fontIndex].constEnd())
            return it.value();
    }
    const QList<quint32> found = rawFonts[fontIndex].glyphIndexesForString(QString::fromUcs4(&ch, 1));
    const quint32 glyph = found.size() == 1 ? found[0] : 0;   // 0: the face lacks it
    if (slot)
        *slot = glyph;
    else
        glyphIndex[fontIndex].insert(ch, glyph);
    return glyph;
}

bool CCmdView::StartShell(QString* error)
{
    // A running shell is left alone, so a queued restart after a start that already succeeded does
    // not launch a second shell.
    if (pty->IsRunning())
        return true;
    const QString program = ChooseShell(config.program);
    const ShellKind kind = KindOfShell(program);
    shellKind = kind;

    // TERM and COLORTERM describe what the libvterm screen understands; COLUMNS and LINES are
    // removed so programs take the size from the pty rather than from inherited values.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    env.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    env.insert(QStringLiteral("SCRIVLET_DOT_TOKEN"), QString::fromLatin1(token));
    env.remove(QStringLiteral("COLUMNS"));
    env.remove(QStringLiteral("LINES"));
    if (!config.startFolder.isEmpty())
        env.insert(QStringLiteral("SVINITPATH"), config.startFolder);

    // The start-up file: the user's own, the dot-command hook, initcmd.sh.
    QStringList args;
    // A new temporary folder per start holds the generated start-up file; rcDir keeps it for the
    // life of the shell.
    rcDir = std::make_unique<TempFolder>();
    const QByteArray script = ShellStartupScript(kind, config.userStartupFile, config.initScript);
    if (rcDir->isValid()) {
        // Each shell is pointed at the file its own way: bash by --rcfile, zsh by $ZDOTDIR holding
        // .zshrc, fish by --init-command (with --no-config unless the user's file is wanted), and
        // other shells by $ENV. When the folder could not be made the shell starts with none of
        // these.
        const QString rcName = kind == ShellKind::Zsh    ? QStringLiteral(".zshrc")
                             : kind == ShellKind::Fish ? QStringLiteral("rc.fish")
                                                       : QStringLiteral("rc.sh");
        QFile rc(rcDir->filePath(rcName));
        if (rc.open(QIODevice::WriteOnly))
            rc.write(script);
        if (kind == ShellKind::Bash)
            args << QStringLiteral("--rcfile") << rc.fileName();
        else if (kind == ShellKind::Zsh)
            env.insert(QStringLiteral("ZDOTDIR"), rcDir->path());
        else if (kind == ShellKind::Fish) {
            if (!config.userStartupFile)
                args << QStringLiteral("--no-config");
            args << QStringLiteral("--init-command") << QStringLiteral("source ") + ShellQuote(rc.fileName(), kind);
        } else {
            env.insert(QStringLiteral("ENV"), rc.fileName());
        }
    }
    args << QStringLiteral("-i");

    // Without a start folder the shell starts in the program's current folder.
    const QString folder = config.startFolder.isEmpty() ? QDir::currentPath() : config.startFolder;
    QString why;
    if (!pty->Start(program, args, env.toStringList(), folder, rows, cols, &why)) {
        if (error)
            *error = why;
        return false;
    }
    // Times the shell's life for the quick-failure test in OnShellFinished.
    shellClock.start();
    emit shellStarted();
    return true;
}

// ---- shell input and output ----------------------------------------------------

bool CCmdView::IsShellRunning() const
{
    return pty && pty->IsRunning();
}

QString CCmdView::SlavePath() const
{
    return pty ? pty->SlavePath() : QString();
}

QString CCmdView::ShellFolder() const
{
    return pty ? pty->ChildDirectory() : QString();
}

void CCmdView::WriteToShell(const QByteArray& bytes)
{
    if (pty)
        pty->Write(bytes);
}

bool CCmdView::ShellInForeground() const
{
    return pty && pty->ShellInForeground();
}

// Fails while no shell runs or while another program holds the terminal, so the text is never
// typed into that program. e.g. "ls\n" is sent as Ctrl+E, Ctrl+U, "ls", CR.
bool CCmdView::TypeCommandLine(const QString& text)
{
    if (!IsShellRunning() || !ShellInForeground())
        return false;
    // Ctrl+E, Ctrl+U: to the end of the line, then discard it. Line editors
    // (bash, zsh, fish) take it as "end of line, kill to its start"; a
    // shell reading plain lines gets ^E into the line and the terminal's
    // kill character discards the whole line.
    QByteArray line = "\x05\x15" + text.toUtf8();
    // Trailing line ends are removed so exactly one Enter follows the text.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    line.append('\r');
    ToBottom();
    WriteToShell(line);
    return true;
}

void CCmdView::OnReadyRead()
{
    // Output is only taken while the shell runs.
    if (!pty || !pty->IsRunning())
        return;
    // Take output for a bounded time, then let the event loop paint and
    // take keys; whatever is left is taken on the next turn.
    QElapsedTimer clock;
    clock.start();
    lastSlice.start();
    // With 128 KiB slices and a 1 MiB block, reading stops once pendingPlain holds more than 896
    // KiB.
    const auto blockFull = [this] { return pendingPlain.size() + kReadSlice > kMaxPendingPlain; };
    if (blockFull()) {
        // A full block of plain text is laid out in a turn of its own, so
        // no turn both reads a whole slice and lays out a whole block.
        FlushPlainText();
        readTimer->start(0);
        return;
    }
    bool more = true;
    // Each slice checks the clock, so one turn reads at most about kReadBudgetNs plus one slice;
    // an empty read means the inbox is drained and no further turn is scheduled.
    while (clock.nsecsElapsed() < kReadBudgetNs && !blockFull()) {
        const QByteArray chunk = pty->Read(kReadSlice);
        if (chunk.isEmpty()) {
            more = false;
            break;
        }
        // The tap sees raw shell bytes before any scanning.
        if (outputTap)
            outputTap(chunk.constData(), size_t(chunk.size()));
        FeedFromShell(chunk);
    }
    // Plain text waits for the next paint (or for whoever reads the screen
    // first), so a flood is laid out once per frame rather than once per
    // read; a full block is laid out on the next turn (above), which bounds
    // the memory and the time of one layout.
    if (more)
        readTimer->start(0);
}

void CCmdView::FeedFromShell(const QByteArray& bytes)
{
    bytesProcessed += bytes.size();
    // The scanner splits the stream: terminal bytes go on to FeedTerminal, while sequence bodies
    // flush the queued plain text first so that text printed before a dot command is on the screen
    // before the command runs.
    scanner.Feed(
        bytes.constData(), size_t(bytes.size()),
        [this](const char* b, size_t n) { FeedTerminal(b, n); },
        [this](const QByteArray& body) {
            FlushPlainText();
            OnSequenceBody(body);
        });
    ScheduleRepaint();
}

// Flushes at once, so a notice is on the screen before anything the shell prints next.
void CCmdView::FeedOutput(const QByteArray& bytes)
{
    FeedFromShell(bytes);
    FlushPlainText();
}

void CCmdView::FlushPlainText()
{
    if (pendingPlain.isEmpty())
        return;
    QByteArray text;
    text.swap(pendingPlain);
    FeedPlainText(text.constData(), size_t(text.size()));
}

// Turns each lone LF into CR LF for output that does not pass through a terminal's line
// discipline; crPending carries across calls, so a CR ending one chunk and an LF starting the next
// give no extra CR. e.g. "a\nb\r\nc" becomes "a\r\nb\r\nc".
void CCmdView::ShowProgramOutput(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16 + 1);
    for (char ch : bytes) {
        if (ch == '\n' && !crPending)
            out.append('\r');
        out.append(ch);
        crPending = ch == '\r';
    }
    FeedOutput(out);
}

void CCmdView::FeedTerminal(const char* bytes, size_t len)
{
    // Nothing reaches the emulator unscreened: a sequence beyond its limits
    // would corrupt it (see EscapeSanitizer.h).
    sanitizer.Feed(bytes, len, [this](const char* b, size_t n) { FeedEmulator(b, n); });
}

// Plain text is queued; anything else flushes the queue first so the emulator sees all bytes in
// their original order, then goes to libvterm up to and including the next LF, and scanning for
// plain text starts again after it. e.g. "\033[31mred\nok" sends "\033[31mred\n" to libvterm and
// queues "ok".
void CCmdView::FeedEmulator(const char* bytes, size_t len)
{
    while (len > 0) {
        const size_t plain = PlainTextPrefix(bytes, len);
        if (plain > 0) {
            // The queue is flushed before it would pass kMaxPendingPlain; a single prefix larger
            // than the limit is still appended whole.
            if (pendingPlain.size() + qsizetype(plain) > kMaxPendingPlain)
                FlushPlainText();
            pendingPlain.append(bytes, qsizetype(plain));
            bytes += plain;
            len -= plain;
        }
        if (len == 0)
            break;
        FlushPlainText();
        // Up to the next line end through the emulator as it is.
        const void* nl = std::memchr(bytes, '\n', len);
        const size_t n = nl ? size_t(static_cast<const char*>(nl) - bytes) + 1 : len;
        vterm_input_write(vt, bytes, n);
        bytes += n;
        len -= n;
    }
}

namespace {

// Bytes that may end plain text: controls other than CR, LF and tab, DEL,
// and 0xC2 (the lead byte of the C1 controls in UTF-8, checked further).
struct StopTable {
    // Built at compile time; a true entry marks a byte that may end a run of plain text.
    bool stop[256] = {};
    constexpr StopTable()
    {
        for (int b = 0; b < 0x20; ++b)
            stop[b] = b != '\r' && b != '\n' && b != '\t';
        stop[0x7F] = true;
        // 0xC2 is only a candidate: PlainTextPrefix passes it unless the next byte marks a C1
        // control.
        stop[0xC2] = true;
    }
};
constexpr StopTable kStop;

// Line ends in [from, to), eight bytes at a time.
size_t CountLineEnds(const char* from, const char* to)
{
    // Counts bytes equal to 0x0A in each 8-byte word without branching on the individual bytes.
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kNl = 0x0A0A0A0A0A0A0A0AULL;
    size_t n = 0;
    while (to - from >= 8) {
        uint64_t w;
        std::memcpy(&w, from, 8);
        // XOR with repeated 0x0A makes exactly the newline bytes zero.
        const uint64_t x = w ^ kNl;   // zero bytes where a line end was
        // The high bit set exactly in the zero bytes of x.
        const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
        // Shifting moves each mark to its byte's lowest bit; multiplying by 0x0101... sums all
        // eight bytes into the top byte, at most 8, so no byte overflows.
        n += size_t(((zero >> 7) * 0x0101010101010101ULL) >> 56);   // one per marked byte
        from += 8;
    }
    for (; from < to; ++from)
        n += *from == '\n';
    return n;
}

} // namespace

size_t CCmdView::PlainTextPrefix(const char* bytes, size_t len)
{
    // Printable text, UTF-8, tabs and line ends: output that only writes
    // characters and moves to new lines. C1 controls written in UTF-8
    // (U+0080..U+009F) end it like any other control.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    for (;;) {
        // Four bytes per step while none of them stops the run; the single-byte loop below finds
        // the exact stop.
        while (i + 4 <= len && !kStop.stop[p[i]] && !kStop.stop[p[i + 1]] && !kStop.stop[p[i + 2]]
               && !kStop.stop[p[i + 3]])
            i += 4;
        while (i < len && !kStop.stop[p[i]])
            ++i;
        // An 0xC2 followed by a byte below 0xA0 ends the run, since that pair encodes a C1
        // control; otherwise it is ordinary UTF-8 and the scan resumes after it, e.g. 0xC2 0xA0
        // continues while 0xC2 0x85 stops.
        if (i < len && p[i] == 0xC2 && !(i + 1 < len && p[i + 1] < 0xA0)) {
            ++i;   // a character other than a C1 control
            continue;
        }
        return i;
    }
}

namespace {

// Cell width of a character: code points below U+0300 need no lookup, non-spacing and enclosing
// marks and format characters take no cell, and the listed wide ranges take two. e.g. U+0301 gives
// 0 and U+AC00 gives 2.
int CharWidth(char32_t c)
{
    if (c < 0x300)
        return 1;
    const QChar::Category cat = QChar::category(c);
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing || cat == QChar::Other_Format)
        return 0;
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
        || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF)
        || (c >= 0x20000 && c <= 0x3FFFD))
        return 2;
    return 1;
}

} // namespace

// The row starts filled with blanks in the pen's colours, so a coloured background reaches the
// right edge like the emulator's erase would.
void CCmdView::RenderPlainLine(const char* bytes, size_t len, const TermCell& pen)
{
    // One line of plain text as the emulator would lay it out with
    // automatic wrapping, straight into the history.
    std::vector<TermCell> row(size_t(cols), TermCell{0, pen.fg, pen.bg, pen.attrs, 1});
    int col = 0, used = 0;
    const QString text = QString::fromUtf8(bytes, qsizetype(len));
    const QList<uint> chars = text.toUcs4();
    // Trailing blanks are cut only with the default background and no reverse; with a coloured pen
    // the whole row is kept so its background stays visible.
    auto flushRow = [&] {
        std::vector<TermCell> line(row.begin(), row.begin() + std::max(used, 0));
        if (pen.bg == TermCell::kDefaultColor && !(pen.attrs & AttrReverse))
            while (!line.empty() && line.back().ch == 0)
                line.pop_back();
        else
            line = row;
        AppendHistory(std::move(line));
        std::fill(row.begin(), row.end(), TermCell{0, pen.fg, pen.bg, pen.attrs, 1});
        col = 0;
        used = 0;
    };
    bool pendingWrap = false;
    for (uint u : chars) {
        const char32_t ch = char32_t(u);
        if (ch == U'\r') {
            col = 0;
            pendingWrap = false;
            continue;
        }
        // Line ends are implied: the caller passes one line and flushRow ends it.
        if (ch == U'\n')
            continue;
        if (ch == U'\t') {
            // Tab stops every eight columns, held at the last column; e.g. column 5 goes to 8, and
            // column 78 of 80 goes to 79.
            col = std::min(cols - 1, (col / 8 + 1) * 8);
            used = std::max(used, col);
            continue;
        }
        const int w = CharWidth(ch);
        // Zero-width characters are dropped, not attached to the previous cell.
        if (w == 0)
            continue;
        // Like the emulator's deferred wrap, a character written into the last column moves to the
        // next row only when another character follows; a wide character that does not fit in the
        // remaining column also starts a new row.
        if (pendingWrap || col + w > cols) {
            flushRow();
            pendingWrap = false;
        }
        TermCell& cell = row[size_t(col)];
        cell.ch = ch;
        cell.width = uint8_t(w);
        // The right half of a wide character is marked width 0 so painting and copying skip it.
        if (w == 2 && col + 1 < cols) {
            row[size_t(col) + 1].ch = 0;
            row[size_t(col) + 1].width = 0;
        }
        col += w;
        used = std::max(used, col);
        // The column is held on the last cell with a wrap pending, e.g. 80 characters on 80
        // columns make one row; an 81st starts a second.
        if (col >= cols) {
            col = cols - 1;
            pendingWrap = true;
        }
    }
    flushRow();
}

// Reads the emulator's pen after the first line went through it, so bypassed lines get the colours
// and attributes the running output set.
TermCell CCmdView::CurrentPen() const
{
    VTermState* state = vterm_obtain_state(vt);
    TermCell pen;
    VTermValue v;
    if (vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &v) && v.boolean) pen.attrs |= AttrBold;
    if (vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &v) && v.number) pen.attrs |= AttrUnderline;
    if (vterm_state_get_penattr(state, VTERM_ATTR_ITALIC, &v) && v.boolean) pen.attrs |= AttrItalic;
    if (vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &v) && v.boolean) pen.attrs |= AttrReverse;
    if (vterm_state_get_penattr(state, VTERM_ATTR_STRIKE, &v) && v.boolean) pen.attrs |= AttrStrike;
    if (vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &v) && !VTERM_COLOR_IS_DEFAULT_FG(&v.color)) {
        vterm_state_convert_color_to_rgb(state, &v.color);
        pen.fg = PackColor(v.color);
    }
    if (vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &v) && !VTERM_COLOR_IS_DEFAULT_BG(&v.color)) {
        vterm_state_convert_color_to_rgb(state, &v.color);
        pen.bg = PackColor(v.color);
    }
    return pen;
}

void CCmdView::FeedPlainText(const char* bytes, size_t len)
{
    // Lines that scroll through the screen without staying on it need not
    // pass through the emulator one by one: with many lines, the first one
    // goes through the emulator (it continues the cursor's line), the rows
    // above the cursor and the middle lines go straight into the history,
    // and the screen is redrawn from the last screenful of lines. The
    // result is what the emulator would have produced line by line.
    //
    // Only the first line end and the last lines that the history keeps are
    // looked up one by one; the lines between them are only counted.
    const size_t keep = size_t(rows);
    // Enough line ends for a full history plus a screenful, with two to spare, found one by one
    // from the end.
    const size_t wanted = size_t(kScrollbackLines) + keep + 2;
    const void* firstNl = std::memchr(bytes, '\n', len);
    // Without a line end, or on the alternate screen (which has no history), everything goes
    // through the emulator.
    if (!firstNl || altScreen) {
        vterm_input_write(vt, bytes, len);
        return;
    }
    const size_t end0 = size_t(static_cast<const char*>(firstNl) - bytes) + 1;
    std::vector<size_t> tail;   // offsets just past the last line ends, newest first
    // Walks back from the end, stopping after wanted line ends or at the end of the first line.
    for (size_t at = len; at > end0 && tail.size() < wanted;) {
        const void* nl = memrchr(bytes + end0, '\n', at - end0);
        if (!nl)
            break;
        const size_t off = size_t(static_cast<const char*>(nl) - bytes);
        tail.push_back(off + 1);
        at = off;
    }
    std::reverse(tail.begin(), tail.end());
    // Lines between the first and the tail, counted.
    size_t between = 0;
    // Only when the tail filled up can lines lie between the first line and the tail; otherwise
    // the tail already holds every later line end.
    if (!tail.empty() && tail.size() == wanted) {
        const char* from = bytes + end0;
        const char* to = bytes + tail.front() - 1;
        between = CountLineEnds(from, to);
    }
    // lines counts line ends; text after the last one belongs to no counted line and goes through
    // the emulator in step 4.
    const size_t lines = 1 + between + tail.size();
    const size_t tailBase = lines - tail.size();   // index of tail[0]
    // ends[i]: the offset just past the i-th line end.
    auto endAt = [&](size_t i) { return i == 0 ? end0 : tail[i - tailBase]; };
    // Short output goes through the emulator as is; e.g. with 24 rows anything under 52 lines.
    if (lines < 2 * keep + 4) {
        vterm_input_write(vt, bytes, len);
        return;
    }
    // 1. The first line, through the emulator.
    vterm_input_write(vt, bytes, end0);
    const TermCell pen = CurrentPen();
    const int cursorRow = CursorPos().y();
    const size_t firstKept = lines - keep;        // index of the first line redrawn
    size_t first = 1;
    const bool plainPen = pen.bg == TermCell::kDefaultColor && !(pen.attrs & AttrReverse);
    // The middle lines alone are more than the history can hold, so nothing now on the screen or
    // in the history would survive.
    if (firstKept - first > size_t(kScrollbackLines)) {
        // 2 and 3. The middle lines fill the whole history: the rows above
        // the cursor, the history before and the middle lines it would drop
        // anyway are only counted.
        const size_t skip = firstKept - first - size_t(kScrollbackLines);
        // dropped advances by everything that would have scrolled out, keeping absolute row
        // numbers as if each line had passed through the screen.
        dropped += qint64(skip) + qint64(HistorySize()) + cursorRow;
        scrollback.clear();
        deferred = DeferredRows();
        first += skip;
        historyChanged = true;
    } else {
        // 2. Rows above the cursor leave the screen first.
        std::vector<std::vector<TermCell>> above;
        // Rows above the cursor, including the first line just written, would scroll into the
        // history before the middle lines.
        for (int r = 0; r < cursorRow; ++r) {
            std::vector<TermCell> line;
            RowCells(dropped + qint64(HistorySize()) + r, line);
            // Trailing blanks are cut as PushLine cuts them.
            while (!line.empty() && line.back().ch == 0 && line.back().bg == TermCell::kDefaultColor
                   && !(line.back().attrs & AttrReverse))
                line.pop_back();
            above.push_back(std::move(line));
        }
        for (auto& line : above)
            AppendHistory(std::move(line));
    }
    // 3. The middle lines that the history keeps.
    // The kept lines' bytes in one block that their rows share.
    const size_t blockStart = first < firstKept ? endAt(first - 1) : 0;
    const QByteArray block = first < firstKept
        ? QByteArray(bytes + blockStart, qsizetype(endAt(firstKept - 1) - blockStart)) : QByteArray();
    // Deferring is only taken when the history is empty, no earlier deferral is pending, the view
    // is at the bottom and the pen is plain, so the rows it counts are the oldest ones and none is
    // on display.
    if (scrollback.empty() && !deferred.active && scrollOffset == 0 && plainPen && first < firstKept
        && DeferRows(block, pen)) {
        first = firstKept;   // counted, made into rows when shown
    }
    for (size_t i = first; i < firstKept; ++i) {
        const char* line = bytes + endAt(i - 1);
        size_t n = endAt(i) - endAt(i - 1) - 1;   // without the "\n"
        // A CR before the LF is not part of the row's text.
        if (n > 0 && line[n - 1] == '\r')
            --n;
        bool ascii = plainPen;
        for (size_t k = 0; ascii && k < n; ++k)
            ascii = line[k] >= 0x20 && line[k] < 0x7F;
        // Lines with non-printable or non-ASCII bytes, or a coloured pen, are laid out cell by
        // cell, line end included.
        if (!ascii) {
            RenderPlainLine(line, endAt(i) - endAt(i - 1), pen);
            continue;
        }
        // Rows of at most `cols` characters, trailing blanks cut.
        size_t at = 0;
        // do-while gives an empty line one empty row; e.g. 200 characters on 80 columns make rows
        // of 80, 80 and 40.
        do {
            size_t take = std::min(n - at, size_t(cols));
            HistoryRow row;
            row.pen = pen;
            size_t used = take;
            while (used > 0 && line[at + used - 1] == ' ')
                --used;
            // QByteArray is implicitly shared, so each row holds a reference to block rather than
            // its own copy.
            row.ascii = block;
            row.asciiFrom = int(line + at - (bytes + blockStart));
            row.asciiLen = int(used);
            row.isAscii = true;
            AppendHistory(std::move(row));
            at += take;
        } while (at < n);
    }
    // 4. The last screenful from the top of a cleared screen.
    static const char clear[] = "\033[2J\033[H";
    // Clearing and homing first lets the last screenful, plus any unfinished final line, draw the
    // screen as the emulator would have left it.
    vterm_input_write(vt, clear, sizeof clear - 1);
    vterm_input_write(vt, bytes + endAt(firstKept - 1), len - endAt(firstKept - 1));
}

void CCmdView::OnSequenceBody(const QByteArray& body)
{
    DotCommand command;
    // Bodies that do not decode against this view's token are dropped without trace.
    if (!DecodeDotCommand(body, token, &command))
        return;   // not from our shell: ignored
    if (command.word.compare(QLatin1String(".about"), Qt::CaseInsensitive) == 0) {
        // Printed here, in order with the shell's output.
        const QByteArray about = "Scrivlet " + QByteArray(SCRIVLET_VERSION_STR) + " - "
                               + TranslatedUiString(2526, "a text and source-code editor").toUtf8() + "\r\n"
                               + TranslatedUiString(2527, "Command pane: your shell in a terminal; .open FILE... opens files in the editor.").toUtf8() + "\r\n";
        // Written through FeedTerminal so the text appears in order with the shell's output around
        // it.
        FeedTerminal(about.constData(), size_t(about.size()));
    }
    // Queued, so receivers run after the current read slice rather than inside the output path.
    QMetaObject::invokeMethod(this, [this, command] { emit dotCommand(command); }, Qt::QueuedConnection);
}

void CCmdView::OnShellFinished(int status)
{
    if (destroying)
        return;
    // A sequence the old shell left unfinished must not swallow the notice
    // or the new shell's first output.
    sanitizer.Reset();
    emit shellEnded(status);
    // e.g. three exits each under a second in a row: the first two restart (after 300 ms each),
    // the third prints the notice and stops; any slower exit resets the count.
    const bool quick = shellClock.isValid() && shellClock.elapsed() < kQuickFailureMs;
    quickFailures = quick ? quickFailures + 1 : 0;
    if (quickFailures >= kMaxQuickFailures) {
        FeedOutput("\r\n\033[0m[" + TranslatedUiString(2520, "The shell keeps ending at once; it is not started again. Check the shell and initcmd.sh.").toUtf8() + "]\r\n");
        return;
    }
    FeedOutput("\r\n\033[0m[" + FormatUi(TranslatedUiString(2521, "The shell ended (status %d); a new shell is starting."), {QString::number(status)}).toUtf8() + "]\r\n");
    QTimer::singleShot(quick ? 300 : 0, this, [this] {
        QString error;
        if (!StartShell(&error))
            FeedOutput(("\r\n" + error + "\r\n").toUtf8());
    });
}

// ---- history -------------------------------------------------------------------

TermCell CCmdView::ConvertCell(const VTermScreenCell& c) const
{
    TermCell t;
    t.ch = c.chars[0];
    // A negative width is taken as 1.
    t.width = uint8_t(c.width < 0 ? 1 : c.width);
    if (c.chars[0] == uint32_t(-1)) {   // the right half of a wide character
        t.ch = 0;
        t.width = 0;
    }
    if (c.attrs.bold) t.attrs |= AttrBold;
    if (c.attrs.underline) t.attrs |= AttrUnderline;
    if (c.attrs.italic) t.attrs |= AttrItalic;
    if (c.attrs.reverse) t.attrs |= AttrReverse;
    if (c.attrs.strike) t.attrs |= AttrStrike;
    if (c.attrs.blink) t.attrs |= AttrBlink;
    VTermColor fg = c.fg, bg = c.bg;
    if (VTERM_COLOR_IS_DEFAULT_FG(&fg)) {
        t.fg = TermCell::kDefaultColor;
    } else {
        vterm_screen_convert_color_to_rgb(vtScreen, &fg);
        t.fg = PackColor(fg);
    }
    if (VTERM_COLOR_IS_DEFAULT_BG(&bg)) {
        t.bg = TermCell::kDefaultColor;
    } else {
        vterm_screen_convert_color_to_rgb(vtScreen, &bg);
        t.bg = PackColor(bg);
    }
    return t;
}

int CCmdView::PushLine(int ncols, const VTermScreenCell* cells)
{
    std::vector<TermCell> line;
    int used = ncols;
    // Trailing blank cells with the default background are not kept.
    while (used > 0 && cells[used - 1].chars[0] == 0 && VTERM_COLOR_IS_DEFAULT_BG(&cells[used - 1].bg)
           && !cells[used - 1].attrs.reverse)
        --used;
    line.reserve(size_t(used));
    for (int i = 0; i < used; ++i)
        line.push_back(ConvertCell(cells[i]));
    AppendHistory(std::move(line));
    return 1;
}

// Rows made from ASCII text expand to one cell per byte, all in the row's pen; other rows are
// copied as stored.
void CCmdView::HistoryCells(const HistoryRow& row, std::vector<TermCell>& out)
{
    if (!row.isAscii) {
        out = row.cells;
        return;
    }
    out.assign(size_t(row.asciiLen), row.pen);
    const char* text = row.ascii.constData() + row.asciiFrom;
    for (int i = 0; i < row.asciiLen; ++i)
        out[size_t(i)].ch = char32_t(uchar(text[i]));
}

void CCmdView::AppendHistory(std::vector<TermCell>&& line)
{
    HistoryRow row;
    row.cells = std::move(line);
    AppendHistory(std::move(row));
}

// Counts rows without making them: each line takes ceil(length / cols) rows, an empty line one;
// e.g. 170 characters on 80 columns count 3. Only kScrollbackLines are kept, the excess going to
// dropped and skipRows. Returns false with nothing changed when a line holds other bytes or the
// block lacks a final LF.
bool CCmdView::DeferRows(const QByteArray& block, const TermCell& pen)
{
    // Only lines of printable ASCII: their rows follow from their lengths.
    qint64 count = 0;
    const char* p = block.constData();
    const char* const end = p + block.size();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!nl)
            return false;
        size_t n = size_t(nl - p);
        if (n > 0 && p[n - 1] == '\r')
            --n;
        for (size_t k = 0; k < n; ++k)
            if (p[k] < 0x20 || p[k] >= 0x7F)
                return false;
        count += n == 0 ? 1 : qint64((n + size_t(cols) - 1) / size_t(cols));
        p = nl + 1;
    }
    const qint64 kept = std::min<qint64>(count, kScrollbackLines);
    dropped += count - kept;
    deferred.block = block;
    deferred.pen = pen;
    deferred.cols = cols;
    deferred.rows = int(kept);
    deferred.skipRows = count - kept;
    deferred.active = true;
    // The scroll bar must learn the new history size on the next repaint.
    historyChanged = true;
    return true;
}

void CCmdView::BuildDeferredRows() const
{
    if (!deferred.active)
        return;
    // Filling in rows that were only counted changes no row's content or
    // number, so queries may do it.
    auto* self = const_cast<CCmdView*>(this);
    // deferred is moved out and reset first, so RowCells' index arithmetic no longer offsets by
    // deferred.rows once the rows are inserted.
    const DeferredRows d = std::move(self->deferred);
    self->deferred = DeferredRows();
    // They are the oldest rows: made here, then put before the others.
    std::deque<HistoryRow> made;
    qint64 skipRows = d.skipRows;
    const char* const base = d.block.constData();
    const char* p = base;
    const char* const end = base + d.block.size();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        // Every line in the block ends in LF, which DeferRows checked, so nl is never null here.
        size_t n = size_t(nl - p);
        if (n > 0 && p[n - 1] == '\r')
            --n;
        // Rows of at most `cols` characters, trailing blanks cut.
        size_t at = 0;
        do {
            const size_t take = std::min(n - at, size_t(d.cols));
            // skipRows holds the oldest rows counted out, by DeferRows and by AppendHistory; they
            // are split but not stored.
            if (skipRows > 0) {
                --skipRows;
            } else {
                size_t used = take;
                while (used > 0 && p[at + used - 1] == ' ')
                    --used;
                HistoryRow row;
                row.pen = d.pen;
                row.ascii = d.block;
                row.asciiFrom = int(p + at - base);
                row.asciiLen = int(used);
                row.isAscii = true;
                made.push_back(std::move(row));
            }
            at += take;
        } while (at < n);
        p = nl + 1;
    }
    // The deferred rows are older than any row appended since, so they go to the front.
    self->scrollback.insert(self->scrollback.begin(), std::make_move_iterator(made.begin()),
                            std::make_move_iterator(made.end()));
}

void CCmdView::AppendHistory(HistoryRow&& line)
{
    scrollback.push_back(std::move(line));
    // While rows are deferred the oldest row is one of them, so it is dropped by counting; once
    // their count reaches zero the deferral ends.
    if (HistorySize() > kScrollbackLines) {
        // The oldest row goes; rows not made yet are only counted out.
        if (deferred.active) {
            ++deferred.skipRows;
            if (--deferred.rows == 0)
                deferred = DeferredRows();
        } else {
            scrollback.pop_front();
        }
        // dropped advances with each lost row, so absolute row numbers of the remaining rows stay
        // the same.
        ++dropped;
    }
    // A view scrolled back moves one row further back so it keeps showing the same content, capped
    // at the history size.
    if (scrollOffset > 0)
        scrollOffset = std::min(scrollOffset + 1, HistorySize());
    historyChanged = true;
}

int CCmdView::PopLine(int ncols, VTermScreenCell* cells)
{
    // Rows still deferred are built so the back of scrollback is the newest history row.
    BuildDeferredRows();
    if (scrollback.empty())
        return 0;
    std::vector<TermCell> line;
    HistoryCells(scrollback.back(), line);
    scrollback.pop_back();
    VTermColor defFg, defBg;
    vterm_state_get_default_colors(vterm_obtain_state(vt), &defFg, &defBg);
    // The cells are marked as default colours so the restored row follows the emulator's default
    // and reverse handling.
    defFg.type = VTERM_COLOR_RGB | VTERM_COLOR_DEFAULT_FG;
    defBg.type = VTERM_COLOR_RGB | VTERM_COLOR_DEFAULT_BG;
    for (int i = 0; i < ncols; ++i) {
        VTermScreenCell& c = cells[i];
        std::memset(&c, 0, sizeof c);
        c.width = 1;
        c.fg = defFg;
        c.bg = defBg;
        if (size_t(i) >= line.size())
            continue;
        const TermCell& t = line[size_t(i)];
        c.chars[0] = t.ch;
        c.width = char(t.width == 0 ? 1 : t.width);
        c.attrs.bold = (t.attrs & AttrBold) != 0;
        c.attrs.underline = (t.attrs & AttrUnderline) ? 1 : 0;
        c.attrs.italic = (t.attrs & AttrItalic) != 0;
        c.attrs.reverse = (t.attrs & AttrReverse) != 0;
        c.attrs.strike = (t.attrs & AttrStrike) != 0;
        c.attrs.blink = (t.attrs & AttrBlink) != 0;
        if (!(t.fg & TermCell::kDefaultColor))
            vterm_color_rgb(&c.fg, (t.fg >> 16) & 0xFF, (t.fg >> 8) & 0xFF, t.fg & 0xFF);
        if (!(t.bg & TermCell::kDefaultColor))
            vterm_color_rgb(&c.bg, (t.bg >> 16) & 0xFF, (t.bg >> 8) & 0xFF, t.bg & 0xFF);
    }
    // The view cannot stay scrolled back further than the history now reaches.
    scrollOffset = std::min(scrollOffset, int(scrollback.size()));
    UpdateScrollBar();
    return 1;
}

// Row 0 is the first row ever pushed; dropped plus the history size is the absolute row of the
// screen's top. e.g. dropped 100, 500 history rows, offset 20 and visible row 3 give 583.
qint64 CCmdView::AbsoluteRow(int visibleRow) const
{
    return dropped + qint64(HistorySize()) - scrollOffset + visibleRow;
}

void CCmdView::RowCells(qint64 absRow, std::vector<TermCell>& out) const
{
    Settle();
    out.assign(size_t(cols), TermCell());
    // Rows already dropped, or below the screen, come back as blank cells of the full width.
    const qint64 index = absRow - dropped;
    if (index < 0)
        return;
    if (index < qint64(HistorySize())) {
        // Asking for a deferred row builds them all, since they are only counted until then.
        if (deferred.active && index < deferred.rows)
            BuildDeferredRows();
        std::vector<TermCell> line;
        const size_t at = size_t(index) - (deferred.active ? size_t(deferred.rows) : 0);
        HistoryCells(scrollback[at], line);
        std::copy_n(line.begin(), std::min(line.size(), out.size()), out.begin());
        return;
    }
    const int row = int(index - qint64(HistorySize()));
    if (row >= rows)
        return;
    VTermScreenCell cell;
    for (int c = 0; c < cols; ++c) {
        VTermPos pos{row, c};
        if (vterm_screen_get_cell(vtScreen, pos, &cell)) {
            out[size_t(c)] = ConvertCell(cell);
            // The right half of a wide character takes the left half's look with width 0, as
            // ConvertCell does for libvterm's own halves.
            if (cell.width == 2 && c + 1 < cols) {
                out[size_t(c) + 1] = out[size_t(c)];
                out[size_t(c) + 1].ch = 0;
                out[size_t(c) + 1].width = 0;
                ++c;
            }
        }
    }
}

// ---- screen queries ------------------------------------------------------------

namespace {
QString CellsText(const std::vector<TermCell>& cells, int from, int to)
{
    QString s;
    for (int c = from; c < to && c < int(cells.size()); ++c) {
        // Right halves of wide characters add no text; trailing spaces are cut at the end.
        if (cells[size_t(c)].width == 0)
            continue;
        s += CellText(cells[size_t(c)]);
    }
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}
} // namespace

QString CCmdView::LineText(int row) const
{
    std::vector<TermCell> cells;
    RowCells(dropped + qint64(HistorySize()) + row, cells);
    return CellsText(cells, 0, cols);
}

QString CCmdView::LogicalLineAt(int row) const
{
    // A row filled to its last column was most likely wrapped by the
    // terminal: join it with the rows it continues into (bounded, so a
    // screen of full rows costs little).
    constexpr int kMaxRows = 64;
    std::vector<TermCell> cells;
    auto full = [&](qint64 abs) {
        RowCells(abs, cells);
        return !cells.empty() && cells.back().ch != 0;
    };
    const qint64 at = AbsoluteRow(row);
    const qint64 last = AbsoluteRow(rows - 1);
    qint64 first = at;
    // first stays above dropped, the oldest row that still exists.
    while (first > dropped && at - first < kMaxRows && full(first - 1))
        --first;
    qint64 end = at;
    // The search forward stops at the last visible row.
    while (end < last && end - at < kMaxRows && full(end))
        ++end;
    QString text;
    for (qint64 r = first; r <= end; ++r) {
        RowCells(r, cells);
        QString part;
        for (const TermCell& c : cells)
            if (c.width != 0)
                part += CellText(c);
        text += part;
    }
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

QString CCmdView::ScreenText() const
{
    QStringList lines;
    for (int r = 0; r < rows; ++r)
        lines << LineText(r);
    return lines.join(QLatin1Char('\n'));
}

TermCell CCmdView::CellAt(int row, int col) const
{
    std::vector<TermCell> cells;
    RowCells(dropped + qint64(HistorySize()) + row, cells);
    return col >= 0 && col < int(cells.size()) ? cells[size_t(col)] : TermCell();
}

QString CCmdView::ScrollbackLine(int index) const
{
    Settle();
    // Deferred rows are built so the index counts from the oldest stored row.
    BuildDeferredRows();
    if (index < 0 || index >= int(scrollback.size()))
        return QString();
    std::vector<TermCell> line;
    HistoryCells(scrollback[size_t(index)], line);
    return CellsText(line, 0, int(line.size()));
}

QPoint CCmdView::CursorPos() const
{
    Settle();
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    // Returned as (column, row).
    return QPoint(pos.col, pos.row);
}

// ---- scrolling -----------------------------------------------------------------

void CCmdView::UpdateScrollBar()
{
    // The alternate screen has no history, so the bar shows no range there.
    const int size = altScreen ? 0 : HistorySize();
    scrollOffset = std::clamp(scrollOffset, 0, size);
    // Blocks valueChanged so setting the bar does not call back into the offset update.
    const QSignalBlocker block(scrollBar);
    scrollBar->setRange(0, size);
    scrollBar->setPageStep(rows);
    scrollBar->setValue(size - scrollOffset);
}

// Positive counts move back into the history; the offset is held between 0 and the history size.
void CCmdView::ScrollBy(int lines)
{
    if (altScreen)
        return;
    const int next = std::clamp(scrollOffset + lines, 0, HistorySize());
    if (next != scrollOffset) {
        scrollOffset = next;
        UpdateScrollBar();
        update();
    }
}

void CCmdView::ToBottom()
{
    if (scrollOffset != 0) {
        scrollOffset = 0;
        UpdateScrollBar();
        update();
    }
}

// ---- geometry and painting ---------------------------------------------------------

void CCmdView::UpdateGeometry()
{
    Settle();   // laid out at the width it was written at
    const int sbw = scrollBar->sizeHint().width();
    scrollBar->setGeometry(width() - sbw, 0, sbw, height());
    // At least two columns and one row; e.g. width 810, a 15-pixel bar and 8-pixel cells give 99
    // columns.
    const int newCols = std::max(2, int((width() - sbw) / cellW));
    const int newRows = std::max(1, height() / cellH);
    if (newCols == cols && newRows == rows)
        return;
    rows = newRows;
    cols = newCols;
    ResizeTerminal(vt, rows, cols);
    // Damage from the resize is flushed now so its callbacks run before the paint.
    vterm_screen_flush_damage(vtScreen);
    if (pty)
        pty->Resize(rows, cols);
    UpdateScrollBar();
    update();
}

void CCmdView::resizeEvent(QResizeEvent*)
{
    UpdateGeometry();
}

// Starts the repaint timer only when it is idle, at one refresh period but no less than 4 ms; e.g.
// 60 Hz gives 16 ms and 144 Hz gives 6 ms.
void CCmdView::ScheduleRepaint()
{
    if (repaintTimer->isActive())
        return;
    // Paint at most once per refresh of the screen.
    qreal rate = 60;
    if (QScreen* s = QWidget::screen())
        rate = s->refreshRate() > 1 ? s->refreshRate() : 60;
    repaintTimer->start(std::max(4, int(1000 / rate)));
}

void CCmdView::Flash()
{
    flashing = true;
    flashTimer->start();
    update();
}

void CCmdView::paintEvent(QPaintEvent*)
{
    // Time between paints is recorded in longestStall.
    if (stallClock.isValid()) {
        longestStall = std::max(longestStall, int(stallClock.elapsed()));
    }
    stallClock.start();
    Settle();
    vterm_screen_flush_damage(vtScreen);
    QPainter p(this);
    const QRect area(0, 0, width() - scrollBar->width(), height());
    QColor defFg = kDefaultFg, defBg = kDefaultBg;
    // Reverse screen and flash each swap the default colours; both together cancel out.
    if (reverseScreen != flashing)
        std::swap(defFg, defBg);
    p.fillRect(area, defBg);

    // Selection bounds in absolute rows, ordered.
    qint64 sr0 = selAnchorRow, sr1 = selEndRow;
    int sc0 = selAnchorCol, sc1 = selEndCol;
    if (sr0 > sr1 || (sr0 == sr1 && sc0 > sc1)) {
        std::swap(sr0, sr1);
        std::swap(sc0, sc1);
    }
    // Rows between the ends are wholly selected; the first row from its start column, the last row
    // up to but not including its end column.
    auto selected = [&](qint64 r, int c) {
        if (!hasSelection)
            return false;
        if (r < sr0 || r > sr1)
            return false;
        if (r == sr0 && c < sc0)
            return false;
        if (r == sr1 && c >= sc1)
            return false;
        return true;
    };

    std::vector<TermCell> cells;
    QList<quint32> glyphs;
    QList<QPointF> glyphPositions;
    const VTermPos cursor = [&] {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
        return pos;
    }();
    for (int r = 0; r < rows; ++r) {
        const qint64 abs = AbsoluteRow(r);
        RowCells(abs, cells);
        const int y = r * cellH;
        int c = 0;
        // Splits each row into runs of cells that share a look and selection state, painted with
        // one font and pen.
        while (c < cols) {
            // A run of cells that look alike.
            const TermCell& first = cells[size_t(c)];
            const bool sel = selected(abs, c);
            int end = c + 1;
            while (end < cols && SameLook(cells[size_t(end)], first) && selected(abs, end) == sel)
                ++end;
            QColor fg = ColorOf(first.fg, defFg), bg = ColorOf(first.bg, defBg);
            if (first.attrs & AttrReverse)
                std::swap(fg, bg);
            if (sel) {
                fg = palette().color(QPalette::HighlightedText);
                bg = palette().color(QPalette::Highlight);
            }
            const int x0 = int(std::round(c * cellW)), x1 = int(std::round(end * cellW));
            // The default background was painted for the whole area, so only other backgrounds are
            // filled.
            if (bg != defBg || sel)
                p.fillRect(QRect(x0, y, x1 - x0, cellH), bg);
            const int fontIndex = ((first.attrs & AttrBold) ? 1 : 0) + ((first.attrs & AttrItalic) ? 2 : 0);
            p.setFont(fonts[fontIndex]);
            p.setPen(fg);
            // Characters of the main font are drawn as glyphs placed on
            // their cells (no text layout: a full screen changes at the
            // display's rate in a flood), or as one string where the face
            // has no glyph table of its own; others (wide characters,
            // fallback glyphs) cell by cell so the grid holds.
            const bool byGlyph = glyphRuns[fontIndex];
            QString run;
            int runStart = c;
            auto flush = [&](int upto) {
                if (!run.isEmpty()) {
                    p.drawText(QPointF(runStart * cellW, y + ascent), run);
                    run.clear();
                }
                if (!glyphs.isEmpty()) {
                    QGlyphRun glyphRun;
                    glyphRun.setRawFont(rawFonts[fontIndex]);
                    glyphRun.setGlyphIndexes(glyphs);
                    glyphRun.setPositions(glyphPositions);
                    p.drawGlyphRun(QPointF(), glyphRun);
                    glyphs.clear();
                    glyphPositions.clear();
                }
                runStart = upto;
            };
            for (int i = c; i < end; ++i) {
                const TermCell& cell = cells[size_t(i)];
                if (cell.width == 0) {
                    flush(i + 1);
                    continue;
                }
                const char32_t ch = cell.ch == 0 ? U' ' : cell.ch;
                // Printable ASCII is plain; other single-width characters are plain when the main
                // face has them, cached in inFont.
                bool plain = ch < 0x7F && ch >= 0x20;
                if (!plain && cell.width == 1) {
                    auto it = inFont.find(ch);
                    if (it == inFont.end())
                        it = inFont.insert(ch, QFontMetrics(fonts[0]).inFontUcs4(uint(ch)));
                    plain = it.value();
                }
                quint32 glyph = 0;
                if (plain && byGlyph) {
                    // Spaces draw nothing in glyph mode because the background is already painted.
                    if (ch == U' ')
                        continue;   // the background is painted already
                    glyph = GlyphOf(fontIndex, ch);
                    // A character the raw face lacks falls back to drawing in its own cell box.
                    plain = glyph != 0;
                }
                if (plain && byGlyph) {
                    glyphs.append(glyph);
                    glyphPositions.append(QPointF(i * cellW, y + ascent));
                } else if (plain) {
                    if (run.isEmpty())
                        runStart = i;
                    run += QString::fromUcs4(&ch, 1);
                } else {
                    // Queued glyphs and text are drawn first so the painting order stays left to
                    // right.
                    flush(i + 1);
                    const QRectF box(i * cellW, y, cellW * std::max<int>(1, cell.width), cellH);
                    p.save();
                    p.setClipRect(box);
                    p.drawText(box, Qt::AlignCenter, QString::fromUcs4(&ch, 1));
                    p.restore();
                }
            }
            flush(end);
            if (first.attrs & (AttrUnderline | AttrStrike)) {
                if (first.attrs & AttrUnderline)
                    p.drawLine(x0, y + ascent + 2, x1 - 1, y + ascent + 2);
                if (first.attrs & AttrStrike)
                    p.drawLine(x0, y + cellH / 2, x1 - 1, y + cellH / 2);
            }
            c = end;
        }
    }

    // The cursor, on the live screen only.
    const int cursorRow = cursor.row + scrollOffset;
    if (cursorVisible && cursorRow < rows && cursor.col < cols) {
        const QRectF box(cursor.col * cellW, cursorRow * cellH, cellW, cellH);
        const QColor cc = defFg;
        // Without the focus the cursor is a hollow box in any shape.
        if (!focused) {
            p.setPen(cc);
            p.setBrush(Qt::NoBrush);
            p.drawRect(box.adjusted(0, 0, -1, -1));
        } else if (cursorShape == VTERM_PROP_CURSORSHAPE_UNDERLINE) {
            p.fillRect(QRectF(box.left(), box.bottom() - 2, box.width(), 2), cc);
        } else if (cursorShape == VTERM_PROP_CURSORSHAPE_BAR_LEFT) {
            p.fillRect(QRectF(box.left(), box.top(), 2, box.height()), cc);
        } else {
            std::vector<TermCell> row;
            RowCells(AbsoluteRow(cursorRow), row);
            p.fillRect(box, cc);
            p.setPen(defBg);
            p.setFont(fonts[0]);
            // A block cursor redraws the character under it in the background colour.
            const char32_t ch = row[size_t(cursor.col)].ch;
            if (ch > 0x20)
                p.drawText(box, Qt::AlignCenter, QString::fromUcs4(&ch, 1));
        }
    }
}

// ---- keys ----------------------------------------------------------------------

namespace {

VTermModifier ModifiersOf(Qt::KeyboardModifiers m)
{
    int mod = VTERM_MOD_NONE;
    if (m & Qt::ShiftModifier)
        mod |= VTERM_MOD_SHIFT;
    if (m & Qt::AltModifier)
        mod |= VTERM_MOD_ALT;
    if (m & Qt::ControlModifier)
        mod |= VTERM_MOD_CTRL;
    return VTermModifier(mod);
}

VTermKey SpecialKey(int key)
{
    switch (key) {
    case Qt::Key_Return: case Qt::Key_Enter: return VTERM_KEY_ENTER;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VTERM_KEY_TAB;
    case Qt::Key_Backspace: return VTERM_KEY_BACKSPACE;
    case Qt::Key_Escape: return VTERM_KEY_ESCAPE;
    case Qt::Key_Up: return VTERM_KEY_UP;
    case Qt::Key_Down: return VTERM_KEY_DOWN;
    case Qt::Key_Left: return VTERM_KEY_LEFT;
    case Qt::Key_Right: return VTERM_KEY_RIGHT;
    case Qt::Key_Insert: return VTERM_KEY_INS;
    case Qt::Key_Delete: return VTERM_KEY_DEL;
    case Qt::Key_Home: return VTERM_KEY_HOME;
    case Qt::Key_End: return VTERM_KEY_END;
    case Qt::Key_PageUp: return VTERM_KEY_PAGEUP;
    case Qt::Key_PageDown: return VTERM_KEY_PAGEDOWN;
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return VTermKey(VTERM_KEY_FUNCTION(key - Qt::Key_F1 + 1));
    return VTERM_KEY_NONE;
}

// The control byte for Ctrl + key, or -1.
int ControlByte(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    switch (key) {
    // xterm-style control bytes, e.g. Ctrl+C gives 3, Ctrl+2 or Ctrl+Space gives NUL and Ctrl+8
    // gives DEL.
    case Qt::Key_At: case Qt::Key_Space: case Qt::Key_2: return 0;
    case Qt::Key_BracketLeft: case Qt::Key_3: return 0x1B;
    case Qt::Key_Backslash: case Qt::Key_4: return 0x1C;
    case Qt::Key_BracketRight: case Qt::Key_5: return 0x1D;
    case Qt::Key_AsciiCircum: case Qt::Key_6: return 0x1E;
    case Qt::Key_Underscore: case Qt::Key_Minus: case Qt::Key_Slash: case Qt::Key_7: return 0x1F;
    case Qt::Key_8: case Qt::Key_Question: return 0x7F;
    default: return -1;
    }
}

bool IsCopyKey(const QKeyEvent* e)
{
    // Ctrl+Shift+C and Ctrl+Insert copy, so plain Ctrl+C still reaches the shell as an interrupt
    // byte.
    const auto m = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    return (e->key() == Qt::Key_C && m == (Qt::ControlModifier | Qt::ShiftModifier))
        || (e->key() == Qt::Key_Insert && m == Qt::ControlModifier);
}

bool IsPasteKey(const QKeyEvent* e)
{
    const auto m = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    return (e->key() == Qt::Key_V && m == (Qt::ControlModifier | Qt::ShiftModifier))
        || (e->key() == Qt::Key_Insert && m == Qt::ShiftModifier);
}

} // namespace

bool CCmdView::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Keys belong to the shell while the pane has the focus; only the
        // window switching keys and Alt+1..6 (show a pane) are left to the frame.
        auto* k = static_cast<QKeyEvent*>(e);
        const bool ctrlTab = (k->modifiers() & Qt::ControlModifier)
                          && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab);
        const bool paneKey = (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) == Qt::AltModifier
                          && k->key() >= Qt::Key_1 && k->key() <= Qt::Key_6;
        if (!ctrlTab && !paneKey) {
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Tab and Backtab are taken here so they reach the shell instead of moving the focus.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QWidget::event(e);
}

void CCmdView::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers m = e->modifiers();
    const int key = e->key();
    if (IsCopyKey(e)) {
        copy();
        return;
    }
    if (IsPasteKey(e)) {
        paste();
        return;
    }
    // Shift+PageUp and Shift+PageDown scroll the history by one screen less a row, except on the
    // alternate screen, where the keys go to the program.
    if ((m & Qt::ShiftModifier) && !(m & Qt::ControlModifier) && !altScreen
        && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        ScrollBy(key == Qt::Key_PageUp ? rows - 1 : -(rows - 1));
        return;
    }
    // Ignored keys go on to the parent while no shell runs.
    if (!IsShellRunning()) {
        e->ignore();
        return;
    }
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock)
        return;

    ToBottom();
    // Typing returns the view to the live screen and drops the selection.
    hasSelection = false;
    const VTermModifier mod = ModifiersOf(m);
    const VTermKey special = SpecialKey(key);
    if (special != VTERM_KEY_NONE) {
        VTermModifier keyMod = mod;
        // Backtab is reported with Shift so libvterm sends the back-tab sequence.
        if (key == Qt::Key_Backtab)
            keyMod = VTermModifier(keyMod | VTERM_MOD_SHIFT);
        // libvterm encodes special keys, modifiers and cursor-key modes; the bytes reach the shell
        // through the Output callback.
        vterm_keyboard_key(vt, special, keyMod);
        return;
    }
    if (m & Qt::ControlModifier) {
        const int byte = ControlByte(key);
        if (byte >= 0) {
            QByteArray out;
            // Alt is sent as an ESC prefix before the control byte.
            if (m & Qt::AltModifier)
                out.append('\033');
            out.append(char(byte));
            WriteToShell(out);
            return;
        }
    }
    const QString text = e->text();
    if (text.isEmpty())
        return;
    QByteArray out;
    // Alt with text also sends an ESC prefix; AltGr text that carries Ctrl is sent as is.
    if ((m & Qt::AltModifier) && !(m & Qt::ControlModifier))
        out.append('\033');
    out.append(text.toUtf8());
    WriteToShell(out);
}

void CCmdView::inputMethodEvent(QInputMethodEvent* e)
{
    // Only committed text is sent; the accept is kept even without a shell.
    if (!e->commitString().isEmpty() && IsShellRunning()) {
        ToBottom();
        WriteToShell(e->commitString().toUtf8());
    }
    e->accept();
}

// ---- clipboard -----------------------------------------------------------------

QString CCmdView::SelectedText() const
{
    // Rows are read by absolute number, so history, screen and rows already dropped (which read as
    // blank) each give their text; rows are joined with LF.
    if (!hasSelection)
        return QString();
    qint64 r0 = selAnchorRow, r1 = selEndRow;
    int c0 = selAnchorCol, c1 = selEndCol;
    if (r0 > r1 || (r0 == r1 && c0 > c1)) {
        std::swap(r0, r1);
        std::swap(c0, c1);
    }
    QStringList lines;
    std::vector<TermCell> cells;
    for (qint64 r = r0; r <= r1; ++r) {
        RowCells(r, cells);
        const int from = r == r0 ? c0 : 0;
        const int to = r == r1 ? c1 : cols;
        lines << CellsText(cells, from, to);
    }
    return lines.join(QLatin1Char('\n'));
}

void CCmdView::Select(QPoint from, QPoint to)
{
    hasSelection = true;
    // Screen-relative points are turned into absolute rows; the end column is exclusive.
    selAnchorRow = AbsoluteRow(from.y());
    selAnchorCol = from.x();
    selEndRow = AbsoluteRow(to.y());
    selEndCol = to.x();
    update();
}

void CCmdView::copy()
{
    const QString text = SelectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void CCmdView::paste()
{
    QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty() || !IsShellRunning())
        return;
    // Line ends become Enter, as a terminal sends them.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // The bracketed-paste end marker must not appear inside the paste.
    text.remove(QStringLiteral("\033[201~"));
    ToBottom();
    // libvterm emits the bracketed-paste start and end markers through the Output callback when
    // the program enabled that mode.
    vterm_keyboard_start_paste(vt);
    WriteToShell(text.toUtf8());
    vterm_keyboard_end_paste(vt);
}

// ---- mouse ---------------------------------------------------------------------

QPoint CCmdView::CellAtPixel(QPoint pt) const
{
    // The column rounds to the nearest cell boundary and may equal cols, as an exclusive selection
    // end; e.g. 8-pixel cells and x 13 give column 2.
    const int c = std::clamp(int(std::round(pt.x() / cellW)), 0, cols);
    const int r = std::clamp(pt.y() / cellH, 0, rows - 1);
    return QPoint(c, r);
}

namespace {
int VTermButton(Qt::MouseButton b)
{
    switch (b) {
    // Buttons numbered as libvterm expects; the wheel uses 4 and 5.
    case Qt::LeftButton: return 1;
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    default: return 0;
    }
}
} // namespace

void CCmdView::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    if (MouseReporting() && !(e->modifiers() & Qt::ShiftModifier) && IsShellRunning()) {
        // Reports use the cell under the pointer, not the nearest boundary, held within the last
        // column; Shift bypasses reporting so the user can still select.
        const QPoint cell(std::clamp(int(e->position().x() / cellW), 0, cols - 1), CellAtPixel(e->pos()).y());
        vterm_mouse_move(vt, cell.y(), cell.x(), ModifiersOf(e->modifiers()));
        if (const int b = VTermButton(e->button()))
            vterm_mouse_button(vt, b, true, ModifiersOf(e->modifiers()));
        return;
    }
    if (e->button() == Qt::MiddleButton) {
        // Middle click pastes the primary selection, bracketed like a clipboard paste.
        const QString sel = QGuiApplication::clipboard()->text(QClipboard::Selection);
        if (!sel.isEmpty() && IsShellRunning()) {
            vterm_keyboard_start_paste(vt);
            WriteToShell(sel.toUtf8());
            vterm_keyboard_end_paste(vt);
        }
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint cell = CellAtPixel(e->pos());
    selecting = true;
    hasSelection = false;
    selAnchorRow = selEndRow = AbsoluteRow(cell.y());
    selAnchorCol = selEndCol = cell.x();
    update();
}

void CCmdView::mouseMoveEvent(QMouseEvent* e)
{
    if (MouseReporting() && !(e->modifiers() & Qt::ShiftModifier) && IsShellRunning()) {
        const QPoint cell(std::clamp(int(e->position().x() / cellW), 0, cols - 1), CellAtPixel(e->pos()).y());
        vterm_mouse_move(vt, cell.y(), cell.x(), ModifiersOf(e->modifiers()));
        return;
    }
    if (!selecting)
        return;
    // Dragging above or below the widget scrolls one row per move event.
    if (e->pos().y() < 0)
        ScrollBy(1);
    else if (e->pos().y() >= height())
        ScrollBy(-1);
    const QPoint cell = CellAtPixel(e->pos());
    selEndRow = AbsoluteRow(cell.y());
    selEndCol = cell.x();
    // A selection exists only once the pointer reached another cell, so a plain click clears it.
    hasSelection = selEndRow != selAnchorRow || selEndCol != selAnchorCol;
    update();
}

void CCmdView::mouseReleaseEvent(QMouseEvent* e)
{
    if (MouseReporting() && !(e->modifiers() & Qt::ShiftModifier) && IsShellRunning()) {
        if (const int b = VTermButton(e->button()))
            vterm_mouse_button(vt, b, false, ModifiersOf(e->modifiers()));
        return;
    }
    if (selecting && hasSelection) {
        const QString text = SelectedText();
        if (!text.isEmpty() && QGuiApplication::clipboard()->supportsSelection())
            QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
    }
    selecting = false;
}

void CCmdView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (MouseReporting() || e->button() != Qt::LeftButton)
        return;
    if (!altScreen) {
        // The whole wrapped line under the pointer is offered to listeners first.
        const QString line = LogicalLineAt(CellAtPixel(e->pos()).y());
        if (!line.trimmed().isEmpty())
            emit lineDoubleClicked(line);
    }
    // Selects the word (no blanks) under the pointer.
    const QPoint cell(std::clamp(int(e->position().x() / cellW), 0, cols - 1), CellAtPixel(e->pos()).y());
    std::vector<TermCell> cells;
    const qint64 abs = AbsoluteRow(cell.y());
    RowCells(abs, cells);
    // A word is a run of cells holding characters above a space; the end column is stored
    // exclusive.
    auto isWord = [&](int c) { return c >= 0 && c < cols && cells[size_t(c)].ch > 0x20; };
    if (!isWord(cell.x()))
        return;
    int a = cell.x(), b = cell.x();
    while (isWord(a - 1))
        --a;
    while (isWord(b + 1))
        ++b;
    hasSelection = true;
    selecting = false;
    selAnchorRow = selEndRow = abs;
    selAnchorCol = a;
    selEndCol = b + 1;
    if (QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(SelectedText(), QClipboard::Selection);
    update();
}

void CCmdView::wheelEvent(QWheelEvent* e)
{
    // One notch (120) gives three steps; positive steps scroll back into the history.
    const int steps = e->angleDelta().y() / 40;   // three lines per notch
    if (steps == 0)
        return;
    if (MouseReporting() && IsShellRunning()) {
        const QPoint cell(std::clamp(int(e->position().x() / cellW), 0, cols - 1),
                          CellAtPixel(e->position().toPoint()).y());
        vterm_mouse_move(vt, cell.y(), cell.x(), ModifiersOf(e->modifiers()));
        // A program that asked for mouse reports gets button 4 for up and 5 for down.
        vterm_mouse_button(vt, steps > 0 ? 4 : 5, true, ModifiersOf(e->modifiers()));
        return;
    }
    if (altScreen) {
        // Full-screen programs without mouse reporting (less, man) scroll
        // with the arrow keys.
        if (IsShellRunning())
            for (int i = 0; i < std::abs(steps); ++i)
                vterm_keyboard_key(vt, steps > 0 ? VTERM_KEY_UP : VTERM_KEY_DOWN, VTERM_MOD_NONE);
        return;
    }
    ScrollBy(steps);
}

void CCmdView::focusInEvent(QFocusEvent* e)
{
    focused = true;
    // libvterm reports the focus change to programs that asked for it.
    vterm_state_focus_in(vterm_obtain_state(vt));
    update();
    QWidget::focusInEvent(e);
}

void CCmdView::focusOutEvent(QFocusEvent* e)
{
    focused = false;
    vterm_state_focus_out(vterm_obtain_state(vt));
    update();
    QWidget::focusOutEvent(e);
}
