/*
 * Connects the Symbol pane, the Search Symbol dialog and the pane's context-menu commands to the
 * host. The constructor places the pane, registers the commands and routes document events to
 * Track, Forget and ShowActive. Track does nothing until the pane's first show sets paneShown; at
 * that point every open document is tracked. Existing trees are refreshed, new ones are made only
 * when Track is called with create, and documents that cannot be tagged lose their tree.
 * SearchSymbols runs one modal dialog at a time and moves to a line only if the document and its
 * view still exist afterwards.
 */
#include "symbols/SymbolsModule.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include "host/FrameHost.h"
#include "config/CommandIds.h"
#include "config/LanguageConfig.h"
#include "config/StringTable.h"
#include "editor/TextView.h"
#include "host/LazyPane.h"
#include "symbols/FunctionDocker.h"
#include "symbols/JumpToDialog.h"
#include "symbols/TagsTreeCtrl.h"

namespace {

// Passed to the pane and the dialog as their ANSI flag; every other encoding counts as not ANSI.
bool IsAnsi(DocumentWindow* doc)
{
    return doc->Encoding() == EncodingAnsi;
}

// A document whose file the tagger can read: a text view and a real path.
bool Taggable(DocumentWindow* doc)
{
    return doc && doc->TextView() && !doc->IsUntitled();
}

} // namespace

SymbolsModule::SymbolsModule(FrameHost& host, QObject* parent)
    : QObject(parent), host(host), docker(new CFunctionDocker)
{
    host.SetPaneWidget(cmd::PaneSymbol, docker);
    // On the first show, trees are made for the documents then open (create is true), and the
    // active one is shown.
    OnFirstShow(docker, [this] {
        paneShown = true;
        for (DocumentWindow* doc : this->host.Documents())
            Track(doc, true);
        ShowActive(this->host.ActiveDocument());
    });

    CommandRegistry& commands = host.Commands();
    // Enabled only when the active document can be tagged; never checked.
    commands.Register(
        cmd::SearchSymbol, [this](int, bool) { SearchSymbols(); },
        [this](int) { return CommandState{Taggable(this->host.ActiveDocument()), false}; })
        .Text("Search &Symbol...").Help("Search for a symbol\nSearch Symbol").Keys("F6");
    commands.RegisterRange(
        cmd::SymbolByType, cmd::SymbolByLine,
        [this](int id, bool) {
            if (CTagsTreeCtrl* tree = docker ? docker->CurrentTree() : nullptr)
                tree->SetGrouping(id - cmd::SymbolByType);
        },
        [this](int id) {
            CTagsTreeCtrl* tree = docker ? docker->CurrentTree() : nullptr;
            // Enabled while the current tree has items; checked when its grouping matches the id.
            return CommandState{tree && !tree->IsEmpty(), tree && tree->Grouping() == id - cmd::SymbolByType};
        });
    commands.RegisterRange(
        cmd::SymbolCollapseAll, cmd::SymbolExpandAll,
        [this](int id, bool) {
            if (CTagsTreeCtrl* tree = docker ? docker->CurrentTree() : nullptr)
                tree->ExpandChains(id == cmd::SymbolExpandAll);
        },
        [this](int) {
            CTagsTreeCtrl* tree = docker ? docker->CurrentTree() : nullptr;
            return CommandState{tree && !tree->IsEmpty(), false};
        });

    connect(docker, &CFunctionDocker::symbolChosen, this, &SymbolsModule::GoToLine);
    connect(docker, &CFunctionDocker::contextMenuWanted, this, &SymbolsModule::ContextMenu);
    // Only a failed tag run is reported, in the status bar.
    connect(docker, &CFunctionDocker::tagsReady, this, [this](DocumentWindow*, bool ok) {
        if (!ok)
            this->host.SetStatusText(TaggerFailureText());
    });

    DocumentEvents& events = host.Events();
    connect(&events, &DocumentEvents::documentLoaded, this, [this](DocumentWindow* doc) { Track(doc, true); });
    // A reload refreshes an existing tree but never makes one (create is false).
    connect(&events, &DocumentEvents::documentReloaded, this, [this](DocumentWindow* doc) { Track(doc, false); });
    // A replacement without a text view, such as a hex view, loses its tree.
    connect(&events, &DocumentEvents::viewReplaced, this, [this](DocumentWindow* doc) {
        if (doc && doc->TextView())
            Track(doc, true);
        else
            Forget(doc);
    });
    // Saving may make a first tree, for example when an untitled document gains a path.
    connect(&events, &DocumentEvents::documentSaved, this, [this](DocumentWindow* doc, bool) { Track(doc, true); });
    connect(&events, &DocumentEvents::languageChanged, this, [this](DocumentWindow* doc) {
        // Only an existing tree is rebuilt, so the new language's lexer is used.
        if (HasTree(doc))
            Track(doc, false);
    });
    connect(&events, &DocumentEvents::documentClosed, this, &SymbolsModule::Forget);
    connect(&events, &DocumentEvents::activeDocumentChanged, this, &SymbolsModule::ShowActive);
}

SymbolsModule::~SymbolsModule()
{
    delete dialog;
    // The frame owns the pane once it has placed it; a pane never placed is ours.
    if (docker && !docker->parent())
        delete docker;
}

CFunctionDocker* SymbolsModule::Docker() const
{
    return docker;
}

CJumpToDialog* SymbolsModule::OpenDialog() const
{
    return dialog;
}

std::string SymbolsModule::LexerOf(DocumentWindow* doc)
{
    CTextView* view = doc ? doc->TextView() : nullptr;
    if (!view)
        return std::string();
    // The language table's lexer is used when the view's index is within the table.
    if (g_languageConfig && view->LanguageIndex() >= 0 && view->LanguageIndex() < g_languageConfig->LanguageCount())
        return g_languageConfig->Language(view->LanguageIndex()).lexer;
    // Without a language table (tests, a failed start-up) the component
    // still knows the lexer it was given.
    const long length = view->Send(QsciScintillaBase::SCI_GETLEXERLANGUAGE, 0, 0);
    if (length <= 0)
        return std::string();
    std::string name(size_t(length) + 1, '\0');
    view->Send(QsciScintillaBase::SCI_GETLEXERLANGUAGE, 0, reinterpret_cast<intptr_t>(name.data()));
    name.resize(size_t(length));
    // The "null" lexer counts as no lexer.
    return name == "null" ? std::string() : name;
}

bool SymbolsModule::HasTree(DocumentWindow* doc) const
{
    return docker && docker->Tree(doc);
}

void SymbolsModule::Track(DocumentWindow* doc, bool create)
{
    // Before the pane's first show, every call returns here, so no tag run starts.
    if (!docker || !doc || !paneShown)
        return;
    if (!Taggable(doc)) {
        Forget(doc);
        return;
    }
    const QString path = doc->FilePath();
    const std::string lexer = LexerOf(doc);
    // An existing tree is refreshed. Otherwise a tree is made only when create is set, and it is
    // shown if the document is active.
    if (HasTree(doc)) {
        docker->RefreshDocument(doc, path, lexer, IsAnsi(doc));
    } else if (create) {
        docker->AddDocument(doc, path, lexer, IsAnsi(doc), doc == host.ActiveDocument());
    }
}

void SymbolsModule::Forget(DocumentWindow* doc)
{
    if (docker)
        docker->RemoveDocument(doc);
}

void SymbolsModule::ShowActive(DocumentWindow* doc)
{
    if (docker)
        docker->ShowDocument(doc);
}

void SymbolsModule::GoToLine(int line)
{
    if (CTextView* view = host.ActiveTextView())
        view->ShowLine(line);
}

void SymbolsModule::SearchSymbols()
{
    DocumentWindow* doc = host.ActiveDocument();
    // A non-null dialog means one is already open, so a second run is refused.
    if (!Taggable(doc) || dialog)
        return;
    // Kept so that, after the dialog closes, the code can check the document still has this same
    // view.
    CTextView* view = doc->TextView();
    CJumpToDialog* dlg = new CJumpToDialog(host.Window());
    dialog = dlg;
    TranslateDialog(dlg, 9);
    connect(dlg, &CJumpToDialog::tagsReady, this, [this](bool ok) {
        if (!ok)
            host.SetStatusText(TaggerFailureText());
    });
    dlg->Start(doc->FilePath(), LexerOf(doc), IsAnsi(doc));
    // The hook lets tests replace the modal exec and supply the result.
    const int result = dialogHook ? dialogHook(*dlg) : dlg->exec();
    const int line = dlg->ChosenLine();
    // The chosen line is read before the dialog is deleted.
    delete dlg;
    // The document may have closed while the dialog was open.
    if (result == QDialog::Accepted && line >= 0 && host.Documents().contains(doc) && doc->TextView() == view)
        view->ShowLine(line);
    else if (host.Documents().contains(doc) && doc->TextView() == view)
        view->ReturnFromDialog();
}

void SymbolsModule::FillContextMenu(QMenu& menu)
{
    // Owned by the menu; makes the three grouping items mutually exclusive.
    QActionGroup* group = new QActionGroup(&menu);
    CTagsTreeCtrl* tree = docker ? docker->CurrentTree() : nullptr;
    // Every item, Search Symbols included, is off while the tree is empty.
    const bool any = tree && !tree->IsEmpty();
    auto add = [&](int id, const QString& text, bool radio) {
        QAction* a = menu.addAction(text);
        a->setData(id);
        const CommandState state = host.Commands().State(id);
        // An item needs both a non-empty tree and its command's own enabled state.
        a->setEnabled(any && state.enabled);
        if (radio) {
            a->setCheckable(true);
            a->setChecked(state.checked);
            group->addAction(a);
        }
    };
    add(cmd::SymbolByType, tr("By &Type"), true);
    add(cmd::SymbolByName, tr("By &Name"), true);
    add(cmd::SymbolByLine, tr("By &Line"), true);
    menu.addSeparator();
    add(cmd::SymbolCollapseAll, tr("&Collapse All"), false);
    add(cmd::SymbolExpandAll, tr("&Expand All"), false);
    menu.addSeparator();
    add(cmd::SearchSymbol, tr("Search Symbols"), false);
    TranslateMenu(&menu, 3);
}

void SymbolsModule::ContextMenu(const QPoint& globalPos)
{
    QMenu menu(docker);
    menu.setObjectName(QStringLiteral("symbolMenu"));
    FillContextMenu(menu);
    // Blocks until the menu closes; null when it is dismissed without a choice.
    QAction* chosen = menu.exec(globalPos);
    if (!chosen)
        return;
    // The command id stored by FillContextMenu in the action's data.
    const int id = chosen->data().toInt();
    if (id == cmd::SearchSymbol)
        host.RunCommand(id);  // through the frame, like the menu command
    else
        host.Commands().Execute(id);
}
