#include "platform/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kMagic[4] = {'S', 'V', 'H', 'O'};
constexpr int kHeaderSize = 8;
// A hand-over carries a directory and some paths; anything larger is not ours.
constexpr quint32 kMaxBody = 16u * 1024u * 1024u;
constexpr char kAck = 'A';
constexpr int kIdleTimeoutMs = 10000;

// The user and process at the other end of a connected local socket.
bool PeerOf(qintptr fd, uid_t& uid, pid_t& pid)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    uid = cred.uid;
    pid = cred.pid;
    return true;
}

// A folder only this user can enter: ours, a folder, no access for others.
bool IsPrivateDir(const QString& dir)
{
    struct stat st;
    if (dir.isEmpty() || ::lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(DefaultServerName(), parent) {}

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent), name(serverName), peerUid(::getuid())
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::DefaultServerName()
{
    // Qt's runtime location ($XDG_RUNTIME_DIR, else a /tmp/runtime-<user>
    // it creates 0700), used only when it is a folder of this user that
    // nobody else may enter: a socket in a shared folder could be taken by
    // another user first, who would then receive the folder and file names
    // and could make this editor end. No such folder: no single instance.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!IsPrivateDir(runtime))
        return QString();
    return runtime + QStringLiteral("/scrivlet-%1.sock").arg(::getuid());
}

QByteArray SingleInstance::EncodeMessage(const QString& dir, const QStringList& args)
{
    QByteArray body;
    if (!args.isEmpty()) {
        body += dir.toUtf8();
        body += '\0';
        for (const QString& a : args) {
            body += a.toUtf8();
            body += '\0';
        }
    }
    QByteArray msg(kMagic, 4);
    char len[4];
    qToBigEndian<quint32>(quint32(body.size()), len);
    msg.append(len, 4);
    msg += body;
    return msg;
}

qint64 SingleInstance::BodyLength(const QByteArray& header)
{
    if (header.size() < kHeaderSize || !header.startsWith(QByteArray(kMagic, 4)))
        return -1;
    const quint32 len = qFromBigEndian<quint32>(header.constData() + 4);
    return len > kMaxBody ? -1 : qint64(len);
}

bool SingleInstance::DecodeBody(const QByteArray& body, QString& dir, QStringList& args)
{
    dir.clear();
    args.clear();
    if (body.isEmpty())
        return true;
    if (!body.endsWith('\0'))
        return false;
    QList<QByteArray> parts = body.left(body.size() - 1).split('\0');
    dir = QString::fromUtf8(parts.takeFirst());
    for (const QByteArray& p : parts)
        args.append(QString::fromUtf8(p));
    return true;
}

bool SingleInstance::TryHandOver(const QString& currentDir, const QStringList& args, int timeoutMs)
{
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Nothing goes to a listener of another user.
    uid_t uid = 0;
    pid_t pid = 0;
    if (!PeerOf(socket.socketDescriptor(), uid, pid) || uid != peerUid) {
        socket.abort();
        return false;
    }
    // Once connected, the running instance has the hand-over in its queue
    // even when it is busy (loading a large file): wait for its answer as
    // long as it lives, or both would open the files. It closing the
    // connection or ending means it did not take them: start normally.
    QElapsedTimer timer;
    timer.start();
    bool told = false;
    auto alive = [&] {
        if (socket.state() != QLocalSocket::ConnectedState)
            return false;
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            return false;
        if (!told && timer.elapsed() >= timeoutMs) {
            told = true;
            std::fprintf(stderr, "scrivlet: waiting for the running instance (process %d) to take the files\n",
                         int(pid));
        }
        return true;
    };
    const int slice = std::max(1, std::min(timeoutMs, 250));
    socket.write(EncodeMessage(currentDir, args));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(slice) && !alive())
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(slice) && socket.bytesAvailable() < 1 && !alive())
            return false;
    }
    char ack = 0;
    socket.read(&ack, 1);
    socket.disconnectFromServer();
    return ack == kAck;
}

bool SingleInstance::IsListening() const
{
    return server && server->isListening();
}

bool SingleInstance::Listen()
{
    if (IsListening())
        return true;
    if (name.isEmpty())
        return false;
    if (!server) {
        server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    }
    // Someone answering on the name is a live instance: leave it alone.
    // (Listening first is no test: with private access the socket is made
    // elsewhere and renamed into place, which would replace a live one.)
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(1000)) {
            probe.abort();
            return false;
        }
    }
    if (server->listen(name))
        return true;
    // Nobody answers: a socket left behind by an instance that crashed.
    QLocalServer::removeServer(name);
    return server->listen(name);
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Nothing is accepted from another user.
        uid_t uid = 0;
        pid_t pid = 0;
        if (!PeerOf(socket->socketDescriptor(), uid, pid) || uid != peerUid) {
            socket->setProperty("sv_done", true);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A peer that connects and never completes its message is dropped.
        QTimer::singleShot(kIdleTimeoutMs, socket, [socket] {
            if (!socket->property("sv_done").toBool())
                socket->abort();
        });
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (guard)
                OnReadyRead(guard);
        });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void SingleInstance::OnReadyRead(QLocalSocket* socket)
{
    if (socket->property("sv_done").toBool())
        return;
    if (socket->bytesAvailable() < kHeaderSize)
        return;
    const qint64 len = BodyLength(socket->peek(kHeaderSize));
    if (len < 0) {
        socket->setProperty("sv_done", true);
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(kHeaderSize) + len)
        return;
    socket->read(kHeaderSize);
    const QByteArray body = socket->read(len);
    socket->setProperty("sv_done", true);

    QString dir;
    QStringList args;
    if (!DecodeBody(body, dir, args)) {
        socket->abort();
        return;
    }
    // Acknowledge first so the second start can end while files open here.
    socket->write(&kAck, 1);
    socket->flush();
    socket->disconnectFromServer();
    emit handOver(dir, args, !body.isEmpty());
}
