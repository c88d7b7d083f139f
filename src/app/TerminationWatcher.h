#pragma once
// Turns SIGTERM and SIGHUP into a Qt signal on the interface thread (the
// handler only writes a byte into a socket pair), so the program can keep
// the user's work when the desktop or a service manager ends it.
#include <QObject>

class QSocketNotifier;

class TerminationWatcher : public QObject {
    Q_OBJECT
public:
    explicit TerminationWatcher(QObject* parent = nullptr);
    ~TerminationWatcher() override;

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier* notifier = nullptr;
};
