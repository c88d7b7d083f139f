#pragma once
// The reading half of a load in blocks (CTextView::BeginOpenDocument): a
// worker reads the file in 1 MiB blocks, decodes them to the component's
// UTF-8 (FileTextDecoder) and queues the text; the interface thread takes it
// in pieces between other events. The queue holds at most kQueueBytes, so a
// load needs little memory beyond the component's own copy of the text; the
// worker waits while the queue is full.
//
// Threads: Start, Take, Cancel and the getters run on the interface thread;
// `wake` is posted to `receiver` (queued) when text arrives in an empty
// queue and when the reading ends. Destroying the reader cancels the worker
// and joins it.
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include "platform/Worker.h"

namespace textload {

constexpr size_t kQueueBytes = 8u << 20;

// The most text the component can hold: its line index keeps positions in
// 32 bits. A file within the load limit can still decode to more (ANSI
// letters take two or three bytes in UTF-8); such a load stops with EFBIG
// instead of overrunning the index. TextLimit() is this, or what a test set.
constexpr qint64 kMaxTextBytes = qint64(0x7FFFFFFF) - (qint64(1) << 20);
qint64 TextLimit();
// Test hook: a lower limit (negative: back to kMaxTextBytes).
void SetTextLimitForTest(qint64 bytes);

class Reader {
public:
    Reader(QObject* receiver, std::function<void()> wake);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads path from its start up to `limit` bytes (the size it had when it
    // was opened: a file that grows meanwhile is read as it was). ansi: the
    // bytes are in the ANSI code page; otherwise a byte-order mark decides.
    // prepare, when given, runs on the worker before the first block is
    // read (work too slow for the interface thread, such as room for the
    // whole text); what it returns waits for TakePrepared, and `discard`
    // disposes of it (on the interface thread) when nobody took it.
    void Start(const QString& path, qint64 limit, bool ansi, std::function<void*()> prepare = {},
               std::function<void(void*)> discard = {});
    // False while prepare has not finished (a wake follows when it has);
    // then true once, with what it returned in *result.
    bool TakePrepared(void** result);
    // Moves the text that has arrived (at most `most` bytes, whole pieces)
    // to out; false when nothing was waiting.
    bool Take(std::string& out, size_t most);
    // The worker has stopped and every piece has been taken.
    bool Finished();
    // Stops the worker and waits for it; queued text is dropped.
    void Cancel();

    // Valid once Finished(): the reason a read failed (empty when none),
    // bytes read from the file, and whether the file held more than the
    // limit when the reading reached it.
    QString Error();
    qint64 BytesRead() const { return bytesRead.load(); }
    bool Grew() const { return grew.load(); }

private:
    void Run(Worker& w, const QString& path, qint64 limit, bool ansi, const std::function<void*()>& prepare);
    void Wake();   // with the mutex held
    void DiscardPrepared();
    void Push(std::string&& text, Worker& w);

    QObject* receiver;
    std::function<void()> wake;
    std::mutex mutex;
    std::condition_variable room;
    std::deque<std::string> queue;
    size_t queued = 0;
    bool done = false;
    bool wakePending = false;
    bool prepareDone = false;
    bool preparedTaken = false;
    void* prepared = nullptr;
    std::function<void(void*)> discard;
    QString error;
    std::atomic<qint64> bytesRead{0};
    std::atomic<bool> grew{false};
    Worker worker;   // last: stopped before the queue it fills goes away
};

} // namespace textload
