/*
 * Declares the concrete host. It overrides each FrameHost call listed here and keeps nothing but a
 * reference to the main frame, so the frame must outlive it. The calls fall into three groups:
 * document and window queries; access to panes, status bar, menus, key table, commands and fonts;
 * and registrations of providers and option pages.
 */
#pragma once
// The frame's side of the module host: answers FrameHost's questions from
// the main frame and its document windows. Owned by the frame.
#include "host/FrameHost.h"

class CMainFrame;

class FrameHostImpl : public FrameHost {
public:
    explicit FrameHostImpl(CMainFrame& frame) : frame(frame) {}

    QWidget* Window() override;
    DocumentWindow* ActiveDocument() const override;
    CTextView* ActiveTextView() const override;
    QList<DocumentWindow*> Documents() const override;
    DocumentWindow* OpenFile(const QString& path, TextEncoding request, bool byUser) override;
    DocumentWindow* NewDocument() override;

    void SetPaneWidget(int paneCommand, QWidget* widget) override;
    void ShowPane(int paneCommand, bool fromKey) override;
    QWidget* PaneWidget(int paneCommand) const override;
    void SetStatusText(const QString& text) override;
    void AddStatusPart(QWidget* part) override;
    QMenu* Menu(HostMenu which) const override;
    QList<QMenu*> TopMenus() const override;
    const QVector<KeyBinding>& KeyTable() const override;
    void SetKeyTable(const QVector<KeyBinding>& table) override;
    bool RunCommand(int id) override;
    QFont GuiFont() const override;
    QFont ResultPaneFont() const override;

    CommandRegistry& Commands() override;
    DocumentEvents& Events() override;
    void SetFilePaneFolderProvider(std::function<QString()> provider) override;
    void SetSessionPersistence(std::function<void()> save, std::function<void()> restore) override;
    void AddOptionPage(int order, OptionPageFactory factory) override;
    QList<QPair<int, OptionPageFactory>> OptionPages() const override;

private:
    // Bound at construction and never reseated; every call is answered through it.
    CMainFrame& frame;
};
