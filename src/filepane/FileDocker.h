#pragma once
// The File pane: a small file manager beside the documents. From top to
// bottom: the address box (the folder's path; its drop-down lists the
// roots and the chain down to the folder), the toolbar (Back and Forward
// with their histories, Up, Delete, New folder, view modes, favourites,
// Options), the folder view on Qt's file-system model with the desktop's
// icons, and the filter box. A double click opens a file as a document or
// hands it to the desktop's default application, by the extension list of
// the File Window options.
//
// The folder model (FolderModel) reads, filters and sorts folders on a
// worker thread and hands rows over in batches, so large folders never
// block the interface; folders on network and FUSE mounts are also checked
// off the interface thread before the pane goes there (FolderProbe). The
// list view shows the model through a one-column proxy, so it (and a
// screen reader) sees one item per row; the details view shows all columns.
//
// State kept in the settings file, section "USER": "path", "Filter",
// "ViewMode" (1 icons, 2 small icons, 3 list, 4 details) and "ViewFlags"
// (bit 0: hidden files shown; other bits are kept as stored).
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

#include "filepane/FilePaneRules.h"
#include "filepane/FolderProbe.h"

class FrameHost;
class QAction;
class QComboBox;
class QSortFilterProxyModel;
class QFileSystemWatcher;
class QListView;
class QMenu;
class QModelIndex;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class QAbstractItemView;

namespace filepane {
class FolderModel;
class PaneIconProvider;
class AddressBox;
class FilterBox;
}

class CFileDocker : public QWidget {
    Q_OBJECT
public:
    enum ViewModeValue { ModeIcons = 1, ModeSmallIcons = 2, ModeList = 3, ModeDetails = 4 };
    static constexpr int kFlagShowHidden = 1;

    // Reads the stored state and goes to the stored folder (without history).
    explicit CFileDocker(FrameHost& host, QWidget* parent = nullptr);
    ~CFileDocker() override;

    // ---- state --------------------------------------------------------------
    QString CurrentFolder() const { return current; }
    QString FilterText() const;
    QString FilterPatterns() const { return patterns; }
    int ViewMode() const { return viewMode; }
    int ViewFlags() const { return viewFlags; }
    QStringList BackHistory() const { return back.NewestFirst(); }
    QStringList ForwardHistory() const { return forward.NewestFirst(); }
    // Absolute paths of the selected items, as text and as bytes.
    QStringList SelectedPaths() const;
    QList<QByteArray> SelectedRawPaths() const;
    // The view in use (list or details).
    QAbstractItemView* ActiveView() const;
    filepane::FolderModel* Model() const { return model; }
    // Selects the item with this path (in the folder shown) in the view in use.
    bool Select(const QString& path);
    // True while a folder check on a slow mount is still waiting.
    bool Busy() const { return probe->Busy(); }

    // ---- operations ---------------------------------------------------------
    // Writes "path", "Filter", "ViewMode" and "ViewFlags".
    void SaveState();
    // Re-reads the FILTER section into the filter box, keeping its text.
    void RefreshFilters();
    // Goes to a folder with or without history. A folder that no longer
    // exists gives way to its nearest existing parent.
    void BrowseTo(const QString& folder, bool withHistory);
    // A path typed into the address box: "Cannot find path: '%s'." when no
    // folder exists there; otherwise goes there with history.
    void BrowseTyped(const QString& text);
    // steps >= 1: choosing entry steps-1 of the drop-down.
    void GoBack(int steps = 1);
    void GoForward(int steps = 1);
    void GoUp();
    // Shows the file's folder (as if typed) and selects the file.
    void LocateFile(const QString& path);
    // What a double click or Enter does with an item.
    void ActivateItem(const QString& path, bool isFolder);
    // Asks, then moves the selection to the trash (or, where there is no
    // trash and the user agrees, deletes it for good).
    void DeleteSelection();
    // Creates "New Folder" (numbered when taken) and starts renaming it.
    void NewFolder();
    void SetViewMode(int mode);
    void SetShowHidden(bool show);
    // The filter box's text is set and applied.
    void SetFilterText(const QString& text);
    void AddCurrentToFavorites();
    // Favourite n (1-based); an unusable path shows the home folder.
    void OpenFavorite(int n);

    // Starts a file with the desktop's default application, the file's
    // folder as working folder. Replaceable for tests; returns success.
    static std::function<bool(const QString& path, const QString& workFolder)> defaultAppHook;

signals:
    // The pane now shows `folder`.
    void folderChanged(const QString& folder);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class OnFailure { Report, Home, Parent };
    void Navigate(const QString& folder, bool withHistory, OnFailure failure, const QString& shownText,
                  std::function<void()> then);
    void Show(const QString& folder, bool withHistory);
    void SelectName(const QString& path);
    void UpdateButtons();
    void ApplyFilter();
    void ApplyViewMode();
    void FillHistoryMenu(QMenu* menu, bool backMenu);
    void FillFavoritesMenu(QMenu* menu);
    void FillAddressList();
    void OnActivated(const QModelIndex& index);
    void OnFolderLoaded(const QString& folder);
    QModelIndex ToSource(const QModelIndex& index) const;
    QModelIndex FromSource(const QModelIndex& index, QAbstractItemView* view) const;
    QModelIndexList SelectedRows() const;
    void ActivateRow(const QModelIndex& source);
    void StartWithDefaultApp(const QString& path, const QByteArray& raw);
    void ShowContextMenu(QAbstractItemView* view, const QPoint& pos);
    void OnFolderChangedOnDisk(const QString& path);
    void Warn(int icon, const QString& text);
    QString HomeFolder() const;

    FrameHost& host;
    // Outlives the model (declared first, destroyed last).
    std::unique_ptr<filepane::PaneIconProvider> iconProvider;
    QString current;
    filepane::FolderHistory back, forward;
    int viewMode = ModeList;
    int viewFlags = 4;
    QString patterns;
    QVector<filepane::FilterEntry> filterEntries;
    QString pendingSelection;
    bool pendingEdit = false;

    filepane::AddressBox* address = nullptr;
    QToolBar* toolbar = nullptr;
    QAction* backAction = nullptr;
    QAction* forwardAction = nullptr;
    QAction* upAction = nullptr;
    QAction* deleteAction = nullptr;
    QAction* newFolderAction = nullptr;
    QAction* viewAction = nullptr;
    QAction* favoritesAction = nullptr;
    QAction* addFavoriteAction = nullptr;
    QAction* optionsAction = nullptr;
    QVector<QAction*> modeActions;
    QAction* hiddenAction = nullptr;
    QStackedWidget* stack = nullptr;
    QListView* list = nullptr;
    QTreeView* tree = nullptr;
    filepane::FilterBox* filterBox = nullptr;
    filepane::FolderModel* model = nullptr;
    QSortFilterProxyModel* listModel = nullptr;   // column 0 of the model, for the list view
    QFileSystemWatcher* watcher = nullptr;
    filepane::FolderProbe* probe = nullptr;
};
