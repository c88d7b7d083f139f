#pragma once
// One language server process and the JSON-RPC conversation with it.
//
// The server runs as an asynchronous QProcess (argument list, no shell) in
// its workspace folder; messages go to its standard input and come from its
// standard output (MessageReader), its error output is discarded. Nothing
// here waits: requests take a handler that runs on the interface thread when
// the answer arrives, and answers are matched by id, so out-of-order answers
// are fine. Incoming messages are parsed on a worker thread (platform/
// Worker.h) and handed back one event each, in order, so a large answer or a
// flood of them never stalls the window.
//
// Start-up: "initialize" is sent at once; requests and notifications made
// before its answer are held and sent after "initialized". Shutdown sends
// "shutdown", then "exit", and kills the process if it has not ended a
// little later.
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "lsp/MessageReader.h"
#include "platform/Worker.h"
#include "lsp/TextPosition.h"

class QTimer;

namespace lsp {

class LspClient : public QObject {
    Q_OBJECT
public:
    // result is the answer's "result"; error its "error" object (empty on
    // success). A request that is dropped (server ended, cancelled, timed
    // out) runs no handler.
    using Handler = std::function<void(const QJsonValue& result, const QJsonObject& error)>;

    LspClient(const QString& program, const QStringList& arguments, const QString& rootPath,
              QObject* parent = nullptr);
    ~LspClient() override;

    // Starts the process and sends "initialize". False when it could not be
    // started (reported through stopped() as well).
    bool Start();
    // Asks the server to end: shutdown, exit, then kill after a grace time.
    // stopped(false) follows.
    void Shutdown();
    // Ends the process at once (program exit). No signal follows.
    void Kill();

    bool IsRunning() const;
    bool IsReady() const { return ready; }
    bool IsShuttingDown() const { return shuttingDown; }

    // Sends a request; returns its id (0 when the server is not running).
    int Request(const QString& method, const QJsonValue& params, Handler handler);
    void Notify(const QString& method, const QJsonValue& params);
    // Forgets a request's handler and tells the server ($/cancelRequest).
    void Cancel(int id);

    const QJsonObject& Capabilities() const { return capabilities; }
    // True when the server's capabilities hold `name` and it is not false.
    bool Supports(const QString& name) const;
    PositionEncoding Encoding() const { return encoding; }
    QString RootPath() const { return root; }
    QString Program() const { return program; }
    qint64 ProcessId() const;
    // Requests waiting for an answer.
    int PendingRequests() const { return int(pending.size()); }
    // Framing errors and unparsable messages seen so far.
    int BadMessages() const { return reader.Errors() + badJson.load(); }

    // Largest unanswered requests are dropped after this time (a hung
    // server must not collect handlers without end).
    static constexpr int kRequestTimeoutMs = 60000;
    // Output kept in memory for a server that stops reading; beyond it the
    // server is taken as hung and ended.
    static constexpr qint64 kMaxUnwritten = 64 * 1024 * 1024;

signals:
    // The server answered "initialize"; queued messages have been sent.
    void initialized();
    // A notification from the server (textDocument/publishDiagnostics, ...).
    void notification(const QString& method, const QJsonValue& params);
    // The process ended. unexpected: it was not asked to (crash, exit on its
    // own, could not start).
    void stopped(bool unexpected);

private:
    void Send(const QJsonObject& message);
    void SendNow(const QJsonObject& message);
    void OnReadyRead();
    void StartParser();
    void Dispatch(const QJsonObject& message);
    void AnswerServerRequest(const QJsonValue& id, const QString& method, const QJsonValue& params);
    void OnFinished();
    void SweepTimeouts();

    QString program;
    QStringList arguments;
    QString root;
    QPointer<QProcess> process;
    MessageReader reader;
    // Bodies waiting for the parser thread.
    std::mutex parseMutex;
    std::condition_variable parseWake;
    std::deque<QByteArray> toParse;
    std::atomic<int> badJson{0};
    bool ready = false;
    bool shuttingDown = false;
    bool finishedReported = false;
    int nextId = 1;
    struct PendingRequest {
        Handler handler;
        qint64 sentAt = 0;
    };
    QHash<int, PendingRequest> pending;
    std::deque<QJsonObject> heldUntilReady;
    QJsonObject capabilities;
    PositionEncoding encoding = PositionEncoding::Utf16;
    QElapsedTimer clock;
    QTimer* sweep = nullptr;
    Worker parser;   // last: stopped and joined before the rest goes
};

} // namespace lsp
