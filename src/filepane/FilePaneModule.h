#pragma once
// Attaches the File pane to the frame: puts CFileDocker into the File pane,
// registers Locate File, answers the frame's question for the pane's
// current folder, and saves the pane's state when the frame quits.
#include <QObject>
#include <QPointer>

class FrameHost;
class CFileDocker;

class FilePaneModule : public QObject {
    Q_OBJECT
public:
    FilePaneModule(FrameHost& host, QObject* parent);
    CFileDocker* Docker() const;

private:
    FrameHost& host;
    QPointer<CFileDocker> docker;
};
