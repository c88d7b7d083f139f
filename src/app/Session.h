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
#include <QObject>
#include <QString>
#include <QTimer>
#include "platform/Worker.h"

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
    void Load(const QString& path, QString* note = nullptr);

    // The session file's text for the open documents.
    QByteArray Serialize() const;

    // The automatic session file.
    static QString AutomaticPath();

    // Delay between a change and the write; how often the tab order is
    // compared with the one last written.
    static constexpr int kWriteDelayMs = 1000;
    static constexpr int kOrderCheckMs = 4000;

private:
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
};
