#pragma once
// Document events with many listeners. The frame emits them; its own code and
// every feature module connect to them with compiler-checked connections
// (member-function pointers or lambdas). A listener must not delete the
// document window it is told about, and must not assume an order among
// listeners.
//
// All signals are emitted on the interface thread.
#include <QObject>
#include <QString>

class DocumentWindow;
class CTextView;

class DocumentEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // A document window was created and listed in the frame's documents, with
    // its first view. Its path may still be "<new>" and its text empty: a
    // file is loaded after this (documentLoaded follows on success).
    void documentCreated(DocumentWindow* doc);

    // A file was read into the document (open, or the first load of a
    // window). Path, view, text, encoding and language are all final.
    void documentLoaded(DocumentWindow* doc);

    // Reload from Disk replaced the text; the view is the same object.
    void documentReloaded(DocumentWindow* doc);

    // The window's view was replaced by one of the other kind (text <-> hex).
    // The old view is gone; doc->View() is the new one, already loaded.
    void viewReplaced(DocumentWindow* doc);

    // Just before the document's text is written to `path` (the old path for
    // Save, the chosen one for Save As). The view may still be changed (for
    // example trailing blanks removed); whatever it holds is what is written.
    void documentAboutToSave(DocumentWindow* doc, const QString& path);

    // The text was written successfully. saveAs: through Save As (the path
    // may be new; documentRenamed came first when it changed).
    void documentSaved(DocumentWindow* doc, bool saveAs);

    // The document's path changed (Save As to another name).
    void documentRenamed(DocumentWindow* doc, const QString& oldPath);

    // The text view's language (lexer and styles) changed, including the
    // choice made when a file is loaded.
    void languageChanged(DocumentWindow* doc);

    // The document's encoding label changed (Document > Encode in ...).
    void encodingChanged(DocumentWindow* doc);

    // The window accepted its close: it is still listed, its view and text
    // are intact (a session or a cache may read them now).
    void documentAboutToClose(DocumentWindow* doc);

    // The window is no longer listed among the documents and is about to be
    // destroyed: use the pointer only to forget it.
    void documentClosed(DocumentWindow* doc);

    // The active document window changed; null when none is left.
    void activeDocumentChanged(DocumentWindow* doc);

    // The user opened a file (Open dialog, command line, drop, a result
    // line, the recent list itself). Not emitted for session restores.
    void fileOpenedByUser(const QString& path);

    // Start-up finished: the window is shown, the command line's files and
    // the session are open.
    void startupFinished();

    // The frame accepted its close: every document window was asked and is
    // still open, the window still exists. Modules save their state here
    // (session, pane state). Documents close after this.
    void aboutToQuit();

    // The desktop session ends or the process was asked to terminate
    // (SIGTERM, SIGHUP): the program exits without asking about modified
    // documents, which stay open and intact while this is emitted. Modules
    // write what must survive now (session, recovery copies, pane state);
    // aboutToQuit does not follow.
    void sessionEnding();

    // The external tools' list was rewritten: the Tool menu's tool items and
    // the tools' shortcuts may have changed. Emitted by the tools module.
    void toolsChanged();
};
