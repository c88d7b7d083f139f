/*
 * Connects open documents to language servers and turns the servers' answers into editor features.
 * Each attached document gets a DocEntry that keeps a shadow of the text the server has and sends
 * didOpen and didChange from it. Documents with the same command line and workspace root share one
 * ServerEntry. Its LspClient is restarted with growing delays after unexpected stops, and is
 * released when its last document goes. Diagnostics are gathered by problemTimer, drawn in time
 * slices by drawTimer, then listed by listTimer. Caret requests, completion, symbols, rename and
 * formatting drop answers once the document, view, version or request generation no longer match.
 */
#include "lsp/LspModule.h"

#include <QAction>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QJsonArray>
#include <QMainWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "config/LanguageConfig.h"
#include "config/StringTable.h"
#include "editor/TextView.h"
#include "editor/TypingAids.h"
#include "editor/UndoGroup.h"
#include "host/FrameHost.h"
#include "host/OptionPage.h"
#include "lsp/LspClient.h"
#include "lsp/LspPage.h"
#include "lsp/LspSettings.h"
#include "lsp/LspStrings.h"
#include "lsp/ResultsPane.h"

namespace lsp {

using Sci = QsciScintillaBase;

namespace {

// Scintilla's "never" for the mouse dwell time; the view's own value unless
// the properties set one.
constexpr int kDwellForever = 10000000;
// The mouse dwell time set on every styled view: hover and problem tips open after half a second
// of rest.
constexpr int kDwellMs = 500;
// At most this many server items are offered in one completion list.
constexpr int kMaxCompletionItems = 1000;
// The api words and the document's own words are each limited to this many extra entries.
constexpr int kMaxExtraWords = 200;
// Only the first 4 MiB of the text are searched for words that start with the prefix.
constexpr qint64 kWordScanBytes = 4 * 1024 * 1024;
// A file that is not open is read up to this size to show reference lines; lines past it show as
// empty.
constexpr qint64 kMaxReadForLines = 16 * 1024 * 1024;
// Hover text longer than this many lines is cut, and "..." marks the cut.
constexpr int kMaxCallTipLines = 30;
constexpr int kMaxCallTipChars = 3000;

// One edit from the server: start and end in the server's position encoding, and replacement text
// as UTF-8 bytes to match the view.
struct TextEdit {
    Position start, end;
    QByteArray text;
};

const char* CharacterPointer(CTextView* view)
{
    // Scintilla hands back a pointer to the whole text in one piece. It stays valid only until the
    // next change, so callers copy from it at once.
    return reinterpret_cast<const char*>(view->Send(Sci::SCI_GETCHARACTERPOINTER));
}

// The view position of a server position (clamped to the text).
long ViewPos(CTextView* view, Position pos, PositionEncoding enc)
{
    // Example: line -1 gives 0, and a line at or past the line count gives the text's end.
    // Otherwise the line's start plus the byte offset that OffsetInLine finds for the character
    // count, counted in `enc` over that line's bytes up to its end.
    const long lines = view->Send(Sci::SCI_GETLINECOUNT);
    if (pos.line < 0)
        return 0;
    if (pos.line >= lines)
        return view->TextLength();
    const long start = view->Send(Sci::SCI_POSITIONFROMLINE, pos.line);
    const long end = view->Send(Sci::SCI_GETLINEENDPOSITION, pos.line);
    // The text in one piece (no copy): after the first call this costs
    // nothing until the text changes.
    return start + long(OffsetInLine(CharacterPointer(view) + start, end - start, pos.character, enc));
}

Position ServerPos(CTextView* view, long pos, PositionEncoding enc)
{
    // The inverse of ViewPos. It takes the line of `pos`, copies the bytes from that line's start
    // up to `pos`, and counts them as characters in `enc`.
    Position p;
    p.line = int(view->Send(Sci::SCI_LINEFROMPOSITION, pos));
    const long start = view->Send(Sci::SCI_POSITIONFROMLINE, p.line);
    const QByteArray before = view->TextRange(start, pos);
    p.character = CharacterInLine(before.constData(), before.size(), before.size(), enc);
    return p;
}

Position ReadPosition(const QJsonValue& v)
{
    // A missing "line" or "character" reads as 0.
    const QJsonObject o = v.toObject();
    return Position{o.value("line").toInt(), o.value("character").toInt()};
}

QJsonObject WritePosition(Position p)
{
    return QJsonObject{{"line", p.line}, {"character", p.character}};
}

bool ReadRange(const QJsonValue& v, Position* start, Position* end)
{
    const QJsonObject o = v.toObject();
    // Outputs are left as they were when either end is not an object, so a caller can try another
    // range afterwards.
    if (!o.value("start").isObject() || !o.value("end").isObject())
        return false;
    *start = ReadPosition(o.value("start"));
    *end = ReadPosition(o.value("end"));
    return true;
}

QVector<TextEdit> ReadEdits(const QJsonArray& array)
{
    QVector<TextEdit> edits;
    // Edits without a readable range are skipped rather than failing the whole list.
    for (const QJsonValue& v : array) {
        TextEdit e;
        if (!ReadRange(v.toObject().value("range"), &e.start, &e.end))
            continue;
        e.text = v.toObject().value("newText").toString().toUtf8();
        edits.append(e);
    }
    return edits;
}

// Applies edits (positions in the text as it is) as one undo action. False,
// changing nothing, when two edits overlap.
bool ApplyEdits(CTextView* view, const QVector<TextEdit>& edits, PositionEncoding enc, long* caretAfter = nullptr)
{
    // Every edit is turned into view positions against the text as it is now, before anything
    // changes.
    struct Range {
        long start, end;
        const QByteArray* text;
    };
    std::vector<Range> ranges;
    for (const TextEdit& e : edits) {
        long s = ViewPos(view, e.start, enc), t = ViewPos(view, e.end, enc);
        if (t < s)
            std::swap(s, t);
        ranges.push_back({s, t, &e.text});
    }
    // Stable sort by start, then neighbours are checked. Example: [5,10) then [8,12) overlap and
    // are refused; [5,10) then [10,12) only touch and pass. Two insertions at 7 keep their given
    // order.
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    for (size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].start < ranges[i - 1].end)
            return false;
    if (ranges.empty())
        return true;
    // All replacements form one undo step.
    UndoGroup group(view);
    // Applied from the last range to the first, so the positions of the ranges still to be done
    // stay valid. With two insertions at one point, the first listed ends up first in the text.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        view->Send(Sci::SCI_SETTARGETRANGE, it->start, it->end);
        view->Send(Sci::SCI_REPLACETARGET, it->text->size(), reinterpret_cast<intptr_t>(it->text->constData()));
    }
    if (caretAfter) {
        // After the first edit's new text, shifted by the edits before it.
        *caretAfter = ranges.front().start + ranges.front().text->size();
    }
    return true;
}

// The text of hover contents: MarkupContent, a MarkedString or a list of them.
QString HoverText(const QJsonValue& contents)
{
    QStringList parts;
    // A plain string is kept as it is. For an object (MarkupContent or a language/value pair) only
    // its "value" is used.
    auto add = [&parts](const QJsonValue& v) {
        if (v.isString())
            parts.append(v.toString());
        else if (v.isObject())
            parts.append(v.toObject().value("value").toString());
    };
    if (contents.isArray()) {
        for (const QJsonValue& v : contents.toArray())
            add(v);
    } else {
        add(contents);
    }
    QStringList lines;
    // Lines that start with ``` are removed, but the lines between them stay. Example: "```cpp",
    // "int f()", "```" leaves "int f()".
    for (const QString& part : parts)
        for (const QString& line : part.split(QLatin1Char('\n')))
            if (!line.startsWith(QLatin1String("```")))
                lines.append(line);
    // Blank lines at both ends are trimmed, then the 30-line and 3000-character limits are
    // applied.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    if (lines.size() > kMaxCallTipLines)
        lines = lines.mid(0, kMaxCallTipLines) << QStringLiteral("...");
    return lines.join(QLatin1Char('\n')).left(kMaxCallTipChars);
}

// Locations of a definition or references answer: Location, Location[] or
// LocationLink[].
struct Place {
    QString path;
    Position pos;
};
QVector<Place> ReadPlaces(const QJsonValue& result)
{
    QVector<Place> places;
    // A single Location object is wrapped as a one-element list. null or any other answer gives an
    // empty list.
    QJsonArray array = result.isArray() ? result.toArray() : QJsonArray();
    if (result.isObject())
        array.append(result);
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        Place p;
        Position end;
        // A LocationLink goes to its targetSelectionRange, or to its targetRange when that is
        // missing. If neither range can be read, the position stays at 0,0.
        if (o.contains("targetUri")) {
            p.path = UriToPath(o.value("targetUri").toString());
            if (!ReadRange(o.value("targetSelectionRange"), &p.pos, &end))
                ReadRange(o.value("targetRange"), &p.pos, &end);
        } else {
            p.path = UriToPath(o.value("uri").toString());
            ReadRange(o.value("range"), &p.pos, &end);
        }
        // Entries whose URI gives no path are dropped.
        if (!p.path.isEmpty())
            places.append(p);
    }
    return places;
}

} // namespace

// One running or restartable server per command line and workspace root. It owns its client only
// through a QPointer, because the client's parent is the module.
struct LspModule::ServerEntry {
    // The command line, a newline, then the root path; servers are looked up by this value.
    QString key;
    ServerCommand command;
    QString program;   // full path
    QString root;
    QPointer<LspClient> client;
    QList<DocEntry*> docs;
    // OnServerStopped drops times older than a minute, so the list counts only recent crashes.
    QVector<qint64> stops;   // times of unexpected stops (ms since the epoch)
    // Set after too many recent crashes. ServerFor then returns null for this key, and no restart
    // is scheduled.
    bool gaveUp = false;
};

// Per-document state for one attached DocumentWindow. It lives in `documents`, and its server's
// `docs` list points back to it.
struct LspModule::DocEntry {
    DocumentWindow* doc = nullptr;
    QPointer<CTextView> view;
    QString path, uri, languageId;
    ServerEntry* server = nullptr;
    // Raised by each didOpen and by each change that differs from the shadow. Answers are checked
    // against it to drop replies about older text.
    int version = 0;
    QByteArray shadow;          // the text the server has
    bool opened = false;        // didOpen sent to the running client
    // Set by every content change and cleared when changes are sent, so a request answer from
    // before an unsent edit is ignored.
    bool dirty = false;         // the view may differ from the shadow
    // Has no parent and is deleted by the destructor.
    QTimer* changeTimer = nullptr;
    QVector<Diagnostic> diagnostics;
    bool redraw = false;        // diagnostics changed since they were drawn
    QVector<int> drawQueue;     // indexes into diagnostics still to draw
    int drawNext = 0;           // next entry of drawQueue
    // The view signal connections. Their lambdas capture this entry's raw pointer, so they must be
    // cut before the entry goes.
    QList<QMetaObject::Connection> connections;
    // Completion list shown by this module: display text -> server item.
    QHash<QString, QJsonObject> completionItems;
    // View position where the word being completed began.
    long completionStart = -1;
    bool completionActive = false;
    // The call tip on screen was shown by this module. Only such a tip is cancelled here, so tips
    // from the typing aids are left alone.
    bool ourCallTip = false;
    ~DocEntry()
    {
        for (const QMetaObject::Connection& c : connections)
            QObject::disconnect(c);
        delete changeTimer;
    }
};

// ---- set-up ----------------------------------------------------------------------

LspModule::LspModule(FrameHost& host, QObject* parent)
    : LspModule(host, parent, [](const QString& path) {
          // The default lookup reads the server command from the language properties. With no
          // configuration loaded, every file gets an empty command and nothing attaches.
          return g_languageConfig ? CommandForFile(g_languageConfig->props, path) : ServerCommand();
      })
{
}

// The lookup is passed in, so the choice of server for a path can be replaced.
LspModule::LspModule(FrameHost& host, QObject* parent, CommandLookup lookup)
    : QObject(parent), host(host), lookup(std::move(lookup))
{
    Init();
}

LspModule::~LspModule()
{
    // The global source is taken back only when it still points at this module.
    if (CurrentSymbolSource() == this)
        SetSymbolSource(nullptr);
    // quitting stops any Attach and any pending restart from doing work while the entries are torn
    // down.
    quitting = true;
    // Entries are destroyed without didClose. Destroying them disconnects the view signals and
    // deletes their change timers.
    documents.clear();
    // Clients are disconnected so their stopped() signals no longer reach this module. They are
    // children of the module and go with it; their own destructors send "exit".
    for (auto& [key, server] : servers)
        if (server->client)
            server->client->disconnect(this);
    servers.clear();
    // The pane's parent is the host window, not this module, so it is deleted here.
    delete pane.data();
}

void LspModule::Init()
{
    // A burst of diagnostics is gathered for a moment, then drawn in slices
    // (drawTimer); the list follows in a turn of its own once drawing ends.
    problemTimer = new QTimer(this);
    // Every SetDiagnostics restarts this 30 ms timer, so messages that arrive within 30 ms of each
    // other are drawn once. A timeout with nothing to redraw, as after a Detach, refreshes the
    // list straight away.
    problemTimer->setSingleShot(true);
    problemTimer->setInterval(30);
    connect(problemTimer, &QTimer::timeout, this, [this] {
        bool drawing = false;
        for (auto& [doc, d] : documents)
            if (d->redraw) {
                StartDrawing(d.get());
                drawing = true;
            }
        if (!drawing)
            ScheduleProblemList();
    });
    // A zero-delay single shot: each slice runs in its own turn of the event loop, so input is
    // handled between slices.
    drawTimer = new QTimer(this);
    drawTimer->setSingleShot(true);
    drawTimer->setInterval(0);
    connect(drawTimer, &QTimer::timeout, this, &LspModule::DrawSlice);
    // The problem list is rebuilt in a turn of its own, after drawing has ended.
    listTimer = new QTimer(this);
    listTimer->setSingleShot(true);
    listTimer->setInterval(0);
    connect(listTimer, &QTimer::timeout, this, &LspModule::UpdateProblemList);
    // A change in this module's settings section restyles every attached view with the new
    // colours.
    connect(&Settings(), &AppSettings::settingsChanged, this, [this](const SettingChanges& changes) {
        if (changes.HasSection(setting::Section))
            ApplyColours();
    });

    // The page is created only when the options dialog needs it.
    host.AddOptionPage(optionorder::LanguageServer, [](QWidget* parent) -> OptionPage* {
        return new LspPage(parent);
    });

    // Commands: Search menu (navigation) and Tool menu (edits).
    CommandRegistry& reg = host.Commands();
    // True when the active document is attached, its view is alive and its server has a client.
    // The client may still be starting.
    auto hasServer = [this] { return Active() != nullptr; };
    // The navigation commands, and the hover, completion and problem commands, are enabled only
    // while the active document has a client.
    reg.Add(cmd::GoToDefinition, [this] { GoToDefinition(false); }).EnabledIf(hasServer)
        .Text("Go to &Definition").Help("Go to the definition of the symbol at the caret\nGo to Definition").Keys("Alt+F12");
    reg.Add(cmd::GoToDeclaration, [this] { GoToDefinition(true); }).EnabledIf(hasServer)
        .Text("Go to De&claration").Help("Go to the declaration of the symbol at the caret\nGo to Declaration").Keys("Alt+Shift+F12");
    reg.Add(cmd::FindReferences, [this] { FindReferences(); }).EnabledIf(hasServer)
        .Text("Find &References").Help("List every use of the symbol at the caret\nFind References").Keys("Shift+F12");
    reg.Add(cmd::ShowHover, [this] { ShowHover(); }).EnabledIf(hasServer)
        .Text("Show Symbol &Information").Help("Show the type and documentation of the symbol at the caret\nShow Symbol Information").Keys("Ctrl+K");
    reg.Add(cmd::CompleteFromServer, [this] { Complete(); }).EnabledIf(hasServer)
        .Text("Complete from &Language Server").Help("Complete the word at the caret with the language server's suggestions\nComplete from Language Server").Keys("Ctrl+Space");
    reg.Add(cmd::NextProblem, [this] { GoToProblem(true); }).EnabledIf(hasServer)
        .Text("&Next Problem").Help("Go to the next problem the language server reported\nNext Problem").Keys("F7");
    reg.Add(cmd::PreviousProblem, [this] { GoToProblem(false); }).EnabledIf(hasServer)
        .Text("&Previous Problem").Help("Go to the previous problem the language server reported\nPrevious Problem").Keys("Shift+F7");
    // Problems needs no server, so the list of other documents stays reachable.
    reg.Add(cmd::ShowProblems, [this] { Pane()->ShowProblems(); })
        .Text("Pro&blems").Help("Show the problems the language servers reported\nProblems");
    // Rename and both format commands also need a view that can be edited. Format Selection needs
    // a selection as well.
    reg.Add(cmd::RenameSymbol, [this] { RenameAtCaret(); }).EnabledIf([this] {
        DocEntry* d = Active();
        return d && d->view && !d->view->IsReadOnly();
    })
        .Text("&Rename Symbol...").Help("Rename the symbol at the caret everywhere it is used\nRename Symbol").Keys("Ctrl+Shift+R");
    reg.Add(cmd::FormatDocument, [this] { Format(false); }).EnabledIf([this] {
        DocEntry* d = Active();
        return d && d->view && !d->view->IsReadOnly();
    })
        .Text("&Format Document").Help("Format the document with the language server\nFormat Document").Keys("Ctrl+Shift+I");
    reg.Add(cmd::FormatSelection, [this] { Format(true); }).EnabledIf([this] {
        DocEntry* d = Active();
        return d && d->view && !d->view->IsReadOnly() && d->view->HasSelection();
    })
        .Text("Format &Selection").Help("Format the selected lines with the language server\nFormat Selection");
    // Adds a submenu after a separator in the given host menu, or does nothing when the host has
    // no such menu. Each label shows the key bound to the command; when several keys are bound,
    // the last match in the key table is shown. Choosing an item runs its command id through the
    // host, the same path a key takes.
    auto addItems = [this](QMenu* menu, std::initializer_list<std::pair<int, int>> items) {
        if (!menu)
            return;
        auto* sub = new QMenu(LoadUiString(str::SubmenuTitle), menu);
        sub->setObjectName(QStringLiteral("languageServerMenu"));
        for (const auto& [id, text] : items) {
            QString label = LoadUiString(text);
            for (const KeyBinding& k : host.KeyTable())
                if (k.command == id && !k.key.isEmpty())
                    label = LoadUiString(text) + QLatin1Char('\t') + KeyText(k.key);
            auto* a = new QAction(label, sub);
            a->setData(id);
            a->setObjectName(QString::number(id));
            a->setStatusTip(CommandHelpText(id));
            const int command = id;
            connect(a, &QAction::triggered, this, [this, command] { this->host.RunCommand(command); });
            sub->addAction(a);
        }
        menu->addSeparator();
        menu->addMenu(sub);
    };
    // Navigation, hover, completion and problem commands go under Search; edits of the text go
    // under Tool.
    addItems(host.Menu(HostMenu::Search),
             {{cmd::GoToDefinition, str::MenuGoToDefinition}, {cmd::GoToDeclaration, str::MenuGoToDeclaration},
              {cmd::FindReferences, str::MenuFindReferences}, {cmd::ShowHover, str::MenuShowHover},
              {cmd::CompleteFromServer, str::MenuComplete}, {cmd::NextProblem, str::MenuNextProblem},
              {cmd::PreviousProblem, str::MenuPreviousProblem}, {cmd::ShowProblems, str::MenuShowProblems}});
    addItems(host.Menu(HostMenu::Tool), {{cmd::RenameSymbol, str::MenuRename},
                                         {cmd::FormatDocument, str::MenuFormatDocument},
                                         {cmd::FormatSelection, str::MenuFormatSelection}});

    DocumentEvents& events = host.Events();
    connect(&events, &DocumentEvents::documentLoaded, this, &LspModule::Attach);
    // A reloaded document has new text. It is sent as a change against the shadow rather than as a
    // new didOpen.
    connect(&events, &DocumentEvents::documentReloaded, this, [this](DocumentWindow* doc) {
        if (DocEntry* d = Find(doc))
            SendChanges(d);
    });
    // A new view means new signal connections and drawings, so the document is detached and
    // attached again.
    connect(&events, &DocumentEvents::viewReplaced, this, &LspModule::Reattach);
    // A new path can mean a new URI, language, server or workspace root, so the document is
    // attached again from scratch.
    connect(&events, &DocumentEvents::documentRenamed, this, [this](DocumentWindow* doc, const QString&) {
        Reattach(doc);
    });
    connect(&events, &DocumentEvents::languageChanged, this, [this](DocumentWindow* doc) {
        // A document that was not attached before may have a server for its new language.
        DocEntry* d = Find(doc);
        if (!d) {
            Attach(doc);
            return;
        }
        // The lexer's set-up resets the dwell time and may change the server.
        if (lookup(doc->FilePath()).line != d->server->command.line)
            Reattach(doc);
        else if (d->view)
            StyleView(d->view);
    });
    // Unsent edits are flushed first, so didSave always follows the didChange for the saved text.
    connect(&events, &DocumentEvents::documentSaved, this, [this](DocumentWindow* doc, bool) {
        DocEntry* d = Find(doc);
        if (!d || !d->server->client)
            return;
        SendChanges(d);
        d->server->client->Notify(QStringLiteral("textDocument/didSave"),
                                  QJsonObject{{"textDocument", QJsonObject{{"uri", d->uri}}}});
    });
    // Closing passes true, so nothing is cleared in a view that is going away.
    connect(&events, &DocumentEvents::documentClosed, this, [this](DocumentWindow* doc) { Detach(doc, true); });
    // quitting blocks new attaches and restarts. Each client is asked to end, and its stops count
    // as expected.
    connect(&events, &DocumentEvents::aboutToQuit, this, [this] {
        quitting = true;
        for (auto& [key, server] : servers)
            if (server->client)
                server->client->Shutdown();
    });
    // Documents opened before the module was made are attached here.
    for (DocumentWindow* doc : host.Documents())
        Attach(doc);
    // The module offers itself to the Symbol pane once commands and events are in place.
    SetSymbolSource(this);
}

// ---- documents ---------------------------------------------------------------------

LspModule::DocEntry* LspModule::Find(DocumentWindow* doc) const
{
    // O(1) lookup of the document's entry, or null when the document is not attached.
    auto it = documents.find(doc);
    return it == documents.end() ? nullptr : it->second.get();
}

LspModule::DocEntry* LspModule::Active() const
{
    DocEntry* d = Find(host.ActiveDocument());
    // A document between a crash and its restart has no client, and so counts as not served.
    return d && d->view && d->server->client ? d : nullptr;
}

LspClient* LspModule::ClientFor(DocumentWindow* doc) const
{
    DocEntry* d = Find(doc);
    // Null for a document that is not attached, and also while its server has no running client.
    return d ? d->server->client.data() : nullptr;
}

int LspModule::ServerCount() const { return int(servers.size()); }

ResultsPane* LspModule::Pane() const
{
    // Made when first needed (problems to list, references, the Problems
    // command), not at start-up: most sessions never show it.
    if (!pane) {
        // Made lazily from a const accessor; paneMade tells a pane that was closed (QPointer null)
        // apart from one never made.
        auto* self = const_cast<LspModule*>(this);
        self->paneMade = true;
        self->pane = new ResultsPane(host.Window());
        if (auto* window = qobject_cast<QMainWindow*>(host.Window()))
            window->addDockWidget(Qt::BottomDockWidgetArea, pane);
        pane->hide();
        // Choosing a row goes to that place, using the encoding the row carries.
        connect(pane, &ResultsPane::locationChosen, self,
                [self](const QString& path, int line, int character, PositionEncoding enc) {
                    self->ShowLocation(path, line, character, enc);
                });
    }
    return pane;
}

QVector<Diagnostic> LspModule::Diagnostics(DocumentWindow* doc) const
{
    DocEntry* d = Find(doc);
    return d ? d->diagnostics : QVector<Diagnostic>();
}

int LspModule::Version(DocumentWindow* doc) const
{
    DocEntry* d = Find(doc);
    return d ? d->version : 0;
}

QByteArray LspModule::ServerText(DocumentWindow* doc) const
{
    // The text as last sent to the server, which may lag behind the view.
    DocEntry* d = Find(doc);
    return d ? d->shadow : QByteArray();
}

void LspModule::Attach(DocumentWindow* doc)
{
    // Untitled documents, documents without a text view, ones already attached and any attach
    // while quitting are ignored.
    if (quitting || !doc || Find(doc) || doc->IsUntitled() || !doc->TextView())
        return;
    CTextView* view = doc->TextView();
    // Documents over kMaxDocumentBytes are never attached, so the server never sees them.
    if (view->TextLength() > kMaxDocumentBytes)
        return;
    const QString path = doc->FilePath();
    const ServerCommand command = lookup(path);
    if (command.IsEmpty())
        return;
    // Search results are cached by program name, empty ones included, so a program that is missing
    // is searched for only once.
    auto found = programPaths.find(command.program);
    if (found == programPaths.end())
        found = programPaths.insert(command.program, FindProgram(command.program));
    if (found->isEmpty())
        return;   // not installed: the document stays as it always was
    // Null when the server for this command and root has given up; such documents stay without a
    // server.
    ServerEntry* server = ServerFor(command, *found, WorkspaceRoot(path));
    if (!server)
        return;

    auto d = std::make_unique<DocEntry>();
    d->doc = doc;
    d->view = view;
    d->path = path;
    d->uri = PathToUri(path);
    d->languageId = LanguageId(path);
    d->server = server;
    // The timer restarts on each edit, so changes are sent kChangeDelayMs after the last one.
    d->changeTimer = new QTimer;
    d->changeTimer->setSingleShot(true);
    d->changeTimer->setInterval(kChangeDelayMs);
    // The raw pointer captured below stays valid: the view connections are cut in the entry's
    // destructor, and the timer connection dies with the timer.
    DocEntry* raw = d.get();
    connect(d->changeTimer, &QTimer::timeout, this, [this, raw] { SendChanges(raw); });
    // Only content updates count as edits; scrolling and selection changes do not.
    d->connections << connect(view, &Sci::SCN_UPDATEUI, this, [this, raw](int updated) {
        if (updated & Sci::SC_UPDATE_CONTENT)
            ScheduleChange(raw);
    });
    d->connections << connect(view, &Sci::SCN_DWELLSTART, this,
                              [this, raw](int position, int, int) { OnDwell(raw, position); });
    // Only a tip this module showed is closed when the mouse moves.
    d->connections << connect(view, &Sci::SCN_DWELLEND, this, [raw](int, int, int) {
        if (raw->ourCallTip && raw->view) {
            raw->view->Send(Sci::SCI_CALLTIPCANCEL);
            raw->ourCallTip = false;
        }
    });
    d->connections << connect(view, &Sci::SCN_CHARADDED, this, [this, raw](int ch) { OnCharAdded(raw, ch); });
    // Fires when a list item is chosen, before the view inserts it, so a server item can replace
    // the insertion.
    d->connections << connect(view, qOverload<const char*, int, int, int>(&Sci::SCN_AUTOCSELECTION), this,
                              [this, raw](const char* text, int, int, int) {
                                  OnCompletionChosen(raw, QString::fromUtf8(text));
                              });
    d->connections << connect(view, &Sci::SCN_AUTOCCANCELLED, this, [raw] { raw->completionActive = false; });
    d->connections << connect(view, &Sci::SCN_AUTOCCOMPLETED, this,
                              [raw](const char*, int, int, int) { raw->completionActive = false; });
    StyleView(view);
    server->docs.append(raw);
    documents.emplace(doc, std::move(d));
    // With no client yet (restart pending), StartClient sends didOpen later.
    if (server->client)
        SendOpen(raw);
}

void LspModule::Detach(DocumentWindow* doc, bool closing)
{
    auto it = documents.find(doc);
    if (it == documents.end())
        return;
    DocEntry* d = it->second.get();
    ServerEntry* server = d->server;
    // didClose goes only for a document the running client was told about.
    if (server->client && d->opened)
        server->client->Notify(QStringLiteral("textDocument/didClose"),
                               QJsonObject{{"textDocument", QJsonObject{{"uri", d->uri}}}});
    // When the view stays (reattach), this module's squiggles and markers are removed and dwelling
    // is turned off.
    if (!closing && d->view) {
        // The view stays: take back what this module drew.
        for (int indicator : {ErrorIndicator, WarningIndicator, InfoIndicator}) {
            d->view->Send(Sci::SCI_SETINDICATORCURRENT, indicator);
            d->view->Send(Sci::SCI_INDICATORCLEARRANGE, 0, d->view->TextLength());
        }
        d->view->Send(Sci::SCI_MARKERDELETEALL, ErrorMarker);
        d->view->Send(Sci::SCI_MARKERDELETEALL, WarningMarker);
        d->view->Send(Sci::SCI_SETMOUSEDWELLTIME, kDwellForever);
    }
    server->docs.removeAll(d);
    documents.erase(it);
    // The last document of a server releases it, which shuts its process down.
    if (server->docs.isEmpty())
        ReleaseServer(server);
    // Restarting problemTimer rebuilds the problem list without the detached document.
    problemTimer->start();
}

void LspModule::Reattach(DocumentWindow* doc)
{
    // If this document was its server's last one, the server is shut down here, and Attach starts
    // a fresh one under the same key with its crash history and gaveUp cleared.
    Detach(doc, false);
    Attach(doc);
}

void LspModule::SendOpen(DocEntry* d)
{
    if (!d->view || !d->server->client)
        return;
    const long length = d->view->TextLength();
    // The shadow starts as the whole current text. The version goes up on each open, so the first
    // open sends version 1.
    d->shadow = QByteArray(CharacterPointer(d->view), length);
    ++d->version;
    d->opened = true;
    d->dirty = false;
    d->server->client->Notify(
        QStringLiteral("textDocument/didOpen"),
        QJsonObject{{"textDocument", QJsonObject{{"uri", d->uri},
                                                 {"languageId", d->languageId},
                                                 {"version", d->version},
                                                 {"text", QString::fromUtf8(d->shadow)}}}});
}

void LspModule::ScheduleChange(DocEntry* d)
{
    // Marks the entry dirty at once, so answers to requests already sent are ignored from here on.
    d->dirty = true;
    d->changeTimer->start();
}

void LspModule::FlushChanges(DocumentWindow* doc)
{
    // Lets other code send edits at once, before asking for something that needs current text.
    if (DocEntry* d = Find(doc))
        SendChanges(d);
}

void LspModule::SendChanges(DocEntry* d)
{
    // The pending timer is stopped, so the same change is not sent twice.
    d->changeTimer->stop();
    LspClient* client = d->server->client;
    // Before didOpen, nothing is sent; the open carries the whole text.
    if (!d->view || !client || !d->opened)
        return;
    const long length = d->view->TextLength();
    const char* text = CharacterPointer(d->view);
    // DiffText compares the shadow with the view and gives a single changed range of the old text
    // and its replacement.
    const TextChange change = DiffText(d->shadow, text, length);
    d->dirty = false;
    if (change.same)
        return;
    ++d->version;
    const QJsonValue sync = client->Capabilities().value("textDocumentSync");
    // textDocumentSync may be a number or an object with "change"; a missing value means 1. 0
    // sends nothing, 2 sends only the changed range, and anything else sends the full text.
    const int kind = sync.isObject() ? sync.toObject().value("change").toInt(1) : sync.toInt(1);
    QJsonArray changes;
    if (kind == 2) {
        const PositionEncoding enc = client->Encoding();
        // The range is computed in the old shadow, before it is replaced, because that is the text
        // the server still has.
        changes.append(QJsonObject{
            {"range", QJsonObject{{"start", WritePosition(PositionInText(d->shadow, change.start, enc))},
                                  {"end", WritePosition(PositionInText(d->shadow, change.end, enc))}}},
            {"text", QString::fromUtf8(change.text)}});
    } else {
        changes.append(QJsonObject{{"text", QString::fromUtf8(text, length)}});
    }
    // The shadow and version move on even when kind is 0, so later answers are still checked
    // against the newest text.
    d->shadow = QByteArray(text, length);
    if (kind == 0)
        return;   // the server does not want changes
    client->Notify(QStringLiteral("textDocument/didChange"),
                   QJsonObject{{"textDocument", QJsonObject{{"uri", d->uri}, {"version", d->version}}},
                               {"contentChanges", changes}});
}

// ---- servers -------------------------------------------------------------------------

LspModule::ServerEntry* LspModule::ServerFor(const ServerCommand& command, const QString& program, const QString& root)
{
    // Example: the same command line in two workspace roots keys two servers; two files under one
    // root share one.
    const QString key = command.line + QLatin1Char('\n') + root;
    auto it = servers.find(key);
    if (it != servers.end())
        return it->second->gaveUp ? nullptr : it->second.get();
    auto server = std::make_unique<ServerEntry>();
    server->key = key;
    server->command = command;
    server->program = program;
    server->root = root;
    ServerEntry* raw = server.get();
    servers.emplace(key, std::move(server));
    StartClient(raw);
    return raw;
}

void LspModule::StartClient(ServerEntry* server)
{
    // The client's parent is the module. Its signals carry the ServerEntry pointer, which stays
    // valid because ReleaseServer disconnects the client before the entry goes.
    auto* client = new LspClient(server->program, server->command.arguments, server->root, this);
    server->client = client;
    connect(client, &LspClient::notification, this,
            [this, server](const QString& method, const QJsonValue& params) { OnNotification(server, method, params); });
    connect(client, &LspClient::stopped, this, [this, server](bool unexpected) { OnServerStopped(server, unexpected); });
    connect(client, &LspClient::initialized, this, [this, client] { emit serverReady(client); });
    // Every document is marked unopened, so SendChanges sends nothing until this client's didOpen.
    for (DocEntry* d : server->docs)
        d->opened = false;
    if (!client->Start())
        return;   // stopped() has been or will be reported
    // These didOpen notifications are held by the client and sent after "initialized".
    for (DocEntry* d : server->docs)
        SendOpen(d);
}

void LspModule::OnServerStopped(ServerEntry* server, bool unexpected)
{
    // Called from within the client's own signal, so it is deleted later rather than now.
    if (server->client) {
        server->client->disconnect(this);
        server->client->deleteLater();
        server->client = nullptr;
    }
    for (DocEntry* d : server->docs) {
        d->opened = false;
        // The old server's diagnostics no longer apply, and the marks are cleared through the
        // normal drawing path.
        SetDiagnostics(d, {});
    }
    if (!unexpected || quitting)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Crashes more than 60 s old are forgotten; this crash is added to the rest.
    server->stops.erase(std::remove_if(server->stops.begin(), server->stops.end(),
                                       [now](qint64 t) { return now - t > 60000; }),
                        server->stops.end());
    server->stops.append(now);
    const QString name = QFileInfo(server->program).fileName();
    // More than kMaxRestarts crashes within a minute gives up on this key. Its documents stay
    // attached without a client.
    if (server->stops.size() > kMaxRestarts) {
        server->gaveUp = true;
        host.SetStatusText(FormatUi(LoadUiString(str::ServerGaveUp), {name, QString::number(server->stops.size())}));
        return;
    }
    host.SetStatusText(FormatUi(LoadUiString(str::ServerRestarting), {name}));
    // The delay doubles with each recent crash: 500 ms after the first, 1000 ms after the second,
    // 2000 ms after the third.
    const int delay = 500 << (server->stops.size() - 1);
    const QString key = server->key;
    // The entry is looked up again by key, because it may have been released during the delay. A
    // restart is skipped once the server has a client again, has given up or has no documents.
    QTimer::singleShot(delay, this, [this, key] {
        auto it = servers.find(key);
        if (it == servers.end() || quitting)
            return;
        ServerEntry* s = it->second.get();
        if (!s->client && !s->gaveUp && !s->docs.isEmpty())
            StartClient(s);
    });
}

void LspModule::ReleaseServer(ServerEntry* server)
{
    auto it = servers.find(server->key);
    if (it == servers.end())
        return;
    // The entry is taken out of the map and destroyed when this function returns.
    std::unique_ptr<ServerEntry> owned = std::move(it->second);
    servers.erase(it);
    if (LspClient* client = owned->client) {
        client->disconnect(this);
        // The client outlives its entry until stopped() arrives. Only then is it deleted, after
        // Shutdown's exit or kill.
        connect(client, &LspClient::stopped, client, &QObject::deleteLater);
        client->Shutdown();
    }
}

void LspModule::OnNotification(ServerEntry* server, const QString& method, const QJsonValue& params)
{
    // Only diagnostics are used, and for messages only the error type (1), cut to 300 characters
    // for the status bar.
    if (method == QLatin1String("textDocument/publishDiagnostics"))
        OnDiagnostics(server, params.toObject());
    else if (method == QLatin1String("window/showMessage") && params.toObject().value("type").toInt() == 1)
        host.SetStatusText(params.toObject().value("message").toString().left(300));
}

void LspModule::OnDiagnostics(ServerEntry* server, const QJsonObject& params)
{
    const QString uri = params.value("uri").toString();
    const QString path = UriToPath(uri);
    DocEntry* d = nullptr;
    // A document matches by URI or by path, so a server that writes the URI differently still
    // finds it. If several match, the last one is used.
    for (DocEntry* candidate : server->docs)
        if (candidate->uri == uri || (!path.isEmpty() && candidate->path == path))
            d = candidate;
    if (!d)
        return;
    const QJsonValue version = params.value("version");
    // Diagnostics for an older version are dropped. Messages without a version are always taken.
    if (version.isDouble() && version.toInt() < d->version)
        return;   // about text that has changed since
    QVector<Diagnostic> list;
    const QJsonArray array = params.value("diagnostics").toArray();
    list.reserve(std::min<int>(array.size(), kMaxDiagnostics));
    for (const QJsonValue& v : array) {
        if (list.size() >= kMaxDiagnostics)
            break;
        const QJsonObject o = v.toObject();
        Diagnostic diag;
        // Entries without a readable range are skipped. At most kMaxDiagnostics are kept, and the
        // rest are ignored.
        if (!ReadRange(o.value("range"), &diag.start, &diag.end))
            continue;
        // A missing severity counts as 1 (error); out-of-range values are clamped, so 7 becomes 4.
        diag.severity = std::clamp(o.value("severity").toInt(1), 1, 4);
        diag.message = o.value("message").toString().left(4000);
        list.append(diag);
    }
    // Sorted by start line, then character. GoToProblem and the problem list rely on this order.
    std::stable_sort(list.begin(), list.end(), [](const Diagnostic& a, const Diagnostic& b) {
        return a.start.line != b.start.line ? a.start.line < b.start.line : a.start.character < b.start.character;
    });
    SetDiagnostics(d, std::move(list));
}

void LspModule::SetDiagnostics(DocEntry* d, QVector<Diagnostic> list)
{
    d->diagnostics = std::move(list);
    // Drawing of the old list stops here: the queue points into it.
    d->drawQueue.clear();
    d->drawNext = 0;
    d->redraw = true;
    // Drawing waits a moment, so a burst of messages is drawn once.
    problemTimer->start();
}

void LspModule::StyleView(CTextView* view)
{
    // The three colours come from the settings each time, so ApplyColours can restyle views after
    // a change.
    const int error = Settings().Get(setting::ErrorColor);
    const int warning = Settings().Get(setting::WarningColor);
    const int information = Settings().Get(setting::InformationColor);
    struct Style { int indicator, style, colour; };
    const Style styles[] = {
        {ErrorIndicator, Sci::INDIC_SQUIGGLE, error},
        {WarningIndicator, Sci::INDIC_SQUIGGLE, warning},
        {InfoIndicator, Sci::INDIC_DOTS, information},
    };
    // Indicators are drawn under the text, so the text's own colours show through.
    for (const Style& s : styles) {
        view->Send(Sci::SCI_INDICSETSTYLE, s.indicator, s.style);
        view->Send(Sci::SCI_INDICSETFORE, s.indicator, s.colour);
        view->Send(Sci::SCI_INDICSETUNDER, s.indicator, 1);
    }
    view->Send(Sci::SCI_MARKERDEFINE, ErrorMarker, Sci::SC_MARK_ROUNDRECT);
    view->Send(Sci::SCI_MARKERSETBACK, ErrorMarker, error);
    view->Send(Sci::SCI_MARKERSETFORE, ErrorMarker, error);
    view->Send(Sci::SCI_MARKERDEFINE, WarningMarker, Sci::SC_MARK_ROUNDRECT);
    view->Send(Sci::SCI_MARKERSETBACK, WarningMarker, warning);
    view->Send(Sci::SCI_MARKERSETFORE, WarningMarker, warning);
    // Sets the dwell time that OnDwell relies on.
    view->Send(Sci::SCI_SETMOUSEDWELLTIME, kDwellMs);
}

void LspModule::ApplyColours()
{
    for (auto& [doc, d] : documents)
        if (d->view) {
            StyleView(d->view);
            // The repaint shows the new colours at once.
            d->view->viewport()->update();
        }
}

void LspModule::StartDrawing(DocEntry* d)
{
    // All of this module's marks are removed before anything is drawn again, so marks from the old
    // list do not stay.
    d->redraw = false;
    d->drawQueue.clear();
    d->drawNext = 0;
    CTextView* view = d->view;
    if (!view)
        return;
    const long length = view->TextLength();
    for (int indicator : {ErrorIndicator, WarningIndicator, InfoIndicator}) {
        view->Send(Sci::SCI_SETINDICATORCURRENT, indicator);
        view->Send(Sci::SCI_INDICATORCLEARRANGE, 0, length);
    }
    view->Send(Sci::SCI_MARKERDELETEALL, ErrorMarker);
    view->Send(Sci::SCI_MARKERDELETEALL, WarningMarker);
    view->Send(Sci::SCI_SETINDICATORCURRENT, 0);
    // The lines on screen first, then those below them, then those above.
    const long top = view->Send(Sci::SCI_DOCLINEFROMVISIBLE, view->Send(Sci::SCI_GETFIRSTVISIBLELINE));
    const long bottom = view->Send(Sci::SCI_DOCLINEFROMVISIBLE,
                                   view->Send(Sci::SCI_GETFIRSTVISIBLELINE) + view->Send(Sci::SCI_LINESONSCREEN) + 1);
    const int n = int(d->diagnostics.size());
    d->drawQueue.reserve(n);
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < n; ++i) {
            const Diagnostic& diag = d->diagnostics[i];
            const bool onScreen = diag.end.line >= top && diag.start.line <= bottom;
            const bool below = !onScreen && diag.start.line > bottom;
            if ((pass == 0 && onScreen) || (pass == 1 && below) || (pass == 2 && !onScreen && !below))
                d->drawQueue.append(i);
        }
    drawTimer->start();
}

void LspModule::DrawSlice()
{
    // Each slice has a budget of kDrawSliceMs, shared by all documents.
    QElapsedTimer clock;
    clock.start();
    // The active document first: its marks are the ones being looked at.
    std::vector<DocEntry*> order;
    // The active document's marks are drawn first, then the others in map order.
    if (DocEntry* active = Find(host.ActiveDocument()))
        order.push_back(active);
    for (auto& [doc, d] : documents)
        if (order.empty() || d.get() != order.front())
            order.push_back(d.get());
    bool more = false;
    for (DocEntry* d : order) {
        if (d->drawNext >= d->drawQueue.size())
            continue;
        if (clock.elapsed() >= kDrawSliceMs) {
            more = true;
            break;
        }
        CTextView* view = d->view;
        // A document whose view has gone drops its queue.
        if (!view) {
            d->drawQueue.clear();
            d->drawNext = 0;
            continue;
        }
        const PositionEncoding enc = d->server->client ? d->server->client->Encoding() : PositionEncoding::Utf16;
        while (d->drawNext < d->drawQueue.size()) {
            // drawNext moves on before the mark is drawn, so no mark is drawn twice even if the
            // loop breaks right after it.
            DrawOne(d, d->diagnostics[d->drawQueue[d->drawNext++]], enc);
            // The clock is read every few marks: reading it costs too.
            if ((d->drawNext & 15) == 0 && clock.elapsed() >= kDrawSliceMs)
                break;
        }
        view->Send(Sci::SCI_SETINDICATORCURRENT, 0);
        // Time ran out in the middle of this document: the rest waits for the next slice.
        if (d->drawNext < d->drawQueue.size()) {
            more = true;
            break;
        }
        d->drawQueue.clear();
        d->drawNext = 0;
        // Sent only when all of a document's queued marks have been drawn.
        emit diagnosticsApplied(d->doc);
    }
    if (more)
        drawTimer->start();
    else
        ScheduleProblemList();
}

void LspModule::DrawOne(DocEntry* d, const Diagnostic& diag, PositionEncoding enc)
{
    CTextView* view = d->view;
    // Both ends are clamped into the view's text by ViewPos.
    long start = ViewPos(view, diag.start, enc);
    long end = ViewPos(view, diag.end, enc);
    if (end < start)
        std::swap(start, end);
    if (end == start) {
        // An empty range is drawn under the character there (or the one
        // before at the end of a line), so it can be seen.
        const long lineEnd = view->Send(Sci::SCI_GETLINEENDPOSITION, view->Send(Sci::SCI_LINEFROMPOSITION, start));
        // Example: in "abc" an empty range at 1 marks the b; at the line's end it marks the last
        // character. At position 0 of an empty line nothing is marked.
        if (start < lineEnd)
            end = view->Send(Sci::SCI_POSITIONAFTER, start);
        else if (start > 0)
            start = view->Send(Sci::SCI_POSITIONBEFORE, start);
    }
    // Severity 1 uses the error look, 2 the warning look, 3 and 4 the information look.
    const int indicator = diag.severity == 1 ? ErrorIndicator : diag.severity == 2 ? WarningIndicator : InfoIndicator;
    view->Send(Sci::SCI_SETINDICATORCURRENT, indicator);
    view->Send(Sci::SCI_INDICATORFILLRANGE, start, end - start);
    const long line = view->Send(Sci::SCI_LINEFROMPOSITION, start);
    const long markers = view->Send(Sci::SCI_MARKERGET, line);
    // A line gets at most one error marker. A warning marker is added only to lines with no marker
    // yet, and information gets no margin marker.
    if (diag.severity == 1 && !(markers & (1 << ErrorMarker)))
        view->Send(Sci::SCI_MARKERADD, line, ErrorMarker);
    else if (diag.severity == 2 && !(markers & ((1 << ErrorMarker) | (1 << WarningMarker))))
        view->Send(Sci::SCI_MARKERADD, line, WarningMarker);
}

void LspModule::ScheduleProblemList()
{
    // Goes through the zero-delay timer, so the list is rebuilt in a later turn.
    listTimer->start();
}

void LspModule::UpdateProblemList()
{
    // A pane its window has taken down is not made again.
    if (quitting || (paneMade && !pane))
        return;
    // Rows keep the server's positions; a row is turned into a place in
    // the text only when it is chosen.
    QVector<PaneRow> rows;
    // Rows follow the host's document order, then each document's sorted diagnostics.
    for (DocumentWindow* doc : host.Documents()) {
        DocEntry* d = Find(doc);
        if (!d || !d->view)
            continue;
        const PositionEncoding enc = d->server->client ? d->server->client->Encoding() : PositionEncoding::Utf16;
        for (const Diagnostic& diag : d->diagnostics) {
            PaneRow row;
            row.path = d->path;
            row.line = diag.start.line;
            row.character = diag.start.character;
            row.encoding = enc;
            row.text = diag.message;
            row.severity = diag.severity;
            rows.append(std::move(row));
        }
    }
    // No pane is made just to say there are no problems.
    if (pane || !rows.isEmpty())
        Pane()->SetProblems(std::move(rows));
}

// ---- requests at the caret ------------------------------------------------------------

QJsonObject LspModule::TextDocumentPosition(DocEntry* d, long position) const
{
    // When no client is running, positions are counted in UTF-16.
    const PositionEncoding enc = d->server->client ? d->server->client->Encoding() : PositionEncoding::Utf16;
    return QJsonObject{{"textDocument", QJsonObject{{"uri", d->uri}}},
                       {"position", WritePosition(ServerPos(d->view, position, enc))}};
}

void LspModule::AskAtCaret(const QString& method, QJsonObject params,
                           std::function<void(DocEntry*, const QJsonValue&)> handler, long* position)
{
    DocEntry* d = Active();
    // Without an attached, served document, the status bar says there is no server.
    if (!d) {
        host.SetStatusText(LoadUiString(str::NoServer));
        return;
    }
    // Edits are flushed first, so the server's text, and the version captured below, match the
    // view.
    SendChanges(d);
    const long pos = d->view->Send(Sci::SCI_GETCURRENTPOS);
    if (position)
        *position = pos;
    const QJsonObject at = TextDocumentPosition(d, pos);
    for (auto it = at.begin(); it != at.end(); ++it)
        params.insert(it.key(), it.value());
    // Every caret request and completion raises the generation, so an older answer is ignored once
    // a newer request is made.
    const int generation = ++requestGeneration;
    const int version = d->version;
    DocumentWindow* doc = d->doc;
    QPointer<CTextView> view = d->view;
    d->server->client->Request(method, params, [=](const QJsonValue& result, const QJsonObject& error) {
        DocEntry* now = Find(doc);
        // Only the newest request counts, and only for the text it was about.
        if (!now || now->view != view || !view || generation != requestGeneration)
            return;
        // An answer is ignored if the text has changed since it was asked for, or if any edit has
        // not been sent yet.
        if (now->version != version || now->dirty)
            return;
        // An error answer only shows its message, cut to 300 characters.
        if (!error.isEmpty()) {
            host.SetStatusText(error.value("message").toString().left(300));
            return;
        }
        handler(now, result);
    });
}

void LspModule::GoToDefinition(bool declaration)
{
    AskAtCaret(declaration ? QStringLiteral("textDocument/declaration") : QStringLiteral("textDocument/definition"),
               QJsonObject(), [this](DocEntry* d, const QJsonValue& result) { ShowLocations(d, result, true); });
}

void LspModule::FindReferences()
{
    // The declaration itself is listed among the references.
    AskAtCaret(QStringLiteral("textDocument/references"),
               QJsonObject{{"context", QJsonObject{{"includeDeclaration", true}}}},
               [this](DocEntry* d, const QJsonValue& result) { ShowLocations(d, result, false); });
}

void LspModule::ShowLocations(DocEntry* d, const QJsonValue& result, bool jump)
{
    const QVector<Place> places = ReadPlaces(result);
    // An empty answer reports "no definition" or "no references", depending on the command.
    if (places.isEmpty()) {
        host.SetStatusText(LoadUiString(jump ? str::NoDefinition : str::NoReferences));
        return;
    }
    const PositionEncoding enc = d->server->client ? d->server->client->Encoding() : PositionEncoding::Utf16;
    // A definition goes straight to the first place. A single place ends there; several are also
    // listed.
    if (jump)
        ShowLocation(places.first().path, places.first().pos.line, places.first().pos.character, enc);
    if (jump && places.size() == 1)
        return;
    // The list shows each place's line; files that are not open are read
    // once each, and only up to a size.
    QHash<QString, QList<QByteArray>> fileLines;
    QVector<PaneRow> rows;
    for (const Place& p : places) {
        if (rows.size() >= ResultsPane::kMaxRows)
            break;
        PaneRow row;
        row.path = p.path;
        row.line = p.pos.line;
        QByteArray line;
        CTextView* openView = nullptr;
        // The text of an open document is read from its view. If several documents share the path,
        // the last one wins.
        for (DocumentWindow* doc : host.Documents())
            if (doc->FilePath() == p.path && doc->TextView())
                openView = doc->TextView();
        if (openView) {
            if (p.pos.line < openView->Send(Sci::SCI_GETLINECOUNT))
                line = openView->TextRange(openView->Send(Sci::SCI_POSITIONFROMLINE, p.pos.line),
                                           openView->Send(Sci::SCI_GETLINEENDPOSITION, p.pos.line));
        } else {
            auto it = fileLines.find(p.path);
            if (it == fileLines.end()) {
                QList<QByteArray> lines;
                QFile file(p.path);
                // Each file that is not open is read once. After 2000 different files, no more are
                // read and their lines stay empty.
                if (fileLines.size() < 2000 && file.open(QIODevice::ReadOnly))
                    lines = file.read(kMaxReadForLines).split('\n');
                it = fileLines.insert(p.path, lines);
            }
            line = it->value(p.pos.line);
            if (line.endsWith('\r'))
                line.chop(1);
        }
        // The character is turned into a byte offset within the line, so the row's encoding is
        // UTF-8 whatever the server used.
        row.character = int(OffsetInLine(line.constData(), line.size(), p.pos.character, enc));
        row.encoding = PositionEncoding::Utf8;
        row.text = QString::fromUtf8(line).trimmed();
        rows.append(row);
    }
    Pane()->SetReferences(std::move(rows));
    // Pane() above has made the pane, so the member is set here.
    pane->ShowReferences();
}

void LspModule::ShowLocation(const QString& path, int line, int character, PositionEncoding enc)
{
    DocumentWindow* doc = nullptr;
    for (DocumentWindow* open : host.Documents())
        if (open->FilePath() == path)
            doc = open;
    // A file already open is activated. Otherwise it is opened through the host, and nothing moves
    // if that fails.
    if (doc)
        doc->Activate();
    else
        doc = host.OpenFile(path, EncodingDetect, true);
    if (!doc || !doc->TextView())
        return;
    CTextView* view = doc->TextView();
    const long pos = ViewPos(view, Position{line, character}, enc);
    view->ShowLine(line + 1);
    view->Send(Sci::SCI_GOTOPOS, pos);
}

void LspModule::ShowCallTip(CTextView* view, long position, const QString& text)
{
    // An empty text shows nothing and leaves any tip as it is.
    if (text.isEmpty())
        return;
    view->SendStr(Sci::SCI_CALLTIPSHOW, uintptr_t(position), text.toUtf8().constData());
    // Every attached entry on this view is marked, so dwell end, ')' and the next dwell treat the
    // tip as this module's.
    for (auto& [doc, d] : documents)
        if (d->view == view)
            d->ourCallTip = true;
}

void LspModule::OnDwell(DocEntry* d, long position)
{
    // A negative position means the mouse rests outside the text.
    if (position < 0 || !d->view || !d->server->client)
        return;
    if (d->view->Send(Sci::SCI_CALLTIPACTIVE) && !d->ourCallTip)
        return;   // the typing aids' call tip stays
    const PositionEncoding enc = d->server->client->Encoding();
    QStringList messages;
    // An empty problem range covers one character, so a problem from 10 to 10 matches a mouse
    // resting at 10.
    for (const Diagnostic& diag : d->diagnostics) {
        const long s = ViewPos(d->view, diag.start, enc);
        const long e = std::max(ViewPos(d->view, diag.end, enc), s + 1);
        if (position >= s && position < e)
            messages.append(diag.message);
    }
    // Problems under the mouse win, and no hover is asked for.
    if (!messages.isEmpty()) {
        ShowCallTip(d->view, position, messages.join(QLatin1Char('\n')).left(kMaxCallTipChars));
        return;
    }
    // Hover is asked only when the server offers it and the text it has matches the view.
    if (!d->server->client->Supports(QStringLiteral("hoverProvider")) || d->dirty)
        return;
    const int version = d->version;
    DocumentWindow* doc = d->doc;
    QPointer<CTextView> view = d->view;
    d->server->client->Request(QStringLiteral("textDocument/hover"), TextDocumentPosition(d, position),
                               [=](const QJsonValue& result, const QJsonObject&) {
                                   DocEntry* now = Find(doc);
                                   if (!now || now->view != view || !view || now->version != version || now->dirty)
                                       return;
                                   // The tip is shown only if the mouse is still over the view
                                   // when the answer arrives.
                                   if (!view->underMouse())
                                       return;
                                   ShowCallTip(view, position, HoverText(result.toObject().value("contents")));
                               });
}

void LspModule::ShowHover()
{
    long position = 0;
    AskAtCaret(QStringLiteral("textDocument/hover"), QJsonObject(),
               [this](DocEntry* d, const QJsonValue& result) {
                   // The caret is read again when the answer arrives. A problem whose range ends
                   // right at the caret also counts here.
                   const long pos = d->view->Send(Sci::SCI_GETCURRENTPOS);
                   QString text = HoverText(result.toObject().value("contents"));
                   const PositionEncoding enc = d->server->client->Encoding();
                   for (const Diagnostic& diag : d->diagnostics) {
                       const long s = ViewPos(d->view, diag.start, enc);
                       const long e = std::max(ViewPos(d->view, diag.end, enc), s + 1);
                       if (pos >= s && pos <= e)
                           text = diag.message + (text.isEmpty() ? QString() : QStringLiteral("\n") + text);
                   }
                   ShowCallTip(d->view, pos, text);
               },
               &position);
}

void LspModule::GoToProblem(bool forward)
{
    DocEntry* d = Active();
    if (!d)
        return;
    if (d->diagnostics.isEmpty()) {
        host.SetStatusText(LoadUiString(str::NoProblems));
        return;
    }
    const PositionEncoding enc = d->server->client->Encoding();
    const long caret = d->view->Send(Sci::SCI_GETCURRENTPOS);
    const Diagnostic* chosen = nullptr;
    long chosenPos = 0;
    QVector<long> starts;
    // Problem starts are converted once, all with the server's encoding.
    for (const Diagnostic& diag : d->diagnostics)
        starts.append(ViewPos(d->view, diag.start, enc));
    // The list is sorted by position: the first after the caret (or the last
    // before it), wrapping around at the ends.
    if (forward) {
        // Example: starts 10, 50 and 90 with the caret at 50 go forward to 90; with the caret at
        // 95 they wrap to 10; going back from 10 wraps to 90.
        for (int i = 0; i < starts.size() && !chosen; ++i)
            if (starts[i] > caret)
                chosen = &d->diagnostics[i], chosenPos = starts[i];
        if (!chosen)
            chosen = &d->diagnostics.first(), chosenPos = starts.first();
    } else {
        for (int i = starts.size() - 1; i >= 0 && !chosen; --i)
            if (starts[i] < caret)
                chosen = &d->diagnostics[i], chosenPos = starts[i];
        if (!chosen)
            chosen = &d->diagnostics.last(), chosenPos = starts.last();
    }
    const long line = d->view->Send(Sci::SCI_LINEFROMPOSITION, chosenPos);
    d->view->Send(Sci::SCI_ENSUREVISIBLEENFORCEPOLICY, line);
    d->view->Send(Sci::SCI_GOTOPOS, chosenPos);
    // The status bar gets the first 300 characters, with line breaks turned into spaces.
    host.SetStatusText(chosen->message.left(300).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    ShowCallTip(d->view, chosenPos, chosen->message.left(kMaxCallTipChars));
}

// ---- completion and signature help ------------------------------------------------------

void LspModule::Complete()
{
    DocEntry* d = Active();
    if (!d)
        return;
    const long caret = d->view->Send(Sci::SCI_GETCURRENTPOS);
    // The word start is found before the changes are sent. It marks the text the list will
    // replace.
    const long start = d->view->Send(Sci::SCI_WORDSTARTPOSITION, caret, 1);
    SendChanges(d);
    DocumentWindow* doc = d->doc;
    QPointer<CTextView> view = d->view;
    // Completion shares the generation counter with caret requests, so either one makes the
    // other's older answer stale.
    const int generation = ++requestGeneration;
    QJsonObject params = TextDocumentPosition(d, caret);
    // Trigger kind 1 marks a completion asked for by the user or by a trigger character.
    params.insert("context", QJsonObject{{"triggerKind", 1}});
    d->server->client->Request(QStringLiteral("textDocument/completion"), params,
                               [=](const QJsonValue& result, const QJsonObject&) {
                                   DocEntry* now = Find(doc);
                                   if (!now || now->view != view || !view || generation != requestGeneration)
                                       return;
                                   OnCompletion(now, start, result);
                               });
}

void LspModule::OnCompletion(DocEntry* d, long start, const QJsonValue& result)
{
    CTextView* view = d->view;
    // Typing went on while the server worked: the list still fits while the
    // caret stays on the word it was asked for.
    const long caret = view->Send(Sci::SCI_GETCURRENTPOS);
    // Example: a list asked for at word start 40 is still shown with the caret at 43 on the same
    // line. If the caret moved before 40 or to another line, it is dropped.
    if (caret < start || view->Send(Sci::SCI_LINEFROMPOSITION, caret) != view->Send(Sci::SCI_LINEFROMPOSITION, start))
        return;
    // The prefix is what was typed since the word started; it selects the api and document words.
    const QByteArray prefix = view->TextRange(start, caret);
    const QJsonArray items = result.isArray() ? result.toArray() : result.toObject().value("items").toArray();
    QStringList list;
    QSet<QString> seen;
    // The previous list's server items are forgotten before the new list is built.
    d->completionItems.clear();
    for (const QJsonValue& v : items) {
        if (list.size() >= kMaxCompletionItems)
            break;
        const QJsonObject item = v.toObject();
        QString shown = item.value("label").toString().trimmed();
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Some servers put a marker before the name (include insertions).
        while (!shown.isEmpty() && !shown.at(0).isLetterOrNumber() && shown.at(0) != QLatin1Char('_'))
            shown.remove(0, 1);
        // A label such as "+foo" shows as "foo". Empty labels and repeats are skipped, and the
        // first item with a given text is kept.
        if (shown.isEmpty() || seen.contains(shown))
            continue;
        seen.insert(shown);
        d->completionItems.insert(shown, item);
        list.append(shown);
    }
    // Then the api file's words and the document's own.
    if (view->TypingAids() && !prefix.isEmpty()) {
        int added = 0;
        // Api entries are cut at '(', so only the name is offered, without its argument list.
        for (std::string_view entry : view->TypingAids()->Apis().Matches(prefix.toStdString(), view->Aids().autoCompleteIgnoreCase, '(', false)) {
            const QString word = QString::fromUtf8(ApiList::Cut(entry, '(').data(), int(ApiList::Cut(entry, '(').size()));
            if (added >= kMaxExtraWords)
                break;
            if (!word.isEmpty() && !seen.contains(word)) {
                seen.insert(word);
                list.append(word);
                ++added;
            }
        }
    }
    if (!prefix.isEmpty()) {
        const long scan = std::min<long>(view->TextLength(), kWordScanBytes);
        const QByteArray text(CharacterPointer(view), scan);
        const QByteArray wordChars = QByteArray::fromStdString(view->Aids().wordCharacters);
        int added = 0;
        // Bytes from 0x80 up count as word characters, so words in UTF-8 are taken whole.
        auto isWord = [&wordChars](char c) { return wordChars.contains(c) || (static_cast<unsigned char>(c) >= 0x80); };
        // Each occurrence of the prefix that starts a word is taken up to the word's end. Example:
        // prefix "ma" in "max main ma" adds "max" and "main".
        for (qsizetype at = text.indexOf(prefix); at >= 0 && added < kMaxExtraWords; at = text.indexOf(prefix, at + 1)) {
            if (at > 0 && isWord(text[at - 1]))
                continue;
            qsizetype end = at + prefix.size();
            while (end < text.size() && isWord(text[end]))
                ++end;
            // The word being typed (starting at `start`) and a word equal to the prefix are both
            // left out.
            if (at == start || end - at == prefix.size())
                continue;
            const QString word = QString::fromUtf8(text.mid(at, end - at));
            if (!seen.contains(word)) {
                seen.insert(word);
                list.append(word);
                ++added;
            }
        }
    }
    if (list.isEmpty())
        return;
    // The list keeps the server's order; items may hold blanks and "?", so
    // other separators are used while it is handed over.
    view->Send(Sci::SCI_AUTOCSETSEPARATOR, '\n');
    view->Send(Sci::SCI_AUTOCSETTYPESEPARATOR, 0x1E);
    view->Send(Sci::SCI_AUTOCSETORDER, Sci::SC_ORDER_CUSTOM);
    // The typed length (caret minus start) is passed, so the list selects the matching entry at
    // once.
    view->SendStr(Sci::SCI_AUTOCSHOW, uintptr_t(caret - start), list.join(QLatin1Char('\n')).toUtf8().constData());
    view->Send(Sci::SCI_AUTOCSETSEPARATOR, ' ');
    view->Send(Sci::SCI_AUTOCSETTYPESEPARATOR, '?');
    view->Send(Sci::SCI_AUTOCSETORDER, Sci::SC_ORDER_PRESORTED);
    d->completionStart = start;
    d->completionActive = true;
}

void LspModule::OnCompletionChosen(DocEntry* d, const QString& text)
{
    // Handles only lists this module showed, once each.
    if (!d->completionActive || !d->view)
        return;
    d->completionActive = false;
    auto it = d->completionItems.constFind(text);
    if (it == d->completionItems.constEnd())
        return;   // a word of the api or the document: the view inserts it
    const QJsonObject item = *it;
    CTextView* view = d->view;
    // The view's own insertion is cancelled; this function writes the item itself.
    view->Send(Sci::SCI_AUTOCCANCEL);
    const PositionEncoding enc = d->server->client ? d->server->client->Encoding() : PositionEncoding::Utf16;
    const long caret = view->Send(Sci::SCI_GETCURRENTPOS);
    const QJsonObject textEdit = item.value("textEdit").toObject();
    const bool snippet = item.value("insertTextFormat").toInt(1) == 2;
    QString insert = item.value("insertText").toString();
    if (insert.isEmpty())
        insert = text;
    // By default the item replaces the text from the word's start to the caret with insertText, or
    // with the label when there is none.
    long start = d->completionStart, end = caret;
    if (!textEdit.isEmpty()) {
        Position s, e;
        // An edit range replaces that span. "range" is tried first, then the "replace" of an
        // insert-and-replace edit. The end is at least the caret, because typing may have run past
        // the server's range.
        if (ReadRange(textEdit.value("range"), &s, &e) || ReadRange(textEdit.value("replace"), &s, &e)) {
            start = ViewPos(view, s, enc);
            end = std::max(ViewPos(view, e, enc), caret);
        }
        insert = textEdit.value("newText").toString();
    }
    if (snippet) {
        // Placeholders are not offered: "${1:x}" keeps x, "$1" goes.
        static const QRegularExpression placeholder(QStringLiteral("\\$\\{\\d+:?([^}]*)\\}|\\$\\d+"));
        // Example: "foo(${1:x}, $2)" becomes "foo(x, )".
        insert.replace(placeholder, QStringLiteral("\\1"));
    }
    QVector<TextEdit> edits;
    const QByteArray bytes = insert.toUtf8();
    edits.append(TextEdit{ServerPos(view, start, enc), ServerPos(view, end, enc), bytes});
    for (const TextEdit& extra : ReadEdits(item.value("additionalTextEdits").toArray()))
        edits.append(extra);
    // The caret goes after the inserted text; edits before it move it.
    long shift = 0;
    // Only extra edits that end at or before the start move the caret. Example: an edit adding 20
    // bytes at the top of the file, with start 500, puts the caret at 520 plus the inserted
    // length.
    for (int i = 1; i < edits.size(); ++i) {
        const long s = ViewPos(view, edits[i].start, enc), e = ViewPos(view, edits[i].end, enc);
        if (e <= start)
            shift += edits[i].text.size() - (e - s);
    }
    // Overlapping edits change nothing, and the caret is left where it was.
    if (ApplyEdits(view, edits, enc)) {
        view->Send(Sci::SCI_GOTOPOS, start + shift + bytes.size());
        ScheduleChange(d);
    }
}

void LspModule::OnCharAdded(DocEntry* d, int ch)
{
    LspClient* client = d->server->client;
    // Only typing in the active view is acted on.
    if (!client || !d->view || host.ActiveTextView() != d->view)
        return;
    const QString typed = QChar(ch);
    const QJsonObject completion = client->Capabilities().value("completionProvider").toObject();
    // A completion trigger character takes precedence over signature help.
    if (completion.value("triggerCharacters").toArray().contains(typed)) {
        Complete();
        return;
    }
    const QJsonObject signature = client->Capabilities().value("signatureHelpProvider").toObject();
    if (signature.value("triggerCharacters").toArray().contains(typed) ||
        signature.value("retriggerCharacters").toArray().contains(typed)) {
        AskAtCaret(QStringLiteral("textDocument/signatureHelp"), QJsonObject(),
                   [this](DocEntry* now, const QJsonValue& result) { OnSignatureHelp(now, result); });
    } else if (ch == ')' && d->ourCallTip) {
        d->view->Send(Sci::SCI_CALLTIPCANCEL);
        d->ourCallTip = false;
    }
}

void LspModule::OnSignatureHelp(DocEntry* d, const QJsonValue& result)
{
    const QJsonObject help = result.toObject();
    const QJsonArray signatures = help.value("signatures").toArray();
    if (signatures.isEmpty())
        return;
    // An activeSignature outside the list is clamped into it; a missing one means the first.
    const int active = std::clamp(help.value("activeSignature").toInt(0), 0, int(signatures.size()) - 1);
    const QJsonObject signature = signatures.at(active).toObject();
    const QString label = signature.value("label").toString().left(kMaxCallTipChars);
    // The signature's own activeParameter wins over the one given for the whole answer.
    const int parameter = signature.value("activeParameter").toInt(help.value("activeParameter").toInt(0));
    const QJsonArray parameters = signature.value("parameters").toArray();
    int hlStart = 0, hlEnd = 0;
    if (parameter >= 0 && parameter < parameters.size()) {
        const QJsonValue pl = parameters.at(parameter).toObject().value("label");
        int from = -1, to = -1;
        // Example: in "f(int a, char b)", the parameter "char b", given either as [9,15] or as
        // that string, highlights characters 9 to 15.
        if (pl.isArray()) {
            // Offsets in UTF-16 units of the label, which a QString counts too.
            from = pl.toArray().at(0).toInt(-1);
            to = pl.toArray().at(1).toInt(-1);
        } else if (pl.isString() && !pl.toString().isEmpty()) {
            from = label.indexOf(pl.toString());
            to = from < 0 ? -1 : from + int(pl.toString().size());
        }
        if (from >= 0 && to >= from && to <= label.size()) {
            // The offsets become UTF-8 byte counts of the label's prefix, because the call tip
            // counts bytes. Any character outside ASCII before the parameter moves both ends.
            hlStart = int(label.left(from).toUtf8().size());
            hlEnd = int(label.left(to).toUtf8().size());
        }
    }
    const long caret = d->view->Send(Sci::SCI_GETCURRENTPOS);
    ShowCallTip(d->view, caret, label);
    if (hlEnd > hlStart)
        d->view->Send(Sci::SCI_CALLTIPSETHLT, hlStart, hlEnd);
}

// ---- document symbols ------------------------------------------------------------------

namespace {

QString SymbolKindName(int kind)
{
    // The table is indexed by LSP symbol kind numbers from 1 up. 0, negative values and numbers
    // past the end give "symbol".
    static const char* const kNames[] = {
        "", "file", "module", "namespace", "package", "class", "method", "property", "field",
        "constructor", "enum", "interface", "function", "variable", "constant", "string", "number",
        "boolean", "array", "object", "key", "null", "enum member", "struct", "event", "operator",
        "type parameter",
    };
    return QString::fromLatin1(kind > 0 && kind < int(std::size(kNames)) ? kNames[kind] : "symbol");
}

// DocumentSymbol trees (children nested) or flat SymbolInformation lists.
void FlattenSymbols(const QJsonArray& array, const QString& container, int depth, QVector<SourceSymbol>* out)
{
    for (const QJsonValue& v : array) {
        // Flattening stops at 100000 symbols or below nesting depth 64, so a huge or deeply nested
        // answer cannot grow without end.
        if (out->size() >= 100000 || depth > 64)
            return;
        const QJsonObject o = v.toObject();
        SourceSymbol s;
        s.name = o.value("name").toString();
        s.kind = SymbolKindName(o.value("kind").toInt());
        Position start, end;
        // A flat entry has "location" and names its own container. A tree entry takes its line
        // from selectionRange, falling back to range, and is contained in its parent's name.
        if (o.contains("location")) {
            s.container = o.value("containerName").toString();
            ReadRange(o.value("location").toObject().value("range"), &start, &end);
        } else {
            s.container = container;
            if (!ReadRange(o.value("selectionRange"), &start, &end))
                ReadRange(o.value("range"), &start, &end);
        }
        s.line = start.line;
        out->append(s);
        // Children follow their parent in the output; a flat list has no children, so this
        // recursion returns at once.
        FlattenSymbols(o.value("children").toArray(), s.name, depth + 1, out);
    }
}

} // namespace

bool LspModule::RequestSymbols(DocumentWindow* doc, QObject* receiver, Callback done)
{
    // The Symbol pane may ask before this module has heard of the document.
    if (!Find(doc))
        Attach(doc);
    DocEntry* d = Find(doc);
    // False for documents that cannot be attached or whose server has no client, so the pane tags
    // them itself.
    if (!d || !d->view || !d->server->client)
        return false;
    LspClient* client = d->server->client;
    const QString capability = QStringLiteral("documentSymbolProvider");
    // Once the server has answered, a missing symbol capability refuses the request at once.
    if (client->IsReady() && !client->Supports(capability))
        return false;
    QPointer<QObject> target = receiver;
    // Asks only when the receiver, the document, its view and a client all still exist. The answer
    // is checked against the version it was asked for.
    auto ask = [this, doc, target, done, capability] {
        DocEntry* d = Find(doc);
        if (!target || !d || !d->view || !d->server->client)
            return;
        if (!d->server->client->Supports(capability)) {
            done({});   // the server turned out not to offer symbols
            return;
        }
        SendChanges(d);
        const int version = d->version;
        QPointer<CTextView> view = d->view;
        d->server->client->Request(QStringLiteral("textDocument/documentSymbol"),
                                   QJsonObject{{"textDocument", QJsonObject{{"uri", d->uri}}}},
                                   [=](const QJsonValue& result, const QJsonObject&) {
                                       DocEntry* now = Find(doc);
                                       if (!target || !now || now->view != view || !view || now->version != version)
                                           return;
                                       // An error answer gives no symbols: the pane tags the file itself.
                                       QVector<SourceSymbol> symbols;
                                       // An error answer or a result that is not a list gives an
                                       // empty list, and done still runs.
                                       FlattenSymbols(result.toArray(), QString(), 0, &symbols);
                                       // Sorting by line keeps each line's symbols in the server's
                                       // order.
                                       std::stable_sort(symbols.begin(), symbols.end(),
                                                        [](const SourceSymbol& a, const SourceSymbol& b) { return a.line < b.line; });
                                       done(symbols);
                                   });
    };
    if (client->IsReady()) {
        ask();
    } else {
        // Capabilities are known once the server has answered "initialize".
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(client, &LspClient::initialized, this, [once, ask] {
            QObject::disconnect(*once);
            ask();
        });
    }
    return true;
}

// ---- rename and format -------------------------------------------------------------------

void LspModule::RenameAtCaret()
{
    DocEntry* d = Active();
    if (!d)
        return;
    bool ok = false;
    const QString name = QInputDialog::getText(host.Window(), LoadUiString(str::RenameTitle),
                                               LoadUiString(str::RenameLabel), QLineEdit::Normal,
                                               QString::fromUtf8(d->view->WordAtCaret()), &ok)
                             .trimmed();
    // The document is looked up again after the modal dialog, because it may have been closed
    // while the dialog was open.
    if (!ok || name.isEmpty() || !Find(d->doc))
        return;
    Rename(d->doc, d->view->Send(Sci::SCI_GETCURRENTPOS), name);
}

void LspModule::Rename(DocumentWindow* doc, long position, const QString& newName)
{
    DocEntry* d = Find(doc);
    if (!d || !d->view || !d->server->client)
        return;
    // Edits are flushed first, so the rename is asked about the text the server has.
    SendChanges(d);
    QJsonObject params = TextDocumentPosition(d, position);
    params.insert("newName", newName);
    const int version = d->version;
    QPointer<CTextView> view = d->view;
    d->server->client->Request(QStringLiteral("textDocument/rename"), params,
                               [=](const QJsonValue& result, const QJsonObject& error) {
                                   DocEntry* now = Find(doc);
                                   // The answer is applied only to unchanged text with no unsent
                                   // edits.
                                   if (!now || now->view != view || !view || now->version != version || now->dirty)
                                       return;
                                   if (!error.isEmpty()) {
                                       host.SetStatusText(FormatUi(LoadUiString(str::RenameFailed),
                                                                   {error.value("message").toString().left(300)}));
                                       return;
                                   }
                                   QStringList skipped;
                                   if (!result.isObject())
                                       return;
                                   ApplyWorkspaceEdit(now, result.toObject(), &skipped);
                               });
}

bool LspModule::ApplyWorkspaceEdit(DocEntry* origin, const QJsonObject& edit, QStringList* skipped)
{
    // The origin server's encoding is used for every file in the edit.
    const PositionEncoding enc = origin->server->client ? origin->server->client->Encoding() : PositionEncoding::Utf16;
    struct FileEdits {
        QString path;
        int version = -1;   // -1: any
        QVector<TextEdit> edits;
    };
    QVector<FileEdits> files;
    // documentChanges is used when present; the older "changes" map is used otherwise.
    if (edit.value("documentChanges").isArray()) {
        for (const QJsonValue& v : edit.value("documentChanges").toArray()) {
            const QJsonObject change = v.toObject();
            // Entries with a "kind" (create, rename or delete) are listed as skipped.
            if (change.contains("kind")) {
                // Creating, renaming or deleting files is not done here.
                skipped->append(UriToPath(change.value("uri").toString()));
                continue;
            }
            const QJsonObject id = change.value("textDocument").toObject();
            FileEdits f;
            f.path = UriToPath(id.value("uri").toString());
            // A missing or null version accepts the file's text at any version.
            f.version = id.value("version").isDouble() ? id.value("version").toInt() : -1;
            f.edits = ReadEdits(change.value("edits").toArray());
            if (!f.path.isEmpty())
                files.append(f);
        }
    } else {
        const QJsonObject changes = edit.value("changes").toObject();
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            FileEdits f;
            f.path = UriToPath(it.key());
            f.edits = ReadEdits(it.value().toArray());
            if (!f.path.isEmpty())
                files.append(f);
        }
    }
    int changed = 0;
    QJsonArray written;
    for (const FileEdits& f : files) {
        DocumentWindow* open = nullptr;
        for (DocumentWindow* doc : host.Documents())
            if (doc->FilePath() == f.path)
                open = doc;
        if (open) {
            DocEntry* d = Find(open);
            CTextView* view = open->TextView();
            const bool stale = f.version >= 0 && d && d->version != f.version;
            // An open file is skipped when it has no view, is read-only, is at another version
            // than the edit names, or has overlapping edits.
            if (!view || view->IsReadOnly() || stale || !ApplyEdits(view, f.edits, enc)) {
                skipped->append(f.path);
                continue;
            }
            // A view that is not on screen reports no changes by itself.
            if (d)
                ScheduleChange(d);
            ++changed;
            continue;
        }
        // A file that is not open is read into a view of its own and saved
        // the way the editor saves every file (a complete new file renamed
        // over the old one), keeping its encoding and line ends.
        CTextView scratch;
        if (!scratch.OpenDocument(f.path, EncodingDetect) || scratch.ReadOnlyOnOpen() ||
            !ApplyEdits(&scratch, f.edits, enc) || !scratch.SaveDocument(f.path)) {
            skipped->append(f.path);
            continue;
        }
        ++changed;
        // Files saved here are reported back to the server as changed (type 2).
        written.append(QJsonObject{{"uri", PathToUri(f.path)}, {"type", 2}});
    }
    if (!written.isEmpty() && origin->server->client)
        origin->server->client->Notify(QStringLiteral("workspace/didChangeWatchedFiles"),
                                       QJsonObject{{"changes", written}});
    // The status shows either the number of files changed or the paths that were skipped.
    if (skipped->isEmpty())
        host.SetStatusText(FormatUi(LoadUiString(str::RenameDone), {QString::number(changed)}));
    else
        host.SetStatusText(FormatUi(LoadUiString(str::RenameSkipped), {skipped->join(QStringLiteral(", "))}));
    emit editsApplied(changed);
    // True only when no file was skipped.
    return skipped->isEmpty();
}

void LspModule::Format(bool selectionOnly)
{
    DocEntry* d = Active();
    if (!d)
        return;
    // Edits are flushed first; the version captured below is the one the server formats.
    SendChanges(d);
    CTextView* view = d->view;
    const PositionEncoding enc = d->server->client->Encoding();
    // The formatting options follow the view: its tab width, and spaces whenever tabs are off.
    QJsonObject params{{"textDocument", QJsonObject{{"uri", d->uri}}},
                       {"options", QJsonObject{{"tabSize", int(view->Send(Sci::SCI_GETTABWIDTH))},
                                               {"insertSpaces", view->Send(Sci::SCI_GETUSETABS) == 0}}}};
    QString method = QStringLiteral("textDocument/formatting");
    if (selectionOnly) {
        method = QStringLiteral("textDocument/rangeFormatting");
        // The selection's ends are sent in the server's encoding as the range to format.
        params.insert("range", QJsonObject{{"start", WritePosition(ServerPos(view, view->Send(Sci::SCI_GETSELECTIONSTART), enc))},
                                           {"end", WritePosition(ServerPos(view, view->Send(Sci::SCI_GETSELECTIONEND), enc))}});
    }
    const int version = d->version;
    DocumentWindow* doc = d->doc;
    QPointer<CTextView> guard = view;
    d->server->client->Request(method, params, [=](const QJsonValue& result, const QJsonObject& error) {
        DocEntry* now = Find(doc);
        // Formatting is applied only if the text is unchanged since the request and has no unsent
        // edits.
        if (!now || now->view != guard || !guard || now->version != version || now->dirty)
            return;
        if (!error.isEmpty()) {
            host.SetStatusText(error.value("message").toString().left(300));
            return;
        }
        // A null answer or an empty list changes nothing; overlapping edits are refused as a
        // whole.
        const QVector<TextEdit> edits = ReadEdits(result.toArray());
        if (!edits.isEmpty() && ApplyEdits(guard, edits, enc)) {
            ScheduleChange(now);
            emit editsApplied(1);
        }
    });
}

} // namespace lsp
