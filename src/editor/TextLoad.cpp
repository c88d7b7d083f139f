/*
 * Reader runs a worker that optionally calls `prepare`, then reads the file in blocks up to
 * `limit`, decodes them and pushes the text into a bounded queue. The interface thread drains the
 * queue with Take and collects the prepared result with TakePrepared. All shared state except the
 * two atomics is guarded by `mutex`. Wake posts at most one callback until Take or TakePrepared
 * clears `wakePending`.
 */
#include "editor/TextLoad.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include "editor/FileText.h"

namespace textload {

namespace {
constexpr qint64 kBlockBytes = 1 << 20;
// A negative value means no test override.
qint64 g_textLimit = -1;
}

qint64 TextLimit() { return g_textLimit >= 0 ? g_textLimit : kMaxTextBytes; }
void SetTextLimitForTest(qint64 bytes) { g_textLimit = bytes; }

Reader::Reader(QObject* receiver, std::function<void()> wake) : receiver(receiver), wake(std::move(wake)) {}

Reader::~Reader()
{
    Cancel();
}

void Reader::Start(const QString& path, qint64 limit, bool ansi, std::function<void*()> prepare,
                   std::function<void(void*)> discardFn)
{
    // The previous worker must be joined before the shared state is reset, or it could push into
    // the fresh queue.
    Cancel();
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.clear();
        queued = 0;
        done = false;
        wakePending = false;
        error.clear();
        // Without `prepare` both flags start true, so TakePrepared returns false at once.
        prepareDone = !prepare;
        preparedTaken = !prepare;
        prepared = nullptr;
        discard = std::move(discardFn);
    }
    bytesRead = 0;
    grew = false;
    worker.Start([this, path, limit, ansi, prepare = std::move(prepare)](Worker& w) {
        Run(w, path, limit, ansi, prepare);
    });
}

void Reader::Wake()
{
    if (!wakePending && receiver) {
        wakePending = true;
        Worker::Post(receiver, wake);
    }
}

bool Reader::TakePrepared(void** result)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!prepareDone) {
        // The wake that prepare posts when it ends must reach the caller.
        wakePending = false;
        return false;
    }
    if (preparedTaken)
        return false;
    preparedTaken = true;
    *result = prepared;
    prepared = nullptr;
    return true;
}

void Reader::DiscardPrepared()
{
    void* left = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        left = prepared;
        prepared = nullptr;
    }
    // The discard callback runs outside the lock.
    if (left && discard)
        discard(left);
}

void Reader::Run(Worker& w, const QString& path, qint64 limit, bool ansi, const std::function<void*()>& prepare)
{
    if (prepare) {
        void* result = prepare();
        std::lock_guard<std::mutex> lock(mutex);
        prepared = result;
        prepareDone = true;
        Wake();
    }
    QFile file(path);
    QString why;
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
    } else {
        filetext::FileTextDecoder decoder(ansi);
        std::string block(size_t(kBlockBytes), '\0');
        qint64 total = 0;
        // For example, a 2.5 MiB limit is read as 1, 1 and 0.5 MiB.
        while (!w.Cancelled() && total < limit) {
            const qint64 want = std::min(kBlockBytes, limit - total);
            const qint64 got = file.read(&block[0], want);
            if (got < 0) {
                why = file.errorString();
                break;
            }
            if (got == 0)
                break;   // the file shrank: the caller compares BytesRead with the size
            total += got;
            bytesRead = total;
            // The decoder may hold back the bytes of a character split across blocks until the
            // next block or Finish.
            const filetext::Bytes out = decoder.Decode(block.data(), size_t(got));
            if (out.size)
                Push(std::string(out.data, out.size), w);
        }
        // Finish is skipped after a read error or a cancel.
        if (why.isEmpty() && !w.Cancelled()) {
            const filetext::Bytes tail = decoder.Finish();
            if (tail.size)
                Push(std::string(tail.data, tail.size), w);
            if (total >= limit && QFileInfo(path).size() > limit)
                grew = true;
        }
    }
    // `done` is set together with `error`, so Finished never reports completion before the error
    // is stored.
    std::lock_guard<std::mutex> lock(mutex);
    error = why;
    done = true;
    Wake();
}

void Reader::Push(std::string&& text, Worker& w)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The check comes before adding, so one piece can push `queued` past kQueueBytes. The
    // notify_all in Cancel wakes a waiting worker.
    room.wait(lock, [&] { return queued < kQueueBytes || w.Cancelled(); });
    if (w.Cancelled())
        return;
    queued += text.size();
    queue.push_back(std::move(text));
    Wake();
}

bool Reader::Take(std::string& out, size_t most)
{
    out.clear();
    std::lock_guard<std::mutex> lock(mutex);
    wakePending = false;
    // The first piece is always taken even when it is larger than `most`. Later pieces are added
    // only while the total stays within `most`: with most = 4 MiB and pieces of 3 and 2 MiB, only
    // the first is taken.
    while (!queue.empty() && (out.empty() || out.size() + queue.front().size() <= most)) {
        queued -= queue.front().size();
        if (out.empty())
            out = std::move(queue.front());
        else
            out += queue.front();
        queue.pop_front();
    }
    room.notify_one();
    return !out.empty();
}

bool Reader::Finished()
{
    std::lock_guard<std::mutex> lock(mutex);
    return done && queue.empty();
}

void Reader::Cancel()
{
    // The cancel flag is set before the notify, so a worker waiting in Push sees it. Stop then
    // joins the worker, after which `prepared` can no longer change.
    worker.RequestCancel();
    {
        std::lock_guard<std::mutex> lock(mutex);
        room.notify_all();
    }
    worker.Stop();
    DiscardPrepared();
    std::lock_guard<std::mutex> lock(mutex);
    queue.clear();
    queued = 0;
}

QString Reader::Error()
{
    std::lock_guard<std::mutex> lock(mutex);
    return error;
}

} // namespace textload
