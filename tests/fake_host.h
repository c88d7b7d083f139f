/*
 * Stands in for the main frame in module tests. FakeHost owns its window widget and its
 * FakeDocument windows, and stores what modules ask of it (paths opened, panes shown, status text,
 * option pages, session callbacks) in public fields that tests read afterwards. Documents appear
 * only through OpenFile, NewDocument or AddDocument. Each of these sets the active document, and
 * the first call for a path emits the DocumentEvents signals for it. Menus are made the first time
 * they are asked for and live as long as the host.
 */
#pragma once
// A FrameHost for module tests: a plain QWidget as the window, document
// windows made of a real text view (or hex view) in a QWidget, panes kept in a
// map, menus made on demand. Tests create documents with AddDocument and fire
// the events themselves through Events().
#include <QFile>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <stdexcept>
#include <vector>

#include "host/FrameHost.h"
#include "host/OptionPage.h"
#include "editor/HexView.h"
#include "editor/TextView.h"

// A document window whose state tests set directly through its public fields. It owns a container
// widget with one view chosen at construction, text or hex. The view is parented to the container,
// so Qt deletes it along with the container.
class FakeDocument : public DocumentWindow {
public:
    explicit FakeDocument(const QString& path, bool hex = false) : path(path)
    {
        widget = std::make_unique<QWidget>();
        if (hex)
            hexView = new CHexView(widget.get());
        else
            textView = new CTextView(widget.get());
    }
    QString FilePath() const override { return path; }
    // Empty paths count as untitled, and so do paths starting with '<', such as the "<new>" that
    // NewDocument uses.
    bool IsUntitled() const override { return path.isEmpty() || path.startsWith('<'); }
    // lastIndexOf returns -1 when there is no slash, so mid(0) gives the whole path; "/a/b.c"
    // gives "b.c".
    QString TabName() const override { return path.mid(path.lastIndexOf('/') + 1); }
    CDocView* View() const override
    {
        // The constructor sets only one of the two views, so the text view is returned when
        // present, otherwise the hex view.
        return textView ? static_cast<CDocView*>(textView) : static_cast<CDocView*>(hexView);
    }
    CTextView* TextView() const override { return textView; }
    CHexView* HexView() const override { return hexView; }
    TextEncoding Encoding() const override { return encoding; }
    bool IsModified() const override { return modified; }
    // Counts the call and clears the modified flag even when saveResult makes the save report
    // failure.
    bool Save() override { ++saves; modified = false; return saveResult; }
    bool FileChangedOnDisk() const override { return changedOnDisk; }
    void Activate() override { ++activations; }
    QWidget* Widget() override { return widget.get(); }

    QString path;
    std::unique_ptr<QWidget> widget;
    CTextView* textView = nullptr;
    CHexView* hexView = nullptr;
    TextEncoding encoding = EncodingUtf8;
    bool modified = false;
    bool saveResult = true;
    bool changedOnDisk = false;
    int saves = 0;
    int activations = 0;
};

class FakeHost : public FrameHost {
public:
    FakeHost() : window(std::make_unique<QWidget>()) {}
    // The frame owns the pane widgets it is given (they go into its tabs);
    // so does the fake, or every module test leaks its panes.
    ~FakeHost() override
    {
        // QPointer becomes null once a pane has been destroyed elsewhere, and deleting null does
        // nothing, so a pane is never freed twice.
        for (const QPointer<QWidget>& pane : panes)
            delete pane.data();
    }

    QWidget* Window() override { return window.get(); }
    DocumentWindow* ActiveDocument() const override { return active; }
    CTextView* ActiveTextView() const override { return active ? active->TextView() : nullptr; }
    QList<DocumentWindow*> Documents() const override
    {
        QList<DocumentWindow*> list;
        for (const auto& d : documents)
            list.append(d.get());
        return list;
    }
    // A path already open is only made active again: it gets no new document and no events, though
    // it is still appended to opened. A new path gets a document first. Its text view loads the
    // file only if the file exists; a hex request gets a hex view that loads nothing.
    // fileOpenedByUser is emitted before documentLoaded.
    DocumentWindow* OpenFile(const QString& path, TextEncoding request, bool byUser) override
    {
        opened.append(path);
        for (const auto& d : documents) {
            if (d->path == path) {
                active = d.get();
                return d.get();
            }
        }
        FakeDocument* doc = AddDocument(path, request == EncodingHex);
        if (doc->textView && QFile::exists(path))
            doc->textView->OpenDocument(path, request);
        if (byUser)
            emit events.fileOpenedByUser(path);
        emit events.documentLoaded(doc);
        return doc;
    }
    // The "<new>" path makes IsUntitled true, and every call adds another document with that same
    // path.
    DocumentWindow* NewDocument() override { return AddDocument(QStringLiteral("<new>")); }

    void SetPaneWidget(int paneCommand, QWidget* widget) override { panes[paneCommand] = widget; }
    void ShowPane(int paneCommand, bool fromKey) override { shownPanes.append(paneCommand); }
    QWidget* PaneWidget(int paneCommand) const override { return panes.value(paneCommand); }
    void SetStatusText(const QString& text) override { status = text; }
    QMenu* Menu(HostMenu which) const override
    {
        // menus is mutable so this const method can create a menu on first request; later calls
        // with the same value return the same pointer.
        auto& m = menus[int(which)];
        if (!m)
            m = std::make_shared<QMenu>();
        return m.get();
    }
    const QVector<KeyBinding>& KeyTable() const override { return keys; }
    void SetKeyTable(const QVector<KeyBinding>& table) override { keys = table; }
    // Runs through the registry that Commands() hands to modules, so anything a module registered
    // can be fired by id.
    bool RunCommand(int id) override { return registry.Execute(id); }
    QFont GuiFont() const override { return QFont(); }
    QFont ResultPaneFont() const override { return QFont(QStringLiteral("Monospace"), 9); }

    CommandRegistry& Commands() override { return registry; }
    DocumentEvents& Events() override { return events; }
    // Like the frame, each single answer may be given once.
    void SetFilePaneFolderProvider(std::function<QString()> provider) override
    {
        // Throwing on a second call makes a module that registers twice fail its test instead of
        // quietly replacing the first provider.
        if (folderProvider)
            throw std::logic_error("file pane folder given twice");
        folderProvider = provider;
    }
    void SetSessionPersistence(std::function<void()> save, std::function<void()> restore) override
    {
        // Only the save callback is checked for a second call; restore is stored alongside it.
        if (saveSession)
            throw std::logic_error("session persistence given twice");
        saveSession = save;
        restoreSession = restore;
    }
    // Pages are kept in call order; the order value is stored with the factory and not used for
    // sorting here.
    void AddOptionPage(int order, OptionPageFactory factory) override { pages.append({order, factory}); }
    QList<QPair<int, OptionPageFactory>> OptionPages() const override { return pages; }

    // Adds a document window (not loaded from disk), makes it active and
    // announces it as created.
    FakeDocument* AddDocument(const QString& path, bool hex = false)
    {
        // The vector holds unique_ptrs, so each document keeps its address as more are added, and
        // the active pointer stays valid.
        documents.push_back(std::make_unique<FakeDocument>(path, hex));
        active = documents.back().get();
        // documentCreated is emitted before activeDocumentChanged, so listeners know the document
        // before it becomes active.
        emit events.documentCreated(active);
        emit events.activeDocumentChanged(active);
        return active;
    }

    std::unique_ptr<QWidget> window;
    std::vector<std::unique_ptr<FakeDocument>> documents;
    // Not owning: it points into documents, or is null before the first document exists.
    FakeDocument* active = nullptr;
    // Keyed by pane command id; QPointer lets PaneWidget return null once a pane widget has been
    // destroyed.
    QMap<int, QPointer<QWidget>> panes;
    QList<int> shownPanes;
    QStringList opened;
    QString status;
    mutable QMap<int, std::shared_ptr<QMenu>> menus;
    QVector<KeyBinding> keys;
    CommandRegistry registry;
    DocumentEvents events;
    std::function<QString()> folderProvider;
    std::function<void()> saveSession, restoreSession;
    QList<QPair<int, OptionPageFactory>> pages;
};
