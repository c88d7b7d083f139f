/*
 * Shows search results in a pane that pairs a strip of buttons (abort, clear, open all) with
 * ResultList, a scroll area that paints its rows itself from a store of batches. Search code
 * appends lines as ResultBatch objects through CFindView; ResultList::Append widens the horizontal
 * range, resets the scroll bars and repaints only when the new rows can be seen. Double-click or
 * Enter emits activated, and CFindView::Navigate turns the row into a path and line and opens it.
 * Accessibility interfaces expose the rows both as on-screen children and as a one-column table,
 * keeping one cached interface per row index until Clear drops them.
 */
#include "search/FindView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <QFontMetricsF>

#include "host/FrameHost.h"
#include "config/AppSettings.h"
#include "config/StringTable.h"
#include "editor/TextView.h"

namespace search {
namespace {

// Left padding in pixels before the text; HorizontalExtent adds it twice to the widest line.
constexpr int kTextMargin = 2;
// A cleared store of more lines than this is freed on a worker.
constexpr int kDisposeAbove = 20000;

QString UiText(int id, const char* builtIn)
{
    return TranslatedUiString(id, builtIn);
}

} // namespace

// ---------------------------------------------------------------------------
// Accessibility: the list draws its rows itself, so screen readers see them
// through these interfaces. Every row on screen is one child (a list item
// named by the row's text); a row keeps its interface while it exists, so a
// reader meets each row once, however often the list is scrolled.

class ResultRowAccessible : public QAccessibleInterface {
public:
    // The QPointer becomes null when the list is destroyed, and isValid also turns false once the
    // list has fewer rows than row, so a stale interface answers empty rather than reading a
    // missing row.
    ResultRowAccessible(ResultList* list, int row) : list(list), row(row) {}

    bool isValid() const override { return list && row < list->Count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list ? list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return list ? QAccessible::queryAccessibleInterface(list) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return QString();
        return list->RowText(row);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect local = list->RowRect(row);
        // Accessibility expects screen coordinates, so the viewport-local rectangle is mapped to
        // global.
        return QRect(list->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        // Selectable and focusable are reported even for an invalid row; the rest of the state
        // needs a live list.
        st.selectable = true;
        st.focusable = true;
        if (!isValid())
            return st;
        st.selected = row == list->CurrentRow();
        st.focused = st.selected && list->hasFocus();
        // A row scrolled out of the viewport is reported as both invisible and offscreen.
        st.invisible = !list->RowVisible(row);
        st.offscreen = st.invisible;
        return st;
    }

private:
    QPointer<ResultList> list;
    int row;
};

// The list also answers as a one-column table over all its rows, so a
// reader can count them and move to any row, not only those on screen.
class ResultListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ResultListAccessible(ResultList* list) : QAccessibleWidget(list, QAccessible::List) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // Only column 0 exists, and any row in the store can be reached, not only the ones on
        // screen.
        return column == 0 && row >= 0 && row < List()->Count() ? Row(row) : nullptr;
    }
    // There is at most one selected cell, the current row, and none while the current row is -1.
    int selectedCellCount() const override { return List()->CurrentRow() >= 0 ? 1 : 0; }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        if (List()->CurrentRow() < 0)
            return {};
        return {Row(List()->CurrentRow())};
    }
    QString columnDescription(int) const override { return QString(); }
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return selectedCellCount(); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return List()->Count(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        if (List()->CurrentRow() < 0)
            return {};
        return {List()->CurrentRow()};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return row >= 0 && row == List()->CurrentRow(); }
    // Moving the selection goes through SetCurrentRow, so the row is scrolled into view and
    // announced as a user's selection would be.
    bool selectRow(int row) override
    {
        if (row < 0 || row >= List()->Count())
            return false;
        List()->SetCurrentRow(row);
        return true;
    }
    bool selectColumn(int) override { return false; }
    // Always refuses, because the list offers no way to deselect its current row.
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}
    ~ResultListAccessible() override
    {
        // Each cached row interface was registered with Qt, so it is deleted by id here.
        for (QAccessible::Id id : std::as_const(rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    ResultList* List() const { return static_cast<ResultList*>(widget()); }

    // Children are only the rows on screen: with the first visible row at 100, child 3 is row 103.
    int childCount() const override { return List()->VisibleRowCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return Row(List()->FirstVisibleRow() + index);
    }
    // The interface of `row`, made once and kept while the row exists.
    QAccessibleInterface* Row(int row) const
    {
        // The cache is keyed by the absolute row number, so scrolling gives back the same
        // interface for a row; Qt keeps the registered interface and hands it back by its id.
        auto it = rows.constFind(row);
        if (it != rows.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto* iface = new ResultRowAccessible(List(), row);
        rows.insert(row, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The comparison by pointer works because child() returns the cached interface for each
        // row.
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Qt passes screen coordinates; RowAtPoint returns an absolute row, which is turned back
        // into a child index relative to the first visible row.
        const QPoint local = List()->viewport()->mapFromGlobal(QPoint(x, y));
        if (!List()->viewport()->rect().contains(local))
            return nullptr;
        const int row = List()->RowAtPoint(local.y());
        return row < 0 ? nullptr : child(row - List()->FirstVisibleRow());
    }
    // Drops the interfaces of rows that no longer exist (after Clear).
    void Forget(int fromRow)
    {
        // Clear calls this with 0, which drops every cached interface so readers never meet rows
        // from the previous result.
        for (auto it = rows.begin(); it != rows.end();) {
            if (it.key() >= fromRow) {
                QAccessible::deleteAccessibleInterface(*it);
                it = rows.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    // Mutable because the const Row() fills the cache lazily.
    mutable QHash<int, QAccessible::Id> rows;
};

namespace {

QAccessibleInterface* ResultListFactory(const QString&, QObject* object)
{
    // Any other object gets null, so Qt falls back to its own interfaces for it.
    if (auto* list = qobject_cast<ResultList*>(object))
        return new ResultListAccessible(list);
    return nullptr;
}

} // namespace

bool ParseResultLine(const QString& text, int pathLength, QString* path, int* line)
{
    int open = -1;
    if (pathLength >= 0 && pathLength < text.size() && text[pathLength] == QLatin1Char('(')) {
        open = pathLength;
    } else {
        // The first "(" followed by digits and "): ".
        for (int i = text.indexOf(QLatin1Char('(')); i >= 0; i = text.indexOf(QLatin1Char('('), i + 1)) {
            int j = i + 1;
            // The unicode check keeps this to ASCII digits, because isDigit also accepts digits
            // from other scripts.
            while (j < text.size() && text[j].isDigit() && text[j].unicode() < 128)
                ++j;
            if (j > i + 1 && text.mid(j, 3) == QLatin1String("): ")) {
                open = i;
                break;
            }
        }
    }
    if (open < 0)
        return false;
    int value = 0;
    // When the path length was given and no digit follows the "(", the line comes out as 0.
    for (int j = open + 1; j < text.size() && text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('9'); ++j)
        value = value * 10 + (text[j].unicode() - '0');
    *path = text.left(open);
    *line = value;
    return true;
}

// ---------------------------------------------------------------------------
// ResultList

ResultList::ResultList(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    // The static initializer installs the factory once per process, on the first list constructed.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(ResultListFactory);
        return true;
    }();
    (void)factoryInstalled;
    // The rows on screen change with scrolling: readers re-read the children.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { NotifyRowsChanged(); });
}

// One scroll step is one row, so the scroll value is the index of the top row.
int ResultList::FirstVisibleRow() const { return verticalScrollBar()->value(); }

int ResultList::VisibleRowCount() const
{
    // Rounds up so a partly shown bottom row counts: a 100 pixel viewport with 16 pixel rows gives
    // 7, cut to the rows that remain below the first.
    const int rowsOnScreen = (viewport()->height() + RowHeight() - 1) / RowHeight();
    return std::max(0, std::min(store.Count() - FirstVisibleRow(), rowsOnScreen));
}

bool ResultList::RowVisible(int row) const { return row >= FirstVisibleRow() && row < FirstVisibleRow() + VisibleRowCount(); }

QRect ResultList::RowRect(int row) const
{
    // A row off screen gets a rectangle outside the viewport, with a negative y for rows above it.
    return QRect(0, (row - FirstVisibleRow()) * RowHeight(), viewport()->width(), RowHeight());
}

QString ResultList::RowText(int row) const
{
    return row >= 0 && row < store.Count() ? DisplayText(store.Text(row)) : QString();
}

int ResultList::RowAtPoint(int y) const { return RowAt(y); }

std::function<void(QAccessibleEvent*)> ResultList::accessibilityEventHook;

void ResultList::Announce(QAccessibleEvent* event)
{
    // The hook receives events in place of Qt, so tests can see what would be announced.
    if (accessibilityEventHook)
        accessibilityEventHook(event);
    else
        QAccessible::updateAccessibility(event);
}

void ResultList::NotifyRowsChanged()
{
    // Appends and scrolls happen often, so the event is built only when a reader or the hook is
    // listening.
    if (!QAccessible::isActive() && !accessibilityEventHook)
        return;
    QAccessibleEvent event(this, QAccessible::VisibleDataChanged);
    Announce(&event);
}

// At least one pixel, because row counts divide by this height.
int ResultList::RowHeight() const { return std::max(1, fontMetrics().height()); }

// Rounds down, unlike VisibleRowCount: 100/16 gives 6 full rows, which sets the scroll range and
// paging so the last row can be shown whole.
int ResultList::VisibleRows() const { return std::max(1, viewport()->height() / RowHeight()); }

// Never below the viewport width, so the horizontal range below cannot go negative.
int ResultList::HorizontalExtent() const { return std::max(widest + 2 * kTextMargin, viewport()->width()); }

void ResultList::Clear()
{
    // Release empties the store at once; the shared_ptr captured by the worker's lambda keeps the
    // batches alive until the worker frees them off the GUI thread.
    if (store.Count() > kDisposeAbove) {
        // Freeing a million lines takes long enough to be felt.
        auto doomed = std::make_shared<std::vector<std::unique_ptr<ResultBatch>>>(store.Release());
        disposer.Start([doomed](Worker&) mutable { doomed->clear(); });
    } else {
        store.Clear();
    }
    if (QAccessible::isActive())
        if (auto* iface = dynamic_cast<ResultListAccessible*>(QAccessible::queryAccessibleInterface(this)))
            iface->Forget(0);
    widest = 0;
    widestColumns = 0;
    // -1 means no current row; scroll positions reset before UpdateScrollBars shrinks the ranges.
    current = -1;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
    setAccessibleDescription(QString());
}

QString ResultList::DisplayText(const QString& text)
{
    // Strips trailing CR and LF and turns each tab into four spaces, not into tab stops:
    // "a\tb\r\n" is shown as "a    b".
    QString shown = text;
    while (shown.endsWith(QLatin1Char('\n')) || shown.endsWith(QLatin1Char('\r')))
        shown.chop(1);
    if (shown.contains(QLatin1Char('\t')))
        shown.replace(QLatin1Char('\t'), QLatin1String("    "));
    return shown;
}

void ResultList::Widen(const ResultBatch& batch)
{
    // Shaping a line to measure it costs up to a hundred microseconds, far
    // too much for hundreds of thousands of lines, so only the batch's
    // longest lines are measured. In a fixed-pitch font a line of printable
    // ASCII is its column count times the advance; any other line is
    // measured when it has more columns than every line measured before.
    // Advances are fractional (DejaVu Sans Mono at 9 pt is 7.22 pixels), so
    // widths are computed as reals and rounded up: an integer advance would
    // leave the end of a long line out of the scroll range.
    const ResultBatch::Widest ascii = batch.WidestAscii();
    const ResultBatch::Widest other = batch.WidestOther();
    // widestColumns rises only here, so in a fixed-pitch font an ASCII line computed by arithmetic
    // never blocks a later measurement of a non-ASCII line.
    auto measure = [&](ResultBatch::Widest w) {
        if (w.row < 0 || w.columns <= widestColumns)
            return;
        widestColumns = w.columns;
        widest = std::max(widest, PixelsFor(QFontMetricsF(font()).horizontalAdvance(DisplayText(batch.Text(w.row)))));
    };
    if (fixedPitch) {
        // For example, 400 ASCII columns at an advance of 7.22 gives 2888 pixels, with no shaping.
        if (ascii.row >= 0)
            widest = std::max(widest, PixelsFor(qreal(ascii.columns) * advance));
        measure(other);
    } else {
        // In a proportional font only the candidate with more columns is measured.
        measure(ascii.columns >= other.columns ? ascii : other);
    }
}

int ResultList::PixelsFor(qreal width)
{
    // Rounding noise of the sum must not add a pixel, so 2888.0000001 stays 2888.
    constexpr qreal kLargest = 1 << 30;
    // The clamp to 2^30 keeps the conversion to int in range, and subtracting 1e-6 before ceil
    // still rounds a real fraction up: 2888.3 gives 2889.
    return int(std::ceil(std::min(width, kLargest) - 1e-6));
}

void ResultList::FontMeasures()
{
    fixedPitch = QFontInfo(font()).fixedPitch();
    // The advance of 'M' is used only when the font is fixed pitch.
    advance = QFontMetricsF(font()).horizontalAdvance(QLatin1Char('M'));
}

int ResultList::Append(ResultBatch&& batch)
{
    if (batch.Empty())
        return -1;
    // Measuring is lazy: Append calls FontMeasures while advance is still negative.
    if (advance < 0)
        FontMeasures();
    const int before = store.Count();
    // Widen reads rows from the batch itself, so it must run before the batch is moved into the
    // store.
    Widen(batch);
    store.Append(std::move(batch));
    UpdateScrollBars();
    // Only rows that reach the screen need painting.
    if (before < FirstVisibleRow() + VisibleRows() + 1)
        viewport()->update();
    NotifyRowsChanged();
    // Returns the index of the last row added, or -1 above for an empty batch.
    return store.Count() - 1;
}

void ResultList::CopyCurrent() const
{
    if (current >= 0 && current < store.Count())
        QGuiApplication::clipboard()->setText(DisplayText(store.Text(current)));
}

void ResultList::UpdateScrollBars()
{
    const int rows = store.Count();
    // The vertical range is counted in rows: 10 rows with 6 visible gives 0 to 4. The horizontal
    // range is counted in pixels.
    verticalScrollBar()->setRange(0, std::max(0, rows - VisibleRows()));
    verticalScrollBar()->setPageStep(VisibleRows());
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, std::max(0, HorizontalExtent() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
}

void ResultList::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollBars();
}

void ResultList::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // Widths were measured in the old font.
        FontMeasures();
        widest = 0;
        widestColumns = 0;
        // After a font change every batch is measured again, so the cost grows with the size of
        // the store.
        store.ForEachBatch([this](const ResultBatch& batch, int) { Widen(batch); });
        UpdateScrollBars();
    }
}

void ResultList::paintEvent(QPaintEvent*)
{
    const AppSettings& s = Settings();
    // The pane flag chooses between the Find1 and Find2 colours in the settings.
    const QColor fore = AppSettings::ColorFromRef(firstPane ? s.find1Fore : s.find2Fore);
    const QColor back = AppSettings::ColorFromRef(firstPane ? s.find1Back : s.find2Back);
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), back);
    p.setFont(font());
    const int h = RowHeight();
    const int first = verticalScrollBar()->value();
    const int x = kTextMargin - horizontalScrollBar()->value();
    const int ascent = fontMetrics().ascent();
    const int rows = store.Count();
    const QPalette pal = palette();
    // The loop stops at the viewport's bottom edge but still draws a partly shown last row; x
    // already includes the horizontal scroll offset.
    for (int row = first, y = 0; row < rows && y < viewport()->height(); ++row, y += h) {
        const QString shown = DisplayText(store.Text(row));
        // The current row takes the palette's highlight, in the Active group only while the list
        // has focus.
        if (row == current) {
            const bool focused = hasFocus();
            p.fillRect(QRect(0, y, viewport()->width(), h),
                       pal.color(focused ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
            p.setPen(pal.color(focused ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
        } else {
            p.setPen(fore);
        }
        p.drawText(x, y + ascent, shown);
    }
}

int ResultList::RowAt(int y) const
{
    const int row = verticalScrollBar()->value() + y / RowHeight();
    // Past the last row this returns -1, which mouse handlers treat as a miss.
    return row < store.Count() ? row : -1;
}

void ResultList::SetCurrentRow(int row)
{
    // -1 is accepted and clears the current row without any announcement.
    if (row < -1 || row >= store.Count())
        return;
    current = row;
    if (row >= 0) {
        EnsureVisible(row);
        // The description gets the stored text as is, not the shown form from DisplayText.
        setAccessibleDescription(store.Text(row));
        {
            // Readers announce the row that became current (a user's
            // action, so cheap enough to tell without asking whether a
            // reader listens).
            const int child = row - FirstVisibleRow();
            QAccessibleEvent selection(this, QAccessible::Selection);
            selection.setChild(child);
            Announce(&selection);
            if (hasFocus()) {
                QAccessibleEvent focus(this, QAccessible::Focus);
                focus.setChild(child);
                Announce(&focus);
            }
        }
    }
    viewport()->update();
}

void ResultList::EnsureVisible(int row)
{
    QScrollBar* v = verticalScrollBar();
    // Scrolls as little as possible: with 6 full rows and the top at 0, row 10 sets the top to 5,
    // making row 10 the last full row.
    if (row < v->value())
        v->setValue(row);
    else if (row >= v->value() + VisibleRows())
        v->setValue(row - VisibleRows() + 1);
}

void ResultList::mousePressEvent(QMouseEvent* e)
{
    const int row = RowAt(int(e->position().y()));
    if (row >= 0)
        SetCurrentRow(row);
    QAbstractScrollArea::mousePressEvent(e);
}

void ResultList::mouseDoubleClickEvent(QMouseEvent* e)
{
    const int row = RowAt(int(e->position().y()));
    if (row >= 0) {
        SetCurrentRow(row);
        emit activated(row);
    }
}

void ResultList::keyPressEvent(QKeyEvent* e)
{
    const int rows = store.Count();
    int row = current;
    // Copy is checked before the key switch, so the platform's copy shortcut never reaches the
    // navigation keys.
    if (e->matches(QKeySequence::Copy)) {
        CopyCurrent();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current >= 0)
            emit activated(current);
        return;
    // From no current row (-1), Up and PageUp land on 0, and PageDown counts from row 0.
    case Qt::Key_Up: row = std::max(0, current - 1); break;
    // With an empty store Down and End give -1, so the rows > 0 test below skips the update.
    case Qt::Key_Down: row = std::min(rows - 1, current + 1); break;
    case Qt::Key_PageUp: row = std::max(0, current - VisibleRows()); break;
    case Qt::Key_PageDown: row = std::min(rows - 1, std::max(0, current) + VisibleRows()); break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = rows - 1; break;
    // Left and Right scroll sideways and leave the current row alone.
    case Qt::Key_Left:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return;
    case Qt::Key_Right:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    if (rows > 0)
        SetCurrentRow(row);
}

// ---------------------------------------------------------------------------
// CFindView

CFindView::CFindView(FrameHost& host, int paneNumber, QWidget* parent)
    : QWidget(parent), host(host), paneNumber(paneNumber)
{
    const QString title = LoadUiString(paneNumber == 1 ? str::PaneFind1 : str::PaneFind2);
    setWindowTitle(title);
    setObjectName(paneNumber == 1 ? QStringLiteral("findResult1") : QStringLiteral("findResult2"));
    setAccessibleName(title);

    auto* strip = new QWidget(this);
    // The strip and its buttons use a fixed 23 pixel size, and the buttons sit at the top above
    // the stretch.
    strip->setFixedWidth(23);
    auto* stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    auto makeButton = [&](QStyle::StandardPixmap icon, int tipId, const char* tip, const char* name) {
        auto* b = new QToolButton(strip);
        b->setFixedSize(23, 23);
        b->setIconSize(QSize(16, 16));
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        const QString text = UiText(tipId, tip);
        b->setToolTip(text);
        b->setAccessibleName(text);
        b->setObjectName(QString::fromLatin1(name));
        stripLayout->addWidget(b);
        return b;
    };
    abortButton = makeButton(QStyle::SP_BrowserStop, 1007, "Abort search", "findAbort");
    clearButton = makeButton(QStyle::SP_DialogResetButton, 1008, "Clear search result", "findClear");
    openAllButton = makeButton(QStyle::SP_DirOpenIcon, 1009, "Open all finded files", "findOpenAll");
    stripLayout->addStretch(1);
    // Abort and clear start disabled; BeginSearch enables them.
    abortButton->setEnabled(false);
    clearButton->setEnabled(false);

    list = new ResultList(this);
    list->setObjectName(QStringLiteral("findResultList%1").arg(paneNumber));
    list->setAccessibleName(title);
    list->setFont(host.ResultPaneFont());

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(list, 1);

    connect(abortButton, &QToolButton::clicked, this, [this] {
        // BeginSearch clears abortFlag again; onAbort runs only when a callback is set.
        abortFlag = true;
        abortButton->setEnabled(false);
        if (onAbort)
            onAbort();
    });
    connect(clearButton, &QToolButton::clicked, this, [this] {
        // Clearing also empties the host's status text, and the button stays disabled until the
        // next search.
        Clear();
        this->host.SetStatusText(QString());
        clearButton->setEnabled(false);
    });
    connect(openAllButton, &QToolButton::clicked, this, &CFindView::OpenAll);
    connect(list, &ResultList::activated, this, &CFindView::Navigate);
    RefreshColours();
}

void CFindView::RefreshColours()
{
    // The pane whose title holds the digit 1 uses the Find1 colours.
    const bool first = windowTitle().contains(QLatin1Char('1')) || (windowTitle().isEmpty() && paneNumber == 1);
    list->SetFirstPaneColours(first);
}

void CFindView::Clear() { list->Clear(); }

void CFindView::BeginSearch(bool enableAbort)
{
    // Resets the abort state for the new search; the abort button is enabled only when the caller
    // asks for it.
    abortFlag = false;
    abortButton->setEnabled(enableAbort);
    clearButton->setEnabled(true);
    host.SetStatusText(QString());
}

void CFindView::EndSearch(const QString& message)
{
    abortButton->setEnabled(false);
    clearButton->setEnabled(true);
    host.SetStatusText(message);
}

void CFindView::ShowStatus(const QString& text) { host.SetStatusText(text); }

int CFindView::AddResultLine(const QString& path, int line, const QString& text)
{
    ResultBatch one;
    one.AddResult(path, line, text);
    return list->Append(std::move(one));
}

int CFindView::AddDocumentResultLine(DocumentWindow* doc, int line, const QString& text)
{
    const QString path = doc->FilePath();
    ResultBatch one;
    one.AddResult(path, line, text);
    // For a path starting with '<' the document's widget is attached, so Navigate can find the
    // window by its widget instead of by a file on disk.
    if (path.startsWith(QLatin1Char('<')))
        one.AttachDocument(doc->Widget());
    return list->Append(std::move(one));
}

int CFindView::AddPlainLine(const QString& text)
{
    ResultBatch one;
    one.AddPlain(text);
    return list->Append(std::move(one));
}

int CFindView::AppendBatch(ResultBatch&& batch) { return list->Append(std::move(batch)); }

void CFindView::Navigate(int row)
{
    if (row < 0 || row >= list->Count())
        return;
    // A result line knows its path and line; a message line is taken
    // apart like any text.
    QString path;
    int line = 0;
    // The stored location comes first; a message line falls back to parsing its text with no known
    // path length, and a row that gives neither is ignored.
    if (!list->Store().Location(row, &path, &line) && !ParseResultLine(list->Store().Text(row), -1, &path, &line))
        return;
    // A QPointer, so an attached document that has since closed reads as null.
    QPointer<QWidget> attached = list->Store().Document(row);
    DocumentWindow* doc = nullptr;
    const QFileInfo info(path);
    // Only an existing file that is not a folder is opened; otherwise an open window holding the
    // attached widget is looked for and activated.
    if (info.exists() && !info.isDir())
        doc = host.OpenFile(path);
    if (!doc && attached) {
        for (DocumentWindow* d : host.Documents()) {
            if (d->Widget() == attached.data()) {
                doc = d;
                d->Activate();
                break;
            }
        }
    }
    if (!doc) {
        host.SetStatusText(FormatUi(TranslatedUiString(2039, "Cannot locate file %s."), {path}));
        return;
    }
    if (CTextView* view = doc->TextView())
        view->ShowLine(std::max(line, 1));
    else if (doc->View())
        doc->View()->Widget()->setFocus();
}

void CFindView::OpenAll()
{
    // Rows are visited in order, so the last navigable row ends up as the active document; rows
    // that cannot be located only set the status text.
    for (int row = 0; row < list->Count(); ++row)
        Navigate(row);
}

} // namespace search
