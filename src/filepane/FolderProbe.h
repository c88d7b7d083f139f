#pragma once
// Checking a folder before the pane shows it, without ever letting a hung
// network mount freeze the interface. On local file systems the check is a
// plain stat on the interface thread; on network and FUSE mounts it runs on
// a detached thread of its own (a stat on a dead server may never return,
// so nobody waits for that thread), and an answer that does not come within
// the time limit counts as "not responding".
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>

namespace filepane {

enum class FolderState { Folder, Missing, NotFolder, Unreadable, NotResponding };

// One line of the mount table.
struct MountEntry {
    QString device, mountPoint, type;
};

// Parses /proc/self/mounts text (octal escapes such as "\040" decoded).
QVector<MountEntry> ParseMounts(const QByteArray& text);
// The system's mount table (read from /proc/self/mounts; no stat calls).
QVector<MountEntry> ReadMounts();
// Whether a file-system type may block for a long time (network, FUSE).
bool IsSlowFilesystemType(const QString& type);
// Whether `path` lies on such a file system (longest matching mount point).
bool IsOnSlowFilesystem(const QString& path, const QVector<MountEntry>& mounts);

// The check itself: stat and access, for the calling thread.
FolderState CheckFolder(const QString& path);
// The same on an encoded path, with system calls only (safe after fork).
FolderState CheckFolderNative(const char* path);

class FolderProbe : public QObject {
    Q_OBJECT
public:
    explicit FolderProbe(QObject* parent = nullptr);

    // Checks `path` and calls `done` on the interface thread: at once for a
    // local folder, later for a slow one. Starting a new check abandons the
    // previous one (its answer is dropped).
    void Check(const QString& path, std::function<void(FolderState)> done);
    // Whether a slow check is still waiting.
    bool Busy() const { return pending; }

    // Time limit for slow checks, in milliseconds.
    int timeoutMs = 5000;

    // Tests: treat every path as slow, and replace the check run on the
    // thread (to simulate a server that never answers).
    static bool forceSlow;
    static std::function<FolderState(const QString&)> slowCheckHook;

private:
    quint64 generation = 0;
    bool pending = false;
};

} // namespace filepane
