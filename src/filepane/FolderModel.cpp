/*
 * Reads one folder into a table model with name, size, type and date columns; listing, hidden and
 * name filtering, .gitignore checks and sorting run on one worker thread per read. Each read
 * carries the generation, job and revision it started with, and Receive drops any result whose
 * generation or job is stale. A fresh result resets the rows; a large folder sorted by name first
 * shows a sorted head, then the remaining rows are placed around it in batches. A re-read is
 * merged into the rows on view instead. Sizes and dates of a name-sorted fresh folder arrive later
 * in chunks through ReceiveStats, and changes on disk restart a 200 ms timer whose Refresh is
 * deferred while a load runs.
 */
#include "filepane/FolderModel.h"
#include "config/ErrorText.h"
#include "config/StringTable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QHash>
#include <QLocale>
#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/syscall.h>
#endif

#include "config/AppSettings.h"
#include "config/SettingKeys.h"
#include "filepane/FilePaneRules.h"
#include "filepane/PaneIconProvider.h"
#include "platform/FileSpec.h"
#include "platform/GitIgnore.h"

namespace filepane {

// A name that is not valid UTF-8 still gets a shown name, but that text no longer maps back to the
// same bytes; the raw field keeps the exact name.
QString ShownName(const QByteArray& raw)
{
    // Qt's UTF-8 decoder puts U+FFFD in place of each bad sequence.
    return QString::fromUtf8(raw);
}

// True only when the bytes decode as UTF-8 without error and QFile::encodeName of the result gives
// the same bytes back; otherwise the row gets a tooltip with the raw bytes.
bool NameIsExact(const QByteArray& raw)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = decoder.decode(raw);
    return !decoder.hasError() && QFile::encodeName(s) == raw;
}

namespace {

QByteArray Join(const QByteArray& folder, const QByteArray& name)
{
    // Avoids a double slash at the root: "/" and "etc" give "/etc".
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

void FillStat(FolderEntry& e, const struct stat& st)
{
    e.size = qint64(st.st_size);
    // Milliseconds since the epoch from the nanosecond time: 5 s and 250000000 ns give 5250.
    e.modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    // Any execute bit counts, but only for regular files, so a folder is not marked executable.
    e.executable = S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
    e.statted = true;
}

// Sizes, dates and kinds; a link is described by what it points to (a
// dangling link by itself).
void StatEntry(int dirFd, FolderEntry& e)
{
    struct stat st;
    // The first call follows a link; when that fails, as for a dangling link, the second describes
    // the link itself. If both fail, the entry is still marked statted with its defaults, so it is
    // not statted again.
    if (::fstatat(dirFd, e.raw.constData(), &st, 0) == 0 ||
        ::fstatat(dirFd, e.raw.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        e.folder = S_ISDIR(st.st_mode);
        FillStat(e, st);
    } else {
        e.statted = true;
    }
}

int Compare(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }

} // namespace

// A snapshot of the model's state taken when a read starts, handed to the worker by shared
// pointer.
struct FolderModel::Request {
    quint64 generation = 0;
    quint64 revision = 0;
    bool fresh = true;
    QByteArray rawFolder;
    QString patterns;
    bool hidden = false;
    bool gitIgnore = false;   // leave out what .gitignore files name (inside a work tree)
    int column = NameColumn;
    Qt::SortOrder order = Qt::AscendingOrder;
    QVector<QByteArray> oldNames;   // merges: the rows' names in order
    int firstBatch = 0;
};

// What a worker posts back: job and generation decide in Receive whether it still counts, and
// revision whether a merge still fits the rows.
struct FolderModel::Result {
    quint64 job = 0;
    quint64 generation = 0;
    quint64 revision = 0;
    bool fresh = true;
    bool failed = false;
    QString reason;
    QVector<FolderEntry> entries;
    // Merges: each old row's new row (-1 when gone), the new rows that are
    // new, and whether the rows kept stay in the same order.
    QVector<int> oldToNew;
    QVector<int> added;
    bool sameOrder = true;
    // A large fresh folder comes in two parts: the first rows read, sorted
    // among themselves (more = true), then every row in its final order
    // (continuation = true) with the positions of those first rows in it
    // (ascending), which are already on view.
    bool more = false;
    bool continuation = false;
    QVector<int> shownAt;
};

FolderModel::FolderModel(const PaneIconProvider* icons, QObject* parent)
    : QAbstractTableModel(parent), icons(icons)
{
    // Single-shot 200 ms: each directoryChanged restarts it, so a burst of changes ends in one
    // Refresh.
    rereadTimer.setSingleShot(true);
    rereadTimer.setInterval(200);
    connect(&rereadTimer, &QTimer::timeout, this, &FolderModel::Refresh);
    // The .gitignore option takes effect at Apply: the folder is read again.
    connect(&Settings(), &AppSettings::settingsChanged, this, [this](const SettingChanges& changes) {
        // StartRead(loading) starts an unfinished read over from scratch; a finished folder is
        // re-read and merged into its rows.
        if (!folder.isEmpty() && changes.Has(setting::HonourGitIgnore))
            StartRead(loading);
    });
}

FolderModel::~FolderModel()
{
    if (worker)
        worker->Stop();
    // Retiring workers are stopped as well, since a cancelled read can still be running.
    for (auto& w : retiring)
        w->Stop();
}

// Removes only workers whose threads have ended, so Stop here never waits on a read that is still
// going.
void FolderModel::ReapRetired()
{
    for (auto it = retiring.begin(); it != retiring.end();) {
        if (!(*it)->Running()) {
            (*it)->Stop();   // joins a thread that has already ended
            it = retiring.erase(it);
        } else {
            ++it;
        }
    }
}

QByteArray FolderModel::RawFolder() const
{
    // The folder as the bytes the system calls take, in the local file-name encoding.
    return QFile::encodeName(folder);
}

void FolderModel::SetFolder(const QString& path, bool watch)
{
    // The new generation makes every result, stats chunk and queued batch of the previous folder
    // fail its generation check.
    ++generation;
    rereadTimer.stop();
    rereadPending = false;
    if (watcher) {
        delete watcher;
        watcher = nullptr;
    }
    folder = path;
    watching = watch;
    // When watching, directoryChanged only restarts rereadTimer, so changes are coalesced into one
    // Refresh 200 ms after the last.
    if (watch) {
        watcher = new QFileSystemWatcher(this);
        watcher->addPath(folder);
        connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] { rereadTimer.start(); });
    }
    // Rows are emptied at once, so views do not show the old folder's items while the new one is
    // read.
    beginResetModel();
    entries.clear();
    shown = 0;
    ClearIncoming();
    ++revision;
    endResetModel();
    StartRead(true);
}

void FolderModel::SetFilter(const QString& newPatterns, bool hidden)
{
    if (newPatterns == patterns && hidden == showHidden)
        return;
    patterns = newPatterns;
    showHidden = hidden;
    if (!folder.isEmpty())
        StartRead(loading);
}

void FolderModel::sort(int column, Qt::SortOrder order)
{
    // Out-of-range columns and the order already in use are ignored; the worker does the sorting,
    // so a new order means a new read.
    if (column < 0 || column >= ColumnCount || (column == sortColumn && order == sortOrder))
        return;
    sortColumn = column;
    sortOrder = order;
    if (!folder.isEmpty())
        StartRead(loading);
}

void FolderModel::Refresh()
{
    if (folder.isEmpty())
        return;
    // A re-read asked for while a load runs is remembered, and FinishLoading starts it when the
    // load ends.
    if (loading) {
        rereadPending = true;
        return;
    }
    StartRead(false);
}

void FolderModel::StartRead(bool fresh)
{
    auto req = std::make_shared<Request>();
    // The new generation makes the pending results, batches and stats of the unfinished load
    // stale.
    if (fresh && loading) {
        // A new filter or order while the folder is still filling in: start
        // over with the rows there are.
        ++generation;
    }
    req->generation = generation;
    req->revision = revision;
    // With no row on view there is nothing to merge into, so even a re-read is treated as fresh.
    req->fresh = fresh || shown == 0;
    req->rawFolder = RawFolder();
    // A list that shows everything is passed as empty, so the worker skips name matching.
    req->patterns = PatternsShowEverything(patterns) ? QString() : patterns;
    req->hidden = showHidden;
    req->gitIgnore = Settings().Get(setting::HonourGitIgnore) != 0;
    req->column = sortColumn;
    req->order = sortOrder;
    req->firstBatch = firstBatch;
    // A merge sends the names of the rows on view, in row order; the result's oldToNew is indexed
    // by these.
    if (!req->fresh) {
        req->oldNames.reserve(shown);
        for (int i = 0; i < shown; ++i)
            req->oldNames.append(entries[i].raw);
    }
    loading = true;
    rereadPending = false;
    // job counts every read; Receive and the done callback act only for the newest, even within
    // one generation.
    const quint64 jobId = ++job;
    const PaneIconProvider* iconSource = icons;
    // The previous worker is asked to cancel and kept in retiring until its thread ends, rather
    // than waited for here.
    if (worker) {
        worker->RequestCancel();
        retiring.push_back(std::move(worker));
    }
    ReapRetired();
    worker = std::make_unique<Worker>();
    worker->Start(
        [this, req, iconSource, jobId](Worker& w) {
            auto result = std::make_shared<Result>();
            result->job = jobId;
            result->generation = req->generation;
            result->revision = req->revision;
            result->fresh = req->fresh;
            // O_DIRECTORY makes a non-folder fail here; on success fdopendir takes over dirFd, and
            // closedir later closes it.
            const int dirFd = ::open(req->rawFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            DIR* dir = dirFd >= 0 ? ::fdopendir(dirFd) : nullptr;
            if (!dir) {
                result->failed = true;
                // errno is saved before close can change it.
                const int error = errno;
                if (dirFd >= 0)
                    ::close(dirFd);
                // The reason is worded on the interface thread, where the
                // translation is read.
                Worker::Post(this, [this, result, error] {
                    result->reason = SystemErrorText(error);
                    Receive(result);
                });
                return;
            }
            QStringList specs;
            for (const QString& p : req->patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                if (!p.trimmed().isEmpty())
                    specs.append(p);
            }
            gitignore::IgnoreStack ignore;
            if (req->gitIgnore) {
                // .gitignore rules are looked up from the folder's real path, or from the raw path
                // when realpath fails.
                char* real = ::realpath(req->rawFolder.constData(), nullptr);
                ignore.Start(real ? std::string(real) : req->rawFolder.toStdString());
                ::free(real);
            }
            // Sizes and dates are needed before sorting unless the order is
            // by name; a fresh folder sorted by name shows its rows first.
            const bool statFirst = !req->fresh || req->column != NameColumn;
            QVector<FolderEntry>& list = result->entries;
            // Folders first, then by the column, then by name (case folded
            // once per entry, not once per comparison).
            QVector<QString> types;
            QVector<QString> folded;
            // Folds only names not folded yet, so the head sort and the final sort share the work.
            auto foldUpTo = [&](int n) {
                folded.reserve(n);
                for (int i = int(folded.size()); i < n; ++i)
                    folded.append(list[i].name.toCaseFolded());
            };
            const int column = req->column;
            const bool ascending = req->order == Qt::AscendingOrder;
            // A total order: folders before files in either direction, then the column, then
            // case-folded name, exact name and raw bytes. So "B" and "b" fall back to their code
            // units, and two names that decode alike still order by their bytes.
            auto less = [&](int ia, int ib) {
                const FolderEntry& a = list[ia];
                const FolderEntry& b = list[ib];
                if (a.folder != b.folder)
                    return a.folder;
                int c = 0;
                if (column == SizeColumn)
                    c = Compare(a.size, b.size);
                else if (column == ModifiedColumn)
                    c = Compare(a.modified, b.modified);
                else if (column == TypeColumn)
                    c = types[ia].compare(types[ib]);
                if (c == 0)
                    c = folded[ia].compare(folded[ib]);
                if (c == 0)
                    c = a.name.compare(b.name);
                if (c == 0)
                    c = std::strcmp(a.raw.constData(), b.raw.constData());
                return ascending ? c < 0 : c > 0;
            };
            // A fresh folder sorted by name shows its first rows before the
            // whole folder is read.
            const bool earlyHead = req->fresh && !statFirst && req->firstBatch > 0;
            int head = 0;
            int n = 0;
            while (struct dirent* d = ::readdir(dir)) {
                // Cancellation is checked once per 256 entries (n = 256, 512, ...), not on every
                // readdir.
                if ((++n & 255) == 0 && w.Cancelled())
                    break;
                const char* nm = d->d_name;
                // "." and ".." are never rows; other names starting with a dot are hidden ones.
                if (nm[0] == '.' && (nm[1] == 0 || (nm[1] == '.' && nm[2] == 0)))
                    continue;
                if (nm[0] == '.' && !req->hidden)
                    continue;
                FolderEntry e;
                e.raw = QByteArray(nm);
                e.name = ShownName(e.raw);
                // The type from readdir spares a stat for folders; links, and file systems that
                // report no type, need a stat to learn whether the entry is a folder.
                if (d->d_type == DT_DIR) {
                    e.folder = true;
                } else if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN || statFirst) {
                    StatEntry(dirFd, e);
                }
                // A folder known from d_type was not statted above; with statFirst it needs its
                // size and date too.
                if (statFirst && !e.statted)
                    StatEntry(dirFd, e);
                // .gitignore is checked after the stat because the rules need to know whether the
                // entry is a folder.
                if (ignore.InWorkTree() && ignore.Ignored(nm, e.folder))
                    continue;
                // Folders pass the name filter as in IncludeItem; patterns are tried until one
                // matches.
                if (!specs.isEmpty() && !e.folder) {
                    bool match = false;
                    for (const QString& spec : specs) {
                        if (filespec::MatchPattern(spec, e.name)) {
                            match = true;
                            break;
                        }
                    }
                    if (!match)
                        continue;
                }
                list.append(std::move(e));
                // Happens once: the size equals firstBatch only at that one append.
                if (earlyHead && list.size() == req->firstBatch) {
                    // Show the first rows read at once, sorted among
                    // themselves; the rest is merged around them later.
                    foldUpTo(list.size());
                    QVector<int> headOrder(list.size());
                    for (int i = 0; i < headOrder.size(); ++i)
                        headOrder[i] = i;
                    std::sort(headOrder.begin(), headOrder.end(), less);
                    auto first = std::make_shared<Result>();
                    first->job = result->job;
                    first->generation = result->generation;
                    first->revision = result->revision;
                    first->more = true;
                    first->entries.reserve(headOrder.size());
                    for (int i : headOrder)
                        first->entries.append(list[i]);
                    // head records how many rows of the final order are already on view.
                    head = list.size();
                    Worker::Post(this, [this, first] { Receive(first); });
                }
            }
            if (w.Cancelled()) {
                ::closedir(dir);
                return;
            }
            // Type sort: the type text is looked up once per distinct icon key and case-folded, so
            // a thousand .txt files cost one TypeForKey.
            if (req->column == TypeColumn) {
                QHash<QString, QString> byKey;
                types.reserve(list.size());
                for (FolderEntry& e : list) {
                    const QString key = PaneIconProvider::KeyFor(e.name, e.folder, e.executable);
                    auto it = byKey.find(key);
                    if (it == byKey.end())
                        it = byKey.insert(key, iconSource ? iconSource->TypeForKey(key).toCaseFolded() : key);
                    types.append(*it);
                }
            }
            auto take = [&list](const QVector<int>& rows, int from, int to) {
                QVector<FolderEntry> out;
                out.reserve(to - from);
                for (int k = from; k < to; ++k)
                    out.append(std::move(list[rows[k]]));
                return out;
            };
            foldUpTo(list.size());
            // Sorting indices rather than entries keeps types and folded aligned with list while
            // std::sort runs.
            QVector<int> order(list.size());
            for (int i = 0; i < order.size(); ++i)
                order[i] = i;
            std::sort(order.begin(), order.end(), less);
            if (head > 0) {
                // The head was sorted with the same comparator, so its rows keep their relative
                // order in the final order; shownAt comes out ascending and matches the rows on
                // view one by one. Example: head rows at final positions 2 and 5 give shownAt {2,
                // 5}.
                for (int j = 0; j < order.size(); ++j) {
                    if (order[j] < head)
                        result->shownAt.append(j);
                }
                result->continuation = true;
            }
            result->entries = take(order, 0, order.size());
            folded.clear();

            if (!req->fresh) {
                QHash<QByteArray, int> newRow;
                newRow.reserve(list.size());
                for (int i = 0; i < list.size(); ++i)
                    newRow.insert(list[i].raw, i);
                QVector<bool> kept(list.size(), false);
                result->oldToNew.resize(req->oldNames.size());
                int last = -1;
                for (int i = 0; i < req->oldNames.size(); ++i) {
                    const int j = newRow.value(req->oldNames[i], -1);
                    result->oldToNew[i] = j;
                    if (j >= 0) {
                        kept[j] = true;
                        if (j < last)
                            result->sameOrder = false;
                        last = j;
                    }
                }
                for (int j = 0; j < list.size(); ++j) {
                    if (!kept[j])
                        result->added.append(j);
                }
            }
            ::closedir(dir);   // closes dirFd as well
            // When stats were taken during the read, the result is complete and is posted alone.
            if (statFirst) {
                Worker::Post(this, [this, result] { Receive(result); });
                return;
            }
            // Names first, then sizes and dates in chunks, in row order.
            QVector<QByteArray> names;
            names.reserve(list.size());
            for (const FolderEntry& e : list)
                names.append(e.raw);
            // The names go out first; a second descriptor is opened because closedir above closed
            // the first.
            Worker::Post(this, [this, result] { Receive(result); });
            const int statFd = ::open(req->rawFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (statFd < 0)
                return;
            // Stats are posted in chunks of 4000, each with the final-order position of its first
            // row, so rows get sizes and dates while later chunks are still being statted; a
            // cancelled read stops between chunks.
            const int chunk = 4000;
            for (int first = 0; first < names.size() && !w.Cancelled(); first += chunk) {
                QVector<FolderEntry> stats;
                const int end = std::min<int>(names.size(), first + chunk);
                stats.reserve(end - first);
                for (int i = first; i < end; ++i) {
                    FolderEntry e;
                    e.raw = names[i];
                    StatEntry(statFd, e);
                    stats.append(std::move(e));
                }
                const quint64 gen = req->generation;
                Worker::Post(this, [this, gen, first, stats] { ReceiveStats(gen, first, stats); });
            }
            ::close(statFd);
        },
        this, [this, jobId] {
            // Runs after the worker function returns: a stale job only reaps; for the current one
            // the load ends here unless Filling() holds, in which case InsertNextBatch ends it
            // after its last batch.
            ReapRetired();
            if (jobId != job)
                return;
            // The worker is done; the rows may still be going in.
            if (!Filling())
                FinishLoading();
        });
}

void FolderModel::Receive(const std::shared_ptr<Result>& result)
{
    // Only the latest read counts: an earlier one may have been replaced
    // by a new filter or order after it had read the folder.
    if (result->generation != generation || result->job != job)
        return;
    // A failed merge leaves the rows as they are; only a failed fresh read ends the load and
    // reports the folder as unreadable.
    if (result->failed) {
        if (result->fresh) {
            loading = false;
            emit folderUnreadable(folder, result->reason);
        }
        return;
    }
    if (!result->fresh) {
        Merge(result);
        return;
    }
    // A continuation holds every row in final order; the head rows from the earlier part are
    // already in entries, and the rest are placed around them in batches from the event loop.
    if (result->continuation) {
        incoming = std::move(result->entries);
        incomingShown = std::move(result->shownAt);
        filled = 0;
        headPlaced = 0;
        // Room for every row at once: each run put in place then moves only
        // the few first rows after it, never the whole list.
        entries.reserve(incoming.size());
        if (Filling())
            QTimer::singleShot(0, this, [this, gen = generation] {
                if (gen == generation)
                    InsertNextBatch();
            });
        return;
    }
    // A fresh result, or the head of a large folder: one reset that reports only firstBatch rows,
    // with the rest revealed by InsertNextBatch.
    beginResetModel();
    ClearIncoming();
    entries = std::move(result->entries);
    shown = std::min<int>(firstBatch, entries.size());
    ++revision;
    endResetModel();
    if (shown < entries.size())
        QTimer::singleShot(0, this, [this, gen = generation] {
            if (gen == generation)
                InsertNextBatch();
        });
}

void FolderModel::ClearIncoming()
{
    // Assigning empty vectors releases the storage, not just the size.
    incoming = QVector<FolderEntry>();
    incomingShown = QVector<int>();
    filled = 0;
    headPlaced = 0;
}

// Puts the next batch of the sorted rows in place. Rows already shown are
// passed over; each run of rows between them goes in with one insertion.
// Only the first rows not passed yet follow the insertion point, so moving
// them costs little.
void FolderModel::PlaceIncoming()
{
    // Example with batchSize at least 10, 10 incoming rows and head rows at 2 and 5 (entries [h0,
    // h1]): rows 0-1 go in before h0, j 2 is h0 and is passed, rows 3-4 go in before h1, j 5 is
    // h1, and rows 6-9 go at the end.
    const int end = std::min<int>(incoming.size(), filled + batchSize);
    int j = filled;
    while (j < end) {
        // headPlaced is the next head row not passed yet; incomingShown is ascending, so one index
        // is enough.
        if (headPlaced < incomingShown.size() && incomingShown[headPlaced] == j) {
            ++headPlaced;   // on view already, at row j
            ++j;
            continue;
        }
        // A run stops at the next head row or at the batch end, whichever comes first.
        const int stop = headPlaced < incomingShown.size() ? std::min(end, incomingShown[headPlaced]) : end;
        beginInsertRows(QModelIndex(), j, stop - 1);
        // The rows after j are only the head rows not passed yet; they are taken out and put back
        // after the run.
        QVector<FolderEntry> after;
        after.reserve(entries.size() - j);
        for (int k = j; k < entries.size(); ++k)
            after.append(std::move(entries[k]));
        entries.resize(j);
        for (int k = j; k < stop; ++k)
            entries.append(std::move(incoming[k]));
        for (FolderEntry& e : after)
            entries.append(std::move(e));
        shown = entries.size();
        ++revision;
        endInsertRows();
        j = stop;
    }
    filled = end;
    // After the last incoming row is in, the buffers are freed and EntryAtSorted goes back to
    // plain indexing.
    if (filled >= incoming.size())
        ClearIncoming();
}

void FolderModel::InsertNextBatch()
{
    // Two kinds of batch: placing a continuation, or reporting rows that are already in entries
    // beyond shown, batchSize at a time.
    if (filled < incoming.size()) {
        PlaceIncoming();
    } else if (shown < entries.size()) {
        // Example with a batchSize of 500: shown 500 and 1200 entries give rows 500-999, and shown
        // becomes 1000.
        const int last = std::min<int>(entries.size(), shown + batchSize) - 1;
        beginInsertRows(QModelIndex(), shown, last);
        shown = last + 1;
        ++revision;
        endInsertRows();
    } else {
        return;
    }
    // The next batch is queued on the event loop, so the interface runs between batches; with
    // nothing left and the worker ended, the load finishes here.
    if (Filling()) {
        QTimer::singleShot(0, this, [this, gen = generation] {
            if (gen == generation)
                InsertNextBatch();
        });
    } else if (!worker || !worker->Running()) {
        FinishLoading();
    }
}

// The row at `position` of the folder's final order, wherever it is while
// the folder fills in; *row is its model row, or -1 while not on view.
FolderEntry* FolderModel::EntryAtSorted(int position, int* row)
{
    *row = -1;
    // With no continuation pending, the final order is entries itself; rows at or beyond shown are
    // present but not on view.
    if (incoming.isEmpty()) {
        if (position >= entries.size())
            return nullptr;
        if (position < shown)
            *row = position;
        return &entries[position];
    }
    if (position >= incoming.size())
        return nullptr;
    // Positions before filled are already placed, at the same row.
    if (position < filled) {
        *row = position;
        return &entries[position];
    }
    // Later positions are either head rows on view, found among the head rows not passed yet and
    // sitting right after the filled rows, or rows still in incoming. Example: with filled 4 and
    // head rows {2, 5} where 2 is passed, position 5 sits at row 4 + 0 = 4.
    const auto it = std::lower_bound(incomingShown.begin() + headPlaced, incomingShown.end(), position);
    if (it != incomingShown.end() && *it == position) {
        *row = filled + int(it - (incomingShown.begin() + headPlaced));
        return &entries[*row];
    }
    // Stats written here travel with the row when PlaceIncoming moves it into entries.
    return &incoming[position];
}

void FolderModel::ReceiveStats(quint64 gen, int first, const QVector<FolderEntry>& stats)
{
    // Only the generation is checked; the raw-name test below catches a row that is not where the
    // chunk expects it.
    if (gen != generation)
        return;
    int low = -1;
    int high = -1;
    for (int i = 0; i < stats.size(); ++i) {
        int row = -1;
        FolderEntry* e = EntryAtSorted(first + i, &row);
        const FolderEntry& s = stats[i];
        if (!e || e->raw != s.raw)
            continue;   // renamed meanwhile; the next read fills it in
        e->size = s.size;
        e->modified = s.modified;
        e->executable = s.executable;
        e->statted = true;
        // Rows not on view are updated silently; views get one dataChanged from the lowest to the
        // highest row touched.
        if (row >= 0) {
            low = low < 0 ? row : std::min(low, row);
            high = std::max(high, row);
        }
    }
    if (low >= 0)
        emit dataChanged(index(low, 0), index(high, ColumnCount - 1));
}

void FolderModel::Merge(const std::shared_ptr<Result>& result)
{
    // revision counts every change to the rows; if any change happened after the names were sent,
    // oldToNew no longer fits them.
    if (result->revision != revision) {
        // The rows changed while the folder was read: read it again.
        loading = false;
        StartRead(false);
        return;
    }
    QVector<FolderEntry>& fresh = result->entries;
    const int changes = int(result->added.size()) +
                        int(std::count(result->oldToNew.begin(), result->oldToNew.end(), -1));
    // Example: old [a, b, c] and new [a, c, d] give oldToNew [0, -1, 1] and added [2]; row 1 is
    // removed, then d goes in at row 2. At most 2000 removed plus added rows take this path.
    if (result->sameOrder && changes <= 2000) {
        // Few changes: rows leave and arrive one run at a time, so views
        // keep their place and a screen reader hears what changed.
        for (int i = int(result->oldToNew.size()) - 1; i >= 0;) {
            if (result->oldToNew[i] >= 0) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && result->oldToNew[first - 1] < 0)
                --first;
            beginRemoveRows(QModelIndex(), first, i);
            entries.remove(first, i - first + 1);
            shown -= i - first + 1;
            endRemoveRows();
            i = first - 1;
        }
        // Added rows go in by ascending new position, consecutive ones as one run; after the
        // removals the rows before each position are already the new rows before it, so each
        // insertion lands at its final row.
        for (int k = 0; k < result->added.size();) {
            int run = 1;
            while (k + run < result->added.size() && result->added[k + run] == result->added[k] + run)
                ++run;
            const int at = result->added[k];
            beginInsertRows(QModelIndex(), at, at + run - 1);
            for (int r = 0; r < run; ++r)
                entries.insert(at + r, fresh[at + r]);
            shown += run;
            endInsertRows();
            k += run;
        }
        // The fresh list then replaces the rows, whose data (sizes, dates) may have changed too,
        // hence one dataChanged over all of them.
        entries = std::move(fresh);
        shown = entries.size();
        ++revision;
        if (shown > 0)
            emit dataChanged(index(0, 0), index(shown - 1, ColumnCount - 1));
    } else {
        // A new order or many changes: one layout change, with the
        // selection and the current item carried to their rows.
        emit layoutAboutToBeChanged();
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& idx : from) {
            // Persistent indexes of rows that are gone become invalid; the others follow their row
            // to its new position and keep their column.
            const int j = idx.row() < result->oldToNew.size() ? result->oldToNew[idx.row()] : -1;
            to.append(j >= 0 ? createIndex(j, idx.column()) : QModelIndex());
        }
        entries = std::move(fresh);
        shown = entries.size();
        ++revision;
        changePersistentIndexList(from, to);
        emit layoutChanged();
    }
}

void FolderModel::FinishLoading()
{
    // A load ends only once, so both the worker's done callback and the last batch can call this.
    if (!loading)
        return;
    loading = false;
    emit folderLoaded(folder);
    // A re-read asked for during the load runs now.
    if (rereadPending)
        Refresh();
}

void FolderModel::WaitLoaded(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Runs the event loop until the load, any pending re-read and the 200 ms timer are over, or
    // the timeout passes; a last processEvents delivers what was posted meanwhile.
    while ((loading || rereadPending || rereadTimer.isActive()) && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------
// Rows

QString FolderModel::FilePath(const QModelIndex& index) const
{
    // Rows beyond shown exist in entries but are not on view, and they yield nothing.
    if (!index.isValid() || index.row() >= shown)
        return QString();
    // Built from the decoded name, so for a name that is not valid UTF-8 the text differs from the
    // bytes on disk; RawPath keeps the bytes.
    const QString& name = entries[index.row()].name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QByteArray FolderModel::RawPath(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= shown)
        return QByteArray();
    return Join(RawFolder(), entries[index.row()].raw);
}

bool FolderModel::IsFolder(const QModelIndex& index) const
{
    return index.isValid() && index.row() < shown && entries[index.row()].folder;
}

QModelIndex FolderModel::IndexOfPath(const QString& path) const
{
    // Only a direct child of the folder shown is found: "/a/b" when the folder is "/a", "/x" when
    // it is "/"; the name is then matched as bytes by a linear scan of the rows on view.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QModelIndex();
    const QString parent = slash == 0 ? QStringLiteral("/") : path.left(slash);
    if (parent != folder)
        return QModelIndex();
    return IndexOfRaw(QFile::encodeName(path.mid(slash + 1)));
}

QModelIndex FolderModel::IndexOfRaw(const QByteArray& rawName) const
{
    for (int i = 0; i < shown; ++i) {
        if (entries[i].raw == rawName)
            return index(i, 0);
    }
    return QModelIndex();
}

int FolderModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown;
}

int FolderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shown)
        return QVariant();
    const FolderEntry& e = entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case NameColumn:
            return e.name;
        case SizeColumn:
            // Folders and negative sizes show no size; other sizes use the locale's data-size
            // format.
            return e.folder || e.size < 0 ? QString() : QLocale().formattedDataSize(e.size);
        case TypeColumn:
            return icons ? icons->TypeForKey(PaneIconProvider::KeyFor(e.name, e.folder, e.executable)) : QString();
        case ModifiedColumn:
            // A time of 0 shows as empty.
            return e.modified == 0 ? QString()
                                   : QLocale().toString(QDateTime::fromMSecsSinceEpoch(e.modified),
                                                        QLocale::ShortFormat);
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == NameColumn && icons)
            return icons->IconForKey(PaneIconProvider::KeyFor(e.name, e.folder, e.executable));
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Qt::ToolTipRole:
        // When the shown name does not reproduce the bytes, the tooltip shows them
        // percent-encoded, leaving slash and blank as they are.
        if (index.column() == NameColumn && !NameIsExact(e.raw))
            return QString::fromLatin1(e.raw.toPercentEncoding("/ "));
        break;
    }
    return QVariant();
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn: return TranslatedUiString(2139, "Name");
    case SizeColumn: return TranslatedUiString(2140, "Size");
    case TypeColumn: return TranslatedUiString(2141, "Type");
    case ModifiedColumn: return TranslatedUiString(2142, "Date Modified");
    }
    return QVariant();
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    // Only the name column is editable; setData renames the item on disk.
    if (index.column() == NameColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool FolderModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != NameColumn || index.row() >= shown)
        return false;
    FolderEntry& e = entries[index.row()];
    const QString newName = value.toString();
    if (newName == e.name)
        return false;
    const QByteArray rawNew = QFile::encodeName(newName);
    const QByteArray from = Join(RawFolder(), e.raw);
    const QByteArray to = Join(RawFolder(), rawNew);
    int error = 0;
    // Names that can't be a single path element are refused with EINVAL before any system call.
    if (newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName == QLatin1String(".") ||
        newName == QLatin1String("..") || rawNew.contains('\0')) {
        error = EINVAL;
    } else {
        // Never over an existing item: a rename must not destroy a file.
        long rc = -1;
#if defined(__linux__) && defined(SYS_renameat2) && defined(RENAME_NOREPLACE)
        // With RENAME_NOREPLACE, renameat2 fails with EEXIST when the target is taken; EINVAL or
        // ENOSYS, where the file system or kernel lacks the flag, fall through to the check below.
        rc = ::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (rc != 0 && errno != EINVAL && errno != ENOSYS)
            error = errno;
#endif
        // Also reached when renameat2 is not available at build time, since rc stays -1 and error
        // stays 0.
        if (rc != 0 && error == 0) {
            // No RENAME_NOREPLACE on this file system: refuse a name that
            // is taken, then rename.
            struct stat st;
            if (::lstat(to.constData(), &st) == 0)
                error = EEXIST;
            else if (::rename(from.constData(), to.constData()) != 0)
                error = errno;
        }
    }
    if (error != 0) {
        emit renameFailed(e.name, newName, SystemErrorText(error));
        return false;
    }
    // The row keeps its place until the next read sorts it; with a watcher, the timer schedules
    // that read.
    e.raw = rawNew;
    e.name = ShownName(rawNew);
    emit dataChanged(index.sibling(index.row(), 0), index.sibling(index.row(), ColumnCount - 1));
    if (watching)
        rereadTimer.start();
    return true;
}

QStringList FolderModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* FolderModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QUrl> urls;
    for (const QModelIndex& index : indexes) {
        if (index.column() != NameColumn || index.row() >= shown)
            continue;
        // From the name's bytes, so a name that is not UTF-8 keeps them.
        urls.append(QUrl::fromEncoded("file://" + RawPath(index).toPercentEncoding("/")));
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions FolderModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

} // namespace filepane
