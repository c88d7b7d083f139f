#pragma once
// The update schedule in the running editor: adds the Update page of the
// options dialog (its "Check Now" runs the forced check, which records the
// day), and takes up a changed schedule at once: switching the automatic
// check on, or shortening the interval, checks now when a check is due.
#include <QObject>

class FrameHost;

class UpdateModule : public QObject {
    Q_OBJECT
public:
    UpdateModule(FrameHost& host, QObject* parent);
};
