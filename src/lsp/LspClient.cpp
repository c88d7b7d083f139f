/*
 * Runs one language server process and carries the JSON-RPC exchange with it. Start launches the
 * process, starts the parser thread and sends "initialize"; later requests and notifications wait
 * in heldUntilReady until that answer arrives. Output bytes go through the MessageReader into
 * toParse under parseMutex. The worker thread parses each body and posts it back to this object,
 * where Dispatch hands notifications out, answers server requests, and runs the pending handler
 * matched by id. A sweep timer drops handlers that waited too long, and OnFinished clears all
 * state once when the process ends.
 */
#include "lsp/LspClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace lsp {

namespace {

// After "exit", the process gets this long to end before it is killed.
constexpr int kExitGraceMs = 3000;

// Builds the "initialize" parameters: the root's URI serves as rootUri and as the only workspace
// folder, named after the root's last directory. The client lists utf-8 before utf-16 under both
// the current and the older encoding key. It offers hierarchical document symbols, label offsets
// for signature parameters and configuration requests, and it refuses applyEdit.
QJsonObject InitializeParams(const QString& root)
{
    const QString uri = PathToUri(root);
    QJsonObject textDocument{
        {"synchronization", QJsonObject{{"didSave", true}, {"dynamicRegistration", false}}},
        {"publishDiagnostics", QJsonObject{{"versionSupport", true}, {"relatedInformation", false}}},
        {"hover", QJsonObject{{"contentFormat", QJsonArray{"plaintext", "markdown"}}}},
        {"completion", QJsonObject{{"completionItem", QJsonObject{{"snippetSupport", false}}}}},
        {"signatureHelp",
         QJsonObject{{"signatureInformation",
                      QJsonObject{{"parameterInformation", QJsonObject{{"labelOffsetSupport", true}}}}}}},
        {"definition", QJsonObject{}},
        {"declaration", QJsonObject{}},
        {"references", QJsonObject{}},
        {"documentSymbol", QJsonObject{{"hierarchicalDocumentSymbolSupport", true}}},
        {"rename", QJsonObject{{"prepareSupport", false}}},
        {"formatting", QJsonObject{}},
        {"rangeFormatting", QJsonObject{}},
    };
    QJsonObject capabilities{
        {"general", QJsonObject{{"positionEncodings", QJsonArray{"utf-8", "utf-16"}}}},
        {"textDocument", textDocument},
        {"workspace", QJsonObject{{"workspaceFolders", true}, {"applyEdit", false}, {"configuration", true}}},
    };
    return QJsonObject{
        {"processId", qint64(QCoreApplication::applicationPid())},
        {"clientInfo", QJsonObject{{"name", "Scrivlet"}}},
        {"rootUri", uri},
        {"rootPath", root},
        {"workspaceFolders", QJsonArray{QJsonObject{{"uri", uri}, {"name", QDir(root).dirName()}}}},
        {"capabilities", capabilities},
        // Older servers ask for the encoding under this name.
        {"offsetEncoding", QJsonArray{"utf-8", "utf-16"}},
    };
}

// Any name other than "utf-8" or "utf-32", including an answer that names none, gives UTF-16.
PositionEncoding EncodingNamed(const QString& name)
{
    if (name == QLatin1String("utf-8"))
        return PositionEncoding::Utf8;
    if (name == QLatin1String("utf-32"))
        return PositionEncoding::Utf32;
    return PositionEncoding::Utf16;
}

} // namespace

// The clock starts here, so each request's sentAt counts milliseconds from construction. The sweep
// is set up every 5 s but only runs once Start has launched the process.
LspClient::LspClient(const QString& program, const QStringList& arguments, const QString& rootPath,
                     QObject* parent)
    : QObject(parent), program(program), arguments(arguments), root(rootPath)
{
    clock.start();
    sweep = new QTimer(this);
    sweep->setInterval(5000);
    connect(sweep, &QTimer::timeout, this, &LspClient::SweepTimeouts);
}

// The parser is cancelled and woken before it is stopped, so a thread waiting on parseWake ends
// its wait at once. The process is then disconnected, so no finished or error signal reaches an
// object that is being destroyed.
LspClient::~LspClient()
{
    parser.RequestCancel();
    parseWake.notify_all();
    parser.Stop();
    if (process) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            // Program exit: a polite "exit" and a short wait, then the end.
            const QByteArray body = QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"method", "exit"}})
                                        .toJson(QJsonDocument::Compact);
            // The framed "exit" is written straight to the process. After it, standard input is
            // closed, which ends the server's input stream.
            process->write("Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            process->closeWriteChannel();
            // Waits at most 250 ms for the process to end, then kills it and waits 250 ms more, so
            // the destructor blocks for about half a second at most.
            if (!process->waitForFinished(250)) {
                process->kill();
                process->waitForFinished(250);
            }
        }
        delete process.data();
    }
}

bool LspClient::Start()
{
    // The process is a child of this object. Its signals call back into OnReadyRead and
    // OnFinished. A start failure reaches OnFinished by way of errorOccurred, and finishedReported
    // keeps that report to a single stopped(true).
    process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setWorkingDirectory(root);
    // Standard error goes to the null device, so a server's log output is never buffered here.
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, &LspClient::OnReadyRead);
    connect(process, &QProcess::finished, this, &LspClient::OnFinished);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            OnFinished();
    });
    // The parser starts before the process, so output that arrives right after launch already has
    // a consumer.
    StartParser();
    process->start(QIODevice::ReadWrite);
    // An immediate failure to launch returns false here. The error signal has then already led to
    // OnFinished.
    if (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart)
        return false;
    sweep->start();
    // "initialize" takes the current nextId (1 on a fresh client). Its entry goes into pending
    // before the message is sent, so the answer always finds its handler.
    const QJsonObject init{{"jsonrpc", "2.0"}, {"id", nextId}, {"method", "initialize"},
                           {"params", InitializeParams(root)}};
    // The initialize handler does not look at `error`. An error answer gives empty capabilities
    // and UTF-16, and still marks the client ready.
    pending.insert(nextId, {[this](const QJsonValue& result, const QJsonObject& error) {
                                const QJsonObject r = result.toObject();
                                capabilities = r.value("capabilities").toObject();
                                // The newer "positionEncoding" capability is read first. The older
                                // "offsetEncoding" is used only when the newer one is empty.
                                QString enc = capabilities.value("positionEncoding").toString();
                                if (enc.isEmpty())
                                    enc = r.value("offsetEncoding").toString();
                                encoding = EncodingNamed(enc);
                                ready = true;
                                SendNow(QJsonObject{{"jsonrpc", "2.0"}, {"method", "initialized"},
                                                    {"params", QJsonObject{}}});
                                // Held messages go out in the order they were made, and all of
                                // them are sent after "initialized".
                                while (!heldUntilReady.empty()) {
                                    SendNow(heldUntilReady.front());
                                    heldUntilReady.pop_front();
                                }
                                emit initialized();
                            },
                            clock.elapsed()});
    ++nextId;
    // SendNow is used because Send would hold this message while ready is still false.
    SendNow(init);
    return true;
}

bool LspClient::IsRunning() const
{
    // False before Start and once the process has ended. Request and Notify refuse to send in both
    // cases.
    return process && process->state() != QProcess::NotRunning;
}

qint64 LspClient::ProcessId() const
{
    return process ? process->processId() : 0;
}

bool LspClient::Supports(const QString& name) const
{
    // Any present value that is not null and not false counts. Example: {"hoverProvider": true}
    // and {"hoverProvider": {}} give true; false, null or a missing key give false.
    const QJsonValue v = capabilities.value(name);
    return !v.isUndefined() && !v.isNull() && !(v.isBool() && !v.toBool());
}

void LspClient::Shutdown()
{
    // A second call does nothing. Anything still held for the initialize answer is dropped rather
    // than sent.
    if (shuttingDown)
        return;
    shuttingDown = true;
    heldUntilReady.clear();
    // With no running process, OnFinished reports stopped(false) right away, because shuttingDown
    // is already set.
    if (!IsRunning()) {
        OnFinished();
        return;
    }
    // The QPointer lets the delayed steps notice when the process object has been deleted.
    QPointer<QProcess> p = process;
    auto exitNow = [this, p] {
        if (!p)
            return;
        SendNow(QJsonObject{{"jsonrpc", "2.0"}, {"method", "exit"}});
        p->closeWriteChannel();
    };
    // Example timing: "shutdown" goes at t, "exit" follows when the answer arrives or at t+1500
    // ms, whichever comes first, and a process still running at t+3000 ms is killed.
    if (ready) {
        const int id = nextId++;
        pending.insert(id, {[exitNow](const QJsonValue&, const QJsonObject&) { exitNow(); }, clock.elapsed()});
        SendNow(QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"method", "shutdown"}});
        // A server that does not answer "shutdown" still gets "exit".
        QTimer::singleShot(kExitGraceMs / 2, this, exitNow);
    } else {
        // Before the initialize answer, no "shutdown" request is sent; "exit" goes at once.
        exitNow();
    }
    QTimer::singleShot(kExitGraceMs, this, [p] {
        if (p && p->state() != QProcess::NotRunning)
            p->kill();
    });
}

void LspClient::Kill()
{
    // Disconnecting first means the ended process reports nothing, so no stopped() follows a Kill.
    if (!process)
        return;
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(250);
    }
}

int LspClient::Request(const QString& method, const QJsonValue& params, Handler handler)
{
    // Ids start at 1, so a 0 return cannot be confused with a real request.
    if (!IsRunning() || shuttingDown)
        return 0;
    const int id = nextId++;
    // The send time is taken now, even when the message is only held. Time spent waiting for the
    // initialize answer therefore counts toward the timeout.
    pending.insert(id, {std::move(handler), clock.elapsed()});
    Send(QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    return id;
}

void LspClient::Notify(const QString& method, const QJsonValue& params)
{
    if (!IsRunning() || shuttingDown)
        return;
    Send(QJsonObject{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

void LspClient::Cancel(int id)
{
    // Only an id still pending is cancelled on the server. An id that was already answered, timed
    // out or never existed (0 included) sends nothing.
    if (pending.remove(id))
        Notify(QStringLiteral("$/cancelRequest"), QJsonObject{{"id", id}});
}

void LspClient::Send(const QJsonObject& message)
{
    // Until the initialize answer arrives, each request and notification is queued in order.
    if (!ready) {
        heldUntilReady.push_back(message);
        return;
    }
    SendNow(message);
}

void LspClient::SendNow(const QJsonObject& message)
{
    // Writing to a process that is not running is silently skipped.
    if (!IsRunning())
        return;
    // The frame is "Content-Length: N" and a blank line, where N is the byte size of the compact
    // UTF-8 body. Example: the body {"a":1} is 7 bytes, so the header reads "Content-Length: 7".
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    process->write("Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
    process->write(body);
    // A kill here makes the process finish, so OnFinished reports stopped(true) unless a shutdown
    // was asked for.
    if (process->bytesToWrite() > kMaxUnwritten) {
        // The server stopped reading: it is hung. Ending it lets the owner
        // restart it instead of holding ever more output.
        process->kill();
    }
}

void LspClient::OnReadyRead()
{
    // The guard covers output that arrives after the process object has gone.
    if (!process)
        return;
    // The reader is fed and drained only on this thread. Only the finished bodies cross to the
    // parser thread, under the lock.
    reader.Feed(process->readAllStandardOutput());
    QByteArray body;
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(parseMutex);
        while (reader.Next(&body)) {
            toParse.push_back(std::move(body));
            any = true;
        }
    }
    // One wake-up per batch of bodies; the parser drains the queue one body per loop.
    if (any)
        parseWake.notify_one();
}

void LspClient::StartParser()
{
    // Runs on the worker thread and touches only toParse, parseWake and badJson, the atomic
    // counter that BadMessages reads from the interface thread.
    parser.Start([this](Worker& w) {
        while (!w.Cancelled()) {
            QByteArray body;
            {
                std::unique_lock<std::mutex> lock(parseMutex);
                // The 100 ms limit on the wait means a cancel is noticed even if no notify reaches
                // the thread.
                parseWake.wait_for(lock, std::chrono::milliseconds(100),
                                   [&] { return !toParse.empty() || w.Cancelled(); });
                if (toParse.empty())
                    continue;
                body = std::move(toParse.front());
                toParse.pop_front();
            }
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
            // Bodies that are not valid JSON, and JSON values that are not objects, are counted
            // and dropped without reaching Dispatch.
            if (error.error != QJsonParseError::NoError || !doc.isObject()) {
                ++badJson;
                continue;
            }
            // One queued event per message, in order: the window gets a turn
            // between any two of them.
            Worker::Post(this, [this, message = doc.object()] { Dispatch(message); });
        }
    });
}

void LspClient::Dispatch(const QJsonObject& message)
{
    // A message with a method comes from the server: without an id it is a notification, with one
    // it is a request that must be answered. A message without a method is an answer to one of
    // ours.
    const QJsonValue id = message.value("id");
    const QString method = message.value("method").toString();
    if (!method.isEmpty()) {
        if (id.isUndefined() || id.isNull())
            emit notification(method, message.value("params"));
        else
            AnswerServerRequest(id, method, message.value("params"));
        return;
    }
    // JSON numbers arrive as doubles. Our ids are always numbers, so a string id cannot be one of
    // ours.
    if (!id.isDouble())
        return;   // an answer to nothing we asked
    auto it = pending.find(id.toInt());
    if (it == pending.end())
        return;   // cancelled, timed out, or never sent
    // The handler is taken out and erased before it runs, so it may itself send new requests or
    // cancel others without disturbing this entry.
    Handler handler = std::move(it->handler);
    pending.erase(it);
    if (handler)
        handler(message.value("result"), message.value("error").toObject());
}

void LspClient::AnswerServerRequest(const QJsonValue& id, const QString& method, const QJsonValue& params)
{
    // The server's id is echoed back with whatever JSON type it had.
    QJsonObject answer{{"jsonrpc", "2.0"}, {"id", id}};
    if (method == QLatin1String("workspace/configuration")) {
        // No settings of our own: one null per item asked for.
        QJsonArray items;
        // Example: a request for 3 items is answered [null, null, null]. The answer never holds
        // more than 1000 nulls, whatever count the server asks for.
        const int n = std::min(1000, int(params.toObject().value("items").toArray().size()));
        for (int i = 0; i < n; ++i)
            items.append(QJsonValue());
        answer.insert("result", items);
    } else if (method == QLatin1String("workspace/applyEdit")) {
        // The document changes only through the user's own commands.
        answer.insert("result", QJsonObject{{"applied", false}});
    } else if (method == QLatin1String("window/workDoneProgress/create") ||
               method == QLatin1String("client/registerCapability") ||
               method == QLatin1String("client/unregisterCapability") ||
               method == QLatin1String("window/showMessageRequest") ||
               method == QLatin1String("workspace/workspaceFolders")) {
        answer.insert("result", QJsonValue());
    } else {
        // Any other method gets the JSON-RPC "method not found" error code.
        answer.insert("error", QJsonObject{{"code", -32601}, {"message", "method not found"}});
    }
    // Answers are written at once, not queued behind held messages.
    SendNow(answer);
}

void LspClient::OnFinished()
{
    // Runs at most once per client, even when both errorOccurred and finished fire, or when
    // Shutdown calls it for a process that was never running.
    if (finishedReported)
        return;
    finishedReported = true;
    sweep->stop();
    // Waiting handlers are dropped without being called, as the header promises.
    pending.clear();
    heldUntilReady.clear();
    ready = false;
    // unexpected is true unless Shutdown was called first.
    emit stopped(!shuttingDown);
}

void LspClient::SweepTimeouts()
{
    // Runs every 5 s, so a request is dropped between 60 and about 65 s after it was sent. No
    // $/cancelRequest goes out; a late answer finds no entry and is ignored.
    const qint64 now = clock.elapsed();
    for (auto it = pending.begin(); it != pending.end();) {
        if (now - it->sentAt > kRequestTimeoutMs)
            it = pending.erase(it);
        else
            ++it;
    }
}

} // namespace lsp
