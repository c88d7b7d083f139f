#pragma once
// Language servers for open documents: diagnostics drawn in the text, go to
// definition and declaration, references, hover, completion, rename and
// formatting, through the server the properties name for the file's language
// (ServerConfig.h). Without a configured and installed server a document is
// left exactly as it is.
//
// One server runs per command and workspace folder. It starts with the first
// document it serves and is shut down when its last one closes or the program
// quits. A server that stops on its own is restarted with a growing delay, at
// most kMaxRestarts times a minute; after that a status note says so.
//
// The server's copy of a document is kept as the text last sent to it. Edits
// are found by comparing that copy with the view's text shortly after typing
// stops (and before every request), and sent as the one range that changed,
// so commands that edit the whole document with change notices held back are
// still sent correctly. Every change raises the document's version; answers
// and diagnostics for an older version are dropped.
//
// Diagnostics are drawn in slices, a few milliseconds per turn of the event
// loop, those on the lines in view first, so a flood of them never holds the
// window up; the Problems list is rebuilt once a batch is drawn.
//
// Scintilla numbers (docs/architecture.md): indicators 20 (error), 21
// (warning), 22 (information and hints); margin markers linemarker::LspError
// and LspWarning in the symbol margin. Their colours are settings
// (LspSettings.h) and follow a change at once.
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <map>
#include <memory>

#include "host/LineMarkers.h"
#include "host/SymbolSource.h"
#include "lsp/ServerConfig.h"
#include "lsp/TextPosition.h"

class CTextView;
class DocumentWindow;
class FrameHost;
class QTimer;

namespace lsp {

class LspClient;
class ResultsPane;

struct Diagnostic {
    Position start, end;
    int severity = 1;      // 1 error, 2 warning, 3 information, 4 hint
    QString message;
};

class LspModule : public QObject, public SymbolSource {
    Q_OBJECT
public:
    enum { ErrorIndicator = 20, WarningIndicator = 21, InfoIndicator = 22 };
    enum { ErrorMarker = linemarker::LspError, WarningMarker = linemarker::LspWarning };
    static constexpr int kMaxRestarts = 3;
    // Documents larger than this are not handed to a server.
    static constexpr qint64 kMaxDocumentBytes = 16 * 1024 * 1024;
    // Diagnostics kept per document (a flood is cut here).
    static constexpr int kMaxDiagnostics = 10000;
    static constexpr int kChangeDelayMs = 300;
    // Time spent drawing diagnostics in one turn of the event loop.
    static constexpr int kDrawSliceMs = 4;

    using CommandLookup = std::function<ServerCommand(const QString& path)>;
    // Servers as the language configuration's properties name them.
    LspModule(FrameHost& host, QObject* parent);
    // Servers from `lookup` (tests, benchmarks).
    LspModule(FrameHost& host, QObject* parent, CommandLookup lookup);
    ~LspModule() override;

    // ---- what tests and the benchmark look at ----------------------------
    LspClient* ClientFor(DocumentWindow* doc) const;
    int ServerCount() const;
    QVector<Diagnostic> Diagnostics(DocumentWindow* doc) const;
    int Version(DocumentWindow* doc) const;
    // The results pane (problems, references), made now when it does not
    // exist yet.
    ResultsPane* Pane() const;
    // Sends the document's unsent edits now.
    void FlushChanges(DocumentWindow* doc);
    // The text the server has of a document (what was last sent).
    QByteArray ServerText(DocumentWindow* doc) const;

    // ---- commands ----------------------------------------------------------
    void GoToDefinition(bool declaration);
    void FindReferences();
    void ShowHover();
    void Complete();
    // Asks for the new name, then renames.
    void RenameAtCaret();
    void Rename(DocumentWindow* doc, long position, const QString& newName);
    void Format(bool selectionOnly);
    void GoToProblem(bool forward);

    // SymbolSource: the server's document symbols, flattened in document
    // order with their containers.
    bool RequestSymbols(DocumentWindow* doc, QObject* receiver, Callback done) override;

signals:
    // All of a document's diagnostics were drawn (tests, benchmark).
    void diagnosticsApplied(DocumentWindow* doc);
    // A server answered "initialize".
    void serverReady(LspClient* client);
    // A rename or format finished: files changed (tests).
    void editsApplied(int files);

private:
    struct ServerEntry;
    struct DocEntry;

    void Init();
    void Attach(DocumentWindow* doc);
    void Detach(DocumentWindow* doc, bool closing);
    void Reattach(DocumentWindow* doc);
    ServerEntry* ServerFor(const ServerCommand& command, const QString& program, const QString& root);
    void StartClient(ServerEntry* server);
    void OnServerStopped(ServerEntry* server, bool unexpected);
    void ReleaseServer(ServerEntry* server);
    void SendOpen(DocEntry* d);
    void OnNotification(ServerEntry* server, const QString& method, const QJsonValue& params);
    void OnDiagnostics(ServerEntry* server, const QJsonObject& params);
    void SetDiagnostics(DocEntry* d, QVector<Diagnostic> list);
    // Clears a document's marks and queues its diagnostics for drawing.
    void StartDrawing(DocEntry* d);
    // Draws queued diagnostics for up to kDrawSliceMs.
    void DrawSlice();
    void DrawOne(DocEntry* d, const Diagnostic& diag, PositionEncoding enc);
    void ScheduleProblemList();
    void UpdateProblemList();
    void ApplyColours();
    void ScheduleChange(DocEntry* d);
    void SendChanges(DocEntry* d);
    void OnDwell(DocEntry* d, long position);
    void ShowCallTip(CTextView* view, long position, const QString& text);
    void StyleView(CTextView* view);
    void ShowLocation(const QString& path, int line, int character, PositionEncoding enc);
    void ShowLocations(DocEntry* d, const QJsonValue& result, bool jump);
    bool ApplyWorkspaceEdit(DocEntry* origin, const QJsonObject& edit, QStringList* skipped);
    void OnCompletion(DocEntry* d, long start, const QJsonValue& result);
    void OnCompletionChosen(DocEntry* d, const QString& text);
    void OnCharAdded(DocEntry* d, int ch);
    void OnSignatureHelp(DocEntry* d, const QJsonValue& result);

    DocEntry* Find(DocumentWindow* doc) const;
    DocEntry* Active() const;
    QJsonObject TextDocumentPosition(DocEntry* d, long position) const;
    // Runs a request for the active document at the caret; the handler runs
    // only while the document is open and unchanged since.
    void AskAtCaret(const QString& method, QJsonObject params,
                    std::function<void(DocEntry*, const QJsonValue&)> handler, long* position = nullptr);

    FrameHost& host;
    CommandLookup lookup;
    std::map<DocumentWindow*, std::unique_ptr<DocEntry>> documents;
    std::map<QString, std::unique_ptr<ServerEntry>> servers;
    QHash<QString, QString> programPaths;   // program -> full path ("" when missing)
    QPointer<ResultsPane> pane;     // made by Pane() when first needed
    bool paneMade = false;
    QTimer* problemTimer = nullptr;    // gathers a burst of diagnostics
    QTimer* drawTimer = nullptr;       // next slice of drawing
    QTimer* listTimer = nullptr;       // the Problems list, after drawing
    bool quitting = false;
    int requestGeneration = 0;
};

} // namespace lsp
