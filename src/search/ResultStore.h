#pragma once
// The lines of a result list, kept compactly so that a million of them cost
// tens of megabytes rather than hundreds, and so that handing a batch of
// thousands from a worker to the list is one move.
//
// A result line "path(line): text" is not kept as a string: a batch holds
// the texts of its lines end to end in one UTF-8 buffer, each path once for
// the run of lines that share it, and a 16-byte record per line (text
// offset and length, line number, path number). Lines of one file that
// repeat a line (several occurrences on one line) share its text. The
// shown string is made only when a line is drawn, read or copied.
//
// A ResultBatch is filled on any one thread (Find in Files fills one on its
// worker) and then moved into a ResultStore, which belongs to the interface
// thread. Other result producers (find-all in a document, a list of
// references or problems) fill batches the same way and hand them to
// CFindView::AppendBatch / ResultList::Append.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace search {

// Longest shown line in characters (longer ones are cut).
constexpr int kMaxResultLine = 511;

// One line as the list hands it out. pathLength is the number of characters
// of the path at the start of a result line (-1 for a plain line); document
// is the window of an unsaved document the line was found in.
struct ResultLine {
    QString text;
    int pathLength = -1;
    QPointer<QWidget> document;
};

// "%s(%d): %s", cut to kMaxResultLine characters.
QString FormatResultLine(const QString& path, int line, const QString& text);

class ResultBatch {
public:
    ResultBatch() = default;
    ResultBatch(ResultBatch&&) noexcept = default;
    ResultBatch& operator=(ResultBatch&&) noexcept = default;

    // A result line "path(line): text". `utf8` is the line's text (it may
    // end with the line end characters a document holds). A path equal to
    // the previous line's is stored once.
    void AddResult(const QString& path, int line, std::string_view utf8);
    void AddResult(const QString& path, int line, const QString& text);
    // As AddResult with the path in the file system's bytes, decoded only
    // when it differs from the previous line's.
    void AddFileResult(const std::string& fsPath, int line, std::string_view utf8);
    // A message line shown as it is (no path, not navigable unless its
    // text reads like a result line).
    void AddPlain(const QString& text);
    // Attaches a document window to the last line added.
    void AttachDocument(QWidget* document);

    int Count() const { return int(rows.size()); }
    bool Empty() const { return rows.empty(); }
    // The shown string of line i, as FormatResultLine makes it.
    QString Text(int i) const;
    ResultLine Line(int i) const;
    // The path and line number of a result line; false for a plain line.
    bool Location(int i, QString* path, int* line) const;
    QWidget* Document(int i) const;

    // The line that is probably widest when drawn: the one with the most
    // columns (tabs count as four) among lines of printable ASCII, and the
    // one among all other lines; -1 when there is none of that sort. A list
    // measures these instead of every line.
    struct Widest {
        int row = -1;
        int columns = 0;
    };
    Widest WidestAscii() const { return widestAscii; }
    Widest WidestOther() const { return widestOther; }

    // Moves `other`'s lines to the end of this batch.
    void Take(ResultBatch&& other);
    size_t MemoryBytes() const;

private:
    struct Row {
        uint32_t textStart;
        int32_t line;    // 1-based; unused for a plain line
        int32_t path;    // index into paths; -1 for a plain line
        uint16_t textLength;
        uint16_t spare = 0;
    };
    void Push(int path, int line, std::string_view utf8);
    int PathIndex(const QString& path);
    void Measure(int row, const QString& path, std::string_view utf8, int line);

    std::string texts;
    std::vector<Row> rows;
    std::vector<QString> paths;
    struct PathInfo {
        bool ascii;
    };
    std::vector<PathInfo> pathInfo;
    std::string lastFsPath;   // the file-system form of paths.back()
    std::vector<std::pair<int, QPointer<QWidget>>> documents;   // by row, ascending
    Widest widestAscii, widestOther;
};

// The lines of one list: batches in arrival order.
class ResultStore {
public:
    void Clear();
    // Appends the batch's lines. Small batches join the last one, so lines
    // added one at a time cost no more than lines added in bulk.
    void Append(ResultBatch&& batch);
    int Count() const { return count; }
    QString Text(int row) const;
    ResultLine Line(int row) const;
    bool Location(int row, QString* path, int* line) const;
    QWidget* Document(int row) const;
    // Each batch with the row number of its first line.
    template <typename F> void ForEachBatch(F&& f) const
    {
        for (size_t b = 0; b < batches.size(); ++b)
            f(*batches[b], firstRows[b]);
    }
    size_t MemoryBytes() const;
    // Gives up the batches without freeing them here (a caller may free a
    // large store away from the interface thread).
    std::vector<std::unique_ptr<ResultBatch>> Release();

private:
    // The batch holding `row` and the row's index within it.
    std::pair<const ResultBatch*, int> Find(int row) const;

    std::vector<std::unique_ptr<ResultBatch>> batches;
    std::vector<int> firstRows;
    int count = 0;
};

} // namespace search
