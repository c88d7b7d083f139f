#pragma once
// One running editor per user. The running instance listens on a local
// socket under a per-user name; a second start connects, hands over its
// current directory and arguments and ends.
//
// Message (second start -> running instance): "SVHO", a 32-bit big-endian
// byte count, then that many bytes of UTF-8: the directory and each argument,
// each ended by a NUL. A count of 0 carries no data and only activates the
// running instance. The running instance answers with one byte, 'A'.
//
//   SingleInstance instance;
//   if (!allowMultiple && instance.TryHandOver(QDir::currentPath(), args))
//       return 0;                     // the running one has it now
//   instance.Listen();                // failure: run without a listener
//   connect(&instance, &SingleInstance::handOver, ...);
#include <QObject>
#include <QString>
#include <QStringList>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The default name is per user (it carries the uid) and lives in Qt's
    // runtime location when that is a folder only this user can enter
    // (owner and mode checked); else it is empty and there is no single
    // instance (TryHandOver and Listen fail). Tests pass a name of their own.
    explicit SingleInstance(QObject* parent = nullptr);
    explicit SingleInstance(const QString& serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString DefaultServerName();
    QString ServerName() const { return name; }

    // Second start: hands directory and arguments (program path not included)
    // to the running instance; no arguments -> an empty message that only
    // activates it. True when the running instance acknowledged it; false
    // when no instance listens (connecting takes at most timeoutMs), when
    // the listener is another user's (nothing is sent then), or when the
    // instance closes the connection or ends without answering: start
    // normally then. A busy instance is waited for as long as it lives (a
    // note goes to stderr after timeoutMs), so the files never open twice.
    bool TryHandOver(const QString& currentDir, const QStringList& args, int timeoutMs = 5000);

    // Running instance: starts listening. A socket file left behind by a
    // crashed instance (nobody answers on it) is removed first. False when
    // another live instance already listens or the socket cannot be created.
    bool Listen();
    bool IsListening() const;

    // Both ends take only peers of this user id (SO_PEERCRED); tests may
    // name another to see a stranger refused.
    void SetPeerUidForTest(uid_t uid) { peerUid = uid; }

    // Builds and parses the message body (exposed for tests).
    static QByteArray EncodeMessage(const QString& dir, const QStringList& args);
    static bool DecodeBody(const QByteArray& body, QString& dir, QStringList& args);
    // The body length a message header announces; -1 when the header is
    // not ours or announces more than a message may hold.
    static qint64 BodyLength(const QByteArray& header);

signals:
    // hasData is false for a start without arguments (activate only).
    void handOver(QString dir, QStringList args, bool hasData);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QString name;
    uid_t peerUid;
    QLocalServer* server = nullptr;
};
