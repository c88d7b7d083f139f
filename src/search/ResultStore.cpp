/*
 * Stores search result lines compactly and rebuilds their display strings on demand. A
 * `ResultBatch` appends each line's UTF-8 text to one shared buffer and records a `Row` with its
 * offset, length, line number and an index into a path list. On each push it updates the
 * widest-line candidates. `Take` concatenates two batches by shifting the incoming rows' offsets
 * and indices. A `ResultStore` keeps batches in arrival order along with each batch's first global
 * row, so a row number is resolved by binary search and then answered by that batch.
 */
#include "search/ResultStore.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace search {
namespace {

// Longest text kept for a result line in bytes: kMaxResultLine characters
// take at most three bytes each in UTF-8. Plain lines are kept up to the
// record's limit.
constexpr size_t kMaxResultBytes = 3 * kMaxResultLine + 3;
// This is the largest length the `uint16_t` `textLength` of a `Row` can hold.
constexpr size_t kMaxPlainBytes = 0xFFFF;
// Batches smaller than this join the last batch of a store.
constexpr int kJoinBelow = 256;
// A small batch joins the last batch only while that batch has fewer than this many rows. This
// bounds the size of any single batch grown by joining.
constexpr int kJoinedMost = 8192;

// `bytes` cut to at most `most` without splitting a UTF-8 sequence.
std::string_view CutUtf8(std::string_view bytes, size_t most)
{
    if (bytes.size() <= most)
        return bytes;
    size_t n = most;
    // The cut steps back over continuation bytes (10xxxxxx) until `bytes[n]` starts a sequence.
    // For example, "aé" (61 C3 A9) cut to 2 stops at n = 1 and gives "a".
    while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
        --n;
    return bytes.substr(0, n);
}

int DecimalDigits(int value)
{
    int digits = value < 0 ? 2 : 1;
    // The value is negated in 64 bits so that INT_MIN does not overflow. The minus sign counts as
    // a digit: -45 gives 3, and 0 gives 1.
    for (unsigned v = unsigned(value < 0 ? -int64_t(value) : value); v >= 10; v /= 10)
        ++digits;
    return digits;
}

} // namespace

QString FormatResultLine(const QString& path, int line, const QString& text)
{
    QString result;
    // The text is capped before it is appended so that a very long line is never copied whole. The
    // final `truncate` then bounds the path and number as well.
    result.reserve(path.size() + std::min<qsizetype>(text.size(), kMaxResultLine) + 16);
    result += path;
    result += QLatin1Char('(');
    result += QString::number(line);
    result += QLatin1String("): ");
    result += QStringView(text).left(kMaxResultLine);
    if (result.size() > kMaxResultLine)
        result.truncate(kMaxResultLine);
    return result;
}

// ---------------------------------------------------------------------------
// ResultBatch

int ResultBatch::PathIndex(const QString& path)
{
    // Only the previous row's path is reused. A path that comes back after a different one is
    // stored again.
    if (!paths.empty() && paths.back() == path)
        return int(paths.size()) - 1;
    bool ascii = true;
    for (QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            ascii = false;
    paths.push_back(path);
    pathInfo.push_back({ascii});
    // `paths.back()` has changed, so the cached file-system form no longer matches.
    // `AddFileResult` sets it again after this call.
    lastFsPath.clear();
    return int(paths.size()) - 1;
}

void ResultBatch::AddResult(const QString& path, int line, std::string_view utf8)
{
    Push(PathIndex(path), line, CutUtf8(utf8, kMaxResultBytes));
}

void ResultBatch::AddResult(const QString& path, int line, const QString& text)
{
    // The text is capped in UTF-16 units before encoding. `CutUtf8` then bounds the bytes without
    // splitting a character.
    const QByteArray utf8 = QStringView(text).left(kMaxResultLine).toUtf8();
    AddResult(path, line, std::string_view(utf8.constData(), size_t(utf8.size())));
}

void ResultBatch::AddFileResult(const std::string& fsPath, int line, std::string_view utf8)
{
    int path;
    // The raw bytes are compared first, so a run of results from one file decodes its name once.
    // An empty `fsPath` is always decoded.
    if (!paths.empty() && !lastFsPath.empty() && lastFsPath == fsPath) {
        path = int(paths.size()) - 1;
    } else {
        path = PathIndex(QFile::decodeName(QByteArray::fromStdString(fsPath)));
        lastFsPath = fsPath;
    }
    Push(path, line, CutUtf8(utf8, kMaxResultBytes));
}

void ResultBatch::AddPlain(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    Push(-1, 0, CutUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), kMaxPlainBytes));
}

void ResultBatch::AttachDocument(QWidget* document)
{
    // A null window or a batch with no rows records nothing. Rows only grow, so `documents` stays
    // sorted by row, which `Document`'s binary search depends on.
    if (!rows.empty() && document)
        documents.emplace_back(int(rows.size()) - 1, document);
}

void ResultBatch::Push(int path, int line, std::string_view utf8)
{
    Row row;
    row.line = line;
    row.path = path;
    // This narrowing is lossless because every caller has already cut `utf8` to at most
    // `kMaxPlainBytes`.
    row.textLength = uint16_t(utf8.size());
    // Several occurrences on one line give the same line again: its text
    // is kept once.
    const Row* last = rows.empty() ? nullptr : &rows.back();
    // The text is compared only with the row just before. Plain rows (path -1) never share text. A
    // shared row is not measured again, because its path, line and text give the same width as the
    // row it copies.
    if (last && path >= 0 && last->path == path && last->line == line && last->textLength == utf8.size() &&
        std::memcmp(texts.data() + last->textStart, utf8.data(), utf8.size()) == 0) {
        row.textStart = last->textStart;
        rows.push_back(row);
        return;
    }
    row.textStart = uint32_t(texts.size());
    texts.append(utf8.data(), utf8.size());
    rows.push_back(row);
    Measure(int(rows.size()) - 1, path >= 0 ? paths[size_t(path)] : QString(), utf8, line);
}

void ResultBatch::Measure(int row, const QString& path, std::string_view utf8, int line)
{
    // Columns as drawn: UTF-16 units, a tab as four, without the line end.
    size_t n = utf8.size();
    while (n > 0 && (utf8[n - 1] == '\n' || utf8[n - 1] == '\r'))
        --n;
    // One branch-free pass for the usual line of printable ASCII; lines
    // with other bytes count their UTF-16 units in a second one.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
    int tabs = 0, unusual = 0;
    for (size_t i = 0; i < n; ++i) {
        tabs += p[i] == '\t';
        unusual += p[i] < 0x20 || p[i] >= 0x7F;
    }
    // Plain rows have no path, so only their text decides their kind.
    bool ascii = rows[size_t(row)].path < 0 || pathInfo[size_t(rows[size_t(row)].path)].ascii;
    int units = int(n);
    // `unusual` also counts tabs, so the two counts differ only when some other control byte or
    // non-ASCII byte is present.
    if (unusual != tabs) {
        ascii = false;
        units = 0;
        for (size_t i = 0; i < n; ++i)
            units += ((p[i] & 0xC0) != 0x80) + (p[i] >= 0xF0);   // a four-byte sequence is a surrogate pair
    }
    int columns = units;
    if (rows[size_t(row)].path >= 0)
        columns = std::min(int(path.size()) + DecimalDigits(line) + 3 + units, kMaxResultLine);
    columns += 3 * tabs;
    Widest& w = ascii ? widestAscii : widestOther;
    // The comparison is strict, so on ties the earliest row keeps the slot. The first row of each
    // kind is taken even with zero columns.
    if (columns > w.columns || w.row < 0) {
        w.row = row;
        w.columns = columns;
    }
}

QString ResultBatch::Text(int i) const
{
    const Row& r = rows[size_t(i)];
    const QString text = QString::fromUtf8(texts.data() + r.textStart, r.textLength);
    if (r.path < 0)
        return text;
    // The path and line are formatted again on every call, since only the raw text is stored.
    return FormatResultLine(paths[size_t(r.path)], r.line, text);
}

ResultLine ResultBatch::Line(int i) const
{
    ResultLine line;
    line.text = Text(i);
    const Row& r = rows[size_t(i)];
    if (r.path >= 0)
        line.pathLength = int(std::min<qsizetype>(paths[size_t(r.path)].size(), kMaxResultLine));
    line.document = Document(i);
    return line;
}

bool ResultBatch::Location(int i, QString* path, int* line) const
{
    const Row& r = rows[size_t(i)];
    if (r.path < 0)
        return false;
    *path = paths[size_t(r.path)];
    *line = r.line;
    return true;
}

QWidget* ResultBatch::Document(int i) const
{
    auto it = std::lower_bound(documents.begin(), documents.end(), i,
                               [](const std::pair<int, QPointer<QWidget>>& d, int row) { return d.first < row; });
    // The result is null when the row has no document, or when its window has been destroyed,
    // since the `QPointer` then reads null.
    return it != documents.end() && it->first == i ? it->second.data() : nullptr;
}

void ResultBatch::Take(ResultBatch&& other)
{
    const int rowBase = int(rows.size());
    const uint32_t textBase = uint32_t(texts.size());
    const int pathBase = int(paths.size());
    texts += other.texts;
    rows.reserve(rows.size() + other.rows.size());
    for (Row r : other.rows) {
        // Incoming rows point into their own buffer and path list, so the lengths held here before
        // the merge shift every offset and index.
        r.textStart += textBase;
        if (r.path >= 0)
            r.path += pathBase;
        rows.push_back(r);
    }
    for (QString& p : other.paths)
        paths.push_back(std::move(p));
    pathInfo.insert(pathInfo.end(), other.pathInfo.begin(), other.pathInfo.end());
    // `paths.back()` now comes from `other`, so its cached file-system form comes along too.
    lastFsPath = std::move(other.lastFsPath);
    for (auto& d : other.documents)
        documents.emplace_back(d.first + rowBase, d.second);
    auto join = [rowBase](Widest& mine, Widest theirs) {
        // The incoming candidate wins only when it is strictly wider, so ties keep the earlier
        // row.
        if (theirs.row >= 0 && (mine.row < 0 || theirs.columns > mine.columns))
            mine = {theirs.row + rowBase, theirs.columns};
    };
    join(widestAscii, other.widestAscii);
    join(widestOther, other.widestOther);
    // Resets the moved-from batch to an empty, reusable state.
    other = ResultBatch();
}

// Gives an estimate. Path text is counted at 2 bytes per UTF-16 unit plus a fixed 16 per string,
// and allocator overhead is ignored.
size_t ResultBatch::MemoryBytes() const
{
    size_t bytes = sizeof(*this) + texts.capacity() + rows.capacity() * sizeof(Row) +
                   paths.capacity() * sizeof(QString) + pathInfo.capacity() * sizeof(PathInfo) +
                   documents.capacity() * sizeof(documents[0]);
    for (const QString& p : paths)
        bytes += size_t(p.capacity()) * 2 + 16;
    return bytes;
}

// ---------------------------------------------------------------------------
// ResultStore

void ResultStore::Clear()
{
    batches.clear();
    // `shrink_to_fit` returns the vectors' memory, not just their contents. This matters after a
    // very large list.
    batches.shrink_to_fit();
    firstRows.clear();
    firstRows.shrink_to_fit();
    count = 0;
}

std::vector<std::unique_ptr<ResultBatch>> ResultStore::Release()
{
    std::vector<std::unique_ptr<ResultBatch>> out;
    out.swap(batches);
    // The batches are gone, so the row index must start empty. The next `Append` will then record
    // 0 as its first row.
    firstRows.clear();
    count = 0;
    return out;
}

void ResultStore::Append(ResultBatch&& batch)
{
    const int added = batch.Count();
    // Empty batches never enter the store, so every entry in `firstRows` starts a non-empty batch.
    if (added == 0)
        return;
    // Joining appends at the end of the last batch, so its first row stays the same and
    // `firstRows` gets no new entry. For example, with one batch of 100 rows, appending 10 gives
    // one batch and `count` 110.
    if (!batches.empty() && added < kJoinBelow && batches.back()->Count() < kJoinedMost) {
        batches.back()->Take(std::move(batch));
    } else {
        batches.push_back(std::make_unique<ResultBatch>(std::move(batch)));
        firstRows.push_back(count);
    }
    count += added;
}

std::pair<const ResultBatch*, int> ResultStore::Find(int row) const
{
    if (row < 0 || row >= count)
        return {nullptr, -1};
    // `upper_bound` finds the first batch that starts after `row`; the one before it holds the
    // row. With `firstRows` {0, 300, 9000}, row 8999 lands in batch 1 at index 8699.
    // `firstRows[0]` is 0, so the step back never goes before the start.
    const auto it = std::upper_bound(firstRows.begin(), firstRows.end(), row) - 1;
    const size_t b = size_t(it - firstRows.begin());
    return {batches[b].get(), row - *it};
}

QString ResultStore::Text(int row) const
{
    const auto [batch, i] = Find(row);
    return batch ? batch->Text(i) : QString();
}

ResultLine ResultStore::Line(int row) const
{
    const auto [batch, i] = Find(row);
    return batch ? batch->Line(i) : ResultLine();
}

bool ResultStore::Location(int row, QString* path, int* line) const
{
    const auto [batch, i] = Find(row);
    return batch && batch->Location(i, path, line);
}

QWidget* ResultStore::Document(int row) const
{
    const auto [batch, i] = Find(row);
    return batch ? batch->Document(i) : nullptr;
}

size_t ResultStore::MemoryBytes() const
{
    size_t bytes = batches.capacity() * sizeof(batches[0]) + firstRows.capacity() * sizeof(int);
    for (const auto& b : batches)
        bytes += b->MemoryBytes();
    return bytes;
}

} // namespace search
