#pragma once
// The one pattern for background work: a worker thread that
//  - checks a cancel flag (Cancelled()) at every step and stops early,
//  - hands each result to the interface thread (Post), where it runs on the
//    receiver's thread only while the receiver still exists,
//  - is cancelled and joined when the Worker is destroyed, so nothing it
//    touches can outlive its owner.
// A worker never shows a dialog and never touches a widget directly.
//
//   Worker worker;                                  // member of a widget
//   worker.Start([this](Worker& w) {
//       for (const QString& file : files) {
//           if (w.Cancelled()) return;
//           Hits hits = Scan(file);
//           w.Post(this, [this, hits] { AddHits(hits); });
//       }
//   });
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <thread>

class Worker {
public:
    Worker() = default;
    ~Worker() { Stop(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Starts `job` on a new thread; a job still running is cancelled and
    // joined first. `done`, when given, runs on `receiver`'s thread after
    // the job returned (also after a cancel), unless the receiver is gone.
    void Start(std::function<void(Worker&)> job, QObject* receiver = nullptr,
               std::function<void()> done = {})
    {
        Stop();
        cancel = false;
        running = true;
        thread = std::thread([this, job = std::move(job), r = QPointer<QObject>(receiver),
                              done = std::move(done)]() {
            job(*this);
            running = false;
            if (r && done)
                QMetaObject::invokeMethod(r.data(), done, Qt::QueuedConnection);
        });
    }

    // Asks the job to stop and waits for it. Results it posted before it saw
    // the flag may still arrive: a receiver checks its own generation when
    // that matters.
    void Stop()
    {
        cancel = true;
        if (thread.joinable())
            thread.join();
    }
    // Asks the job to stop without waiting.
    void RequestCancel() { cancel = true; }

    bool Cancelled() const { return cancel.load(std::memory_order_relaxed); }
    bool Running() const { return running.load(); }

    // From the job: runs `fn` on `receiver`'s thread (queued), unless the
    // receiver has been destroyed by then.
    template <typename Fn>
    static void Post(QObject* receiver, Fn&& fn)
    {
        QMetaObject::invokeMethod(receiver, std::forward<Fn>(fn), Qt::QueuedConnection);
    }

private:
    std::thread thread;
    std::atomic<bool> cancel{false};
    std::atomic<bool> running{false};
};
