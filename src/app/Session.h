#pragma once
// Sessions: the open documents with their positions and bookmarks, written
// to "session.xml" beside the settings at exit (and by Close All) and read at
// start-up, unless the option word says not to remember files; Load Session
// and Save Session do the same with a file the user chooses (*.svs).
#include <QObject>
#include <QString>

class FrameHost;

class SessionModule : public QObject {
    Q_OBJECT
public:
    SessionModule(FrameHost& host, QObject* parent);

    // Writes the session of the open documents; false when the file could
    // not be written (not reported: a session is a convenience).
    bool Save(const QString& path) const;
    // Opens the session's files, adding to what is open. Missing, malformed
    // or hostile files change nothing.
    void Load(const QString& path);

    // The automatic session file.
    static QString AutomaticPath();

private:
    FrameHost& host;
};
