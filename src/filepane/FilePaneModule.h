#pragma once
// Attaches the File pane to the frame: puts CFileDocker into the File pane,
// registers Locate File, answers the frame's question for the pane's
// current folder, and saves the pane's state when the frame quits. The
// docker is made when the pane is first shown (or first needed).
#include <QObject>
#include <QPointer>

class FrameHost;
class CFileDocker;
class LazyPane;

class FilePaneModule : public QObject {
    Q_OBJECT
public:
    FilePaneModule(FrameHost& host, QObject* parent);
    // The pane's contents, made now when the pane was never shown; null
    // once the frame destroyed the pane.
    CFileDocker* Docker() const;

private:
    FrameHost& host;
    QPointer<LazyPane> pane;
    QPointer<CFileDocker> docker;
};
