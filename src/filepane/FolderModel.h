#pragma once
// The folder view's model: one flat table of the items of one folder (Name,
// Size, Type, Date Modified), read, filtered and sorted on a worker thread.
//
// Each item keeps the bytes of its name as stored on disk. A name that is
// not valid UTF-8 is shown with U+FFFD in place of the bad bytes, and every
// operation (rename, trash, drag, the default application) works on the
// stored bytes, so it reaches the real file.
//
// A freshly read folder is shown at once: the first rows read, sorted among
// themselves, go in before the rest of the folder is read; the whole sorted
// folder then follows in batches, each row inserted at its place around the
// rows already shown, so the rows are in order at every step and a folder
// of 100,000 files never holds the interface thread for long. Sizes and dates follow in a second pass. The
// folder is watched: changes on disk are read again on the worker and
// merged into the rows (selection and current item stay on their items).
#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Worker.h"

class QFileSystemWatcher;

namespace filepane {

class PaneIconProvider;

struct FolderEntry {
    QByteArray raw;          // the name's bytes on disk
    QString name;            // shown name (bad bytes as U+FFFD)
    qint64 size = -1;        // -1 until known
    qint64 modified = 0;     // ms since the epoch; 0 until known
    bool folder = false;     // a folder, or a link to one
    bool link = false;
    bool executable = false;
    bool statted = false;
};

// The name bytes as shown: UTF-8, each bad sequence as U+FFFD.
QString ShownName(const QByteArray& raw);
// Whether a name can be written as a QString and back without change.
bool NameIsExact(const QByteArray& raw);

class FolderModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, TypeColumn, ModifiedColumn, ColumnCount };

    FolderModel(const PaneIconProvider* icons, QObject* parent = nullptr);
    ~FolderModel() override;

    // Shows `folder` (clean absolute path): the rows empty at once and fill
    // from the worker. `watch`: re-read when the folder changes on disk.
    void SetFolder(const QString& folder, bool watch);
    QString Folder() const { return folder; }
    // The filter: pattern list as the filter box gives it, hidden files.
    void SetFilter(const QString& patterns, bool showHidden);
    QString Patterns() const { return patterns; }
    bool ShowHidden() const { return showHidden; }
    // Reads the folder again and merges the changes.
    void Refresh();
    // True until every row of the folder shown is in.
    bool Loading() const { return loading; }

    const FolderEntry& Entry(int row) const { return entries[row]; }
    // Path as text (exact for names that are valid UTF-8) and as bytes.
    QString FilePath(const QModelIndex& index) const;
    QByteArray RawPath(const QModelIndex& index) const;
    bool IsFolder(const QModelIndex& index) const;
    // The row of a name shown in this folder (by path as text or by the
    // name's bytes); invalid when absent or not inserted yet.
    QModelIndex IndexOfPath(const QString& path) const;
    QModelIndex IndexOfRaw(const QByteArray& rawName) const;

    // Tests and the benchmark: wait for the worker to finish reading
    // (events are processed meanwhile).
    void WaitLoaded(int timeoutMs = 10000);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Renames the item in place; never replaces an existing item.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void sort(int column, Qt::SortOrder order) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // Rows handed to the view per event-loop turn while a folder fills in.
    int batchSize = 5000;
    // Rows shown at once when a folder is read.
    int firstBatch = 300;

signals:
    // Every row of `folder` is in.
    void folderLoaded(const QString& folder);
    // The folder could not be read (errno text).
    void folderUnreadable(const QString& folder, const QString& reason);
    // An in-place rename failed.
    void renameFailed(const QString& from, const QString& to, const QString& reason);

private:
    struct Request;
    struct Result;
    void StartRead(bool fresh);
    void Receive(const std::shared_ptr<Result>& result);
    void ReceiveStats(quint64 generation, int first, const QVector<FolderEntry>& stats);
    void InsertNextBatch();
    void PlaceIncoming();
    void ClearIncoming();
    bool Filling() const { return filled < incoming.size() || shown < entries.size(); }
    FolderEntry* EntryAtSorted(int position, int* row);
    void Merge(const std::shared_ptr<Result>& result);
    void FinishLoading();
    void ReapRetired();
    QByteArray RawFolder() const;

    const PaneIconProvider* icons;
    QString folder;
    QString patterns;
    bool showHidden = false;
    bool watching = false;
    int sortColumn = NameColumn;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;

    QVector<FolderEntry> entries;   // every row read; the first `shown` are in the model
    int shown = 0;
    // While a large folder fills in: every row in its final order, the
    // positions in it of the rows shown first (ascending), how many of those
    // final rows are in place, and how many of the first rows they passed.
    // The model's rows are then incoming[0, filled) followed by the first
    // rows not passed yet.
    QVector<FolderEntry> incoming;
    QVector<int> incomingShown;
    int filled = 0;
    int headPlaced = 0;
    bool loading = false;
    bool rereadPending = false;
    quint64 generation = 0;          // bumps with each folder shown
    quint64 revision = 0;            // bumps with each change of the rows
    quint64 job = 0;                 // the latest read started

    QFileSystemWatcher* watcher = nullptr;
    QTimer rereadTimer;
    // The read in progress. A read that is replaced is only asked to stop
    // (it may be in the middle of sorting) and joined once it has ended, so
    // starting a new read never waits for the old one.
    std::unique_ptr<Worker> worker;
    std::vector<std::unique_ptr<Worker>> retiring;
};

} // namespace filepane
