#pragma once
// A private folder in the system's temporary folder ("<App>-XXXXXX", as
// QTemporaryDir names it) that a crash does not leave behind for good: the
// folder holds a lock of the process that made it, and a later start
// removes the folders whose owner is gone (RemoveStaleTempFolders).
#include <QLockFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class TempFolder {
public:
    TempFolder();
    bool isValid() const { return dir.isValid(); }
    QString path() const { return dir.path(); }
    QString filePath(const QString& name) const { return dir.filePath(name); }

    // The name of the lock inside every such folder.
    static QString LockName() { return QStringLiteral("owner.lock"); }

private:
    QTemporaryDir dir;
    std::unique_ptr<QLockFile> lock;
};

// Removes "<App>-XXXXXX" folders in `root` (empty: the temporary folder)
// that are real folders of this user whose owner is no longer running: the
// files named in `ownFiles` and the lock go, then the folder when it is
// empty; anything else stays. Folders without a lock (made before locks
// were kept, or just being made) are only removed after a day. Returns how
// many folders were removed.
int RemoveStaleTempFolders(const QStringList& ownFiles, const QString& root = QString());
