#pragma once
// Sessions: the open documents with their positions and bookmarks, written
// to "session.xml" beside the settings at exit (and by Close All) and read at
// start-up, unless the option word says not to remember files; Load Session
// and Save Session do the same with a file the user chooses (*.svs).
//
// Between start-up and exit "session.xml" is kept current: a second after
// the set of documents, their order or the active one changes it is written
// again (atomically, in the background), so a crash or kill -9 brings back
// the whole workspace. After the frame's own write (Close All, exit) the
// windows that close do not change it until a document is opened again.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include "app/SessionFile.h"
#include "platform/Worker.h"

class DocumentWindow;
class FrameHost;

class SessionModule : public QObject {
    Q_OBJECT
public:
    // automatic: the automatic session file (empty: AutomaticPath()).
    SessionModule(FrameHost& host, QObject* parent, const QString& automatic = QString());

    // Writes the session of the open documents; false when the file could
    // not be written (not reported: a session is a convenience).
    bool Save(const QString& path) const;
    // Opens the session's files, adding to what is open. Missing, malformed
    // or hostile files change nothing; *note (when given) says why such a
    // file was not read, empty when it was or did not exist.
    //
    // The files open a few at a time, one turn of the event loop after
    // another (the window answers while a long session comes back); files
    // that vanished are skipped. At the end the session's active window is
    // brought to the top, unless another window was made active meanwhile
    // (a file from the command line, the user). Restoring() is true until
    // then; a session written meanwhile still lists the files not yet open.
    void Load(const QString& path, QString* note = nullptr);
    bool Restoring() const { return next < pending.size(); }

    // The session file's text for the open documents.
    QByteArray Serialize() const;

    // The automatic session file.
    static QString AutomaticPath();

    // Delay between a change and the write; how often the tab order is
    // compared with the one last written.
    static constexpr int kWriteDelayMs = 1000;
    static constexpr int kOrderCheckMs = 4000;
    // A restore opens files for about this long per turn of the event loop.
    static constexpr int kRestoreSliceMs = 8;

private:
    void RestoreSome();
    void Restore(int index);
    void FinishRestore();
    bool Remembering() const;
    void Schedule();
    void WriteNow();
    QString Signature() const;

    FrameHost& host;
    QString automaticPath;
    QTimer delay, orderCheck;
    Worker writer;
    bool started = false;    // start-up (and the session restore) finished
    bool ending = false;
    bool paused = false;     // the frame wrote the session before closing windows
    QString lastSignature;

    // The session being restored: its entries, the next to open, the
    // positions carried from one entry to the next, the window to bring to
    // the top and the active one as the restore left it.
    QList<SessionEntry> pending;
    int next = 0;
    int pendingIndex = -1;
    int carried[4] = {0, 0, 0, 0};
    QPointer<QObject> top;
    DocumentWindow* topDoc = nullptr;
    DocumentWindow* lastActive = nullptr;
    bool activeChanged = false;
    QTimer restoreTimer;
};
