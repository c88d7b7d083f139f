/*
 * Listens on a free loopback port and answers each request from a table of canned replies keyed by
 * path. For each connection, incomingConnection gathers bytes until the blank line after the
 * headers, parses them into a Request appended to requests, looks up a Reply with Find and passes
 * it to Answer. Answer writes the status head and then either stops (hang), sends the body one
 * byte per timer tick (Trickle) or in timed pieces (SendChunks). Both senders close the connection
 * after the last byte.
 */
#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for the updater tests, served by the
// test's own event loop (the updater waits in nested event loops).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class TestServer : public QTcpServer {
public:
    // A hang reply is checked first and overrides the other fields; otherwise trickleMs > 0 takes
    // precedence over chunks.
    struct Reply {
        int status = 200;
        QByteArray body;
        bool hang = false;       // accept, read the request, never answer
        int chunks = 1;          // body sent in this many pieces, one per event-loop turn
        int trickleMs = 0;       // > 0: the body goes out one byte per this many ms
    };
    struct Request {
        QByteArray method, path, version;
        QHash<QByteArray, QByteArray> headers;   // lower-case names
    };

    // Port 0 lets the system pick a free port, which Base and the tests read back with
    // serverPort().
    TestServer() { listen(QHostAddress::LocalHost, 0); }

    // Replies are chosen by path; a key ending in "*" matches a prefix.
    void Route(const QByteArray& path, const Reply& reply) { routes[path] = reply; }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }
    // One entry per complete header block, in arrival order; requests answered with a hang are
    // recorded too.
    QList<Request> requests;

protected:
    void incomingConnection(qintptr fd) override
    {
        auto* s = new QTcpSocket(this);
        s->setSocketDescriptor(fd);
        auto* buffer = new QByteArray;
        connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
            *buffer += s->readAll();
            // Nothing is parsed until the blank line arrives, and a request body is never waited
            // for.
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request req;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            // "GET /version.asp?id=1 HTTP/1.1" splits into method, path with its query, and
            // version; missing parts come back empty from value().
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.method = first.value(0);
            req.path = first.value(1);
            req.version = first.value(2);
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                if (colon > 0)
                    req.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
            }
            buffer->clear();
            requests.append(req);
            Answer(s, Find(req.path));
        });
        // The per-connection buffer is freed only here, when the peer disconnects.
        connect(s, &QTcpSocket::disconnected, s, [s, buffer] { delete buffer; s->deleteLater(); });
    }

private:
    Reply Find(const QByteArray& path) const
    {
        if (routes.contains(path))
            return routes[path];
        for (auto it = routes.begin(); it != routes.end(); ++it)
            if (it.key().endsWith('*') && path.startsWith(it.key().chopped(1)))
                return it.value();
        Reply notFound;
        notFound.status = 404;
        notFound.body = "not found";
        return notFound;
    }

    void Answer(QTcpSocket* s, const Reply& r)
    {
        if (r.hang)
            return;
        // Any status other than 200 is labelled " Error"; Content-Length is the full body size,
        // however the body is sent.
        QByteArray head = "HTTP/1.0 " + QByteArray::number(r.status)
            + (r.status == 200 ? " OK" : " Error") + "\r\nContent-Type: application/octet-stream"
            + "\r\nContent-Length: " + QByteArray::number(r.body.size())
            + "\r\nConnection: close\r\n\r\n";
        s->write(head);
        if (r.trickleMs > 0) {
            s->flush();
            Trickle(QPointer<QTcpSocket>(s), r.body, 0, r.trickleMs);
            return;
        }
        // qMax keeps a chunk count of 0 or less from dividing by zero below.
        SendChunks(QPointer<QTcpSocket>(s), r.body, qMax(1, r.chunks), 0);
    }

    void SendChunks(QPointer<QTcpSocket> s, QByteArray body, int chunks, int index)
    {
        if (!s)
            return;
        // Division rounded up: 10 bytes in 3 chunks gives size 4, sent as 4, 4 and 2 bytes; 307200
        // bytes in 12 chunks gives 25600 each.
        const int size = int((body.size() + chunks - 1) / chunks);
        s->write(body.mid(index * size, size));
        s->flush();
        if (index + 1 < chunks) {
            // The 3 ms pause lets the client's event loop see each piece separately; the QPointer
            // check above ends the chain if the socket is gone.
            QTimer::singleShot(3, this, [=] { SendChunks(s, body, chunks, index + 1); });
        } else {
            s->disconnectFromHost();
        }
    }

    void Trickle(QPointer<QTcpSocket> s, QByteArray body, int index, int ms)
    {
        // Stops once the client has closed, so an abandoned transfer stops rescheduling itself.
        if (!s || s->state() != QAbstractSocket::ConnectedState)
            return;
        if (index >= body.size()) {
            s->disconnectFromHost();
            return;
        }
        s->write(body.mid(index, 1));
        s->flush();
        // One timer per byte: 511 bytes at 50 ms take about 25.5 s.
        QTimer::singleShot(ms, this, [=] { Trickle(s, body, index + 1, ms); });
    }

    QHash<QByteArray, Reply> routes;
};
