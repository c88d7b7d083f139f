/*
 * The File pane: it shows one folder at a time, with an address box, a toolbar, a list view for
 * the icon and list modes, a tree view for details and a filter box. Every move to a folder goes
 * through Navigate, which asks FolderProbe about the folder in a callback and only then calls
 * Show. Show sets current, the history and the watches, and a failure falls back to the parent
 * folder, the home folder or "/" as the OnFailure value says. A selection wanted before its row
 * exists waits in pendingSelection until OnFolderLoaded. File operations work on raw byte paths,
 * so names that are not valid UTF-8 still reach the real item. The constructor reads the folder,
 * filter, view mode and flags from the settings, and SaveState writes them back.
 */
#include "filepane/FileDocker.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "host/AppDialogs.h"
#include "host/FrameHost.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "config/ErrorText.h"
#include "config/StringTable.h"
#include "filepane/Favorites.h"
#include "filepane/FolderModel.h"
#include "filepane/Trash.h"
#include "filepane/PaneIconProvider.h"

namespace {

// Settings section whose key "path" holds the pane's last folder; it is read through
// favorites::ReadLong so a long path is not cut short.
const QString kUser = QStringLiteral("USER");

// The pane's own texts (tool tips of its toolbar and its messages).
// Each text with its string number: the translation replaces it by number.
struct UiText { int id; const char* builtIn; };
QString Tr(const UiText& t) { return TranslatedUiString(t.id, t.builtIn); }

namespace text {
const UiText Back = {2100, "Back"};
const UiText Forward = {2101, "Forward"};
const UiText Up = {2102, "Up"};
const UiText Delete = {2103, "Delete current selected files/folders"};
const UiText NewFolder = {2104, "New folder"};
const UiText ViewType = {2105, "Change view type"};
const UiText Favorites = {2106, "Folder favorites"};
const UiText AddFavorite = {2107, "Add current folder to favorites"};
const UiText Options = {2108, "Options setting"};
const UiText CannotFindPath = {2109, "Cannot find path: '%s'."};
const UiText CannotAddFavorite = {2110, "Cannot add current path to favorites."};
const UiText AlreadyFavorite = {2111, "'%s' already exist in favorites."};
const UiText AccessDenied = {2112, "Cannot open folder '%s': permission denied."};
const UiText NotResponding = {2113, "Folder '%s' is not responding."};
const UiText TrashOne = {2114, "Move '%s' to the trash?"};
const UiText TrashMany = {2115, "Move these %d items to the trash?"};
const UiText NoTrashOne = {2116, "'%s' cannot be moved to the trash.\nDelete it permanently?"};
const UiText NoTrashMany = {2117, "%d items cannot be moved to the trash.\nDelete them permanently?"};
const UiText CannotDelete = {2118, "Cannot delete '%s'."};
const UiText CannotCreateFolder = {2119, "Cannot create a folder in '%s':\n%s"};
const UiText CannotStart = {2120, "Cannot start the default application for '%s'."};
const UiText NewFolderName = {2121, "New Folder"};
const UiText CannotRename = {2122, "Cannot rename '%s' to '%s':\n%s"};
const UiText CannotOpenName = {2123, "'%s' cannot be opened as a document: its name is not valid UTF-8.\nRename it first."};
} // namespace text

// An icon of the desktop's theme, or Qt's own when the theme has none.
// A toolbar button's picture: the theme's, else the style's. The style's
// icon is only made when the theme has none, and as its 16-pixel picture
// alone on a screen of one device pixel per pixel: the whole icon decodes
// every size it has (up to 128 pixels), milliseconds per button.
QIcon ThemeIcon(const char* name, QStyle* style, QStyle::StandardPixmap fallback)
{
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
    if (!themed.isNull())
        return themed;
    // On a high-density screen the full icon is kept so a sharper size can be drawn.
    if (qGuiApp->devicePixelRatio() > 1.0)
        return style->standardIcon(fallback);
    return QIcon(style->standardPixmap(fallback));
}

// Puts one argument into a translated pattern through FormatUi, for the one-placeholder texts
// above.
QString Fill(const UiText& pattern, const QString& arg)
{
    return FormatUi(Tr(pattern), {arg});
}

// The folder name as the user sees it in messages: the full path.
QString Quoted(const QString& path) { return QDir::toNativeSeparators(path); }

} // namespace

namespace filepane {

// Address box: an editable combo box whose list is filled when it drops
// down (roots, mounted volumes, then the chain down to the current folder,
// indented by depth) and emptied again when it closes.
class AddressBox : public QComboBox {
public:
    explicit AddressBox(QWidget* parent) : QComboBox(parent) {}
    std::function<void()> beforePopup;
    std::function<void()> afterPopup;
    // The list is built just before Qt measures and shows the popup, so it always reflects the
    // current folder and mounts.
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        // Deferred to the next event loop turn so the items still exist when the activated handler
        // reads the chosen row's path; afterwards the box holds only the current folder's text.
        if (afterPopup)
            QTimer::singleShot(0, this, [this] { afterPopup(); });
    }
};

// Indents the address list's rows by the depth stored with each.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kDepthRole = Qt::UserRole + 1;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        // Each depth level moves the row 12 pixels right; a row of depth 2 starts 24 pixels in.
        o.rect.setLeft(o.rect.left() + 12 * index.data(kDepthRole).toInt());
        QStyledItemDelegate::paint(painter, o, index);
    }
};

// Filter box: re-reads the FILTER section each time it drops down, so a
// change made on the options pages shows without a restart.
class FilterBox : public QComboBox {
public:
    explicit FilterBox(QWidget* parent) : QComboBox(parent) {}
    std::function<void()> beforePopup;
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// The list view's model: the folder model's first column only, so the
// list (and a screen reader walking it) has one item per row.
class FirstColumnProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // Only column 0 passes, and every row is kept, so list row n is folder model row n.
    bool filterAcceptsColumn(int column, const QModelIndex&) const override { return column == 0; }
    bool filterAcceptsRow(int, const QModelIndex&) const override { return true; }
};

} // namespace filepane

using filepane::FolderState;

// When set, StartWithDefaultApp calls this with the argument and working folder in place of
// starting xdg-open, and treats its result as success.
std::function<bool(const QString&, const QString&)> CFileDocker::defaultAppHook;

CFileDocker::CFileDocker(FrameHost& host, QWidget* parent)
    : QWidget(parent), host(host), iconProvider(std::make_unique<filepane::PaneIconProvider>())
{
    setObjectName(QStringLiteral("filePane"));
    setAccessibleName(QStringLiteral("File"));
    setAcceptDrops(true);

    // Icons of files and folders come from the desktop's icon theme; without
    // a desktop session Qt only knows "hicolor", which has almost none.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor")) {
        for (const QString& dir : QIcon::themeSearchPaths()) {
            if (QFileInfo::exists(dir + QStringLiteral("/Adwaita/index.theme"))) {
                QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
                break;
            }
        }
    }

    // The probe answers about a folder's state through a callback, so a slow or dead mount does
    // not block the pane while it waits.
    probe = new filepane::FolderProbe(this);
    watcher = new QFileSystemWatcher(this);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &CFileDocker::OnFolderChangedOnDisk);

    model = new filepane::FolderModel(iconProvider.get(), this);
    // The list view goes through this proxy and the tree uses the folder model directly, so list
    // indices must be mapped with ToSource before the model is asked about them.
    listModel = new filepane::FirstColumnProxy(this);
    listModel->setSourceModel(model);
    connect(model, &filepane::FolderModel::folderLoaded, this, &CFileDocker::OnFolderLoaded);
    connect(model, &filepane::FolderModel::renameFailed, this,
            [this](const QString& from, const QString& to, const QString& reason) {
                Warn(QMessageBox::Critical, FormatUi(Tr(text::CannotRename), {from, to, reason}));
            });

    // ---- address box --------------------------------------------------------
    address = new filepane::AddressBox(this);
    address->setObjectName(QStringLiteral("addressBox"));
    address->setAccessibleName(QStringLiteral("Folder"));
    address->setEditable(true);
    // Typed text is never added as an item; the list is rebuilt on each drop-down and cleared
    // after it.
    address->setInsertPolicy(QComboBox::NoInsert);
    address->setItemDelegate(new filepane::IndentDelegate(address));
    address->setMaxVisibleItems(20);
    address->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    address->setMinimumContentsLength(8);
    address->beforePopup = [this] { FillAddressList(); };
    address->afterPopup = [this] {
        address->clear();
        address->setEditText(current);
    };
    connect(address, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // Each item carries its folder path as item data; an item without one is ignored.
        const QString path = address->itemData(index).toString();
        if (!path.isEmpty())
            BrowseTo(path, true);
    });
    connect(address->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { BrowseTyped(address->lineEdit()->text()); });
    auto* addressLabel = new QLabel(TranslatedUiString(2124, "Folder:"), this);
    addressLabel->setBuddy(address);

    // ---- toolbar ------------------------------------------------------------
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("filePaneToolbar"));
    toolbar->setAccessibleName(QStringLiteral("File pane toolbar"));
    toolbar->setIconSize(QSize(16, 16));
    // Narrow panes: buttons close together so all of them fit.
    toolbar->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; padding: 0px; } QToolButton { padding: 1px; }"
                                          " QToolButton[popupMode=\"2\"]::menu-indicator { image: none; }"));
    QStyle* st = style();
    // Adds the action to the toolbar and names both the action and its button (name plus
    // "Button"), with the tip as the button's accessible name.
    auto makeAction = [this](const QIcon& icon, const UiText& tip, const char* name) {
        auto* a = new QAction(icon, Tr(tip), this);
        a->setObjectName(QString::fromLatin1(name));
        toolbar->addAction(a);
        QWidget* w = toolbar->widgetForAction(a);
        w->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
        w->setAccessibleName(Tr(tip));
        return a;
    };
    // MenuButtonPopup lets a click trigger the action while the arrow opens the menu; InstantPopup
    // opens the menu on any click.
    auto withMenu = [this](QAction* a, QToolButton::ToolButtonPopupMode mode) {
        auto* menu = new QMenu(this);
        menu->setToolTipsVisible(true);
        a->setMenu(menu);
        if (auto* b = qobject_cast<QToolButton*>(toolbar->widgetForAction(a)))
            b->setPopupMode(mode);
        return menu;
    };
    backAction = makeAction(ThemeIcon("go-previous", st, QStyle::SP_ArrowBack), text::Back, "back");
    QMenu* backMenu = withMenu(backAction, QToolButton::MenuButtonPopup);
    // The history menus are filled as they open, so they always list the current back and forward
    // entries.
    connect(backMenu, &QMenu::aboutToShow, this, [this, backMenu] { FillHistoryMenu(backMenu, true); });
    connect(backAction, &QAction::triggered, this, [this] { GoBack(1); });
    forwardAction = makeAction(ThemeIcon("go-next", st, QStyle::SP_ArrowForward), text::Forward, "forward");
    QMenu* forwardMenu = withMenu(forwardAction, QToolButton::MenuButtonPopup);
    connect(forwardMenu, &QMenu::aboutToShow, this, [this, forwardMenu] { FillHistoryMenu(forwardMenu, false); });
    connect(forwardAction, &QAction::triggered, this, [this] { GoForward(1); });
    upAction = makeAction(ThemeIcon("go-up", st, QStyle::SP_FileDialogToParent), text::Up, "up");
    connect(upAction, &QAction::triggered, this, &CFileDocker::GoUp);
    deleteAction = makeAction(ThemeIcon("user-trash", st, QStyle::SP_TrashIcon),
                              text::Delete, "delete");
    connect(deleteAction, &QAction::triggered, this, &CFileDocker::DeleteSelection);
    newFolderAction = makeAction(ThemeIcon("folder-new", st, QStyle::SP_FileDialogNewFolder), text::NewFolder, "newFolder");
    connect(newFolderAction, &QAction::triggered, this, &CFileDocker::NewFolder);
    viewAction = makeAction(ThemeIcon("view-list", st, QStyle::SP_FileDialogListView), text::ViewType, "viewType");
    QMenu* viewMenu = withMenu(viewAction, QToolButton::InstantPopup);
    auto* modes = new QActionGroup(this);
    // ApplyViewMode checks action i when viewMode is i + 1, so this array must stay in the order
    // of the mode numbers.
    const std::pair<int, UiText> modeNames[] = {{ModeIcons, {2126, "&Icons"}},
                                                {ModeSmallIcons, {2127, "&Small Icons"}},
                                                {ModeList, {2128, "&List"}},
                                                {ModeDetails, {2129, "&Details"}}};
    for (const auto& [mode, name] : modeNames) {
        QAction* a = viewMenu->addAction(Tr(name));
        a->setCheckable(true);
        a->setActionGroup(modes);
        // The structured binding is copied into its own capture, because C++17 lambdas cannot
        // capture a binding directly.
        connect(a, &QAction::triggered, this, [this, mode = mode] { SetViewMode(mode); });
        modeActions.append(a);
    }
    viewMenu->addSeparator();
    hiddenAction = viewMenu->addAction(TranslatedUiString(2130, "Show &Hidden Files"));
    hiddenAction->setCheckable(true);
    // SetShowHidden sets this action's check only when it differs, so this connection does not
    // loop.
    connect(hiddenAction, &QAction::toggled, this, &CFileDocker::SetShowHidden);
    favoritesAction = makeAction(ThemeIcon("starred", st, QStyle::SP_DirLinkIcon), text::Favorites, "favorites");
    QMenu* favMenu = withMenu(favoritesAction, QToolButton::InstantPopup);
    connect(favMenu, &QMenu::aboutToShow, this, [this, favMenu] { FillFavoritesMenu(favMenu); });
    addFavoriteAction = makeAction(ThemeIcon("list-add", st, QStyle::SP_FileDialogNewFolder), text::AddFavorite,
                                   "addFavorite");
    connect(addFavoriteAction, &QAction::triggered, this, &CFileDocker::AddCurrentToFavorites);
    optionsAction = makeAction(ThemeIcon("preferences-system", st, QStyle::SP_FileDialogDetailedView), text::Options,
                               "options");
    // this->host names the member; inside the lambda the bare name would mean the constructor's
    // parameter, which is not captured.
    connect(optionsAction, &QAction::triggered, this, [this] { this->host.RunCommand(cmd::OptionsFileWindow); });

    // Keys of a file manager, while the pane has the focus.
    auto paneKey = [this](QAction* a, QKeySequence key) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    };
    paneKey(backAction, QKeySequence(Qt::ALT | Qt::Key_Left));
    paneKey(forwardAction, QKeySequence(Qt::ALT | Qt::Key_Right));
    paneKey(upAction, QKeySequence(Qt::ALT | Qt::Key_Up));

    // ---- folder views: a list view (icons, small icons, list) and a tree
    // view for details, sharing the model and the selection.
    list = new QListView(this);
    list->setObjectName(QStringLiteral("folderList"));
    list->setAccessibleName(QStringLiteral("Folder contents"));
    tree = new QTreeView(this);
    tree->setObjectName(QStringLiteral("folderDetails"));
    tree->setAccessibleName(QStringLiteral("Folder contents"));
    list->setModel(listModel);
    tree->setModel(model);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setSortingEnabled(true);
    tree->sortByColumn(0, Qt::AscendingOrder);
    tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    tree->header()->resizeSection(0, 200);
    // Large folders are laid out in batches between events, so the pane
    // stays responsive while a folder of many thousand files fills in.
    list->setLayoutMode(QListView::Batched);
    list->setBatchSize(500);
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(list), static_cast<QAbstractItemView*>(tree)}) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Renaming starts only from the platform's edit key or from the context menu's Rename
        // item, never from a click.
        v->setEditTriggers(QAbstractItemView::EditKeyPressed);
        v->setDragEnabled(true);
        // The views give items away but take no drops; dropEvent also ignores drags that come from
        // them.
        v->setDragDropMode(QAbstractItemView::DragOnly);
        v->setDefaultDropAction(Qt::CopyAction);
        v->setTextElideMode(Qt::ElideMiddle);
        // The filter gives Delete and Backspace their pane meaning and clears a pending selection
        // on focus-in.
        v->installEventFilter(this);
        connect(v, &QAbstractItemView::activated, this, &CFileDocker::OnActivated);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this,
                [this, v](const QPoint& pos) { ShowContextMenu(v, pos); });
    }
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CFileDocker::UpdateButtons);
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CFileDocker::UpdateButtons);
    // The list is the stack's first page, so the list is shown until ApplyViewMode picks the tree.
    stack = new QStackedWidget(this);
    stack->addWidget(list);
    stack->addWidget(tree);

    // ---- filter box ---------------------------------------------------------
    filterBox = new filepane::FilterBox(this);
    filterBox->setObjectName(QStringLiteral("filterBox"));
    filterBox->setAccessibleName(QStringLiteral("Filter"));
    filterBox->setEditable(true);
    filterBox->setInsertPolicy(QComboBox::NoInsert);
    filterBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    filterBox->setMinimumContentsLength(8);
    // The FILTER section is re-read each time the box opens, so changes from the options pages
    // show up.
    filterBox->beforePopup = [this] { RefreshFilters(); };
    connect(filterBox, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // The chosen item's text becomes the box text, which ApplyFilter turns into patterns.
        filterBox->setEditText(filterBox->itemText(index));
        ApplyFilter();
    });
    connect(filterBox->lineEdit(), &QLineEdit::returnPressed, this, &CFileDocker::ApplyFilter);
    auto* filterLabel = new QLabel(TranslatedUiString(2125, "Filter:"), this);
    filterLabel->setBuddy(filterBox);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    grid->addWidget(addressLabel, 0, 0);
    grid->addWidget(address, 0, 1);
    grid->addWidget(toolbar, 1, 0, 1, 2);
    grid->addWidget(stack, 2, 0, 1, 2);
    grid->addWidget(filterLabel, 3, 0);
    grid->addWidget(filterBox, 3, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);

    // ---- stored state -------------------------------------------------------
    AppSettings& s = Settings();
    // Mode and flags are read only now, once every widget ApplyViewMode touches exists.
    viewMode = s.Get(setting::FilePaneViewMode);
    viewFlags = s.Get(setting::FilePaneViewFlags);
    hiddenAction->setChecked(viewFlags & kFlagShowHidden);
    ApplyViewMode();
    // The filter entries are loaded before the stored text is set, so that text maps to the right
    // patterns.
    RefreshFilters();
    SetFilterText(s.Get(setting::FilePaneFilter));
    QString stored = favorites::ReadLong(kUser, QStringLiteral("path"));
    // The stored marker text, an empty value or a relative path all mean the home folder;
    // SaveState writes the marker for home.
    if (stored.isEmpty() || stored == QLatin1String(filepane::kDocumentsFolderText) || !stored.startsWith('/'))
        stored = HomeFolder();
    // OnFailure::Home: a missing, unreadable or unresponding stored folder leads to the home
    // folder (or "/") without a message, and the first folder enters no history.
    Navigate(QDir::cleanPath(stored), false, OnFailure::Home, QString(), {});
    UpdateButtons();
}

// Qt would delete the child model only in the QWidget destructor, which runs after the
// iconProvider member is already destroyed.
CFileDocker::~CFileDocker()
{
    // The model uses the icon provider until it is gone.
    delete model;
}

// ---------------------------------------------------------------------------
// State

QString CFileDocker::FilterText() const
{
    return filterBox->currentText();
}

QAbstractItemView* CFileDocker::ActiveView() const
{
    return viewMode == ModeDetails ? static_cast<QAbstractItemView*>(tree) : static_cast<QAbstractItemView*>(list);
}

QModelIndex CFileDocker::ToSource(const QModelIndex& index) const
{
    // Indices from the list view come from the proxy; tree indices already belong to the folder
    // model.
    if (index.model() == listModel)
        return listModel->mapToSource(index);
    return index;
}

QModelIndex CFileDocker::FromSource(const QModelIndex& index, QAbstractItemView* view) const
{
    // The proxy has only column 0, so a tree index of any column maps to that row's single cell in
    // the list (row 5, column 2 gives list row 5).
    return view == list ? listModel->mapFromSource(index.sibling(index.row(), 0)) : index;
}

// The selected rows of the view in use, as rows of the folder model.
QModelIndexList CFileDocker::SelectedRows() const
{
    QModelIndexList rows;
    QAbstractItemView* view = ActiveView();
    // The tree selects every cell of a row; keeping column 0 gives each row once, and the sort
    // puts rows in folder order whatever order they were clicked in.
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) {
        if (index.column() == 0)
            rows.append(ToSource(index));
    }
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return rows;
}

QStringList CFileDocker::SelectedPaths() const
{
    QStringList paths;
    for (const QModelIndex& index : SelectedRows())
        paths.append(model->FilePath(index));
    return paths;
}

// Built from the same SelectedRows as SelectedPaths, so entry i of both names the same item;
// DeleteSelection relies on that pairing.
QList<QByteArray> CFileDocker::SelectedRawPaths() const
{
    QList<QByteArray> paths;
    for (const QModelIndex& index : SelectedRows())
        paths.append(model->RawPath(index));
    return paths;
}

QString CFileDocker::HomeFolder() const
{
    return QDir::cleanPath(QDir::homePath());
}

void CFileDocker::SaveState()
{
    AppSettings& s = Settings();
    // The settings file cannot keep a line break: store the nearest folder
    // above that it can keep.
    QString folder = current;
    // Walks up until the path is storable. Example: "/a/b\nc/d" gives "/a/b\nc", which still holds
    // a line break, then "/a", which is written.
    while (!folder.isEmpty() && !favorites::Storable(folder))
        folder = filepane::ParentFolder(folder);
    // Home is stored as the marker text, which the constructor turns back into the home folder.
    if (folder == HomeFolder())
        folder = QString::fromLatin1(filepane::kDocumentsFolderText);
    s.WriteString(kUser, QStringLiteral("path"), folder);
    s.Set(setting::FilePaneFilter, FilterText());
    s.Set(setting::FilePaneViewMode, viewMode);
    s.Set(setting::FilePaneViewFlags, viewFlags);
}

// ---------------------------------------------------------------------------
// Filter

void CFileDocker::RefreshFilters()
{
    QStringList lines;
    Settings().ReadSection(QStringLiteral("FILTER"), lines);
    const QVector<filepane::FilterEntry> entries = filepane::FilterEntries(lines);
    // clear() empties the edit text too, so the user's text is kept and restored after the items
    // are rebuilt.
    const QString keep = filterBox->currentText();
    filterEntries = entries;
    filterBox->clear();
    for (const filepane::FilterEntry& e : entries)
        filterBox->addItem(e.shown);
    filterBox->setEditText(keep);
    // The same text may now stand for other patterns.
    if (!keep.isEmpty())
        ApplyFilter();
}

void CFileDocker::SetFilterText(const QString& text)
{
    filterBox->setEditText(text);
    ApplyFilter();
}

void CFileDocker::ApplyFilter()
{
    // The patterns are kept so SetShowHidden can apply them again with a new hidden-files choice.
    patterns = filepane::PatternsForBoxText(filterBox->currentText(), filterEntries);
    model->SetFilter(patterns, viewFlags & kFlagShowHidden);
}

// ---------------------------------------------------------------------------
// View mode

void CFileDocker::SetViewMode(int mode)
{
    // A mode outside ModeIcons to ModeDetails is ignored, leaving the current mode.
    if (mode < ModeIcons || mode > ModeDetails)
        return;
    viewMode = mode;
    ApplyViewMode();
}

void CFileDocker::SetShowHidden(bool show)
{
    viewFlags = show ? (viewFlags | kFlagShowHidden) : (viewFlags & ~kFlagShowHidden);
    // toggled fires only on a real change, so calling back into this method ends there.
    if (hiddenAction->isChecked() != show)
        hiddenAction->setChecked(show);
    model->SetFilter(patterns, show);
}

void CFileDocker::ApplyViewMode()
{
    // The hidden-files choice is applied first, so the model matches viewFlags before the view
    // changes.
    SetShowHidden(viewFlags & kFlagShowHidden);
    // Noted before the switch so the focus can move to the view that is shown at the end.
    const bool hadFocus = stack->currentWidget() && stack->currentWidget()->hasFocus();
    // The two views have their own selection: the one coming into use takes
    // over the other's selection and current item.
    QAbstractItemView* from = stack->currentWidget() == tree ? static_cast<QAbstractItemView*>(tree)
                                                             : static_cast<QAbstractItemView*>(list);
    QAbstractItemView* to = viewMode == ModeDetails ? static_cast<QAbstractItemView*>(tree)
                                                    : static_cast<QAbstractItemView*>(list);
    if (from != to) {
        QItemSelection selection;
        for (const QModelIndex& index : from->selectionModel()->selectedIndexes()) {
            if (index.column() == 0) {
                // Goes through the folder model: a list row maps to the same model row and on to
                // the tree's column-0 index, and back the same way.
                const QModelIndex target = FromSource(ToSource(index), to);
                selection.select(target, target);
            }
        }
        const QModelIndex currentItem = FromSource(ToSource(from->currentIndex()), to);
        // NoUpdate moves the current item without touching the selection, which the next line
        // replaces as a whole.
        to->selectionModel()->setCurrentIndex(currentItem, QItemSelectionModel::NoUpdate);
        to->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        from->selectionModel()->clearSelection();
    }
    switch (viewMode) {
    case ModeIcons:
        list->setViewMode(QListView::IconMode);
        list->setIconSize(QSize(48, 48));
        list->setGridSize(QSize(96, 80));
        list->setWordWrap(true);
        break;
    case ModeSmallIcons:
        list->setViewMode(QListView::IconMode);
        list->setIconSize(QSize(16, 16));
        list->setGridSize(QSize(150, 22));
        list->setFlow(QListView::LeftToRight);
        list->setWordWrap(false);
        break;
    case ModeList:
    // Any other mode value takes the list layout; the details mode leaves the list as it is, since
    // the tree is shown instead.
    default:
        list->setViewMode(QListView::ListMode);
        list->setIconSize(QSize(16, 16));
        list->setGridSize(QSize());
        list->setFlow(QListView::TopToBottom);
        list->setWrapping(true);
        list->setWordWrap(false);
        break;
    case ModeDetails:
        break;
    }
    // The icon modes lay items on a fixed grid, so every item has the same
    // size (and measuring each name is not needed); the list mode sizes
    // each name to fit.
    const bool grid = viewMode == ModeIcons || viewMode == ModeSmallIcons;
    // Uniform sizes only in the grid modes, where every cell is the grid size; list mode measures
    // each name.
    list->setUniformItemSizes(grid);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    if (grid)
        list->setWrapping(true);
    stack->setCurrentWidget(viewMode == ModeDetails ? static_cast<QWidget*>(tree) : static_cast<QWidget*>(list));
    for (int i = 0; i < modeActions.size(); ++i)
        modeActions[i]->setChecked(i + 1 == viewMode);
    if (hadFocus)
        stack->currentWidget()->setFocus();
}

// ---------------------------------------------------------------------------
// Browsing

void CFileDocker::BrowseTo(const QString& folder, bool withHistory)
{
    // OnFailure::Parent: a missing folder leads up to the nearest folder that exists.
    Navigate(QDir::cleanPath(folder), withHistory, OnFailure::Parent, QString(), {});
}

void CFileDocker::BrowseTyped(const QString& typed)
{
    // An empty resolution means the text names no folder: the box goes back to the current folder.
    const QString resolved = filepane::ResolveTypedPath(typed, current);
    if (resolved.isEmpty()) {
        address->setEditText(current);
        return;
    }
    // As typed first (a name may end in a blank here), then without the
    // trailing blanks and slashes.
    const QString trimmed = filepane::TrimTrailingBlanks(resolved);
    QPointer<CFileDocker> self(this);
    // The probe checks the text as typed. Example: "/tmp/x " is not a folder but "/tmp/x" is, so
    // the trimmed path is opened. The typed text is what error messages show.
    probe->Check(resolved, [self, resolved, trimmed, typed](FolderState state) {
        // The pane may be gone by the time the probe answers; the QPointer becomes null then.
        if (!self)
            return;
        if (state == FolderState::Folder || trimmed == resolved)
            self->Navigate(resolved, true, OnFailure::Report, typed, {});
        else
            self->Navigate(trimmed, true, OnFailure::Report, typed, {});
    });
}

// then runs only after a successful Show of this folder, never on a fallback.
void CFileDocker::Navigate(const QString& folder, bool withHistory, OnFailure failure, const QString& shownText,
                           std::function<void()> then)
{
    QPointer<CFileDocker> self(this);
    probe->Check(folder, [self, folder, withHistory, failure, shownText, then](FolderState state) {
        if (!self)
            return;
        CFileDocker* d = self.data();
        const QString named = shownText.isEmpty() ? Quoted(folder) : shownText;
        switch (state) {
        case FolderState::Folder:
            d->Show(folder, withHistory);
            if (then)
                then();
            return;
        case FolderState::Missing:
        case FolderState::NotFolder:
            // Report warns and puts the current folder back in the box. Parent retries one level
            // up while a parent exists (/a/b/c, then /a/b, ...). Otherwise the home folder is
            // tried, and when home itself fails, "/" is shown.
            if (failure == OnFailure::Report) {
                d->Warn(QMessageBox::Critical, Fill(text::CannotFindPath, named));
                d->address->setEditText(d->current);
            } else if (failure == OnFailure::Parent && !filepane::ParentFolder(folder).isEmpty()) {
                d->Navigate(filepane::ParentFolder(folder), withHistory, OnFailure::Parent, QString(), {});
            } else if (folder != d->HomeFolder()) {
                d->Navigate(d->HomeFolder(), withHistory, OnFailure::Parent, QString(), {});
            } else {
                d->Show(QStringLiteral("/"), withHistory);
            }
            return;
        case FolderState::Unreadable:
        case FolderState::NotResponding:
            // With Home, or while nothing is shown yet, the pane falls back to the home folder or
            // "/" without a message; otherwise it warns and stays where it is.
            if (failure == OnFailure::Home || d->current.isEmpty()) {
                if (folder != d->HomeFolder())
                    d->Navigate(d->HomeFolder(), withHistory, OnFailure::Parent, QString(), {});
                else
                    d->Show(QStringLiteral("/"), withHistory);
                return;
            }
            d->Warn(QMessageBox::Critical,
                    Fill(state == FolderState::Unreadable ? text::AccessDenied : text::NotResponding, named));
            d->address->setEditText(d->current);
            return;
        }
    });
}

void CFileDocker::Show(const QString& folder, bool withHistory)
{
    // With history, showing the current folder again is a no-op and leaves the history as it is;
    // otherwise the old folder is pushed onto back.
    if (withHistory) {
        if (folder == current)
            return;
        if (!current.isEmpty())
            back.Push(current);
    }
    if (!current.isEmpty())
        watcher->removePath(current);
    current = folder;
    // A pending selection belongs to the old folder; LocateFile's then sets a new one after Show.
    pendingSelection.clear();
    pendingEdit = false;
    // Changes inside the folder reach the model through its own watcher; this
    // one notices the folder itself being removed. Not on network mounts,
    // where the kernel sees no remote changes and a watch may block.
    const bool watch = !filepane::IsOnSlowFilesystem(folder, filepane::ReadMounts());
    // The same flag tells the model whether to watch the folder's contents.
    if (watch)
        watcher->addPath(folder);
    model->SetFolder(folder, watch);
    address->setEditText(folder);
    UpdateButtons();
    emit folderChanged(folder);
}

void CFileDocker::GoBack(int steps)
{
    // Example: current C, back holds A then B (B newest), steps 2: forward receives C then B and
    // the target is A. Navigate is called without history so nothing is pushed twice.
    if (back.IsEmpty() || steps < 1)
        return;
    QString target = current;
    // Stops early when back has fewer entries than steps.
    for (int i = 0; i < steps && !back.IsEmpty(); ++i) {
        forward.Push(target);
        target = back.Pop();
    }
    Navigate(target, false, OnFailure::Parent, QString(), {});
}

void CFileDocker::GoForward(int steps)
{
    if (forward.IsEmpty() || steps < 1)
        return;
    QString target = current;
    // Mirrors GoBack: each step moves one entry from forward to back.
    for (int i = 0; i < steps && !forward.IsEmpty(); ++i) {
        back.Push(target);
        target = forward.Pop();
    }
    Navigate(target, false, OnFailure::Parent, QString(), {});
}

void CFileDocker::GoUp()
{
    // At "/" there is no parent, and nothing happens.
    const QString parent = filepane::ParentFolder(current);
    if (!parent.isEmpty())
        BrowseTo(parent, true);
}

void CFileDocker::OnFolderChangedOnDisk(const QString& path)
{
    // directoryChanged fires for changes inside the folder too; the pane moves only when current
    // is no longer a folder.
    if (path != current || QFileInfo(current).isDir())
        return;
    // The folder shown was removed or renamed: show the nearest folder above.
    Navigate(filepane::ParentFolder(current), false, OnFailure::Parent, QString(), {});
}

void CFileDocker::UpdateButtons()
{
    backAction->setEnabled(!back.IsEmpty());
    forwardAction->setEnabled(!forward.IsEmpty());
    upAction->setEnabled(!current.isEmpty() && current != QLatin1String("/"));
    deleteAction->setEnabled(list->selectionModel()->hasSelection());
    newFolderAction->setEnabled(!current.isEmpty());
    addFavoriteAction->setEnabled(!current.isEmpty());
}

void CFileDocker::FillHistoryMenu(QMenu* menu, bool backMenu)
{
    menu->clear();
    const QStringList entries = backMenu ? back.NewestFirst() : forward.NewestFirst();
    // Entry k is newest first, so choosing it goes k + 1 steps: the first entry goes one step.
    for (int k = 0; k < entries.size(); ++k) {
        QAction* a = menu->addAction(Quoted(entries[k]));
        a->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
        connect(a, &QAction::triggered, this, [this, k, backMenu] {
            if (backMenu)
                GoBack(k + 1);
            else
                GoForward(k + 1);
        });
    }
}

void CFileDocker::FillAddressList()
{
    address->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    auto add = [this](const QIcon& icon, const QString& name, const QString& path, int depth) {
        address->addItem(icon, name, path);
        address->setItemData(address->count() - 1, depth, filepane::IndentDelegate::kDepthRole);
        address->setItemData(address->count() - 1, path, Qt::ToolTipRole);
    };
    // Roots: the file system, the home folder, and mounted volumes (from the
    // mount table only: a stat here could hang on a dead network mount).
    add(style()->standardIcon(QStyle::SP_DriveHDIcon), QStringLiteral("/"), QStringLiteral("/"), 0);
    // Home is one level below "/" in the indentation.
    add(style()->standardIcon(QStyle::SP_DirHomeIcon), TranslatedUiString(2138, "Home"), HomeFolder(), 1);
    for (const filepane::MountEntry& m : filepane::ReadMounts()) {
        const bool media = m.mountPoint.startsWith(QLatin1String("/media/")) ||
                           m.mountPoint.startsWith(QLatin1String("/mnt/")) ||
                           m.mountPoint.startsWith(QLatin1String("/run/media/"));
        // Kept: mounts under the usual media folders, and slow (network) file system types other
        // than the desktop's gvfs and portal FUSE mounts.
        if (media || (filepane::IsSlowFilesystemType(m.type) && !m.type.startsWith(QLatin1String("fuse.gvfs")) &&
                      m.type != QLatin1String("fuse.portal")))
            add(style()->standardIcon(QStyle::SP_DriveNetIcon), m.mountPoint, m.mountPoint, 1);
    }
    const QStringList chain = filepane::FolderChain(current);
    // The chain runs from the root down, and each folder is indented by its place in it.
    for (int i = 0; i < chain.size(); ++i)
        add(folderIcon, filepane::DisplayName(chain[i]), chain[i], i);
    // The last item, the current folder, is selected when the list opens.
    address->setCurrentIndex(address->count() - 1);
}

// ---------------------------------------------------------------------------
// Items

void CFileDocker::OnActivated(const QModelIndex& index)
{
    if (index.isValid())
        ActivateRow(ToSource(index));
}

// A row of the folder shown: by its path when its name is valid UTF-8,
// otherwise by the name's bytes where that is possible.
void CFileDocker::ActivateRow(const QModelIndex& source)
{
    if (!source.isValid())
        return;
    const filepane::FolderEntry& e = model->Entry(source.row());
    const QString path = model->FilePath(source);
    // A name that decodes exactly is opened by its text path.
    if (filepane::NameIsExact(e.raw)) {
        ActivateItem(path, e.folder);
        return;
    }
    // Documents and folders are known by their path as text, which cannot
    // name this item: the desktop's application gets it by its bytes.
    const AppSettings& s = Settings();
    // The editor and the folder view know items only by their text path, which cannot name this
    // item, so these are refused with a message.
    if (e.folder || filepane::OpenInEditor(e.name, s.filePaneExtensions, s.Mask(mask::FilePaneBlackList))) {
        Warn(QMessageBox::Warning, Fill(text::CannotOpenName, Quoted(path)));
        return;
    }
    StartWithDefaultApp(path, model->RawPath(source));
}

void CFileDocker::OnFolderLoaded(const QString& folder)
{
    // Only a load of the folder shown, with a selection waiting, is of interest.
    if (folder != current || pendingSelection.isEmpty())
        return;
    // A located file or a new folder: select it now that its row is in.
    const QString path = pendingSelection;
    const bool edit = pendingEdit;
    // Select fails while the row is not loaded yet; the path then stays pending for the next load.
    // When the selection came from NewFolder, renaming starts and the pending path is dropped;
    // otherwise it stays until focus-in or the next Show clears it.
    if (Select(path)) {
        pendingEdit = false;
        if (edit) {
            pendingSelection.clear();
            ActiveView()->edit(ActiveView()->currentIndex());
        }
    }
}

void CFileDocker::ActivateItem(const QString& path, bool isFolder)
{
    if (isFolder) {
        BrowseTo(path, true);
        return;
    }
    // A name that is not valid in the system's encoding reaches us changed
    // (Qt decodes it with replacement characters): never open some other file.
    if (!QFileInfo::exists(path)) {
        Warn(QMessageBox::Critical, Fill(text::CannotFindPath, Quoted(path)));
        return;
    }
    const AppSettings& s = Settings();
    // Whether a file opens in the editor depends on the stored extensions and the black-list mask.
    if (filepane::OpenInEditor(path, s.filePaneExtensions, s.Mask(mask::FilePaneBlackList))) {
        host.OpenFile(path);
        return;
    }
    StartWithDefaultApp(path, QFile::encodeName(path));
}

void CFileDocker::StartWithDefaultApp(const QString& path, const QByteArray& raw)
{
    const QString folder = QFileInfo(path).absolutePath();
    // The file as an address made from its bytes: it names the real file
    // even when its name is not valid UTF-8.
    const QUrl url = QUrl::fromEncoded("file://" + raw.toPercentEncoding("/"));
    // A name that decodes exactly goes as a plain path; any other goes as the encoded address.
    const QString argument = filepane::NameIsExact(raw) ? path : url.toString(QUrl::FullyEncoded);
    bool ok;
    if (defaultAppHook) {
        ok = defaultAppHook(argument, folder);
    } else {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        // xdg-open is started detached in the file's folder; without it Qt's own desktop services
        // open the address.
        ok = !opener.isEmpty() ? QProcess::startDetached(opener, {argument}, folder)
                               : QDesktopServices::openUrl(url);
    }
    if (!ok)
        Warn(QMessageBox::Critical, Fill(text::CannotStart, Quoted(path)));
}

// The view's context menu: what a file manager offers for the item under
// the mouse (or the folder shown, on empty space).
void CFileDocker::ShowContextMenu(QAbstractItemView* view, const QPoint& pos)
{
    const QModelIndex hit = view->indexAt(pos);
    QMenu menu(this);
    if (hit.isValid()) {
        const QModelIndex first = hit.sibling(hit.row(), 0);
        // A right-click on an unselected row selects that row alone, so Delete in the menu acts on
        // it; on a selected row the whole selection stays.
        if (!view->selectionModel()->isSelected(first))
            view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
        const QModelIndex source = ToSource(first);
        const QString path = model->FilePath(source);
        const QByteArray raw = model->RawPath(source);
        const bool folder = model->IsFolder(source);
        const bool exact = filepane::NameIsExact(model->Entry(source.row()).raw);
        // A persistent index still points at the right row if the folder reloads while the menu is
        // open.
        QPersistentModelIndex row(source);
        menu.addAction(TranslatedUiString(2131, "&Open"), this, [this, row] { ActivateRow(row); });
        if (!folder) {
            // Offered only for exact names, because the editor opens files by their text path.
            if (exact)
                menu.addAction(TranslatedUiString(2132, "Open in &Editor"), this, [this, path] { host.OpenFile(path); });
            menu.addAction(TranslatedUiString(2133, "Open with &Default Application"), this,
                           [this, path, raw] { StartWithDefaultApp(path, raw); });
        }
        menu.addSeparator();
        menu.addAction(TranslatedUiString(2134, "Re&name"), this, [view, first] { view->edit(first); });
        menu.addAction(deleteAction->icon(), TranslatedUiString(2135, "&Delete"), this, &CFileDocker::DeleteSelection);
        menu.addSeparator();
        menu.addAction(TranslatedUiString(2136, "Copy &Path"), this,
                       [path] { QGuiApplication::clipboard()->setText(path); });
    } else {
        menu.addAction(newFolderAction->icon(), TranslatedUiString(2137, "New &Folder"), this, &CFileDocker::NewFolder);
        menu.addAction(TranslatedUiString(2136, "Copy &Path"), this,
                       [this] { QGuiApplication::clipboard()->setText(current); });
    }
    // exec blocks until the menu closes; the menu lives on the stack until then.
    menu.exec(view->viewport()->mapToGlobal(pos));
}

void CFileDocker::LocateFile(const QString& path)
{
    // A path without a slash is ignored; "/x" gives the folder "/".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    QPointer<CFileDocker> self(this);
    // The folder text is what an error message shows; the file is selected only once its folder is
    // shown.
    Navigate(QDir::cleanPath(folder), true, OnFailure::Report, folder, [self, path] {
        if (self)
            self->SelectName(path);
    });
}

void CFileDocker::SelectName(const QString& path)
{
    // Kept pending first, since the row may not be loaded yet when Select runs.
    pendingSelection = path;
    Select(path);
}

bool CFileDocker::Select(const QString& path)
{
    const QModelIndex source = model->IndexOfPath(path);
    if (!source.isValid())
        return false;
    QAbstractItemView* view = ActiveView();
    const QModelIndex index = FromSource(source, view);
    // Rows selects the whole row in the tree, not just its first cell.
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
    view->setFocus();
    return true;
}

bool CFileDocker::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == list || watched == tree) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys typed into a rename editor go to the editor, not to the view.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            DeleteSelection();
            return true;
        }
        if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
            GoUp();
            return true;
        }
    }
    // Once the user enters the view, a later reload must not move the selection back to a located
    // file.
    if (event->type() == QEvent::FocusIn && watched == ActiveView())
        pendingSelection.clear();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Folder operations

void CFileDocker::DeleteSelection()
{
    const QStringList paths = SelectedPaths();
    const QList<QByteArray> raws = SelectedRawPaths();
    if (paths.isEmpty())
        return;
    // One item is named in the question; several are counted.
    const QString question = paths.size() == 1 ? Fill(text::TrashOne, Quoted(paths.first()))
                                               : Fill(text::TrashMany, QString::number(paths.size()));
    if (ui::Message(this, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // By the bytes of each path: the trash gets the real item whatever its name.
    QStringList noTrash;
    QList<QByteArray> noTrashRaw;
    for (int i = 0; i < raws.size(); ++i) {
        // Each item is tried in turn; the ones the trash refused are kept, path and bytes side by
        // side.
        if (!filepane::trash::MoveToTrash(raws[i])) {
            noTrash.append(paths[i]);
            noTrashRaw.append(raws[i]);
        }
    }
    // Refreshed even when some items stayed, so the rows that did move vanish.
    model->Refresh();
    if (noTrash.isEmpty())
        return;
    // No trash on that file system (or it could not take the item): delete
    // for good only when the user agrees to that as well.
    const QString again = noTrash.size() == 1 ? Fill(text::NoTrashOne, Quoted(noTrash.first()))
                                              : Fill(text::NoTrashMany, QString::number(noTrash.size()));
    if (ui::Message(this, QMessageBox::Warning, again, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // The first failure shows one message and stops the rest.
    for (int i = 0; i < noTrashRaw.size(); ++i) {
        if (!filepane::trash::RemovePermanently(noTrashRaw[i])) {
            Warn(QMessageBox::Critical, Fill(text::CannotDelete, Quoted(noTrash[i])));
            break;
        }
    }
    model->Refresh();
}

void CFileDocker::NewFolder()
{
    if (current.isEmpty())
        return;
    QString name = Tr(text::NewFolderName);
    QString path = current + (current.endsWith('/') ? QString() : QStringLiteral("/")) + name;
    // Tries "New Folder", then "New Folder (2)", "New Folder (3)", and so on; the link check also
    // skips a dangling link, which exists() reports as absent.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n) {
        name = QStringLiteral("%1 (%2)").arg(Tr(text::NewFolderName)).arg(n);
        path = current + (current.endsWith('/') ? QString() : QStringLiteral("/")) + name;
    }
    // Created by the encoded name's bytes with mode 0777, which the process umask narrows; errno
    // gives the reason text.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
        const QString reason = SystemErrorText(errno);
        Warn(QMessageBox::Critical, FormatUi(Tr(text::CannotCreateFolder), {Quoted(current), reason}));
        return;
    }
    // The row comes with the next reading of the folder: select it and
    // start renaming then.
    pendingSelection = path;
    pendingEdit = true;
    model->Refresh();
}

// ---------------------------------------------------------------------------
// Favourites

void CFileDocker::FillFavoritesMenu(QMenu* menu)
{
    menu->clear();
    const QStringList paths = favorites::Read();
    for (int i = 0; i < paths.size(); ++i) {
        const int n = i + 1;
        QString name = filepane::DisplayName(QDir::cleanPath(paths[i]));
        // '&' is doubled so a folder name makes no mnemonic; the number before it is the mnemonic
        // (&1, &2, ...).
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(n).arg(name));
        a->setToolTip(Quoted(paths[i]));
        a->setStatusTip(Quoted(paths[i]));
        // The menu item keeps only the number; OpenFavorite reads the list again when it is
        // chosen.
        connect(a, &QAction::triggered, this, [this, n] { OpenFavorite(n); });
    }
    if (!paths.isEmpty())
        menu->addSeparator();
    QAction* organize = menu->addAction(LoadUiString(str::OrganizeFavorites));
    connect(organize, &QAction::triggered, this, [this] { host.RunCommand(cmd::OptionsFavorites); });
}

void CFileDocker::OpenFavorite(int n)
{
    const QStringList paths = favorites::Read();
    // A number outside the current list, possible after the list changed, does nothing.
    if (n < 1 || n > paths.size())
        return;
    const QString path = paths[n - 1];
    // A stored path that is not absolute opens the home folder instead.
    if (!path.startsWith('/')) {
        Navigate(HomeFolder(), true, OnFailure::Parent, QString(), {});
        return;
    }
    // OnFailure::Home: a favourite that is missing, unreadable or not responding leads to the home
    // folder without a message.
    Navigate(QDir::cleanPath(path), true, OnFailure::Home, QString(), {});
}

void CFileDocker::AddCurrentToFavorites()
{
    if (current.isEmpty()) {
        Warn(QMessageBox::Critical, Tr(text::CannotAddFavorite));
        return;
    }
    // Added and Replaced100 finish silently; the duplicate and failure cases each show their
    // message.
    switch (favorites::Add(current)) {
    case favorites::AddResult::Added:
    case favorites::AddResult::Replaced100:
        return;
    case favorites::AddResult::AlreadyThere:
        Warn(QMessageBox::Warning, Fill(text::AlreadyFavorite, filepane::DisplayName(current)));
        return;
    case favorites::AddResult::Unusable:
    case favorites::AddResult::WriteFailed:
        Warn(QMessageBox::Critical, Tr(text::CannotAddFavorite));
        return;
    }
}

// ---------------------------------------------------------------------------
// Drops: a folder dragged onto the pane is shown; a file shows its folder
// with the file selected. Drags that start in the pane's own view are not
// taken back (the frame opens files dropped onto the documents).

namespace {
QString FirstLocalPath(const QMimeData* data)
{
    // The first local file address wins; other addresses in the drag are ignored.
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return QDir::cleanPath(url.toLocalFile());
    }
    return QString();
}
} // namespace

void CFileDocker::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags from the pane's own views are refused, and so is a drag that carries no local path.
    if (event->source() != list && event->source() != tree && !FirstLocalPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CFileDocker::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() != list && event->source() != tree && !FirstLocalPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CFileDocker::dropEvent(QDropEvent* event)
{
    const QString path = FirstLocalPath(event->mimeData());
    if (path.isEmpty() || event->source() == list || event->source() == tree)
        return;
    event->acceptProposedAction();
    QPointer<CFileDocker> self(this);
    // A file shows its folder with it selected; anything else, missing paths included, is opened
    // as a folder and reported if that fails.
    probe->Check(path, [self, path](FolderState state) {
        if (!self)
            return;
        if (state == FolderState::NotFolder) {
            self->Navigate(filepane::ParentFolder(path), true, OnFailure::Parent, QString(),
                           [self, path] { if (self) self->SelectName(path); });
        } else {
            self->Navigate(path, true, OnFailure::Report, QString(), {});
        }
    });
}

void CFileDocker::changeEvent(QEvent* event)
{
    // Coming back from the options dialog: its File Window page may have
    // changed the filter list.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        RefreshFilters();
    QWidget::changeEvent(event);
}

void CFileDocker::Warn(int icon, const QString& message)
{
    // The icon comes as an int and is cast back to QMessageBox::Icon for the message box.
    ui::Message(this, QMessageBox::Icon(icon), message);
}
