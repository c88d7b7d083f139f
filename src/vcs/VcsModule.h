#pragma once
// Version-control support: change markers for documents inside a Git work
// tree, the commands that use them and the branch name in the status bar.
// One ChangeTracker per text document; the repositories' HEAD, index and
// branch folders are watched so checkouts made outside show at once.
#include <QHash>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "vcs/ChangeTracker.h"

class DocumentWindow;
class FrameHost;
class QFileSystemWatcher;

namespace vcs {

class VcsModule : public QObject {
    Q_OBJECT
public:
    VcsModule(FrameHost& host, QObject* parent);
    ~VcsModule() override;

    // The document's tracker; null for hex views, untitled documents and
    // while change markers are off.
    ChangeTracker* Tracker(DocumentWindow* doc) const { return trackers.value(doc); }
    // The branch part of the status bar.
    QLabel* BranchPart() const { return branchPart; }

private:
    void RegisterCommands();
    ChangeTracker* ActiveTracker() const;
    void ShowVersionAtCaret(ChangeTracker* tracker);
    void Attach(DocumentWindow* doc);
    void Detach(DocumentWindow* doc);
    void TrackerBaseLoaded(ChangeTracker* tracker);
    void ReloadAll();
    void ApplySettings();
    void ShowBranch();
    TrackerOptions Options() const;

    FrameHost& host;
    bool enabled = true;
    QHash<DocumentWindow*, ChangeTracker*> trackers;
    QFileSystemWatcher* watcher = nullptr;
    QTimer repositoryChanged;
    QPointer<QLabel> branchPart;
};

} // namespace vcs
