#pragma once
// Unsaved work survives a crash: while a document is modified (untitled ones
// included) a copy of it is written in the background to a recovery folder
// in the per-user configuration folder, a few seconds after typing stops and
// at least every few seconds while it goes on. A document that returns to
// its save point (or an untitled one that is emptied) loses its copy; a
// clean exit, a save or a close removes them too. After a crash, kill -9 or
// a power cut the next start offers to bring them back as modified documents.
//
// Layout: <folder>/run-<pid>/ holds one "doc-<n>.rec" per document and a
// lock file that tells a running editor's folder from one left behind.
// A copy is one file written atomically (RecoveryCopy.h).
//
// Only files of those names, inside real folders of this user, are ever
// read or removed: links are never followed when listing or removing.
#include <QHash>
#include <QLockFile>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include "app/RecoveryCopy.h"
#include "platform/Worker.h"

class DocumentWindow;
class FrameHost;

class RecoveryModule : public QObject {
    Q_OBJECT
public:
    // folder: where run folders live (empty: <user config>/recovery).
    RecoveryModule(FrameHost& host, QObject* parent, const QString& folder = QString());
    ~RecoveryModule() override;

    // Writes the copies of every modified document now, on this thread
    // (the session is ending).
    void Flush();
    // Run folders of editors that are no longer running, with their copies.
    QStringList AbandonedRuns() const;
    // Offers the abandoned copies to the user and restores them. The old run
    // folders are removed once the restored documents have copies of their
    // own (or at once when the user declines). Returns the documents restored.
    int OfferRestore();

    static QByteArray Encode(const RecoveredDocument& doc) { return recoverycopy::Encode(doc); }
    static bool Decode(const QByteArray& bytes, RecoveredDocument* doc) { return recoverycopy::Decode(bytes, doc); }
    static bool ReadCopy(const QString& path, RecoveredDocument* doc, QString* error = nullptr)
    {
        return recoverycopy::Read(path, doc, error);
    }

    // Settings key that turns the copies off ("EDITOR", "RecoverUnsaved").
    static bool Enabled();

    // Delays: a copy is written this long after the last change, and at the
    // latest this long after the first unwritten one.
    static constexpr int kQuietMs = 3000;
    static constexpr int kMaxDelayMs = 5000;

    // Answers the restore question instead of the dialog (tests, scripted
    // runs): receives the names listed, returns true to restore.
    static std::function<bool(const QStringList& names)> restoreQuestionHook;

    QString RunFolder() const { return runFolder; }

private:
    void Track(DocumentWindow* doc);
    void Forget(DocumentWindow* doc);
    void MarkDirty(DocumentWindow* doc);
    void OnSavePoint(DocumentWindow* doc);
    void WriteDirty(bool now);
    void BatchWritten(bool complete);
    QString CopyPath(DocumentWindow* doc);
    void RemoveRun();
    void RemoveRestoredRuns();
    bool AskRestore(const QStringList& names);

    FrameHost& host;
    QString folder;
    QString runFolder;
    std::unique_ptr<QLockFile> lock;
    QHash<DocumentWindow*, int> ids;
    QSet<DocumentWindow*> dirty;
    int nextId = 1;
    QTimer debounce;     // quiet time after the last change
    QTimer deadline;     // longest wait while changes go on
    QTimer retry;        // the previous batch is still being written
    Worker worker;
    bool ending = false;
    // Run folders whose documents were restored: kept until the restored
    // documents' own copies are written, so a second crash loses nothing.
    QStringList restoredRuns;
    QSet<DocumentWindow*> awaitingCopy;
};
