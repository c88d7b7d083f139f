#pragma once
// A child process (the user's shell) on a pseudo-terminal. A reader thread
// takes the master side's output as it comes and keeps it in an inbox of at
// most kInboxLimit bytes (a full inbox stops reading, so a flooding program
// waits for the terminal as it would for a slow one); the owner is told when
// bytes wait (readyRead) and takes them with Read(), a copy from memory, so
// it decides how much to take before returning to the event loop. The
// interface thread thus never waits in the kernel's terminal code, which
// hands output over in pieces of a few kilobytes and, on a read that finds
// nothing, first waits for its own worker to pass on what is in flight.
// Writes that the terminal cannot take at once are queued and sent when it
// drains; nothing blocks.
//
// The child's end is noticed twice: the master reports end of input when
// every holder of the slave side is gone (told once the owner has read all
// output before it), and a short poll with waitpid catches a shell that
// ended while a background job still holds the terminal. `finished` fires
// once per Start.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <sys/types.h>

#include "platform/Worker.h"

class QSocketNotifier;
class QTimer;

class PtyProcess : public QObject {
    Q_OBJECT
public:
    explicit PtyProcess(QObject* parent = nullptr);
    ~PtyProcess() override;

    // Starts `program` with `args` (argv[1..]) and the environment `env`
    // ("NAME=value" entries, replacing the editor's) in folder `workDir` (the
    // child stays in the editor's folder when it cannot enter it), on a
    // terminal of rows x cols. False with `error` set when no terminal could
    // be opened or the program is not executable; nothing is left running.
    bool Start(const QString& program, const QStringList& args, const QStringList& env,
               const QString& workDir, int rows, int cols, QString* error);
    bool IsRunning() const { return pid > 0; }
    pid_t Pid() const { return pid; }

    // Output held at most by the reader before the owner takes it.
    static constexpr qsizetype kInboxLimit = 2 << 20;

    // Takes up to `max` waiting bytes (empty when none wait). readyRead
    // comes once for output that arrives until the next call.
    QByteArray Read(int max);
    // Queues bytes for the child's input.
    void Write(const QByteArray& bytes);
    // Sets the terminal size; the foreground program gets SIGWINCH.
    void Resize(int rows, int cols);
    // True while the shell itself (not a program it started) is in the
    // foreground of the terminal, so typed text reaches the shell.
    bool ShellInForeground() const;
    // Device path of the slave side ("/dev/pts/N"); empty when not running.
    QString SlavePath() const { return slavePath; }
    // The folder the shell is in now (read from /proc); empty when unknown.
    QString ChildDirectory() const;
    // Ends the child: SIGHUP to its process group, then SIGKILL if needed.
    void Stop();

signals:
    void readyRead();
    // The child ended; `status` is its exit code, or 128 + signal number.
    void finished(int status);

private:
    void StartReader();
    void StopReader();
    void OnOutputWaiting(quint64 run);
    void OnWritable();
    void CheckChild();
    void Close(int status);

    int master = -1;
    pid_t pid = -1;
    QString slavePath;
    QSocketNotifier* writeNotifier = nullptr;
    QTimer* childPoll = nullptr;
    QByteArray pending;        // bytes not yet taken by the terminal
    bool eof = false;          // the end of output was read and told
    QElapsedTimer exitSeen;    // since the child was first seen ended with output left

    // Output read by the reader thread and not yet taken (guarded by lock).
    struct Inbox {
        std::mutex lock;
        std::condition_variable room;   // the reader waits here while it is full
        QByteArray bytes;
        qsizetype from = 0;             // bytes before it were taken already
        bool end = false;               // the reader met the end of output
        bool wakePosted = false;        // readyRead was sent and Read not called since
    } inbox;
    Worker reader;
    int wakeFd = -1;                    // wakes the reader's poll to stop it
    quint64 run = 0;                    // which Start a posted wake belongs to
};
