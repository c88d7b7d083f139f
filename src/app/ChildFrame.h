#pragma once
// A document window: owns exactly one view (text or hex), the document's
// path, its on-disk signature and its state flags. Lives inside the main
// frame's document area as the widget of one QMdiSubWindow, with one tab in
// the frame's tab strip.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include "app/DocumentIo.h"
#include "host/DocumentWindow.h"

class CMainFrame;
class CommandRegistry;
class CDocView;
class CTextView;
class QLabel;
class QMdiSubWindow;
class QProgressBar;
class QVBoxLayout;

class CChildFrame : public QWidget, public DocumentWindow {
    Q_OBJECT
public:
    CChildFrame(CMainFrame* frame, bool hex, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CDocView* View() const override { return view; }
    CTextView* TextView() const override;   // null when the view is a hex view
    CHexView* HexView() const override;     // null when the view is a text view
    bool IsHex() const { return isHex; }
    QString FilePath() const override { return filePath; }
    TextEncoding Encoding() const override;
    void Activate() override;
    QWidget* Widget() override { return this; }
    // Any path that starts with "<" names an untitled document ("<new>").
    bool IsUntitled() const override { return filePath.isEmpty() || filePath.startsWith('<'); }
    // A large file is still arriving in blocks (see LoadFile).
    bool IsLoading() const;
    // Stops such a load; the window then closes.
    void CancelLoad();
    // Window title: the full path with EditorMask bit 2, else the tab name.
    QString DisplayName() const;
    // The part after the last "/", or the whole path when it has none.
    QString TabName() const override;
    QMdiSubWindow* SubWindow() const;

    // The view says so, or the document was forced modified.
    bool IsModified() const override;
    // Tab image: 0 unmodified, 1 modified, 2 read-only.
    int TabState() const { return tabState; }
    void SetTabState(int state);

    // Registers the document window's commands (close, save, read-only,
    // language, ...) for the document `active` returns (null: none).
    static void RegisterCommands(CommandRegistry& registry, std::function<CChildFrame*()> active);

    // Sets the path and refreshes title, tab text and tool tip.
    void SetPath(const QString& path);
    // Loads the file at the current path into the view with an encoding
    // request (0-6). Done, or why it failed: the caller tells the user.
    // A text file over kBlockLoadBytes is loaded in blocks: LoadFile
    // returns Done once the load has begun, a bar with its progress and
    // Cancel shows above the view, and documentLoaded fires when it is
    // complete (a failure is then reported here; Cancel closes the window).
    docio::IoResult LoadFile(int request);
    static constexpr qint64 kBlockLoadBytes = 2 << 20;
    // Save (106): Save As for untitled documents; reports failures.
    bool Save() override;
    // Save As (107). False when cancelled or when writing failed.
    bool SaveAs();
    // Reload from Disk (109).
    void Reload();
    // Answer to the save-modified dialog's save request.
    bool SaveRequest() { return Save(); }

    // The outside-change check; runs queued after activation changes.
    void CheckFile();
    // Quiet form for the tools: true when the file changed on disk since the
    // stored signature; asks nothing, stores nothing.
    bool FileChangedOnDisk() const override;

    // Close with the save question (103). False when the window stays open.
    bool RequestClose();
    // Close without any question (close sequence, Close All).
    void CloseWithoutAsking();

    // Replaces the view by one of the other kind and loads the file into it.
    void ReplaceView(bool hex);

    int32_t signature = -1;
    bool forcedModified = false;
    bool readOnly = false;        // the user's Read Only toggle
    bool fileReadOnly = false;    // the file was read-only when it was opened
    bool closing = false;         // closing; no more outside checks (cleared when the close is cancelled)

signals:
    // Title, tab text, tool tip or tab image changed.
    void tabChanged(CChildFrame* child);
    // The view was replaced (the frame reconnects status updates).
    void viewReplaced(CChildFrame* child);

private slots:
    void OnViewModifiedChanged(int state);
    void OnViewStatusChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectView();
    void CopyToClipboard(const QString& text);
    QString Folder() const;
    // Asks to save before the view's contents are replaced; false to stop.
    bool ConfirmDiscard();
    // Reloads the text view; on failure the view keeps its text and the
    // user is told why (a missing file in the status bar). True on success.
    bool ReloadText();
    // The rest of LoadFile once the text is in: read-only state, tab, status,
    // documentLoaded.
    docio::IoResult FinishLoad(const docio::IoResult& result);
    void OnBlockLoadFinished(bool ok);
    // A text file over kBlockLoadBytes is reloaded in blocks: true when it
    // took that way (begun, or refused with the user told why);
    // OnBlockReloadFinished ends it.
    bool BeginBlockReload();
    void OnBlockReloadFinished(bool ok);
    // The end of every reload: the window's modified state, signature and
    // status, and documentReloaded when the file's text is in.
    void EndReload(bool ok);
    // The bar with the progress of a load in blocks and its Cancel button.
    void ShowLoadBar(qint64 size);
    // Save, Save As and Reload wait for a load in blocks; true (and a note in
    // the status bar) while one runs.
    bool RefuseWhileLoading();

    CMainFrame* mainFrame = nullptr;
    CDocView* view = nullptr;
    QVBoxLayout* layout = nullptr;
    QString filePath = QStringLiteral("<new>");
    bool isHex = false;
    int tabState = 0;
    bool closeSilently = false;
    bool checking = false;
    QWidget* loadBar = nullptr;
    QLabel* loadLabel = nullptr;
    QProgressBar* loadProgress = nullptr;
};
