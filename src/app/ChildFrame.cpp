/*
 * Holds one document, shown in a text or a hex view, inside a multi-document sub-window, and ties
 * the view's signals to the main frame and its event hub. Tab state takes three values: 0 saved, 1
 * modified and 2 read-only; the read-only state is never replaced by a save-point change. Large
 * text files load and reload in blocks behind a load bar: LoadFile and BeginBlockReload start the
 * work, and OnBlockLoadFinished and OnBlockReloadFinished finish it. Every load, save and reload
 * records the file's signature, so CheckFile asks the user only about changes made by other
 * programs. The forcedModified flag keeps text that no longer matches its file counted as
 * modified, so it is offered for saving on close.
 */
#include "app/ChildFrame.h"
#include "host/AppDialogs.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "app/DocumentIo.h"
#include "app/MainFrame.h"
#include "config/StringTable.h"
#include "editor/HexView.h"
#include "editor/TextView.h"
#include "platform/FileInfo.h"
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// The view is created before ConnectView, which needs it; as focus proxy, the view takes the focus
// whenever the frame is given it.
CChildFrame::CChildFrame(CMainFrame* frame, bool hex, QWidget* parent)
    : QWidget(parent), mainFrame(frame)
{
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    isHex = hex;
    view = docio::CreateView(isHex, this);
    layout->addWidget(view->Widget());
    setFocusProxy(view->Widget());
    ConnectView();
}

CChildFrame::~CChildFrame() = default;

// Null when there is no view or when the view is a hex view; HexView below is its mirror.
CTextView* CChildFrame::TextView() const
{
    return view && !view->IsHexView() ? static_cast<CTextView*>(view) : nullptr;
}

CHexView* CChildFrame::HexView() const
{
    return view && view->IsHexView() ? static_cast<CHexView*>(view) : nullptr;
}

TextEncoding CChildFrame::Encoding() const
{
    const CTextView* text = TextView();
    // A hex view has no text encoding and reports Ansi.
    return text ? text->DocumentEncoding() : EncodingAnsi;
}

void CChildFrame::Activate()
{
    mainFrame->ActivateChild(this);
}

QMdiSubWindow* CChildFrame::SubWindow() const
{
    // Null when the frame is not inside a multi-document sub-window; RequestClose then closes the
    // frame itself.
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Escape reaches the frame before the view, which still gets it (to
    // close a completion list, for example).
    if (view && watched == view->Widget() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier)
        mainFrame->OnEscapeInDocument();
    // The base filter returns false here, so the key press is still delivered to the view.
    return QWidget::eventFilter(watched, event);
}

void CChildFrame::ConnectView()
{
    // ReplaceView calls this again for each new view, so every view gets the filter and the
    // connections once.
    view->Widget()->installEventFilter(this);
    if (CTextView* t = TextView()) {
        // The tab image follows the component's save point.
        connect(t, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this, [this] {
            // While a file arrives in blocks the text leaves its save point, but that is not an
            // edit, so the tab keeps its image.
            if (tabState != 2 && !IsLoading())
                SetTabState(1);
        });
        connect(t, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, [this] {
            if (tabState != 2)
                SetTabState(0);
        });
        connect(t, &CTextView::statusChanged, mainFrame, [this] {
            if (mainFrame->ActiveChild() == this)
                mainFrame->UpdateStatus();
        });
        connect(t, &CTextView::openFileRequested, mainFrame, [this](const QString& path) {
            mainFrame->OpenFile(path, EncodingDetect, true);
        });
        connect(t, &CTextView::filesDropped, mainFrame, &CMainFrame::OpenDroppedFiles);
        connect(t, &CTextView::frameCommand, mainFrame, [this](int id) { mainFrame->OnCommand(id); });
        // Each new view is told the current path, because ReplaceView builds a view that has not
        // seen it.
        t->SetDocumentPath(filePath);
        connect(t, &CTextView::languageChanged, this, [this] { emit mainFrame->Events().languageChanged(this); });
        connect(t, &CTextView::encodingChanged, this, [this] { emit mainFrame->Events().encodingChanged(this); });
        connect(t, &CTextView::statusNote, mainFrame, &CMainFrame::SetStatusText);
        connect(t, &CTextView::loadProgress, this, [this](qint64 done, qint64 total) {
            if (!loadBar)
                return;
            // A zero total counts as complete. The shift by 20 turns bytes into whole MiB, so
            // 3,500,000 of 10,000,000 bytes shows 35 percent, with 3 of 9 MiB.
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            loadProgress->setValue(percent);
            loadLabel->setText(FormatUi(LoadUiString(str::LoadingProgress),
                                        {TabName(), QString::number(done >> 20), QString::number(total >> 20)}));
            loadProgress->setAccessibleName(loadLabel->text());
        });
        connect(t, &CTextView::loadFinished, this, &CChildFrame::OnBlockLoadFinished);
        connect(t, &CTextView::reloadFinished, this, &CChildFrame::OnBlockReloadFinished);
    } else if (CHexView* hex = HexView()) {
        // The hex view reports its own modified state and caret moves.
        connect(hex, &CHexView::modifiedChanged, this, &CChildFrame::OnViewModifiedChanged);
        connect(hex, &CHexView::statusChanged, this, &CChildFrame::OnViewStatusChanged);
    }
}

void CChildFrame::OnViewModifiedChanged(int state)
{
    if (tabState != 2)
        SetTabState(state ? 1 : 0);
}

void CChildFrame::OnViewStatusChanged()
{
    if (mainFrame->ActiveChild() == this)
        mainFrame->UpdateStatus();
}

QString CChildFrame::TabName() const
{
    if (IsUntitled())
        return TranslatedUiString(2510, "<new>");
    // "/docs/a.txt" gives "a.txt"; a path with no slash is returned whole.
    int slash = filePath.lastIndexOf('/');
    return slash < 0 ? filePath : filePath.mid(slash + 1);
}

QString CChildFrame::DisplayName() const
{
    if (Settings().Mask(mask::ShowFullPath) && !IsUntitled())
        return filePath;
    return TabName();
}

QString CChildFrame::Folder() const
{
    // "/docs/a.txt" gives "/docs"; "/a.txt" gives an empty string, and so does a path with no
    // slash.
    int slash = filePath.lastIndexOf('/');
    return slash < 0 ? QString() : filePath.left(slash);
}

bool CChildFrame::IsModified() const
{
    // forcedModified covers text that differs from its file while the view itself reports no
    // changes, as after a declined or failed reload.
    return forcedModified || docio::IsModified(view);
}

void CChildFrame::SetTabState(int state)
{
    // tabChanged is emitted only on a real change, so listeners see each state once.
    if (tabState == state)
        return;
    tabState = state;
    emit tabChanged(this);
}

void CChildFrame::SetPath(const QString& path)
{
    // An empty path is stored as "<new>".
    filePath = path.isEmpty() ? QStringLiteral("<new>") : path;
    if (CTextView* t = TextView())
        t->SetDocumentPath(filePath);
    setWindowTitle(DisplayName());
    emit tabChanged(this);
}

bool CChildFrame::IsLoading() const
{
    const CTextView* t = TextView();
    return t && t->IsLoading();
}

void CChildFrame::CancelLoad()
{
    if (CTextView* t = TextView())
        t->CancelLoad();
}

// Setting the path to itself refreshes the title and the view's path. The signature is taken
// before the read, so CheckFile compares against the file as it was when loading began.
docio::IoResult CChildFrame::LoadFile(int request)
{
    SetPath(filePath);
    signature = fileinfo::FileSignature(filePath);
    CTextView* text = TextView();
    const qint64 size = QFileInfo(filePath).size();
    if (text && request != EncodingHex && size > kBlockLoadBytes) {
        // Too large to read in one go without holding the window: the text
        // arrives in blocks. Above the highlighting limit it stays plain.
        const bool plain = size > (qint64(Settings().Get(setting::HighlightLimitMB)) << 20);
        if (!text->BeginOpenDocument(filePath, request, plain))
            return FinishLoad(docio::IoResult::Fail(text->FileError()));
        ShowLoadBar(size);
        mainFrame->UpdateStatus();
        // The load goes on in blocks; the empty result is returned at once and FinishLoad runs
        // later from OnBlockLoadFinished.
        return {};
    }
    return FinishLoad(docio::Load(view, filePath, request));
}

void CChildFrame::ShowLoadBar(qint64 size)
{
    // The bar is built on the first large load and then reused; inserting it at index 0 puts it
    // above the view.
    if (!loadBar) {
        loadBar = new QWidget(this);
        loadBar->setObjectName(QStringLiteral("loadBar"));
        auto* row = new QHBoxLayout(loadBar);
        row->setContentsMargins(4, 2, 4, 2);
        loadLabel = new QLabel(loadBar);
        loadLabel->setObjectName(QStringLiteral("loadLabel"));
        loadProgress = new QProgressBar(loadBar);
        loadProgress->setObjectName(QStringLiteral("loadProgress"));
        loadProgress->setRange(0, 100);
        loadLabel->setBuddy(loadProgress);
        auto* cancel = new QPushButton(LoadUiString(str::LoadingCancel), loadBar);
        cancel->setObjectName(QStringLiteral("loadCancel"));
        connect(cancel, &QPushButton::clicked, this, &CChildFrame::CancelLoad);
        row->addWidget(loadLabel);
        row->addWidget(loadProgress, 1);
        row->addWidget(cancel);
        layout->insertWidget(0, loadBar);
    }
    loadProgress->setValue(0);
    loadLabel->setText(FormatUi(LoadUiString(str::LoadingProgress),
                                {TabName(), QStringLiteral("0"), QString::number(size >> 20)}));
    loadProgress->setAccessibleName(loadLabel->text());
    loadBar->show();
}

void CChildFrame::OnBlockLoadFinished(bool ok)
{
    if (loadBar)
        loadBar->hide();
    CTextView* t = TextView();
    // A failed load without error text was cancelled by the user. The queued call closes the frame
    // only after the view's signal has returned.
    if (!ok && t && t->FileError().isEmpty()) {
        // Cancelled: the window showed only part of the file; it goes.
        QMetaObject::invokeMethod(this, &CChildFrame::CloseWithoutAsking, Qt::QueuedConnection);
        return;
    }
    FinishLoad(ok ? docio::IoResult{} : docio::IoResult::Fail(t ? t->FileError() : QString()));
    if (!ok && t)
        ui::Message(this, QMessageBox::Critical, FormatUi(LoadUiString(str::OpenFailure), {filePath, t->FileError()}));
}

bool CChildFrame::RefuseWhileLoading()
{
    if (!IsLoading())
        return false;
    mainFrame->SetStatusText(LoadUiString(str::StillLoading));
    return true;
}

// The user's read-only toggle is cleared on every load, and a read-only file locks the view and
// shows tab state 2. Status and tab state are updated on failure too, but documentLoaded is
// emitted only on success.
docio::IoResult CChildFrame::FinishLoad(const docio::IoResult& result)
{
    fileReadOnly = fileinfo::IsReadOnly(filePath);
    readOnly = false;
    if (fileReadOnly) {
        docio::SetReadOnly(view, true);
        SetTabState(2);
    } else {
        SetTabState(0);
    }
    mainFrame->UpdateStatus();
    if (result.Ok())
        emit mainFrame->Events().documentLoaded(this);
    return result;
}

bool CChildFrame::Save()
{
    if (RefuseWhileLoading())
        return false;
    if (IsUntitled())
        return SaveAs();
    emit mainFrame->Events().documentAboutToSave(this, filePath);
    const docio::IoResult result = docio::Save(view, filePath);
    const bool ok = result.Ok();
    if (result.IsFailure())
        ui::Message(this, QMessageBox::Critical,
                    FormatUi(LoadUiString(str::SaveFailure), {filePath, result.reason}));
    // The signature is taken after every attempt, so the program's own write is never reported by
    // CheckFile as an outside change.
    signature = fileinfo::FileSignature(filePath);
    // A failed save keeps a forced-modified document modified, so the text
    // that differs from the file is still offered for saving on close.
    if (ok)
        forcedModified = false;
    // A read-only tab keeps its image after a save.
    if (ok && tabState == 1)
        SetTabState(0);
    mainFrame->UpdateStatus();
    if (ok)
        emit mainFrame->Events().documentSaved(this, false);
    return ok;
}

bool CChildFrame::SaveAs()
{
    if (RefuseWhileLoading())
        return false;
    const QString initial = IsUntitled() ? QString() : filePath;
    // The start folder is the file's own folder; an untitled document uses the file pane's folder
    // when that setting is on and the pane reports one, and otherwise the current folder.
    QString folder = QDir::currentPath();
    if (Settings().Mask(mask::SaveToFilePaneFolder) && mainFrame->filePaneFolder) {
        QString pane = mainFrame->filePaneFolder();
        if (!pane.isEmpty())
            folder = pane;
    }
    if (!initial.isEmpty())
        folder = Folder();
    const QString path = ui::SaveAsDialog(this, initial, folder, ui::DialogFilters(1024));
    if (path.isEmpty())
        return false;
    emit mainFrame->Events().documentAboutToSave(this, path);
    const docio::IoResult result = docio::SaveAs(view, path);
    if (!result.Ok()) {
        // The document keeps its old name and stays modified; saying nothing
        // here would let the caller close it as if it were saved. A
        // cancelled save has nothing to report.
        if (result.IsFailure())
            ui::Message(this, QMessageBox::Critical, FormatUi(LoadUiString(str::SaveFailure), {path, result.reason}));
        return false;
    }
    signature = fileinfo::FileSignature(path);
    forcedModified = false;
    const QString oldPath = filePath;
    SetPath(path);
    if (tabState == 1)
        SetTabState(0);
    mainFrame->UpdateStatus();
    // documentRenamed fires only when the path really changed; documentSaved fires either way,
    // with true marking a Save As.
    if (oldPath != filePath)
        emit mainFrame->Events().documentRenamed(this, oldPath);
    emit mainFrame->Events().fileOpenedByUser(filePath);
    emit mainFrame->Events().documentSaved(this, true);
    return true;
}

void CChildFrame::Reload()
{
    // No is the default button, so pressing Enter keeps the edits.
    if (IsUntitled() || RefuseWhileLoading())
        return;
    // Unsaved edits are not thrown away without a word.
    if (IsModified() &&
        ui::Message(this, QMessageBox::Question, FormatUi(LoadUiString(str::ReloadDiscardsChanges), {filePath}),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // A hex view is not reread here: isHex short-circuits ReloadText and counts as success.
    if (!isHex && BeginBlockReload())
        return;   // OnBlockReloadFinished ends it
    // A failed reload leaves text that no longer matches the file (or that
    // has no file any more): it must still be offered for saving on close.
    EndReload(isHex || ReloadText());
}

void CChildFrame::EndReload(bool ok)
{
    // A successful reload clears the forced state and takes a new signature; a failed one leaves
    // the old signature.
    forcedModified = !ok;
    if (ok)
        signature = fileinfo::FileSignature(filePath);
    mainFrame->UpdateStatus();
    if (ok)
        emit mainFrame->Events().documentReloaded(this);
}

bool CChildFrame::ReloadText()
{
    const docio::IoResult result = docio::Reload(view, filePath);
    if (result.Ok())
        return true;
    // A missing file or a folder gets only a status note; any other failure gets an error dialog
    // with the reason.
    if (!fileinfo::Exists(filePath) || fileinfo::IsDirectory(filePath))
        mainFrame->SetStatusText(FormatUi(LoadUiString(str::FileDoesNotExist), {filePath}));
    else
        ui::Message(this, QMessageBox::Critical, FormatUi(LoadUiString(str::OpenFailure), {filePath, result.reason}));
    return false;
}

// True means the block path handled the reload, by starting it or by reporting its failure. False
// means the file is small or not a regular file, and the caller reads it at once.
bool CChildFrame::BeginBlockReload()
{
    CTextView* t = TextView();
    const QFileInfo info(filePath);
    if (!t || !info.isFile() || info.size() <= kBlockLoadBytes)
        return false;
    if (!t->BeginReloadDocument(filePath)) {
        ui::Message(this, QMessageBox::Critical, FormatUi(LoadUiString(str::OpenFailure), {filePath, t->FileError()}));
        // The block reload could not start and the old text stays, now differing from the file.
        forcedModified = true;
        mainFrame->UpdateStatus();
        return true;
    }
    ShowLoadBar(info.size());
    mainFrame->UpdateStatus();
    return true;
}

void CChildFrame::OnBlockReloadFinished(bool ok)
{
    if (loadBar)
        loadBar->hide();
    CTextView* t = TextView();
    // After a failure or cancel the old text is back and differs from the
    // file: it is still offered for saving on close.
    if (!ok && t && !t->FileError().isEmpty())
        ui::Message(this, QMessageBox::Critical, FormatUi(LoadUiString(str::OpenFailure), {filePath, t->FileError()}));
    EndReload(ok);
}

bool CChildFrame::FileChangedOnDisk() const
{
    if (IsUntitled())
        return false;
    return fileinfo::FileSignature(filePath) != signature;
}

void CChildFrame::CheckFile()
{
    // A file still loading is compared once it is in.
    if (closing || checking || IsUntitled() || IsLoading())
        return;
    // The signature is compared, not read as a time or size; any difference counts as a change.
    const int32_t now = fileinfo::FileSignature(filePath);
    if (now == signature)
        return;
    // The modal question runs an event loop that can trigger this check again; the flag turns
    // those calls away until the answer is in.
    checking = true;
    if (fileinfo::Exists(filePath) && !fileinfo::IsDirectory(filePath)) {
        // With unsaved edits the question says that a reload discards them.
        const bool edited = IsModified();
        auto answer = ui::Message(this, QMessageBox::Question,
                                  FormatUi(LoadUiString(edited ? str::ModifiedOutsideWithChanges
                                                               : str::ModifiedOutside), {filePath}),
                                  QMessageBox::Yes | QMessageBox::No,
                                  edited ? QMessageBox::No : QMessageBox::NoButton);
        if (answer == QMessageBox::Yes) {
            // A reload that fails leaves the old text, which then differs
            // from the file: it counts as modified.
            forcedModified = false;
            // When a block reload starts, forcedModified stays false until OnBlockReloadFinished
            // passes the result to EndReload.
            if (isHex || !BeginBlockReload())
                forcedModified = !isHex && !ReloadText();
        } else {
            forcedModified = true;
        }
        // The new signature is stored whatever the answer, so the same change is asked about only
        // once.
        signature = now;
    } else {
        // The signature is left as it was, so later checks repeat this note until the file is
        // back.
        mainFrame->SetStatusText(FormatUi(LoadUiString(str::FileDoesNotExist), {filePath}));
        forcedModified = true;
    }
    checking = false;
    mainFrame->UpdateStatus();
}

bool CChildFrame::RequestClose()
{
    if (QMdiSubWindow* sub = SubWindow())
        return sub->close();
    return close();
}

void CChildFrame::CloseWithoutAsking()
{
    // The flag skips the save question in closeEvent; it is used for a cancelled block load, whose
    // partial text is not worth saving.
    closeSilently = true;
    RequestClose();
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // Setting closing first stops CheckFile from asking about the file while the save question is
    // open.
    closing = true;
    if (!closeSilently && IsModified()) {
        auto answer = ui::Message(this, QMessageBox::Warning,
                                  FormatUi(LoadUiString(str::SaveChangesTo), {DisplayName()}),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        // Cancel, or Yes followed by a failed or cancelled Save, keeps the window open.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !Save())) {
            // The window stays: it goes on watching its file, so a later
            // save does not silently overwrite another program's changes.
            closing = false;
            event->ignore();
            return;
        }
    }
    event->accept();
    // Listeners hear of the close before the main frame drops the child.
    emit mainFrame->Events().documentAboutToClose(this);
    mainFrame->OnChildClosed(this);
}

void CChildFrame::CopyToClipboard(const QString& text)
{
    QApplication::clipboard()->setText(text);
}

bool CChildFrame::ConfirmDiscard()
{
    // Replacing the view reloads the document from its file: unsaved text
    // would be lost, so it is offered for saving first.
    if (!IsModified() && !IsUntitled())
        return true;
    if (IsUntitled() && !IsModified())
        return false;   // nothing on disk to show
    auto answer = ui::Message(this, QMessageBox::Warning,
                              FormatUi(LoadUiString(str::SaveChangesTo), {DisplayName()}),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel)
        return false;
    // For an untitled document Save becomes Save As, so a cancelled dialog also refuses the
    // replacement.
    if (answer == QMessageBox::Yes)
        return Save();
    return !IsUntitled();
}

void CChildFrame::ReplaceView(bool hex)
{
    if (hex == isHex)
        return;
    CDocView* old = view;
    // A load in blocks into the old view ends with it, without a word.
    if (loadBar)
        loadBar->hide();
    // The new view is created and swapped into the layout before the old widget is deleted, so the
    // frame's layout always holds a widget.
    isHex = hex;
    view = docio::CreateView(hex, this);
    // The layout hands back the old widget's item; it is ours to delete.
    delete layout->replaceWidget(old->Widget(), view->Widget());
    setFocusProxy(view->Widget());
    delete old->Widget();
    ConnectView();
    // The new view starts from the file, so the old forced-modified state no longer applies.
    forcedModified = false;
    // The new view reads the file again; when it cannot, the user is told
    // why instead of being shown an empty view as if it were the file.
    if (!IsUntitled()) {
        const docio::IoResult loaded = LoadFile(EncodingDetect);
        if (loaded.IsFailure())
            ui::Message(this, QMessageBox::Critical, FormatUi(LoadUiString(str::OpenFailure), {filePath, loaded.reason}));
    }
    view->Widget()->show();
    view->Widget()->setFocus();
    emit viewReplaced(this);
    mainFrame->UpdateStatus();
    emit mainFrame->Events().viewReplaced(this);
}

void CChildFrame::RegisterCommands(CommandRegistry& registry, std::function<CChildFrame*()> active)
{
    // Each handler runs only while its rule holds, so `active()` is not
    // null inside the handlers of commands that need a document.
    auto doc = [active] { return active() != nullptr; };
    // Wraps a captureless lambda, passed as a function pointer, in a handler that runs it on the
    // active child and does nothing when there is none.
    auto with = [active](void (*run)(CChildFrame&)) {
        return [active, run] {
            if (CChildFrame* c = active())
                run(*c);
        };
    };
    // Save and Reload are enabled only for a modified document.
    auto modified = [active] { CChildFrame* c = active(); return c && c->IsModified(); };

    registry.Add(cmd::FileClose, with([](CChildFrame& c) { c.RequestClose(); })).EnabledIf(doc)
        .Text("&Close").Help("Close the active document\nClose").Keys("Ctrl+W");
    registry.Add(cmd::FileSave, with([](CChildFrame& c) { c.Save(); })).EnabledIf(modified)
        .Text("&Save").Help("Save the active document\nSave").Keys("Ctrl+S").Icon("document-save");
    registry.Add(cmd::FileSaveAs, with([](CChildFrame& c) { c.SaveAs(); })).EnabledIf(doc)
        .Text("Save &As...").Help("Save the active document with a new name\nSave As");
    registry.Add(cmd::FileReload, with([](CChildFrame& c) { c.Reload(); })).EnabledIf(modified)
        .Text("Reload fro&m Disk").Help("Reload the active document from disk\nReload from Disk");
    registry.Add(cmd::CopyFileName, with([](CChildFrame& c) {
        c.CopyToClipboard(c.IsUntitled() ? QString() : c.TabName());
    })).EnabledIf(doc)
        .Help("Copy the file name\nCopy File Name");
    registry.Add(cmd::CopyFilePath, with([](CChildFrame& c) {
        c.CopyToClipboard(c.IsUntitled() ? QString() : c.Folder());
    })).EnabledIf(doc)
        .Help("Copy the folder of the file\nCopy File Path");
    registry.Add(cmd::CopyFullFilePath, with([](CChildFrame& c) { c.CopyToClipboard(c.filePath); })).EnabledIf(doc)
        .Help("Copy the full path of the file\nCopy Full File Path");
    registry.Add(cmd::ReadOnly, with([](CChildFrame& c) {
        c.readOnly = !c.readOnly;
        docio::SetReadOnly(c.view, c.readOnly);
        // Turning the toggle off shows the modified or saved image again, depending on the
        // document's state.
        c.SetTabState(c.readOnly ? 2 : (c.IsModified() ? 1 : 0));
    })).EnabledIf([active] { CChildFrame* c = active(); return c && !c->fileReadOnly; })
        .CheckedIf([active] { CChildFrame* c = active(); return c && c->readOnly; })
        .Text("&Read Only").Help("Protect the document against changes\nRead Only").Checkable();
    registry.Add(cmd::ClearReadOnlyAttribute, with([](CChildFrame& c) {
        // Nothing changes for an untitled document or when the attribute cannot be cleared.
        if (c.IsUntitled() || !fileinfo::ClearReadOnly(c.filePath))
            return;
        c.fileReadOnly = false;
        c.readOnly = false;
        docio::SetReadOnly(c.view, false);
        c.SetTabState(c.IsModified() ? 1 : 0);
    })).EnabledIf([active] { CChildFrame* c = active(); return c && c->fileReadOnly; })
        .Text("&Clear ReadOnly Attribute").Help("Make the file writable\nClear ReadOnly Attribute");
    registry.Add(cmd::OpenByDefaultApp, with([](CChildFrame& c) {
        if (!c.IsUntitled())
            QDesktopServices::openUrl(QUrl::fromLocalFile(c.filePath));
    })).EnabledIf(doc)
        .Text("Open by &Default App").Help("Open the file with its default application\nOpen by Default App");
    registry.Add(cmd::OpenContainingFolder, with([](CChildFrame& c) {
        if (!c.IsUntitled())
            QDesktopServices::openUrl(QUrl::fromLocalFile(c.Folder()));
    })).EnabledIf(doc)
        .Help("Open the folder that holds the file\nOpen Containing Folder");
    registry.Add(cmd::LanguageHex, with([](CChildFrame& c) {
        if (!c.isHex && c.ConfirmDiscard())
            c.ReplaceView(true);
    })).EnabledIf(doc).CheckedIf([active] { CChildFrame* c = active(); return c && c->IsHex(); })
        .Text("&Hex").Help("Show the document in hexadecimal\nHex").Checkable();
    // A hex document is first offered for saving and turned back into a text view; the language
    // index is the id's offset from the first language, so LanguageFirst + 3 selects index 3.
    registry.AddRange(cmd::LanguageFirst, cmd::LanguageLast, [active](int id, bool) {
        CChildFrame* c = active();
        if (!c)
            return;
        if (c->isHex) {
            if (!c->ConfirmDiscard())
                return;
            c->ReplaceView(false);
        }
        docio::SelectLanguage(c->TextView(), id - cmd::LanguageFirst);
        c->mainFrame->UpdateStatus();
    }).Rule([active](int id) {
        CChildFrame* c = active();
        CTextView* text = c ? c->TextView() : nullptr;
        // Every language entry is enabled while there is a document; only the entry matching the
        // text view's language is checked, so none is checked for a hex view.
        return CommandState{c != nullptr, text && docio::LanguageIndex(text) == id - cmd::LanguageFirst};
    })
        .Checkable();
}
