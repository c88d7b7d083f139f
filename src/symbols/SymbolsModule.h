#pragma once
// The symbols feature: the Symbol pane (CFunctionDocker with one
// CTagsTreeCtrl per document), the Symbols dialog (Search Symbol, F6) and the
// pane's context-menu commands. It keeps the trees in step with the
// documents through the host's document events:
//   documentLoaded / documentReloaded / viewReplaced  a text view's file -> its tree is made or rebuilt
//   documentSaved / languageChanged                  the tree is rebuilt (made on a first save)
//   activeDocumentChanged                            that document's tree is shown
//   documentClosed                                   its tree (and a run still going) is destroyed
// A hex view and an untitled document have no tree. Trees are made only
// once the pane has been shown: until then no document costs a tag run
// (the pane, when first shown, makes the trees of the documents then open).
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

class CFunctionDocker;
class CJumpToDialog;
class DocumentWindow;
class FrameHost;
class QMenu;

class SymbolsModule : public QObject {
    Q_OBJECT
public:
    SymbolsModule(FrameHost& host, QObject* parent);
    ~SymbolsModule() override;

    CFunctionDocker* Docker() const;
    // The lexer name a document's tags are read with: the lexer of its text
    // view's language; empty without a text view.
    static std::string LexerOf(DocumentWindow* doc);

    // Fills the pane's context menu: the items with their ids (action data),
    // enable and radio states.
    void FillContextMenu(QMenu& menu);

    // The Symbols dialog while it is open (tests drive it).
    CJumpToDialog* OpenDialog() const;
    // Replaces exec() of the Symbols dialog (tests); receives the dialog
    // after its run was started and returns the dialog's result.
    std::function<int(CJumpToDialog&)> dialogHook;

private:
    bool HasTree(DocumentWindow* doc) const;
    void Track(DocumentWindow* doc, bool create);
    void Forget(DocumentWindow* doc);
    void ShowActive(DocumentWindow* doc);
    void GoToLine(int line);
    void SearchSymbols();
    void ContextMenu(const QPoint& globalPos);

    FrameHost& host;
    QPointer<CFunctionDocker> docker;
    QPointer<CJumpToDialog> dialog;
    bool paneShown = false;
};
