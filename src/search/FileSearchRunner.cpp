#include "search/FileSearchRunner.h"

#include <QFile>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "config/AppSettings.h"
#include "search/FindView.h"

namespace search {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBatchInterval = std::chrono::milliseconds(40);
constexpr auto kStatusInterval = std::chrono::milliseconds(100);
constexpr int kBatchLines = 16384;
constexpr int kMaxPendingBatches = 6;

} // namespace

// State shared by one search's worker and the interface thread.
struct FileSearchRunner::Run {
    FileSearchRequest request;
    std::atomic<int> pending{0};        // batches posted but not yet shown
    std::mutex mutex;                   // guards `batches` and `status`
    std::vector<ResultBatch> batches;   // posted, not yet taken by the pane
    QString status;
    FileSearchResult result;            // written by the worker before it ends
};

FileSearchRunner::FileSearchRunner(CFindView* pane, QObject* parent) : QObject(parent), pane(pane)
{
    pane->onAbort = [this] { Abort(); };
}

FileSearchRunner::~FileSearchRunner()
{
    // Join while this object is still whole: the job posts to it.
    worker.Stop();
}

void FileSearchRunner::Stop()
{
    worker.Stop();
    current.reset();
    running = false;
}

void FileSearchRunner::Abort()
{
    worker.RequestCancel();
}

void FileSearchRunner::Start(const FileSearchRequest& request, FindOptions* countersTarget)
{
    // The running search (if any) ends before this one writes anything.
    worker.Stop();
    auto run = std::make_shared<Run>();
    run->request = request;
    current = run;
    counters = countersTarget;
    occurrences = files = 0;
    if (counters) {
        counters->occurrences = 0;
        counters->files = 0;
    }
    running = true;
    pane->Clear();
    pane->BeginSearch(true);
    clock.start();

    worker.Start(
        [this, run](Worker& w) {
            ResultBatch batch;
            FileSearchResult progress;
            auto lastFlush = Clock::now();
            auto lastStatus = lastFlush - kStatusInterval;
            int sentOccurrences = 0, sentFiles = 0;
            auto flush = [&](bool force) {
                const auto now = Clock::now();
                if (!force && batch.Count() < kBatchLines && now - lastFlush < kBatchInterval)
                    return;
                // Wait while the pane is behind, unless the search is cancelled.
                while (!force && run->pending.load() >= kMaxPendingBatches && !w.Cancelled())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                lastFlush = Clock::now();
                if (batch.Empty() && progress.occurrences == sentOccurrences && progress.files == sentFiles)
                    return;
                if (!batch.Empty()) {
                    std::lock_guard<std::mutex> lock(run->mutex);
                    run->batches.push_back(std::move(batch));
                }
                batch = ResultBatch();
                const int occ = progress.occurrences;
                const int fil = progress.files;
                sentOccurrences = occ;
                sentFiles = fil;
                ++run->pending;
                Worker::Post(this, [this, run, occ, fil] { Deliver(run, occ, fil, true); });
            };
            FileSearchCallbacks callbacks;
            callbacks.cancelled = [&w] { return w.Cancelled(); };
            // Result lines go into the batch as their pieces; no string is
            // made for a line until the pane shows it.
            callbacks.hit = [&](const FileSearchHit& hit) {
                batch.AddFileResult(hit.path, hit.line, std::string_view(hit.text, size_t(hit.length)));
                if (batch.Count() >= kBatchLines)
                    flush(false);
            };
            callbacks.line = [&](FileSearchLine&& line) {
                batch.AddPlain(line.text);
                if (batch.Count() >= kBatchLines)
                    flush(false);
            };
            callbacks.file = [&](const std::string& path) {
                const auto now = Clock::now();
                if (now - lastStatus >= kStatusInterval) {
                    lastStatus = now;
                    std::lock_guard<std::mutex> lock(run->mutex);
                    run->status = QFile::decodeName(QByteArray::fromStdString(path));
                }
                flush(false);
            };
            RunFileSearch(run->request, callbacks, progress);
            flush(true);
            // Read by Finish, which runs after this job returned.
            run->result = progress;
        },
        this, [this, run] { Finish(run); });
}

void FileSearchRunner::Deliver(const std::shared_ptr<Run>& run, int batchOccurrences, int batchFiles, bool posted)
{
    if (posted)
        --run->pending;
    if (run != current)
        return;   // a newer search replaced this one
    std::vector<ResultBatch> batches;
    QString status;
    {
        std::lock_guard<std::mutex> lock(run->mutex);
        batches.swap(run->batches);
        status.swap(run->status);
    }
    for (ResultBatch& batch : batches)
        pane->AppendBatch(std::move(batch));
    if (!status.isEmpty())
        pane->ShowStatus(status);
    occurrences = batchOccurrences;
    files = batchFiles;
    if (counters) {
        counters->occurrences = occurrences;
        counters->files = files;
    }
}

void FileSearchRunner::Finish(const std::shared_ptr<Run>& run)
{
    if (run != current)
        return;
    // Lines still waiting (the last batch is posted before this runs).
    Deliver(run, run->result.occurrences, run->result.files, false);
    running = false;
    current.reset();
    if (!run->result.validFolder) {
        lastMessage = InvalidPathText(run->result.folder);
    } else if (!run->result.patternError.isEmpty()) {
        lastMessage = run->result.patternError;
        pane->AddPlainLine(lastMessage);
    } else {
        lastMessage = CompletionText(run->request.findText, occurrences, files, double(clock.elapsed()) / 1000.0) +
                      SkippedLargeText(run->result.skippedLarge, run->request.maxFileSize) +
                      SkippedIgnoredText(run->result.skippedIgnored);
    }
    pane->EndSearch(lastMessage);
    emit finished();
}

} // namespace search
