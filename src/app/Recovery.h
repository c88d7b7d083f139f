#pragma once
// Unsaved work survives a crash: a few seconds after typing stops, every
// modified document (untitled ones included) is copied in the background to
// a recovery folder in the per-user configuration folder. A clean exit, a
// save or a close removes the copies; after a crash, kill -9 or a power cut
// the next start offers to bring them back as modified documents.
//
// Layout: <folder>/run-<pid>/ holds one "doc-<n>.rec" per document and a
// lock file that tells a running editor's folder from one left behind.
// A copy is one file written atomically: a header line
//   SCRIVLET-RECOVERY 1 <encoding> <caret> <byte count> <path, percent-encoded>
// followed by the document's text as UTF-8.
#include <QHash>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include "platform/Worker.h"

class DocumentWindow;
class FrameHost;

struct RecoveredDocument {
    QString path;       // "<new>" for an untitled document
    int encoding = 0;
    long caret = 0;
    QByteArray text;    // UTF-8, as the view holds it
};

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
    // Offers the abandoned copies to the user and restores them; the old
    // run folders are removed afterwards. Returns the documents restored.
    int OfferRestore();

    static QByteArray Encode(const RecoveredDocument& doc);
    // False for anything that is not a complete copy (truncated, garbage).
    static bool Decode(const QByteArray& bytes, RecoveredDocument* doc);

    // Settings key that turns the copies off ("EDITOR", "RecoverUnsaved").
    static bool Enabled();

    QString RunFolder() const { return runFolder; }

private:
    void Track(DocumentWindow* doc);
    void Forget(DocumentWindow* doc);
    void MarkDirty(DocumentWindow* doc);
    void WriteDirty(bool now);
    QString CopyPath(DocumentWindow* doc);
    void RemoveRun();

    FrameHost& host;
    QString folder;
    QString runFolder;
    std::unique_ptr<QLockFile> lock;
    QHash<DocumentWindow*, int> ids;
    QHash<DocumentWindow*, bool> dirty;
    int nextId = 1;
    QTimer debounce;
    Worker worker;
    bool ending = false;
};
