#pragma once
// The templates feature: puts the Template pane into the frame and owns the
// editor commands Insert Template (popup list of the selected group at the
// caret; enabled with an active text view) and Add Template (the selection
// becomes a new template of the selected group; enabled with a selection).
#include <QObject>
#include <QPointer>

class FrameHost;
class CTemplateDocker;
class LazyPane;

class TemplatesModule : public QObject {
    Q_OBJECT
public:
    // databasePath empty: DatabasePath() (beside the program or per user).
    TemplatesModule(FrameHost& host, QObject* parent, const QString& databasePath = QString());

    // The pane's contents, made now (database opened) when the pane was
    // never shown; null once the frame destroyed the pane.
    CTemplateDocker* Docker() const;

private:
    void InsertTemplate();
    void AddTemplate();
    bool HasSelection() const;

    FrameHost& host;
    QPointer<LazyPane> pane;
    QPointer<CTemplateDocker> docker;
};
