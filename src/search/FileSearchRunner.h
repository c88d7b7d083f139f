#pragma once
// Runs one Find in Files at a time for one result pane on a background
// Worker. Lines reach the pane in scan order, in compact batches
// (ResultBatch, at most every 40 ms or 16,384 lines) that the pane takes
// over whole, so the interface keeps painting and taking keys; the worker
// waits while several batches are still unread, so memory stays bounded
// however fast a search finds lines.
//
// Starting a search while one runs in the same pane cancels and joins the
// running one first; anything it had posted is dropped (generation check),
// so two searches never interleave their lines.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

#include "platform/Worker.h"
#include "search/FileSearch.h"

struct FindOptions;

namespace search {

class CFindView;

class FileSearchRunner : public QObject {
    Q_OBJECT
public:
    // Takes over the pane's Abort button.
    FileSearchRunner(CFindView* pane, QObject* parent = nullptr);
    ~FileSearchRunner() override;

    // Empties the pane, starts the search and returns at once. `counters`
    // (when given) receives the occurrence and file counts as lines arrive;
    // it must outlive the search (the settings' FindOptions does).
    void Start(const FileSearchRequest& request, FindOptions* counters);
    // Asks the running search to stop; its completion line still follows.
    void Abort();
    bool Running() const { return running; }
    // Cancels and joins (tests, shutdown). No completion line.
    void Stop();

    int LastOccurrences() const { return occurrences; }
    int LastFiles() const { return files; }
    QString LastMessage() const { return lastMessage; }

signals:
    // The completion (or "Invalid search path") line was shown.
    void finished();

private:
    struct Run;
    void Deliver(const std::shared_ptr<Run>& run, int batchOccurrences, int batchFiles, bool posted);
    void Finish(const std::shared_ptr<Run>& run);

    CFindView* pane;
    Worker worker;
    std::shared_ptr<Run> current;
    FindOptions* counters = nullptr;
    QElapsedTimer clock;
    bool running = false;
    int occurrences = 0;
    int files = 0;
    QString lastMessage;
};

} // namespace search
