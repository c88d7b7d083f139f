#include "app/MainFrame.h"
#include "host/AppDialogs.h"
#include "config/AppSettings.h"
#include "app/ChildFrame.h"
#include "config/CommandIds.h"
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

    // The commands come first: the menus and the toolbar take their texts,
    // help, check marks and icons from the registrations.
    RegisterCommands();
    // Modules attach after the menus exist; their registrations fill in the
    // items they present.
    registry.SetPresentationListener([this](int first, int last) { OnCommandPresented(first, last); });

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
    // The built-in key table is applied on the next turn of the event loop
    // (or when start-up begins): the modules register their keys first, and
    // the keys module usually replaces the table before then.
    ScheduleKeyTable();

    guiFont = QApplication::font();
    resultPaneFont = QFont(QStringLiteral("Monospace"), 9);
    resultPaneFont.setStyleHint(QFont::TypeWriter);
    fontPreset = Settings().Get(setting::FontCurSel);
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

// ===========================================================================
// Documents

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
    const docio::IoResult loaded = child->LoadFile(hex ? EncodingHex : request);
    const bool ok = loaded.Ok();
    if (ok && addToRecent)
        emit events->fileOpenedByUser(absolute);
    // The window stays (empty, under the file's name), but the user must
    // know that it does not show the file.
    if (!ok && !quiet)
        ui::Message(this, QMessageBox::Critical,
                    FormatUi(LoadUiString(str::OpenFailure), {absolute, loaded.reason}));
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

// ===========================================================================
// Start-up and shutdown

void CMainFrame::BeginStartup(const QString& directory, const QStringList& arguments)
{
    // Every module has attached: their keys work from the first event on.
    FlushKeyTable();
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

// ===========================================================================
// Mouse and drops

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

