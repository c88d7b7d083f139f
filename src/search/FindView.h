#pragma once
// A find-result pane ("Find Result 1" / "Find Result 2"): a narrow vertical
// tool strip (Abort, Clear, Open all) beside a list of result lines in
// arrival order. A result line reads "path(line): text"; a double click or
// Enter on it opens the file at that line.
//
// The list is drawn by ResultList itself over a compact ResultStore, so a
// million lines stay cheap to append, to scroll and to clear: only the rows
// on screen are ever made into strings. Its horizontal extent follows the
// widest line added since the last clear.
//
// Interface thread only. Find in Files hands its lines over in batches
// (AppendBatch) built on its worker; any other producer of result lines can
// do the same.
#include <QAbstractScrollArea>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Worker.h"
#include "search/ResultStore.h"

class FrameHost;
class DocumentWindow;
class QToolButton;
class QAccessibleEvent;

namespace search {

// Path and line number of a result line; pathLength -1 parses the text: the
// path ends at the first "(" followed by digits and "): " (so a path that
// holds "(" still parses). False for a line that is no result line.
bool ParseResultLine(const QString& text, int pathLength, QString* path, int* line);

class ResultList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ResultList(QWidget* parent = nullptr);

    void Clear();
    // Appends the batch's lines; returns the index of the last one (-1 when
    // none). A batch is taken over whole (a small one joins the last batch),
    // and of its lines at most two are measured for the horizontal extent.
    int Append(ResultBatch&& batch);
    int Count() const { return store.Count(); }
    // Line i as stored (made on demand).
    ResultLine Line(int i) const { return store.Line(i); }
    const ResultStore& Store() const { return store; }
    int CurrentRow() const { return current; }
    void SetCurrentRow(int row);
    int Widest() const { return widest; }
    // Puts the current row's text on the clipboard (Ctrl+C).
    void CopyCurrent() const;

    // Rows on screen, for accessibility: the first one, how many, where.
    int FirstVisibleRow() const;
    int VisibleRowCount() const;
    bool RowVisible(int row) const;
    QRect RowRect(int row) const;   // viewport coordinates
    QString RowText(int row) const;   // as drawn
    int RowAtPoint(int y) const;      // -1 below the last row
    // Receives the accessibility events instead of the platform's reader
    // bridge when set (tests; the bridge only listens when a reader runs).
    static std::function<void(QAccessibleEvent*)> accessibilityEventHook;
    // Horizontal scroll extent in pixels (widest line, at least the client width).
    int HorizontalExtent() const;
    // Which colour pair of the settings paints the list: Find1Fore/Find1Back
    // (first) or Find2Fore/Find2Back. Read at every paint, so a change on
    // the Color page shows at the next repaint.
    void SetFirstPaneColours(bool first) { firstPane = first; viewport()->update(); }

signals:
    void activated(int row);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void changeEvent(QEvent*) override;

private:
    int RowHeight() const;
    int VisibleRows() const;
    int RowAt(int y) const;
    void UpdateScrollBars();
    void EnsureVisible(int row);
    // Tells accessibility clients the rows on screen changed.
    void NotifyRowsChanged();
    void Announce(QAccessibleEvent* event);
    static QString DisplayText(const QString& text);
    // Widens the extent for the lines of `batch` (measuring at most two).
    void Widen(const ResultBatch& batch);
    // Whole pixels covering `width`.
    static int PixelsFor(qreal width);
    void FontMeasures();

    ResultStore store;
    Worker disposer;   // frees a large cleared store away from the interface thread
    int widest = 0;
    int current = -1;
    bool firstPane = true;
    bool fixedPitch = false;
    qreal advance = -1;   // of "M"; -1 until measured in the current font
    qsizetype widestColumns = 0;   // most columns of a measured line since the last clear
};

class CFindView : public QWidget {
    Q_OBJECT
public:
    // paneNumber 1 or 2 chooses the colours Find1Fore/Find1Back or
    // Find2Fore/Find2Back.
    CFindView(FrameHost& host, int paneNumber, QWidget* parent = nullptr);

    int PaneNumber() const { return paneNumber; }
    ResultList* List() const { return list; }

    // Empties the list; the widest line becomes 0.
    void Clear();
    // A search that writes here starts: Abort follows enableAbort, Clear is
    // enabled, the status text is cleared, the abort flag is reset.
    void BeginSearch(bool enableAbort);
    // The search ended: Abort disabled, Clear enabled, message in the status bar.
    void EndSearch(const QString& message);
    void ShowStatus(const QString& text);
    int AddResultLine(const QString& path, int line, const QString& text);
    // As AddResultLine with the document's path; an untitled document's
    // window is attached to the line so it can be reached without a file.
    int AddDocumentResultLine(DocumentWindow* doc, int line, const QString& text);
    int AddPlainLine(const QString& text);
    int AppendBatch(ResultBatch&& batch);

    // Abort flag: set by the Abort button, reset by BeginSearch.
    bool AbortRequested() const { return abortFlag; }
    // Called when Abort is pressed (the running search is told to stop).
    std::function<void()> onAbort;

    // Opens the file of line `row` (or brings its document forward) and
    // shows the line third from the top; the status bar says when the file
    // cannot be found.
    void Navigate(int row);
    void OpenAll();
    void RefreshColours();

    QToolButton* AbortButton() const { return abortButton; }
    QToolButton* ClearButton() const { return clearButton; }
    QToolButton* OpenAllButton() const { return openAllButton; }

private:
    FrameHost& host;
    int paneNumber;
    ResultList* list;
    QToolButton* abortButton;
    QToolButton* clearButton;
    QToolButton* openAllButton;
    bool abortFlag = false;
};

} // namespace search
