/*
 * Shows a file as rows of offset, hex digits and printable characters, and edits its bytes without
 * loading the file whole. Refill reads only the visible rows plus one into buffer and follows
 * changes in the file's size. Edits live in overlay, keyed by offset, while the undo stack edits
 * records each replaced byte; ByteAt looks in overlay, then buffer, then the file. Save writes the
 * overlay into the file itself, SaveAs streams a patched copy to another path, and savedDepth ties
 * the modified flag to the undo depth at the last save. The vertical bar counts rows, scaled down
 * for very large files.
 */
#include "editor/HexView.h"
#include "config/StringTable.h"
#include "config/ErrorText.h"
#include "config/CommandIds.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "config/StyleSpec.h"
#include "editor/ColourScheme.h"
#include "editor/TextView.h"
#include "platform/FileInfo.h"
#include "platform/SafeSave.h"

namespace {

constexpr int kHexStart = 10;    // in character widths
constexpr int kCharsStart = 60;  // in character widths
// Scroll-bar positions: one per row up to this many; beyond, the bar is
// scaled so that every row of any file stays reachable (a QScrollBar holds
// an int, which counts rows of only 32 GiB).
constexpr qint64 kMaxBarValue = qint64(1) << 30;

// Bytes 32 to 126 show as themselves; control codes and the range 127 to 255 show as a dot.
inline char Printable(uint8_t b) { return (b >= 32 && b < 127) ? char(b) : '.'; }

// Value of a digit typed in the hex column: 0-9 and a-f give 0 to 15, and any other character
// gives -1, which TypeCharacter skips.
int HexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

CHexView::CHexView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setRange(0, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ApplyDefaultStyle();
}

void CHexView::ApplyDefaultStyle()
{
    // Font and colours come from the text view's default style string; a missing size falls back
    // to 10 points and a missing face to the system's fixed-pitch font.
    const StyleSpec spec = ParseStyle(CTextView::DefaultStyleString());
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (spec.hasFont && !spec.font.empty())
        font.setFamily(QString::fromStdString(PlatformFontFace(spec.font)));
    font.setPointSize(spec.hasSize && spec.size > 0 ? spec.size : 10);
    font.setBold(spec.hasBold && spec.bold);
    font.setItalic(spec.hasItalic && spec.italic);
    font.setStyleHint(QFont::Monospace);
    // Style colours hold red in the low byte: 0x0000FF is red, 0xFF0000 blue.
    auto toColour = [](uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); };
    QColor back = Qt::white;
    if (spec.hasBack)
        back = toColour(spec.back);
    // The text takes the style's foreground like the text view does; on a
    // dark background without one, the interface's dark text would vanish,
    // so it is light then, and the column header is a shade of the
    // background instead of the light button colour.
    QPalette pal = QApplication::palette(this);
    const bool dark = colourscheme::IsDark(spec);
    if (spec.hasFore || dark)
        pal.setColor(QPalette::WindowText, toColour(colourscheme::TextColour(spec)));
    if (dark)
        pal.setColor(QPalette::Button, back.lighter(160));
    setPalette(pal);
    SetAppearance(font, back);
}

CHexView::~CHexView() = default;

void CHexView::SetAppearance(const QFont& font, const QColor& back)
{
    viewFont = font;
    if (back.isValid())
        background = back;
    UpdateGeometry();
    Refill();
}

void CHexView::UpdateGeometry()
{
    const QFontMetrics fm(viewFont);
    // Both are kept at least 1 so the divisions in RowsOnScreen and HitTest never divide by zero.
    charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
    lineHeight = std::max(1, fm.height() + fm.leading());
    ascent = fm.ascent();
    viewport()->setFont(viewFont);
}

int CHexView::RowsOnScreen() const
{
    // The first line of the viewport is the column header, so it is taken off: a 200-pixel
    // viewport with 20-pixel lines shows 9 rows of bytes.
    return std::max(0, (viewport()->height() - lineHeight) / lineHeight);
}

qint64 CHexView::SelectionLength() const
{
    // The selection runs from the smaller to the larger of caret and anchor, excluding the larger
    // end; with no anchor nothing is selected.
    if (anchor < 0 || caret < 0)
        return 0;
    return caret > anchor ? caret - anchor : anchor - caret;
}

int CHexView::HexX(int column) const
{
    // Each byte takes three character widths (two digits and a space), with one extra width before
    // column 8 to split the row in halves: column 7 starts at 31 widths, column 8 at 35.
    return (kHexStart + column * 3 + (column >= 8 ? 1 : 0)) * charWidth;
}

// ---------------------------------------------------------------------------
// File

bool CHexView::Open(const QString& path)
{
    // Only the size is read here; Refill reads the bytes a screenful at a time. The edits, undo
    // stack and caret of any earlier file are dropped so none of them applies to the new one.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    filePath = path;
    fileSize = file.size();
    file.close();
    fileMissing = false;
    edits.clear();
    overlay.clear();
    savedDepth = 0;
    SetModified(false);
    topOffset = 0;
    caret = -1;
    anchor = -1;
    nibble = 0;
    charColumn = false;
    UpdateScrollRange();
    SyncScrollBar();
    Refill();
    setFocus();
    emit statusChanged();
    return true;
}

qint64 CHexView::MaxTopRow() const
{
    // Rows round up so a partial last row counts, and the top may go no further than leaves a full
    // screen: 10 rows with 4 on screen allow tops 0 to 6.
    const qint64 rows = (fileSize + BytesPerRow - 1) / BytesPerRow;
    return std::max<qint64>(0, rows - std::max(1, RowsOnScreen()));
}

int CHexView::RowToBar(qint64 row) const
{
    const qint64 maxTop = MaxTopRow();
    if (maxTop <= kMaxBarValue)
        return int(row);
    // Rows map linearly onto 0..kMaxBarValue; the 128-bit product keeps row times 2^30 from
    // overflowing: with maxTop 2^31, row 2^30 becomes bar value 2^29.
    return int(static_cast<__int128>(row) * kMaxBarValue / maxTop);
}

qint64 CHexView::BarToRow(int value) const
{
    const qint64 maxTop = MaxTopRow();
    if (maxTop <= kMaxBarValue)
        return value;
    // Inverse of RowToBar; when scaled, each bar step stands for more than one row.
    return qint64(static_cast<__int128>(value) * maxTop / kMaxBarValue);
}

void CHexView::SyncScrollBar()
{
    // Moving the bar here is no scroll request of the user's.
    settingBar = true;
    // topOffset is a multiple of BytesPerRow wherever it is set, so this division gives the exact
    // top row.
    verticalScrollBar()->setValue(RowToBar(topOffset / BytesPerRow));
    settingBar = false;
}

void CHexView::SetTopRow(qint64 row)
{
    // The top row is clamped between the first row and MaxTopRow before it becomes a byte offset.
    topOffset = std::clamp<qint64>(row, 0, MaxTopRow()) * BytesPerRow;
    SyncScrollBar();
    Refill();
}

void CHexView::UpdateScrollRange()
{
    const qint64 maxTop = MaxTopRow();
    QScrollBar* bar = verticalScrollBar();
    const int barMax = int(std::min(maxTop, kMaxBarValue));
    // setRange may move the bar's value and so reach scrollContentsBy; the flag turns that call
    // into a no-op.
    settingBar = true;
    bar->setRange(0, barMax);
    settingBar = false;
    // The page step is in bar units: when scaled, a screen of rows is a smaller share of the bar,
    // and it is clamped to at least 1 so paging always moves.
    const qint64 page = maxTop <= kMaxBarValue ? RowsOnScreen()
                                               : qint64(RowsOnScreen()) * kMaxBarValue / std::max<qint64>(1, maxTop);
    bar->setPageStep(int(std::clamp<qint64>(page, 1, INT_MAX)));
    bar->setSingleStep(1);
}

void CHexView::Refill()
{
    // The file may have changed size (or gone) since it was opened: follow it
    // so nothing past its end is shown or edited.
    QFileInfo info(filePath);
    // With caching off, exists and size ask the file system on every refill instead of reusing
    // earlier answers.
    info.setCaching(false);
    const bool exists = !filePath.isEmpty() && info.exists() && info.isFile();
    fileMissing = !filePath.isEmpty() && !exists;
    if (exists && info.size() != fileSize) {
        fileSize = info.size();
        // A caret past the new end moves to the last byte, or to none in an empty file, and the
        // selection is dropped.
        if (caret >= fileSize) {
            caret = fileSize > 0 ? fileSize - 1 : -1;
            anchor = -1;
        }
        if (anchor >= fileSize)
            anchor = -1;
        UpdateScrollRange();
        topOffset = std::min<qint64>(topOffset, MaxTopRow() * BytesPerRow);
        SyncScrollBar();
    }
    bufferOffset = topOffset;
    // One row more than fits is read so a partly visible last row is drawn; near the end only the
    // remaining bytes are requested, and past it none.
    const qint64 wanted = std::clamp<qint64>(fileSize - topOffset, 0, qint64(RowsOnScreen() + 1) * BytesPerRow);
    buffer = QByteArray(int(wanted), '\0');
    if (wanted > 0 && exists) {
        QFile file(filePath);
        if (file.open(QIODevice::ReadOnly) && file.seek(topOffset)) {
            const qint64 got = file.read(buffer.data(), wanted);
            // A short read trims the buffer so paint shows only bytes that were actually read.
            if (got < wanted)
                buffer.truncate(int(std::max<qint64>(got, 0)));
        } else {
            // If the file cannot be opened or sought, the rows show zero bytes rather than stale
            // ones.
            buffer.fill('\0');
        }
    } else if (!exists) {
        // A missing file leaves an empty buffer, and paintEvent shows its notice instead of rows.
        buffer.clear();
    }
    viewport()->update();
}

int CHexView::ByteAt(qint64 offset) const
{
    // An edited byte in overlay wins, then the cached rows, then a one-byte read from the file; -1
    // comes back past the end or when that read fails, and WriteByte and TypeCharacter then edit
    // nothing.
    if (offset < 0 || offset >= fileSize)
        return -1;
    auto it = overlay.find(offset);
    if (it != overlay.end())
        return it->second;
    if (offset >= bufferOffset && offset < bufferOffset + buffer.size())
        return uint8_t(buffer[int(offset - bufferOffset)]);
    QFile file(filePath);
    char c = 0;
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset) || file.read(&c, 1) != 1)
        return -1;
    return uint8_t(c);
}

bool CHexView::Save()
{
    // With no pending bytes nothing is written, but the current undo depth becomes the saved one.
    if (overlay.empty()) {
        savedDepth = edits.size();
        SetModified(false);
        return true;
    }
    QFile file(filePath);
    if (!QFileInfo::exists(filePath) || !file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    // The last key of overlay is the highest edited offset; if the file has shrunk below it,
    // nothing is written at all.
    if (overlay.rbegin()->first >= size)
        return false;
    // Write runs of consecutive edited offsets in one call each.
    auto it = overlay.begin();
    while (it != overlay.end()) {
        const qint64 start = it->first;
        QByteArray run;
        qint64 next = start;
        // Consecutive offsets join one run: edits at 5, 6, 7 and 20 make two writes, three bytes
        // at 5 and one at 20.
        while (it != overlay.end() && it->first == next) {
            run.append(char(it->second));
            ++next;
            ++it;
        }
        if (!file.seek(start) || file.write(run) != run.size())
            return false;
    }
    if (!file.flush())
        return false;
    file.close();
    overlay.clear();
    // The writes only overwrite existing bytes, so the size read before them is still the file's
    // size.
    fileSize = size;
    // savedDepth is the number of undo steps that lead to what is now on disk; WriteByte and Undo
    // compare the stack size with it.
    savedDepth = edits.size();
    SetModified(false);
    Refill();
    return true;
}

bool CHexView::SaveAs(const QString& path)
{
    fileError.clear();
    // The same file under another name (a link, another spelling of the
    // path): the edits go into it in place. Comparing names would take the
    // target of the link the file was opened through for another file.
    if (fileinfo::SameFile(path, filePath)) {
        if (!Save())
            return false;
        filePath = path;
        emit statusChanged();
        return true;
    }
    // The copy with the edits is written whole beside the target and only
    // then replaces it (safesave::Writer): a failed copy leaves the target
    // as it was.
    auto fail = [this](int err, const QString& text) {
        // The caller gets a message in fileError and the code in errno; an empty text falls back
        // to the system's text for the code.
        fileError = text.isEmpty() ? SystemErrorText(err) : text;
        errno = err;
        return false;
    };
    QFile source(filePath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(errno ? errno : EIO, source.errorString());
    safesave::Writer out(path);
    if (!out.Open())
        return fail(out.Error(), SaveFailureText(out));
    // The source is copied in 1 MiB blocks while edit walks overlay once in offset order, patching
    // each edited offset inside the current block: for a block starting at 1048576, an edit at
    // 1048600 lands at index 24.
    std::vector<char> block(1 << 20);
    qint64 offset = 0;
    auto edit = overlay.begin();
    for (;;) {
        const qint64 got = source.read(block.data(), qint64(block.size()));
        if (got < 0) {
            out.Cancel();
            return fail(EIO, source.errorString());
        }
        if (got == 0)
            break;
        for (; edit != overlay.end() && edit->first < offset + got; ++edit)
            block[size_t(edit->first - offset)] = char(edit->second);
        if (!out.Write(block.data(), size_t(got)))
            return fail(out.Error(), SaveFailureText(out));
        offset += got;
    }
    if (edit != overlay.end()) {
        // The file shrank below an edited offset since it was opened.
        out.Cancel();
        return fail(ESPIPE, TranslatedUiString(2339, "The file no longer holds every edited byte"));
    }
    if (!out.Commit())
        return fail(out.Error(), SaveFailureText(out));
    // Every edit is in the new file: it is the document now.
    filePath = path;
    // The copy holds exactly the bytes read, so their count is the new size.
    fileSize = offset;
    fileMissing = false;
    overlay.clear();
    savedDepth = edits.size();
    SetModified(false);
    UpdateScrollRange();
    Refill();
    emit statusChanged();
    return true;
}

bool CHexView::SaveDocument(const QString& path)
{
    // An empty path, or one with the same absolute path, saves in place; any other goes to SaveAs,
    // which still detects the same file reached by another name.
    if (path.isEmpty() || QFileInfo(path).absoluteFilePath() == QFileInfo(filePath).absoluteFilePath())
        return Save();
    return SaveAs(path);
}

void CHexView::SetModified(bool on)
{
    // The signal is emitted only when the flag really changes.
    if (modified == on)
        return;
    modified = on;
    emit modifiedChanged(on ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Commands and status

void CHexView::SwitchColumn()
{
    charColumn = !charColumn;
    // A half-byte position has no meaning in the character column, so it restarts at the high
    // digit.
    nibble = 0;
    viewport()->update();
}

QString CHexView::PositionText() const
{
    // With no caret the offset shows as 0; the text gives it in hex and decimal, then the
    // selection length.
    const qint64 at = std::max<qint64>(caret, 0);
    return QString::asprintf("Offset %llXH %lld  Sel %lld", (unsigned long long)at, (long long)at,
                             (long long)SelectionLength());
}

void CHexView::Undo()
{
    if (readOnly || edits.empty())
        return;
    const Edit e = edits.back();
    edits.pop_back();
    // The previous byte is written into overlay rather than the entry being removed, since after a
    // save the file holds the newer byte.
    overlay[e.offset] = e.previous;
    // Undoing below the saved depth leaves the disk holding a state no longer on the stack;
    // SIZE_MAX never equals a stack size, so the document stays modified until the next save.
    // Saved at 3 edits, undone to 2, a new edit brings the depth back to 3 yet still differs from
    // the file.
    if (savedDepth != SIZE_MAX && edits.size() < savedDepth)
        savedDepth = SIZE_MAX;
    caret = e.offset;
    nibble = e.nibble;
    anchor = -1;
    SetModified(edits.size() != savedDepth);
    EnsureCaretVisible();
    viewport()->update();
    emit statusChanged();
}

// ---------------------------------------------------------------------------
// Caret movement

void CHexView::SetCaret(qint64 offset, int newNibble)
{
    anchor = -1;
    MoveCaret(offset, newNibble, false);
}

void CHexView::MoveCaret(qint64 offset, int newNibble, bool extend)
{
    // An empty file has no byte for the caret to sit on.
    if (fileSize <= 0)
        return;
    offset = std::clamp<qint64>(offset, 0, fileSize - 1);
    if (extend) {
        // The first extending move fixes the anchor at the old caret, or at the target when there
        // was no caret.
        if (anchor < 0)
            anchor = caret < 0 ? offset : caret;
    } else {
        anchor = -1;
    }
    caret = offset;
    // A byte has one cell in the character column, so the nibble is 0 there.
    nibble = charColumn ? 0 : newNibble;
    EnsureCaretVisible();
    viewport()->update();
    emit statusChanged();
}

void CHexView::EnsureCaretVisible()
{
    if (caret < 0)
        return;
    const qint64 row = caret / BytesPerRow;
    const qint64 top = topOffset / BytesPerRow;
    const int rows = std::max(1, RowsOnScreen());
    qint64 newTop = top;
    // Scrolls as little as possible: a caret above the screen becomes the top row, one below it
    // becomes the last visible row.
    if (row < top)
        newTop = row;
    else if (row >= top + rows)
        newTop = row - rows + 1;
    if (newTop != top)
        SetTopRow(newTop);
}

void CHexView::ScrollRows(qint64 rows)
{
    SetTopRow(topOffset / BytesPerRow + rows);
}

void CHexView::scrollContentsBy(int, int)
{
    // Bar moves made by this class have already set topOffset; only the user's moves are turned
    // into rows here.
    if (settingBar)
        return;
    topOffset = BarToRow(verticalScrollBar()->value()) * BytesPerRow;
    Refill();
}

void CHexView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    const int width = viewport()->width();
    // The horizontal range reaches one width past the last character cell; a viewport wider than
    // that gets a range of 0.
    horizontalScrollBar()->setRange(0, std::max(0, (kCharsStart + BytesPerRow + 1) * charWidth - width));
    horizontalScrollBar()->setPageStep(width);
    UpdateScrollRange();
    // A taller window lowers MaxTopRow, so the top is pulled up to keep the last screen full.
    topOffset = std::min<qint64>(topOffset, MaxTopRow() * BytesPerRow);
    SyncScrollBar();
    Refill();
}

// ---------------------------------------------------------------------------
// Keys and editing

void CHexView::keyPressEvent(QKeyEvent* e)
{
    // Any key during a mouse drag ends the drag and does nothing else.
    if (dragging) {
        dragging = false;
        releaseMouse();
        return;
    }
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // Without a caret, moves start from the first byte on screen.
    const qint64 pos = caret < 0 ? topOffset : caret;
    const qint64 page = qint64(std::max(1, RowsOnScreen())) * BytesPerRow;
    switch (e->key()) {
    case Qt::Key_Up:
        if (ctrl) ScrollRows(-1); else MoveCaret(pos >= BytesPerRow ? pos - BytesPerRow : pos, nibble, shift);
        return;
    case Qt::Key_Down:
        if (ctrl) ScrollRows(1); else MoveCaret(pos + BytesPerRow < fileSize ? pos + BytesPerRow : pos, nibble, shift);
        return;
    case Qt::Key_PageUp:
        // Moves a screen up, but stops in the first row at the same column, since pos %
        // BytesPerRow is that column's offset there.
        if (ctrl) ScrollRows(-RowsOnScreen()); else MoveCaret(std::max<qint64>(pos - page, pos % BytesPerRow), nibble, shift);
        return;
    case Qt::Key_PageDown:
        if (ctrl) {
            ScrollRows(RowsOnScreen());
        } else {
            // When a screen down passes the end, it steps back row by row while staying no earlier
            // than pos; the min then covers a last row too short for the column.
            qint64 to = pos + page;
            while (to >= fileSize && to - BytesPerRow >= pos)
                to -= BytesPerRow;
            MoveCaret(std::min(to, fileSize - 1), nibble, shift);
        }
        return;
    case Qt::Key_Left:
        if (caret < 0) { MoveCaret(pos, 0, shift); return; }
        // In the hex column Left first goes from the low to the high digit, then to the low digit
        // of the previous byte; with Shift or in the character column it moves a whole byte.
        if (!charColumn && nibble == 1 && !shift)
            MoveCaret(caret, 0, false);
        else if (!charColumn && !shift)
            MoveCaret(caret > 0 ? caret - 1 : 0, caret > 0 ? 1 : 0, false);
        else
            MoveCaret(caret > 0 ? caret - 1 : 0, 0, shift);
        return;
    case Qt::Key_Right:
        if (caret < 0) { MoveCaret(pos, 0, shift); return; }
        // Right mirrors Left; on the last byte it stays on that byte, at its low digit in the hex
        // column.
        if (!charColumn && nibble == 0 && !shift)
            MoveCaret(caret, 1, false);
        else if (caret + 1 < fileSize)
            MoveCaret(caret + 1, 0, shift);
        else
            MoveCaret(caret, charColumn ? 0 : 1, shift);
        return;
    case Qt::Key_Home:
        MoveCaret(ctrl ? 0 : pos - pos % BytesPerRow, 0, shift);
        return;
    case Qt::Key_End:
        // End goes to the row's last byte, or to the file's last byte when the caret is in the
        // short final row.
        MoveCaret(ctrl ? fileSize - 1 : std::min(pos - pos % BytesPerRow + BytesPerRow - 1, fileSize - 1), 0, shift);
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        SwitchColumn();
        return;
    default:
        break;
    }
    if (ctrl && e->key() == Qt::Key_Z) {
        Undo();
        return;
    }
    const QString text = e->text();
    // Printable text is typed; Ctrl alone leaves the key to shortcuts, while Ctrl with Alt still
    // types.
    if (!text.isEmpty() && text[0].unicode() >= 32 && !(ctrl && !(e->modifiers() & Qt::AltModifier))) {
        TypeCharacter(text);
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void CHexView::WriteByte(qint64 offset, uint8_t value, int nibbleState)
{
    const int old = ByteAt(offset);
    if (old < 0)
        return;
    // Each undo entry holds the offset, the byte it replaced and the caret's nibble, so Undo
    // restores both the byte and the caret half.
    edits.push_back({offset, uint8_t(old), nibbleState});
    overlay[offset] = value;
    // Modified follows undo depth, so typing a byte back to its saved value still counts as a
    // change.
    SetModified(edits.size() != savedDepth);
}

void CHexView::TypeCharacter(const QString& text)
{
    if (readOnly) {
        QApplication::beep();
        return;
    }
    if (caret < 0 || caret >= fileSize)
        return;
    for (QChar c : text) {
        if (c.unicode() < 32)
            continue;
        anchor = -1;
        if (!charColumn) {
            const int digit = HexDigit(c);
            if (digit < 0)
                continue;
            const int old = ByteAt(caret);
            if (old < 0)
                return;
            // Nibble 0 replaces the high digit, nibble 1 the low one: byte 0x3C with 'a' at nibble
            // 0 gives 0xAC, then '5' gives 0xA5 and the caret moves to the next byte.
            const uint8_t value = nibble == 0 ? uint8_t((digit << 4) | (old & 0x0F)) : uint8_t((old & 0xF0) | digit);
            WriteByte(caret, value, nibble);
            if (nibble == 0)
                nibble = 1;
            else if (caret + 1 < fileSize) {
                ++caret;
                nibble = 0;
            }
        } else {
            // The character's low byte is written; a character above 255 also writes its high byte
            // into the following byte, low byte first.
            const ushort u = c.unicode();
            WriteByte(caret, uint8_t(u & 0xFF), 0);
            if (u > 255 && caret + 1 < fileSize) {
                ++caret;
                WriteByte(caret, uint8_t(u >> 8), 0);
            }
            if (caret + 1 < fileSize)
                ++caret;
        }
    }
    EnsureCaretVisible();
    viewport()->update();
    emit statusChanged();
}

// ---------------------------------------------------------------------------
// Mouse and focus

bool CHexView::HitTest(const QPoint& p, qint64* offset, int* hitNibble, bool* inChars) const
{
    // The header row holds no bytes.
    if (p.y() < lineHeight)
        return false;
    const qint64 row = (p.y() - lineHeight) / lineHeight;
    int column = -1;
    int half = 0;
    bool chars = false;
    const int x = p.x() + horizontalScrollBar()->value();
    if (x >= kCharsStart * charWidth) {
        column = (x - kCharsStart * charWidth) / charWidth;
        chars = true;
        if (column >= BytesPerRow)
            column = BytesPerRow - 1;
    } else if (x >= kHexStart * charWidth) {
        // Cells are scanned from the right for the last one starting at or left of x; the half is
        // 1 once x is a full character width into the cell.
        for (int c = BytesPerRow - 1; c >= 0; --c) {
            if (x >= HexX(c)) {
                column = c;
                half = (x - HexX(c)) >= charWidth ? 1 : 0;
                break;
            }
        }
        if (column < 0)
            column = 0;
    } else {
        column = 0;
    }
    // Offsets past the end fall back to the file's last byte.
    const qint64 at = topOffset + row * BytesPerRow + column;
    if (fileSize <= 0)
        return false;
    *offset = std::min(at, fileSize - 1);
    *hitNibble = half;
    *inChars = chars;
    return true;
}

void CHexView::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    if (e->button() != Qt::LeftButton)
        return;
    qint64 at;
    int half;
    bool chars;
    if (!HitTest(e->position().toPoint(), &at, &half, &chars))
        return;
    // A click selects the column it lands in; Shift extends the selection from the old caret.
    charColumn = chars;
    MoveCaret(at, half, e->modifiers() & Qt::ShiftModifier);
    dragging = true;
}

void CHexView::mouseMoveEvent(QMouseEvent* e)
{
    if (!dragging || !(e->buttons() & Qt::LeftButton))
        return;
    qint64 at;
    int half;
    bool chars;
    if (!HitTest(e->position().toPoint(), &at, &half, &chars))
        return;
    // Dragging always extends, keeping the column chosen by the press.
    MoveCaret(at, half, true);
}

void CHexView::mouseReleaseEvent(QMouseEvent*)
{
    dragging = false;
}

void CHexView::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
}

void CHexView::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    dragging = false;
    viewport()->update();
}

bool CHexView::focusNextPrevChild(bool)
{
    // Tab switches the column instead of moving the focus.
    return false;
}

// ---------------------------------------------------------------------------
// Painting

void CHexView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(viewFont);
    const QPalette& pal = palette();
    const int w = charWidth;
    const int h = lineHeight;
    const int width = viewport()->width();
    // Shifting by the horizontal scroll value lets every x below use column positions in the full
    // row.
    painter.translate(-horizontalScrollBar()->value(), 0);

    painter.fillRect(QRect(0, h, width + horizontalScrollBar()->value(), viewport()->height()), background);
    painter.fillRect(QRect(0, 0, width + horizontalScrollBar()->value(), h), pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::WindowText));
    painter.drawText(0, ascent, TranslatedUiString(2331, "Offset"));
    for (int c = 0; c < BytesPerRow; ++c)
        painter.drawText(HexX(c), ascent, QString::asprintf("%2X", c));

    // With the file gone, only the header and a notice are drawn.
    if (fileMissing) {
        painter.drawText(0, h + ascent, TranslatedUiString(2332, "The file is no longer available."));
        return;
    }

    // Same half-open range as SelectionLength.
    const qint64 selFrom = SelectionLength() > 0 ? std::min(caret, anchor) : -1;
    const qint64 selTo = SelectionLength() > 0 ? std::max(caret, anchor) : -1;
    const int rows = RowsOnScreen() + 1;
    // over starts at the first edit at or after the buffer and moves forward with the ascending
    // offsets, so each cell finds its edit without a new lookup.
    auto over = overlay.lower_bound(bufferOffset);
    for (int r = 0; r < rows; ++r) {
        const qint64 rowOffset = bufferOffset + qint64(r) * BytesPerRow;
        const int inBuffer = int(std::clamp<qint64>(buffer.size() - qint64(r) * BytesPerRow, 0, BytesPerRow));
        if (inBuffer <= 0)
            break;
        const int y = h + r * h;
        painter.setPen(pal.color(QPalette::WindowText));
        painter.drawText(0, y + ascent, QString::asprintf("%08llX", (unsigned long long)rowOffset));
        for (int c = 0; c < inBuffer; ++c) {
            const qint64 at = rowOffset + c;
            uint8_t b = uint8_t(buffer[int(at - bufferOffset)]);
            while (over != overlay.end() && over->first < at)
                ++over;
            if (over != overlay.end() && over->first == at)
                b = over->second;
            const bool selected = at >= selFrom && at < selTo;
            const QRect hexCell(HexX(c), y, 2 * w, h);
            const QRect charCell((kCharsStart + c) * w, y, w, h);
            if (selected) {
                // The column holding the caret gets the strong highlight, and the other column a
                // lighter mark over the same bytes.
                painter.fillRect(hexCell, charColumn ? pal.color(QPalette::Button) : pal.color(QPalette::Highlight));
                painter.fillRect(charCell, charColumn ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
            }
            painter.setPen(selected && !charColumn ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText));
            painter.drawText(hexCell.x(), y + ascent, QString::asprintf("%02X", b));
            painter.setPen(selected && charColumn ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText));
            painter.drawText(charCell.x(), y + ascent, QString(QLatin1Char(Printable(b))));
            // The caret is a 2-pixel bar before the digit of the current nibble, drawn only while
            // the view has focus.
            if (at == caret && hasFocus()) {
                const int cx = charColumn ? charCell.x() : hexCell.x() + nibble * w;
                painter.fillRect(QRect(cx, y, 2, h), pal.color(QPalette::WindowText));
            }
        }
    }
}
