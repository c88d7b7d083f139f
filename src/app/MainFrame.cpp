#include "app/MainFrame.h"
#include "host/AppDialogs.h"
#include "config/AppSettings.h"
#include "app/ChildFrame.h"
#include "config/CommandIds.h"
#include "config/CommandTable.h"
#include "app/CommandLine.h"
#include "app/DocumentIo.h"
#include "app/FrameHostImpl.h"
#include "app/FrameIcons.h"
#include "config/StringTable.h"
#include "app/SettingsEffects.h"
#include "app/UpdateCheck.h"
#include "options/Translation.h"
#include "config/LanguageConfig.h"
#include "config/StyleSpec.h"
#include "editor/TextView.h"
#include "editor/FileText.h"
#include "platform/FileInfo.h"
#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace {

uint32_t EditorMask()
{
    return Settings().editorMask;
}

bool MaskBit(uint32_t bit)
{
    return (EditorMask() & bit) != 0;
}

} // namespace

// ===========================================================================
// Construction

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    events = new DocumentEvents(this);
    host = std::make_unique<FrameHostImpl>(*this);
    // The views' context menus offer "Show Menubar" / "Show Toolbar" while
    // those bars are hidden.
    CTextView::SetBarHiddenQuery([frame = QPointer<CMainFrame>(this)](int barCommand) {
        return frame && !frame->Commands().State(barCommand).checked;
    });
    setObjectName(QStringLiteral("ScrivletClass"));
    setWindowTitle(LoadUiString(str::AppTitle));
    setAcceptDrops(true);
    if (QApplication::windowIcon().isNull())
        setWindowIcon(icons::AppIcon());
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    // Document area: our tab strip kept in step with the MDI client.
    docArea = new QWidget(this);
    auto* docLayout = new QVBoxLayout(docArea);
    docLayout->setContentsMargins(0, 0, 0, 0);
    docLayout->setSpacing(0);
    tabBar = new QTabBar(docArea);
    tabBar->setObjectName(QStringLiteral("documentTabs"));
    tabBar->setDocumentMode(true);
    tabBar->setExpanding(false);
    tabBar->setUsesScrollButtons(true);
    tabBar->setDrawBase(true);
    tabBar->setMovable(!MaskBit(mask::NoTabDrag));
    tabBar->setContextMenuPolicy(Qt::CustomContextMenu);
    tabBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mdiArea = new QMdiArea(docArea);
    mdiArea->setViewMode(QMdiArea::SubWindowView);
    mdiArea->setActivationOrder(QMdiArea::StackingOrder);
    mdiArea->setBackground(palette().brush(QPalette::Dark));
    mdiArea->viewport()->installEventFilter(this);
    docLayout->addWidget(tabBar);
    docLayout->addWidget(mdiArea, 1);
    ApplyTabStripOptions();
    setCentralWidget(docArea);

    connect(mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
    connect(tabBar, &QTabBar::currentChanged, this, &CMainFrame::OnTabCurrentChanged);
    connect(tabBar, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (index >= 0) {
            if (MaskBit(mask::DoubleClickTabCloses))
                if (CChildFrame* child = Documents().value(index))
                    child->RequestClose();
        } else if (MaskBit(mask::DoubleClickTabStripNew)) {
            NewDocument();
        }
    });
    connect(tabBar, &QTabBar::customContextMenuRequested, this, [this](const QPoint& pos) {
        int index = tabBar->tabAt(pos);
        if (index < 0)
            return;
        ActivateChild(Documents().value(index));
        UpdateMenu(tabMenu);
        tabMenu->exec(tabBar->mapToGlobal(pos));
    });

    for (int state = 0; state < 3; ++state)
        tabIcons[state] = icons::TabStateIcon(state);

    // Menus: one action per command id, shared by menus and toolbar.
    ActionFactory factory = [this](int id, const QString& text) { return MakeAction(id, text); };
    menuBar()->setObjectName(QStringLiteral("1"));
    menus = BuildMainMenus(menuBar(), factory);
    const QList<QMenu*> tops = {menus.file, menus.edit, menus.view, menus.search, menus.document,
                                menus.tool, menus.language, menus.window, menus.help};
    for (QMenu* m : tops)
        connect(m, &QMenu::aboutToShow, this, [this, m] {
            if (m == menus.window)
                RebuildWindowMenu();
            UpdateMenu(m);
        });
    RebuildLanguageMenu();
    // The tab and bar menus have their own items (their texts differ from
    // the main menu's) that run the same commands.
    ActionFactory local = [this](int id, const QString& text) {
        auto* a = new QAction(text, this);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        return a;
    };
    tabMenu = BuildTabMenu(this, local);
    barMenu = BuildBarMenu(this, local);
    for (QAction* a : barMenu->actions())
        a->setCheckable(true);
    // The interface language is installed before any window is built: the
    // menus are translated as they are made.
    mui::Current().TranslateMenuBar(menuBar());
    TranslateMenu(tabMenu, 7);
    TranslateMenu(barMenu, 8);

    BuildToolbar();
    BuildStatusBar();
    BuildPaneGroups();
    RegisterCommands();
    keyTable = DefaultKeyTable();
    ApplyKeyTable();

    guiFont = QApplication::font();
    resultPaneFont = QFont(QStringLiteral("Monospace"), 9);
    resultPaneFont.setStyleHint(QFont::TypeWriter);
    fontPreset = Settings().ReadInt(QStringLiteral("FONT"), QStringLiteral("CurSel"), 1);
    if (fontPreset < 1 || fontPreset > 10)
        fontPreset = 1;
    ApplyFontPreset(fontPreset);

    SetDocumentButtons(false);
    // The paste rule asks often; the clipboard is only read when it changes
    // (on X11 every read is a round trip to the clipboard's owner).
    auto readClipboard = [this] {
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        clipboardHasText = mime && mime->hasText();
    };
    readClipboard();
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, readClipboard);
    idleTimer = new QTimer(this);
    idleTimer->setInterval(250);
    connect(idleTimer, &QTimer::timeout, this, [this] {
        UpdateToolbar();
        if (ActiveChild())
            UpdateStatus();
    });
    idleTimer->start();
    // Applied options take effect in this window and its documents at once.
    settingsfx::Attach(*this);
    // Until a stored placement is restored: most of the screen, centred.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        const QSize size(avail.width() * 85 / 100, avail.height() * 85 / 100);
        setGeometry(QRect(avail.center() - QPoint(size.width() / 2, size.height() / 2), size));
    } else {
        resize(1000, 700);
    }
}

void CMainFrame::ApplyTabStripOptions()
{
    auto* docLayout = static_cast<QVBoxLayout*>(docArea->layout());
    const bool atBottom = MaskBit(mask::TabsAtBottom);
    tabBar->setShape(atBottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
    docLayout->removeWidget(tabBar);
    docLayout->insertWidget(atBottom ? 1 : 0, tabBar);
    tabBar->setVisible(!MaskBit(mask::TabStripHidden));
    tabBar->setMovable(!MaskBit(mask::NoTabDrag));
    HideMdiControls();
}

CMainFrame::~CMainFrame()
{
    // Documents still open (a frame deleted without closing) go first,
    // while this object is whole: their windows' signals reach its slots.
    idleTimer->stop();
    // No more events reach this object's filter: the document area and the
    // pane groups are taken apart below and by QMainWindow, and the filter
    // would call into a QMdiArea half destroyed (undefined behaviour).
    mdiArea->viewport()->removeEventFilter(this);
    for (QDockWidget* group : groups)
        if (group)
            group->removeEventFilter(this);
    disconnect(mdiArea, nullptr, this, nullptr);
    disconnect(tabBar, nullptr, this, nullptr);
    for (CChildFrame* child : Documents())
        disconnect(child, nullptr, this, nullptr);
    delete docArea;
    docArea = nullptr;
    mdiArea = nullptr;
}

QIcon CMainFrame::CommandIcon(int id) const
{
    return icons::CommandIcon(id, style());
}

QAction* CMainFrame::MakeAction(int id, const QString& text)
{
    if (QAction* a = actions.value(id))
        return a;
    auto* a = new QAction(text, this);
    a->setObjectName(QString::number(id));
    a->setData(id);
    a->setStatusTip(CommandHelpText(id));
    a->setShortcutContext(Qt::WidgetShortcut);   // keys run through the key table
    if (const CommandInfo* info = FindCommandInfo(id))
        a->setCheckable(info->checkable);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id, false); });
    actions.insert(id, a);
    return a;
}

void CMainFrame::BuildToolbar()
{
    toolBar = addToolBar(TranslatedUiString(2268, "Tool Bar"));
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const int layout[] = {cmd::FileNew, cmd::FileOpen, cmd::FileSave, cmd::FileSaveAll, 0, cmd::EditUndo, cmd::EditRedo, 0, cmd::EditCut, cmd::EditCopy, cmd::EditPaste, cmd::EditDelete, 0, cmd::SearchFind, cmd::SearchReplace, cmd::SearchFindInFiles, 0,
                          cmd::SetFont, cmd::ViewZoomIn, cmd::ViewZoomOut, 0, cmd::ViewWordWrap, cmd::ViewLineEnds, 0, cmd::PaneFile, cmd::PaneTemplate, cmd::PaneSymbol, cmd::PaneCommand, cmd::PaneFind1, cmd::PaneFind2, 0, cmd::Options, cmd::ViewFullScreen, cmd::HelpContents};
    for (int id : layout) {
        if (!id) {
            toolBar->addSeparator();
            continue;
        }
        QAction* a = MakeAction(id, CommandToolTip(id));
        a->setIcon(CommandIcon(id));
        // In a menu the icon would take the place of the check mark (Word
        // Wrap, Show End Of Line, the panes): there the state must be readable.
        if (a->isCheckable())
            a->setIconVisibleInMenu(false);
        a->setToolTip(CommandToolTip(id));
        if (id == cmd::SetFont) {
            fontMenu = new QMenu(this);
            fontMenu->setObjectName(QStringLiteral("fontPresets"));
            connect(fontMenu, &QMenu::aboutToShow, this, [this] {
                fontMenu->clear();
                auto* group = new QActionGroup(fontMenu);
                for (const auto& item : FontPresetItems()) {
                    QAction* p = fontMenu->addAction(item.second);
                    p->setData(cmd::FontPresetFirst + item.first - 1);
                    p->setCheckable(true);
                    p->setChecked(item.first == fontPreset);
                    group->addAction(p);
                    const int preset = item.first;
                    connect(p, &QAction::triggered, this, [this, preset] {
                        OnCommand(cmd::FontPresetFirst + preset - 1);
                    });
                }
                fontMenu->addSeparator();
                QAction* change = fontMenu->addAction(LoadUiString(str::ChangeFontColor));
                change->setData(cmd::OptionsFontColor);
                connect(change, &QAction::triggered, this, [this] { OnCommand(cmd::OptionsFontColor); });
            });
            fontButton = new QToolButton(toolBar);
            fontButton->setDefaultAction(a);
            fontButton->setMenu(fontMenu);
            fontButton->setPopupMode(QToolButton::InstantPopup);
            fontButton->setAutoRaise(true);
            toolBar->addWidget(fontButton);
            continue;
        }
        toolBar->addAction(a);
    }
}

void CMainFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < 5; ++i) {
        parts[i] = new QLabel(bar);
        parts[i]->setObjectName(QStringLiteral("statusPart%1").arg(i));
    }
    const QFontMetrics fm(bar->font());
    const int pad = 8;
    // The caret part is at least 180 pixels and grows with its text (the hex
    // view's offsets of large files do not fit 180).
    parts[1]->setMinimumWidth(180);
    parts[2]->setFixedWidth(fm.horizontalAdvance(QStringLiteral("9'999'999 Bytes")) + pad);
    parts[3]->setFixedWidth(fm.horizontalAdvance(QStringLiteral("Unicode BE BOM")) + pad);
    parts[4]->setFixedWidth(std::max(fm.horizontalAdvance(TranslatedUiString(2263, "OVR")),
                                      fm.horizontalAdvance(TranslatedUiString(2262, "INS"))) + 10 + pad);
    parts[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(parts[0], 1);
    for (int i = 1; i < 5; ++i)
        bar->addPermanentWidget(parts[i]);
}

void CMainFrame::BuildPaneGroups()
{
    struct Pane { int command; int title; };
    const Pane panes[2][3] = {
        {{cmd::PaneFile, str::PaneFile}, {cmd::PaneTemplate, str::PaneTemplate}, {cmd::PaneSymbol, str::PaneSymbol}},
        {{cmd::PaneCommand, str::PaneCommand}, {cmd::PaneFind1, str::PaneFind1}, {cmd::PaneFind2, str::PaneFind2}},
    };
    const char* names[2] = {"mainPaneGroup", "findPaneGroup"};
    for (int g = 0; g < 2; ++g) {
        groups[g] = new QDockWidget(this);
        groups[g]->setObjectName(QString::fromLatin1(names[g]));
        groups[g]->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                               QDockWidget::DockWidgetFloatable);
        groupTabs[g] = new QTabWidget(groups[g]);
        groupTabs[g]->setTabPosition(QTabWidget::South);
        groupTabs[g]->setDocumentMode(true);
        groupTabs[g]->setUsesScrollButtons(false);
        groupTabs[g]->setElideMode(Qt::ElideRight);
        groupTabs[g]->setIconSize(QSize(16, 16));
        for (const Pane& p : panes[g]) {
            auto* placeholder = new QWidget(groupTabs[g]);
            placeholder->setObjectName(QStringLiteral("pane%1").arg(p.command));
            groupTabs[g]->addTab(placeholder, CommandIcon(p.command), LoadUiString(p.title));
        }
        groups[g]->setWidget(groupTabs[g]);
        connect(groupTabs[g], &QTabWidget::currentChanged, groups[g], [this, g](int index) {
            groups[g]->setWindowTitle(groupTabs[g]->tabText(index));
        });
        groups[g]->setWindowTitle(groupTabs[g]->tabText(0));
    }
    addDockWidget(Qt::LeftDockWidgetArea, groups[0]);
    addDockWidget(Qt::BottomDockWidgetArea, groups[1]);
    resizeDocks({groups[0]}, {260}, Qt::Horizontal);
    resizeDocks({groups[1]}, {170}, Qt::Vertical);
    lastGroupSize[0] = 260;
    lastGroupSize[1] = 170;
    for (QDockWidget* group : groups)
        group->installEventFilter(this);
    groups[1]->hide();
}

// ===========================================================================
// Key table

void CMainFrame::SetKeyTable(const QVector<KeyBinding>& table)
{
    keyTable = table;
    ApplyKeyTable();
}

void CMainFrame::ApplyKeyTable()
{
    for (QAction* a : keyActions) {
        removeAction(a);
        delete a;
    }
    keyActions.clear();
    QHash<int, QList<QKeySequence>> byCommand;
    QHash<int, QString> shown;
    for (const KeyBinding& k : keyTable) {
        byCommand[k.command].append(k.key);
        shown[k.command] = KeyText(k.key);   // the last one in the table wins
    }
    for (auto it = byCommand.constBegin(); it != byCommand.constEnd(); ++it) {
        const int id = it.key();
        auto* a = new QAction(this);
        a->setShortcuts(it.value());
        a->setShortcutContext(Qt::WindowShortcut);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id, true); });
        addAction(a);
        keyActions.append(a);
    }
    // Menu texts: the key after a tab.
    for (auto it = actions.constBegin(); it != actions.constEnd(); ++it) {
        QString text = it.value()->text();
        int tab = text.indexOf('\t');
        if (tab >= 0)
            text.truncate(tab);
        if (shown.contains(it.key()))
            text += '\t' + shown.value(it.key());
        it.value()->setText(text);
    }
}

// ===========================================================================
// Documents

QList<CChildFrame*> CMainFrame::Documents() const
{
    QList<CChildFrame*> list;
    for (int i = 0; i < tabBar->count(); ++i)
        if (auto* c = static_cast<CChildFrame*>(tabBar->tabData(i).value<void*>()))
            list.append(c);
    return list;
}

int CMainFrame::IndexOf(const CChildFrame* child) const
{
    for (int i = 0; i < tabBar->count(); ++i)
        if (tabBar->tabData(i).value<void*>() == child)
            return i;
    return -1;
}

CChildFrame* CMainFrame::ActiveChild() const
{
    int index = tabBar->currentIndex();
    return index < 0 ? nullptr : static_cast<CChildFrame*>(tabBar->tabData(index).value<void*>());
}

void CMainFrame::ActivateChild(CChildFrame* child)
{
    int index = IndexOf(child);
    if (index < 0)
        return;
    if (tabBar->currentIndex() != index)
        tabBar->setCurrentIndex(index);
    else if (child != lastActive)
        OnTabCurrentChanged(index);   // the first tab became current silently
    else if (QMdiSubWindow* sub = child->SubWindow(); sub && mdiArea->currentSubWindow() != sub)
        mdiArea->setActiveSubWindow(sub);
}

void CMainFrame::HideMdiControls()
{
    // The client puts a maximised document's system menu and its minimise,
    // restore and close buttons into the menu bar; they show only with
    // EditorMask bit 28 (the tab strip closes documents otherwise).
    const bool show = MaskBit(mask::MdiButtonsInMenuBar);
    for (Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner})
        if (QWidget* w = menuBar()->cornerWidget(corner))
            if (w->inherits("QMdi::ControlContainer") || w->inherits("QMdi::ControllerWidget") ||
                w->inherits("QMdi::ControlLabel") || QByteArray(w->metaObject()->className()).startsWith("QMdi"))
                w->setVisible(show);
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* sub)
{
    QMetaObject::invokeMethod(this, &CMainFrame::HideMdiControls, Qt::QueuedConnection);
    if (!sub)
        return;   // the frame lost activation; the document stays current
    if (auto* child = qobject_cast<CChildFrame*>(sub->widget())) {
        int index = IndexOf(child);
        if (index >= 0 && tabBar->currentIndex() != index)
            tabBar->setCurrentIndex(index);
    }
}

void CMainFrame::OnTabCurrentChanged(int index)
{
    CChildFrame* child = index < 0 ? nullptr : static_cast<CChildFrame*>(tabBar->tabData(index).value<void*>());
    if (child) {
        QMdiSubWindow* sub = child->SubWindow();
        if (sub && mdiArea->currentSubWindow() != sub)
            mdiArea->setActiveSubWindow(sub);
        child->setFocus();
    }
    if (child != lastActive) {
        // Both the window that loses activation and the one that gains it
        // look for changes made by other programs.
        if (lastActive)
            QMetaObject::invokeMethod(lastActive.data(), &CChildFrame::CheckFile, Qt::QueuedConnection);
        if (child)
            QMetaObject::invokeMethod(child, &CChildFrame::CheckFile, Qt::QueuedConnection);
        lastActive = child;
    }
    UpdateStatus();
    UpdateToolbar();
    emit activeDocumentChanged(child);
    if (!startingUp)
        emit events->activeDocumentChanged(child);
}

void CMainFrame::OnTabChanged(CChildFrame* child)
{
    int index = IndexOf(child);
    if (index < 0)
        return;
    tabBar->setTabText(index, child->TabName());
    tabBar->setTabToolTip(index, child->FilePath());
    int state = child->TabState();
    tabBar->setTabIcon(index, tabIcons[state >= 0 && state < 3 ? state : 0]);
    if (QMdiSubWindow* sub = child->SubWindow())
        sub->setWindowTitle(child->DisplayName());
}

CChildFrame* CMainFrame::CreateChild(const QString& path, bool hex)
{
    auto* child = new CChildFrame(this, hex);
    child->setAttribute(Qt::WA_DeleteOnClose, false);
    QMdiSubWindow* sub = mdiArea->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(tabIcons[0]);
    // The sub window's system menu brings keys of its own (Close is Ctrl+W),
    // which would make the frame's keys ambiguous so that neither fires: the
    // key table owns every key.
    if (QMenu* menu = sub->systemMenu())
        for (QAction* a : menu->actions())
            a->setShortcuts({});
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this] {
        QMetaObject::invokeMethod(this, &CMainFrame::HideMdiControls, Qt::QueuedConnection);
    });
    connect(child, &CChildFrame::tabChanged, this, &CMainFrame::OnTabChanged);
    connect(child, &CChildFrame::viewReplaced, this, [this](CChildFrame* c) {
        if (c == ActiveChild()) {
            UpdateStatus();
            UpdateToolbar();
        }
    });
    const QSignalBlocker block(tabBar);
    int index = tabBar->addTab(tabIcons[0], QString());
    tabBar->setTabData(index, QVariant::fromValue<void*>(child));
    child->SetPath(path);
    SetDocumentButtons(true);
    emit events->documentCreated(child);
    QMdiSubWindow* current = mdiArea->currentSubWindow();
    if (MaskBit(mask::MaximiseNewDocuments) || (current && current->isMaximized())) {
        sub->showMaximized();
    } else {
        // Cascade from the top-left corner, like the platform's client does.
        const QSize area = mdiArea->viewport()->size();
        const int step = mdiArea->subWindowList().size() - 1;
        sub->resize(qMax(300, area.width() * 3 / 4), qMax(200, area.height() * 3 / 4));
        sub->move((step % 8) * 24, (step % 8) * 24);
        sub->show();
    }
    return child;
}

CChildFrame* CMainFrame::NewDocument()
{
    CChildFrame* child = CreateChild(QStringLiteral("<new>"), false);
    docio::SetUpNewDocument(child->TextView(), Settings().defaultScheme,
                            Settings().defaultEncoding);
    child->SetPath(QStringLiteral("<new>"));
    ActivateChild(child);
    UpdateStatus();
    return child;
}

bool CMainFrame::OpenLargeAsText(const QString& path, qint64 size, const QByteArray& head, bool ask)
{
    // Zero bytes in the head (outside UTF-16 with a mark) mean a binary
    // file; the text view cannot hold more than its load limit either.
    const bool utf16 = head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF");
    if ((!utf16 && head.contains('\0')) || size > CTextView::kMaxLoadBytes)
        return false;
    switch (Settings().Get(setting::LargeTextFiles)) {
    case 1: return true;
    case 2: return false;
    default: break;
    }
    if (!ask)
        return false;   // nobody is asked while starting up or restoring
    return ui::Message(this, QMessageBox::Question,
                       FormatUi(LoadUiString(str::LargeTextQuestion),
                                {QDir::toNativeSeparators(path), QString::number(size >> 20)}),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

int CMainFrame::LongestLineMb(const QString& path)
{
    // Only asked for files known to hold a line of a megabyte or more; the
    // first 64 MiB tell enough for the question.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    qint64 longest = 0, current = 0;
    QByteArray block;
    while (f.pos() < (qint64(64) << 20) && !(block = f.read(1 << 20)).isEmpty()) {
        for (const char c : std::as_const(block)) {
            if (c == '\n' || c == '\r') {
                longest = qMax(longest, current);
                current = 0;
            } else {
                ++current;
            }
        }
    }
    return int(qMax<qint64>(1, (qMax(longest, current) + (1 << 19)) >> 20));
}

CChildFrame* CMainFrame::NewDocumentForPath(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (CChildFrame* child : Documents()) {
        if (!child->IsUntitled() && child->FilePath() == absolute) {
            ActivateChild(child);
            return child;
        }
    }
    CChildFrame* child = CreateChild(absolute, false);
    docio::SetUpNewDocument(child->TextView(), QFileInfo(absolute).fileName(), Settings().defaultEncoding);
    child->SetPath(absolute);
    ActivateChild(child);
    UpdateStatus();
    return child;
}

CChildFrame* CMainFrame::OpenFile(const QString& path, int request, bool addToRecent)
{
    if (path.isEmpty())
        return nullptr;
    // Files the program opens itself (a session coming back, recovered
    // documents: addToRecent false) ask nothing and report nothing, as
    // while starting up, and arrive behind the window the user looks at.
    const bool quiet = startingUp || !addToRecent;
    CChildFrame* before = addToRecent ? nullptr : ActiveChild();
    // A window that already shows this file is brought forward.
    for (CChildFrame* child : Documents()) {
        if (!child->IsUntitled() && fileinfo::SameFile(child->FilePath(), path)) {
            if (!before)
                ActivateChild(child);
            return child;
        }
    }
    QFile file(path);
    const QFileInfo info(path);
    // Only regular files are opened: opening a pipe blocks until another
    // program writes to it (freezing the whole window), and a device never
    // ends.
    const bool special = info.exists() && !info.isDir() && !info.isFile();
    if (info.isDir() || special || !file.open(QIODevice::ReadOnly)) {
        if (!quiet) {
            QString reason = info.isDir() ? TranslatedUiString(2274, "Is a directory")
                : special ? TranslatedUiString(2273, "Not a regular file") : file.errorString();
            ui::Message(this, QMessageBox::Critical, FormatUi(LoadUiString(str::OpenFailure), {path, reason}));
        }
        return nullptr;
    }
    bool hex = request == EncodingHex;
    if (request == EncodingHex)
        request = EncodingAnsi;
    const qint64 size = file.size();
    // Files over 50 MiB used to go to the hex view whole; one that looks
    // like text may open as text (asked, or as the setting says).
    constexpr qint64 kHexViewBytes = 52428800LL;
    const bool large = size > kHexViewBytes;
    if (!hex && (request == EncodingDetect || large)) {
        QByteArray head = file.read(large ? 65536 : 64);
        if (head.isEmpty() && file.error() != QFileDevice::NoError) {
            if (!quiet)
                ui::Message(this, QMessageBox::Critical,
                            FormatUi(LoadUiString(str::OpenFailure), {path, file.errorString()}));
            return nullptr;
        }
        if (request == EncodingDetect && filetext::LooksBinary(head.constData(), size_t(qMin(head.size(), 64))))
            hex = true;
        if (!hex && large)
            hex = !OpenLargeAsText(path, size, head, !quiet);
    }
    file.close();
    // The text component lays out a whole line to draw any part of it
    // (seconds per megabyte): a file holding a line of a megabyte or more
    // would freeze the window. Offer the hex view first (while starting up,
    // where nobody is asked, it is taken).
    // A file large enough to load in blocks is only looked at where its
    // first screens come from: reading all of it here would hold the window.
    constexpr qint64 kLongLineBytes = 1 << 20;
    const qint64 scan = size > CChildFrame::kBlockLoadBytes ? qint64(16) << 20 : -1;
    if (!hex && fileinfo::HasLineLongerThan(path, kLongLineBytes, scan)) {
        hex = quiet
            || ui::Message(this, QMessageBox::Question,
                           FormatUi(LoadUiString(str::LongLineQuestion),
                                    {QDir::toNativeSeparators(path), QString::number(LongestLineMb(path))}),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                == QMessageBox::Yes;
    }
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    CChildFrame* child = CreateChild(absolute, hex);
    bool ok = child->LoadFile(hex ? EncodingHex : request);
    if (ok && addToRecent)
        emit events->fileOpenedByUser(absolute);
    // The window stays (empty, under the file's name), but the user must
    // know that it does not show the file.
    if (!ok && !quiet)
        ui::Message(this, QMessageBox::Critical,
                    FormatUi(LoadUiString(str::OpenFailure), {absolute, docio::LoadError(child->View())}));
    // The document area may have brought the new window forward by itself.
    ActivateChild(before && IndexOf(before) >= 0 ? before : child);
    UpdateStatus();
    return child;
}

void CMainFrame::OpenDroppedFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (fileinfo::IsDirectory(path))
            break;
        OpenFile(path, EncodingDetect, true);
    }
}

void CMainFrame::ProcessCommandLine(const QString& baseDirectory, const QStringList& arguments)
{
    const QString base = baseDirectory.isEmpty() ? QDir::currentPath() : baseDirectory;
    const QStringList args = arguments.isEmpty() ? QCoreApplication::arguments() : arguments;
    const QList<commandline::FileRequest> files = commandline::Parse(args, base, true);
    for (const commandline::FileRequest& f : files) {
        // A name that does not exist (nor names a dangling link) is a file
        // the user is about to write: it opens as a new document.
        const QFileInfo info(f.path);
        CChildFrame* child = info.exists() || info.isSymLink() ? OpenFile(f.path, EncodingDetect, true)
                                                               : NewDocumentForPath(f.path);
        if (!child || !child->TextView() || (f.line == -1 && f.column == -1))
            continue;
        CTextView* view = child->TextView();
        const int line = f.line == -1 ? 0 : f.line, column = f.column;
        // A large file arrives in blocks: the caret goes there once it is in.
        if (view->IsLoading())
            connect(view, &CTextView::loadFinished, view,
                    [view, line, column](bool ok) { if (ok) docio::GoToLineColumn(view, line, column); },
                    Qt::SingleShotConnection);
        else
            docio::GoToLineColumn(view, line, column);
    }
}

void CMainFrame::OnHandOver(const QString& directory, const QStringList& arguments)
{
    // The arguments come without the program path; the command-line
    // processing expects it first.
    if (!arguments.isEmpty()) {
        QStringList withProgram = arguments;
        withProgram.prepend(QStringLiteral("scrivlet"));
        ProcessCommandLine(directory, withProgram);
    }
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

CMainFrame::SaveAnswer CMainFrame::AskSaveModified(bool allowCancel)
{
    QVector<ui::SaveModifiedItem> items;
    for (CChildFrame* child : Documents()) {
        if (!child->IsModified())
            continue;
        ui::SaveModifiedItem item;
        item.name = child->IsUntitled() ? QString() : child->TabName();
        item.description = child->IsUntitled() ? LoadUiString(str::NewDocument) : child->FilePath();
        item.tag = child;
        items.append(item);
    }
    if (items.isEmpty())
        return SaveNothing;
    auto answer = ui::SaveModifiedDialog(this, items, allowCancel);
    if (answer == QMessageBox::Cancel)
        return Cancelled;
    if (answer != QMessageBox::Yes)
        return SaveNothing;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool failed = false;
    const QList<CChildFrame*> open = Documents();
    for (const ui::SaveModifiedItem& item : items) {
        auto* child = static_cast<CChildFrame*>(item.tag);
        if (!open.contains(child))
            continue;
        // A document that could not be saved (cancelled Save As, or a failed
        // write) keeps everything open, so its text is not lost.
        if (!child->SaveRequest())
            failed = true;
    }
    QApplication::restoreOverrideCursor();
    return failed ? Cancelled : Saved;
}

bool CMainFrame::CloseAllDocuments()
{
    if (AskSaveModified(true) == Cancelled)
        return false;
    SaveSessionIfWanted();
    for (CChildFrame* child : Documents())
        child->CloseWithoutAsking();
    return true;
}

void CMainFrame::SaveSessionIfWanted()
{
    if (!MaskBit(mask::DontRememberFiles) && saveSessionProvider)
        saveSessionProvider();
}

void CMainFrame::OnChildClosed(CChildFrame* child)
{
    int index = IndexOf(child);
    if (child == lastActive)
        lastActive = nullptr;
    if (index >= 0)
        tabBar->removeTab(index);
    emit events->documentClosed(child);
    if (tabBar->count() == 0) {
        SetDocumentButtons(false);
        UpdateStatus();
    }
}

void CMainFrame::SetDocumentButtons(bool enabled)
{
    for (int id : {cmd::FileSaveAll, cmd::ViewZoomIn, cmd::ViewZoomOut, cmd::SearchFind, cmd::SearchReplace, cmd::ViewWordWrap, cmd::ViewLineEnds})
        if (QAction* a = actions.value(id))
            a->setEnabled(enabled);
}

void CMainFrame::OpenDialog()
{
    QString folder;
    if (CChildFrame* child = ActiveChild(); child && !child->IsUntitled())
        folder = QFileInfo(child->FilePath()).absolutePath();
    ui::OpenDialogResult result = ui::OpenFilesDialog(this, folder, ui::DialogFilters(512));
    if (!result.ok)
        return;
    for (const QString& file : result.files)
        OpenFile(file, result.request, true);
}

// ===========================================================================
// Commands (registered in FrameCommands.cpp)

void CMainFrame::CopyPaste(int id)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus) {
        CChildFrame* child = ActiveChild();
        focus = child && child->View() ? child->View()->Widget() : nullptr;
    }
    if (!focus)
        return;
    if (auto* sci = qobject_cast<QsciScintillaBase*>(focus)) {
        const unsigned msg = id == cmd::EditCut ? QsciScintillaBase::SCI_CUT
                           : id == cmd::EditCopy ? QsciScintillaBase::SCI_COPY : QsciScintillaBase::SCI_PASTE;
        sci::Send(sci, msg);
        return;
    }
    const char* slot = id == cmd::EditCut ? "cut" : id == cmd::EditCopy ? "copy" : "paste";
    QMetaObject::invokeMethod(focus, slot);
}

void CMainFrame::SearchDocumentation()
{
    CChildFrame* child = ActiveChild();
    QString word = child ? docio::WordAtCaret(child->TextView()) : QString();
    if (word.isEmpty())
        return;
    QString address;
    // The documentation of the document's language ("help.search.address."
    // followed by file patterns), else the general search address.
    if (g_languageConfig) {
        const std::string file = QFileInfo(child->FilePath()).fileName().toLocal8Bit().toStdString();
        address = QString::fromLocal8Bit(
            g_languageConfig->props.LookupByFileExpanded("help.search.address.", file).c_str());
        if (address.isEmpty())
            address = QString::fromLocal8Bit(g_languageConfig->props.LookupExpanded("help.search.address").c_str());
    }
    if (address.isEmpty()) {
        ui::Message(this, QMessageBox::Warning, LoadUiString(str::DocumentationSearchFailed), QMessageBox::Ok,
                    QMessageBox::NoButton, QStringLiteral(""));
        return;
    }
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(word));
    address = address.contains(QStringLiteral("%s")) ? address.replace(QStringLiteral("%s"), encoded)
                                                     : address + encoded;
    OpenUrl(address);
}

void CMainFrame::OpenUrl(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url));
}

void CMainFrame::ToggleHideTitle()
{
    titleHidden = !titleHidden;
    setWindowFlag(Qt::FramelessWindowHint, titleHidden);
    if (titleHidden)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
}

void CMainFrame::ToggleFullScreen()
{
    // Full screen gives the whole screen to the document area and its tab
    // strip; the bars and pane groups come back as they were.
    QWidget* bars[5] = {menuBar(), toolBar, statusBar(), groups[0], groups[1]};
    fullScreen = !fullScreen;
    if (fullScreen) {
        fullScreenRestore = geometry();
        fullScreenWasMaximised = isMaximized();
        for (int i = 0; i < 5; ++i) {
            fullScreenBarVisible[i] = !bars[i]->isHidden();
            bars[i]->hide();
        }
        showFullScreen();
    } else {
        for (int i = 0; i < 5; ++i)
            if (fullScreenBarVisible[i])
                bars[i]->show();
        if (fullScreenWasMaximised) {
            showMaximized();
        } else {
            showNormal();
            if (fullScreenRestore.isValid())
                setGeometry(fullScreenRestore);
        }
        fullScreenRestore = QRect();
    }
}

void CMainFrame::SetTrayIcon(bool on)
{
    delete trayIcon;
    trayIcon = nullptr;
    if (!on)
        return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a notification area the window is minimised as usual
        // (hiding it would leave no way back); the user is told once.
        static bool told = false;
        if (!told) {
            told = true;
            SetStatusText(TranslatedUiString(2267, "This desktop has no notification area: minimising keeps the "
                                                    "window in the task bar."));
        }
        return;
    }
    trayIcon = new QSystemTrayIcon(windowIcon().isNull() ? tabIcons[0] : windowIcon(), this);
    trayIcon->setToolTip(LoadUiString(str::AppTitle));
    if (!trayMenu) {
        trayMenu = new QMenu(this);
        trayMenu->setObjectName(QStringLiteral("10"));
        QAction* restore = trayMenu->addAction(TranslatedUiString(2264, "&Restore"));
        connect(restore, &QAction::triggered, this, [this] {
            showNormal();
            raise();
            activateWindow();
        });
        QAction* check = trayMenu->addAction(TranslatedUiString(2265, "Check &Update"));
        connect(check, &QAction::triggered, this, [] { CheckForUpdate(true, false); });
        trayMenu->addSeparator();
        QAction* exit = trayMenu->addAction(TranslatedUiString(2266, "E&xit"));
        connect(exit, &QAction::triggered, this, [this] { OnCommand(cmd::FileExit); });
    }
    trayIcon->setContextMenu(trayMenu);
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            if (isVisible() && !isMinimized()) {
                hide();
            } else {
                showNormal();
                raise();
            }
        } else if (reason == QSystemTrayIcon::DoubleClick) {
            showNormal();
            raise();
            activateWindow();
        }
    });
    trayIcon->show();
}

void CMainFrame::OnEscapeInDocument()
{
    if (titleHidden)
        ToggleHideTitle();
    if (fullScreen)
        ToggleFullScreen();
    if (PaneGroupVisible(1))
        groups[1]->hide();
    if (CChildFrame* child = ActiveChild())
        child->setFocus();
}

bool CMainFrame::PaneGroupVisible(int group) const
{
    return groups[group] && !groups[group]->isHidden();
}

void CMainFrame::ShowPane(int paneCommand, bool fromKey)
{
    if (paneCommand < cmd::PaneFile || paneCommand > cmd::PaneFind2)
        return;
    const int g = paneCommand <= cmd::PaneSymbol ? 0 : 1;
    const int tab = (paneCommand - cmd::PaneFile) % 3;
    if (PaneGroupVisible(g)) {
        if (groupTabs[g]->currentIndex() != tab)
            groupTabs[g]->setCurrentIndex(tab);
        else if (!fromKey)
            groups[g]->hide();
    } else {
        ShowGroup(g);
        groupTabs[g]->setCurrentIndex(tab);
    }
    if (PaneGroupVisible(g)) {
        groups[g]->raise();
        // Keys go where the user asked to look (the shell, a result list).
        if (QWidget* pane = groupTabs[g]->currentWidget())
            pane->setFocus(Qt::OtherFocusReason);
    }
}

void CMainFrame::TogglePanel()
{
    if (panelsToggledOff) {
        for (int g = 0; g < 2; ++g)
            if (panelWasVisible[g])
                ShowGroup(g);
        panelsToggledOff = false;
        panelWasVisible[0] = panelWasVisible[1] = false;
        return;
    }
    if (!PaneGroupVisible(0) && !PaneGroupVisible(1))
        return;
    for (int g = 0; g < 2; ++g) {
        panelWasVisible[g] = PaneGroupVisible(g);
        groups[g]->hide();
    }
    panelsToggledOff = true;
}

void CMainFrame::SetPaneWidget(int paneCommand, QWidget* widget)
{
    if (paneCommand < cmd::PaneFile || paneCommand > cmd::PaneFind2 || !widget)
        return;
    const int g = paneCommand <= cmd::PaneSymbol ? 0 : 1;
    const int tab = (paneCommand - cmd::PaneFile) % 3;
    QTabWidget* tabs = groupTabs[g];
    const int current = tabs->currentIndex();
    QWidget* old = tabs->widget(tab);
    const QString title = tabs->tabText(tab);
    const QIcon icon = tabs->tabIcon(tab);
    tabs->removeTab(tab);
    tabs->insertTab(tab, widget, icon, title);
    tabs->setCurrentIndex(current);
    if (old && old != widget)
        old->deleteLater();
}

QWidget* CMainFrame::PaneWidget(int paneCommand) const
{
    if (paneCommand < cmd::PaneFile || paneCommand > cmd::PaneFind2)
        return nullptr;
    const int g = paneCommand <= cmd::PaneSymbol ? 0 : 1;
    return groupTabs[g]->widget((paneCommand - cmd::PaneFile) % 3);
}

// ===========================================================================
// Menu and toolbar states

void CMainFrame::UpdateMenu(QMenu* menu)
{
    if (!menu)
        return;
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            UpdateMenu(sub);
            continue;
        }
        if (a->isSeparator() || !a->data().isValid())
            continue;
        const CommandState state = registry.State(a->data().toInt());
        a->setEnabled(state.enabled);
        if (a->isCheckable())
            a->setChecked(state.checked);
    }
}

void CMainFrame::UpdateToolbar()
{
    for (QAction* a : toolBar->actions()) {
        if (a->isSeparator() || !a->data().isValid())
            continue;
        const CommandState state = registry.State(a->data().toInt());
        if (a->isEnabled() != state.enabled)
            a->setEnabled(state.enabled);
        if (a->isCheckable() && a->isChecked() != state.checked)
            a->setChecked(state.checked);
    }
}

void CMainFrame::RebuildWindowMenu()
{
    QMenu* menu = menus.window;
    const QList<QAction*> all = menu->actions();
    for (int i = menus.windowOwnItems; i < all.size(); ++i) {
        menu->removeAction(all[i]);
        if (all[i]->parent() == menu)
            delete all[i];
    }
    const QList<CChildFrame*> docs = Documents();
    if (docs.isEmpty())
        return;
    QAction* sep = new QAction(menu);
    sep->setSeparator(true);
    menu->addAction(sep);
    for (int i = 0; i < docs.size() && cmd::WindowDocFirst + i <= cmd::WindowDocLast; ++i) {
        const int id = cmd::WindowDocFirst + i;
        auto* a = new QAction(docs[i]->TabName(), menu);
        a->setData(id);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        menu->addAction(a);
    }
}

void CMainFrame::RebuildLanguageMenu()
{
    if (!g_languageConfig)
        return;
    for (const LanguageMenuItem& item : g_languageConfig->BuildLanguageMenu()) {
        if (item.id < cmd::LanguageFirst || item.id > cmd::LanguageLast)
            continue;
        QAction* a = MakeAction(item.id, QString::fromLocal8Bit(item.text.c_str()));
        menus.language->addAction(a);
    }
}

// ===========================================================================
// Status bar

QString CMainFrame::FormatSizeText(qint64 size, const QLocale& locale)
{
    if (size < 0)
        return QString();
    if (size < 1024) {
        QString digits = QString::number(size);
        QString sep = locale.groupSeparator();
        if (sep.isEmpty())
            sep = QStringLiteral("'");
        for (int i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, sep);
        return FormatUi(TranslatedUiString(2260, "%s Bytes"), {digits});
    }
    static const char* const units[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(size);
    int unit = -1;
    while (value >= 1024 && unit < 2) {
        value /= 1024;
        ++unit;
    }
    // "%.2f" first, so the rounding is that of the two-decimal text.
    const double rounded = QString::asprintf("%.2f", value).toDouble();
    return locale.toString(rounded, 'f', 2) + ' ' + QString::fromLatin1(units[unit]);
}

void CMainFrame::SetStatusText(const QString& text)
{
    parts[0]->setText(text);
}

QString CMainFrame::StatusText(int part) const
{
    return part >= 0 && part < 5 ? parts[part]->text() : QString();
}

void CMainFrame::UpdateStatus()
{
    CChildFrame* child = ActiveChild();
    CDocView* view = child ? child->View() : nullptr;
    if (!view) {
        for (int i = 0; i < 5; ++i)
            parts[i]->clear();
        return;
    }
    auto set = [](QLabel* label, const QString& text) {
        if (label->text() != text)
            label->setText(text);
    };
    set(parts[1], view->PositionText());
    set(parts[2], FormatSizeText(docio::DocumentSize(view), QLocale::system()));
    set(parts[3], docio::EncodingName(view));
    set(parts[4], docio::IsOvertype(view) ? TranslatedUiString(2263, "OVR") : TranslatedUiString(2262, "INS"));
}

// ===========================================================================
// Fonts

QList<QPair<int, QString>> CMainFrame::FontPresetItems() const
{
    QList<QPair<int, QString>> items;
    for (int n = 1; n <= 10; ++n) {
        const QString value = Settings().ReadString(QStringLiteral("FONT"), QString::number(n));
        if (value.isEmpty())
            break;
        StyleSpec spec;
        if (!ParseStyle(value.toStdString(), spec) || !spec.hasFont || spec.font.empty())
            break;
        QString text = QStringLiteral("&%1 %2").arg(n).arg(QString::fromStdString(spec.font));
        if (spec.hasSize && spec.size)
            text += QStringLiteral(", %1").arg(spec.size);
        items.append({n, text});
    }
    return items;
}

void CMainFrame::ApplyFontPreset(int preset)
{
    QString value = Settings().ReadString(QStringLiteral("FONT"), QString::number(preset));
    if (value.isEmpty())
        value = QStringLiteral("font:fixedsys,back:#CCE8CF");
    StyleSpec spec;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (ParseStyle(value.toStdString(), spec) && spec.hasFont && !spec.font.empty()) {
        const int points = spec.hasSize && spec.size > 0 ? spec.size : 10;
        font = QFont(QString::fromStdString(PlatformFontFace(spec.font)).left(31), points,
                     spec.hasBold && spec.bold ? QFont::Bold : QFont::Normal, spec.hasItalic && spec.italic);
        font.setStyleHint(QFont::TypeWriter);
    }
    presetFont = font;
    const QFontMetrics fm(presetFont);
    presetCharWidth = fm.averageCharWidth();
    presetLineHeight = fm.height() + fm.leading();
}

void CMainFrame::SelectFontPreset(int preset)
{
    if (preset < 1 || preset > 10)
        return;
    fontPreset = preset;
    ApplyFontPreset(preset);
    Settings().WriteInt(QStringLiteral("FONT"), QStringLiteral("CurSel"), preset);
    for (CChildFrame* child : Documents())
        docio::Restyle(child->View());
    emit fontPresetChanged(presetFont);
}

// ===========================================================================
// Start-up and shutdown

void CMainFrame::BeginStartup(const QString& directory, const QStringList& arguments)
{
    startingUp = true;
    setUpdatesEnabled(false);
    if (arguments.size() > 1) {
        startDirectory = directory;
        startArguments = arguments;
    }
    if (MaskBit(mask::AutoUpdate))
        CheckForUpdate(false, true);
    SetTrayIcon(MaskBit(mask::MinimiseToTray));
    QMetaObject::invokeMethod(this, &CMainFrame::OnStartupMessage, Qt::QueuedConnection);
}

void CMainFrame::OnStartupMessage()
{
    RestoreLayout();
    UpdateToolbar();
    if (MaskBit(mask::StartWithBlankDocument))
        NewDocument();
    if (!MaskBit(mask::DontRememberFiles) && restoreSessionProvider)
        restoreSessionProvider();
    if (!startArguments.isEmpty()) {
        ProcessCommandLine(startDirectory, startArguments);
        startArguments.clear();
        startDirectory.clear();
    }
    startingUp = false;
    emit events->activeDocumentChanged(ActiveChild());
    setUpdatesEnabled(true);
    if (!isVisible())
        show();
    emit events->startupFinished();
}

void CMainFrame::EndSessionWithoutAsking()
{
    if (endingSession)
        return;
    endingSession = true;
    if (titleHidden)
        ToggleHideTitle();
    if (fullScreen)
        ToggleFullScreen();
    SaveSessionIfWanted();
    emit events->sessionEnding();
    SaveLayout();
    SetTrayIcon(false);
    idleTimer->stop();
    QCoreApplication::exit(0);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (endingSession) {
        event->accept();
        return;
    }
    if (titleHidden)
        ToggleHideTitle();
    if (fullScreen)
        ToggleFullScreen();
    if (AskSaveModified(true) == Cancelled) {
        event->ignore();
        return;
    }
    SetTrayIcon(false);
    SaveSessionIfWanted();
    emit events->aboutToQuit();
    closingAll = true;
    for (CChildFrame* child : Documents())
        child->CloseWithoutAsking();
    SaveLayout();
    idleTimer->stop();
    event->accept();
}

void CMainFrame::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayIcon &&
        MaskBit(mask::MinimiseToTray))
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isMinimized()) {
        if (CChildFrame* child = ActiveChild())
            QMetaObject::invokeMethod(child, &CChildFrame::CheckFile, Qt::QueuedConnection);
    }
    QMainWindow::changeEvent(event);
}

// ===========================================================================
// Mouse and drops

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    // Drops on the file pane's group belong to that pane.
    if (PaneGroupVisible(0)) {
        const QPoint global = mapToGlobal(event->position().toPoint());
        const QRect groupRect(groups[0]->mapToGlobal(QPoint(0, 0)), groups[0]->size());
        if (groupRect.contains(global))
            return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    OpenDroppedFiles(paths);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        for (int g = 0; g < 2; ++g)
            if (watched == groups[g])
                RememberGroupSize(g);
    }
    if (mdiArea && watched == mdiArea->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const uint32_t mode = (EditorMask() & mask::DoubleClickAreaMask) >> mask::DoubleClickAreaShift;
        if (mode == 0)
            OnCommand(cmd::FileOpen);
        else if (mode == 1)
            NewDocument();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

QMenu* CMainFrame::createPopupMenu()
{
    // The bar context menu is shared; QMainWindow deletes what this returns,
    // so hand out a fresh copy.
    auto* menu = new QMenu(this);
    for (QAction* a : barMenu->actions()) {
        QAction* copy = menu->addAction(a->text());
        const int id = a->data().toInt();
        copy->setCheckable(true);
        copy->setChecked(id == cmd::ViewMenuBar ? !menuBar()->isHidden() : !toolBar->isHidden());
        connect(copy, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    return menu;
}
