#pragma once
// The recent-files list: at most N paths (the "MRUSize" setting, 2 to 16),
// kept in the per-user store under "Recent Document List", shown newest
// first in the File menu's "Recent Files" submenu as commands
// RecentFirst..RecentLast.
#include <QObject>
#include <QStringList>

class FrameHost;
class QMenu;

class RecentFiles : public QObject {
    Q_OBJECT
public:
    RecentFiles(FrameHost& host, QObject* parent);

    // The entries, newest first.
    QStringList Entries() const;
    // The path becomes the newest entry (an equal entry, case ignored, moves).
    void Add(const QString& path);
    // Opens the entry of command RecentFirst + k; a file that cannot be
    // opened leaves the list.
    void Open(int command);
    // New maximum (limited to 2..16): the list keeps the newest entries.
    void SetSize(int size);
    int Size() const { return maxSize; }
    // Reads the list from the per-user store.
    void Read();

    static int ClampSize(int size) { return size < 2 ? 2 : size > 16 ? 16 : size; }

private:
    void Write();
    void RebuildMenu();

    FrameHost& host;
    QStringList entries;   // oldest first
    int maxSize = 16;
};
