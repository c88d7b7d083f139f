/*
 * Connects the search features to the frame. It registers the find commands, opens at most one
 * search dialog at a time, and creates the two result panes and their file-search runners lazily.
 * Find, Find Next, marks and Find in Files all read and temporarily change the shared
 * `FindOptions` in the settings. `RunFindNext` and `AddMarkCommand` put back what they changed, so
 * a command does not leave its temporary direction or plain-text mode behind. `StartFindInFiles`
 * copies the current options into a request and hands it to the runner of the chosen pane.
 */
#include "search/SearchModule.h"

#include <QDialog>
#include <QMessageBox>
#include <algorithm>
#include <climits>

#include "host/AppDialogs.h"
#include "host/FrameHost.h"
#include "host/LazyPane.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "editor/TextView.h"
#include "platform/CodePage.h"
#include "search/DocumentSearch.h"
#include "search/FileSearchRunner.h"
#include "search/FindDialogs.h"
#include "search/FindView.h"

namespace search {
namespace {

FindOptions& Options() { return Settings().findOptions; }


} // namespace

SearchModule::SearchModule(FrameHost& host, QObject* parent) : QObject(parent), host(host)
{
    // The limit is stored in KiB and kept here in bytes.
    maxFileSize = qint64(Settings().Get(setting::FindInFilesMaxKiB)) * 1024;
    // The result panes sit in the pane group the first window hides: they
    // are made when first shown or needed, not at start-up.
    for (int n = 1; n <= 2; ++n) {
        // `MakePane` runs only when a `LazyPane` is first shown or when `Pane` forces it. Until
        // then, `panes` and `runners` stay null.
        holders[n - 1] = new LazyPane([this, n] { return MakePane(n); });
        host.SetPaneWidget(n == 1 ? cmd::PaneFind1 : cmd::PaneFind2, holders[n - 1]);
    }

    CommandRegistry& commands = host.Commands();
    // Find and Replace are disabled while any search dialog is open or no document is active. The
    // Find Next family needs only a text view.
    auto noDialog = [this] { return !DialogOpen(); };
    auto withDocument = [this] { return !DialogOpen() && this->host.ActiveDocument() != nullptr; };
    auto withTextView = [this] { return this->host.ActiveTextView() != nullptr; };
    commands.Register(cmd::SearchFind, std::function<void()>([this] { OpenFindDialog(false); }), withDocument)
        .Text("&Find...").Help("Find text\nFind").Keys("Ctrl+F").Icon("edit-find");
    commands.Register(cmd::SearchReplace, std::function<void()>([this] { OpenFindDialog(true); }), withDocument)
        .Text("&Replace...").Help("Find and replace text\nReplace").Keys("Ctrl+R; Ctrl+H").Icon("edit-find-replace");
    commands.Register(cmd::SearchFindInFiles, std::function<void()>([this] { OpenFindInFilesDialog(); }), noDialog)
        .Text("Find &in Files...").Help("Find text in files\nFind in Files").Keys("Ctrl+Shift+F").Icon("system-search");
    commands.Register(cmd::SearchFindNext, std::function<void()>([this] { FindNextCommand(false); }), withTextView)
        .Text("Find &Next").Help("Find the next occurrence\nFind Next").Keys("F3");
    commands.Register(cmd::SearchFindPrev, std::function<void()>([this] { FindNextCommand(true); }), withTextView)
        .Text("Find &Previous").Help("Find the previous occurrence\nFind Previous").Keys("Shift+F3");
    commands.Register(cmd::SearchFindNextWord, std::function<void()>([this] { FindWordCommand(false); }), withTextView)
        .Text("Find N&ext Word").Help("Find the next occurrence of the word at the caret\nFind Next Word").Keys("Ctrl+F3");
    commands.Register(cmd::SearchFindPrevWord, std::function<void()>([this] { FindWordCommand(true); }), withTextView)
        .Text("Find Prev &Word").Help("Find the previous occurrence of the word at the caret\nFind Prev Word").Keys("Ctrl+Shift+F3");
    commands.Register(cmd::AddMark, std::function<void()>([this] { AddMarkCommand(); }), withTextView)
        .Text("Add Mark").Help("Mark every occurrence of the word at the caret\nAdd Mark").Keys("Ctrl+M");
    commands.Register(cmd::ClearAllMarks, std::function<void()>([this] { ClearMarksCommand(); }), withTextView)
        .Text("Clear All Mark").Help("Clear all marks\nClear All Mark").Keys("Ctrl+Shift+M");
}

SearchModule::~SearchModule()
{
    // The panes belong to the frame; their searches stop with them. Stop
    // them here as well in case the module goes first.
    for (const auto& runner : runners)
        if (runner)
            runner->Stop();
    // `data()` is null when a dialog is already gone, and deleting null does nothing.
    delete findDialog.data();
    delete findInFileDialog.data();
}

bool SearchModule::DialogOpen() const { return findDialog || findInFileDialog; }

CFindReplaceDialog* SearchModule::FindDialog() const { return findDialog; }

CFindInFileDialog* SearchModule::FindInFileDialog() const { return findInFileDialog; }

CFindView* SearchModule::MakePane(int paneNumber)
{
    auto* pane = new CFindView(host, paneNumber);
    panes[paneNumber - 1] = pane;
    // Each pane gets its own runner, so the two panes can search at the same time.
    runners[paneNumber - 1] = new FileSearchRunner(pane, pane);
    return pane;
}

CFindView* SearchModule::Pane(int paneNumber) const
{
    // Any number other than 2 means the first pane.
    const int i = paneNumber == 2 ? 1 : 0;
    // `Ensure` builds the pane through `MakePane`, which fills `panes[i]` and `runners[i]`.
    if (!panes[i] && holders[i])
        holders[i]->Ensure();
    return panes[i];
}

FileSearchRunner* SearchModule::Runner(int paneNumber) const
{
    // Called only so that the pane, and therefore its runner, exists.
    Pane(paneNumber);
    return runners[paneNumber == 2 ? 1 : 0];
}

CFindView* SearchModule::ShowResultPane(int paneNumber)
{
    // 0 means the pane the options currently choose.
    if (paneNumber == 0)
        paneNumber = Options().Has(findflag::Pane2) ? 2 : 1;
    host.ShowPane(paneNumber == 2 ? cmd::PaneFind2 : cmd::PaneFind1, true);
    return Pane(paneNumber);
}

void SearchModule::SeedFindText()
{
    QString word;
    // Without a word at the caret, the previous find text stays as it was.
    if (WordAtCaret(host.ActiveTextView(), &word))
        Options().findText = word.left(FindOptions::kMaxText);
}

void SearchModule::OpenFindDialog(bool replace)
{
    if (!host.ActiveDocument())
        return;
    if (DialogOpen()) {
        // Keys can still reach here through the frame: bring the open one forward.
        QDialog* open = findDialog ? static_cast<QDialog*>(findDialog.data()) : findInFileDialog.data();
        open->raise();
        open->activateWindow();
        return;
    }
    SeedFindText();
    findDialog = new CFindReplaceDialog(host, *this, replace, host.Window());
    connect(findDialog, &QDialog::finished, this, &SearchModule::ReturnFocus);
    findDialog->show();
    findDialog->raise();
    findDialog->activateWindow();
}

void SearchModule::OpenFindInFilesDialog()
{
    if (DialogOpen()) {
        QDialog* open = findDialog ? static_cast<QDialog*>(findDialog.data()) : findInFileDialog.data();
        open->raise();
        open->activateWindow();
        return;
    }
    SeedFindText();
    findInFileDialog = new CFindInFileDialog(host, *this, host.Window());
    connect(findInFileDialog, &QDialog::finished, this, &SearchModule::ReturnFocus);
    findInFileDialog->show();
    findInFileDialog->raise();
    findInFileDialog->activateWindow();
}

void SearchModule::ReturnFocus()
{
    // Without this the keys of the frame stay with nobody when the window
    // manager does not reactivate the owner of a closed dialog.
    if (QWidget* window = host.Window())
        window->activateWindow();
    if (CTextView* view = host.ActiveTextView())
        view->setFocus();
}

void SearchModule::RunFindNext(bool reverse)
{
    CTextView* view = host.ActiveTextView();
    if (!view)
        return;
    FindOptions& o = Options();
    // Only the direction bit is saved and restored, so any other flag that `FindNext` changes is
    // kept. For example, with Forward set, a reverse search runs with it cleared, and it is set
    // again afterwards.
    const uint32_t saved = o.flags & findflag::Forward;
    if (reverse)
        o.flags ^= findflag::Forward;
    const int result = FindNext(view, o, host.Window());
    if (reverse)
        o.flags = (o.flags & ~findflag::Forward) | saved;
    if (result == FindNotFound)
        ui::Message(host.Window(), QMessageBox::NoIcon, CannotFindText(o.findText));
}

void SearchModule::FindNextCommand(bool reverse)
{
    // With nothing to look for, the dialog opens instead of a silent no-op.
    if (Options().findText.isEmpty()) {
        OpenFindDialog(false);
        return;
    }
    RunFindNext(reverse);
}

void SearchModule::FindWordCommand(bool reverse)
{
    QString word;
    if (!WordAtCaret(host.ActiveTextView(), &word)) {
        OpenFindDialog(false);
        return;
    }
    Options().findText = word.left(FindOptions::kMaxText);
    RunFindNext(reverse);
}

void SearchModule::AddMarkCommand()
{
    CTextView* view = host.ActiveTextView();
    QString word;
    if (!WordAtCaret(view, &word))
        return;
    FindOptions& o = Options();
    // The user's find text and flags are restored afterwards, so marking does not replace what
    // Find Next searches for.
    const QString saved = o.findText;
    o.findText = word;
    // The word is looked for as it stands, not as an expression.
    const uint32_t flags = o.flags;
    o.flags &= ~findflag::RegularExpression;
    MarkAll(view, o, false);
    o.flags = flags;
    o.findText = saved;
}

void SearchModule::ClearMarksCommand()
{
    CTextView* view = host.ActiveTextView();
    if (!view)
        return;
    // Selects the mark indicator and then clears it from position 0 to the end of the text.
    view->Send(QsciScintillaBase::SCI_SETINDICATORCURRENT, CTextView::MarkIndicator);
    view->Send(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0, view->TextLength());
}

void SearchModule::SetMaxFileSize(qint64 bytes)
{
    if (bytes <= 0 || bytes == maxFileSize)
        return;
    maxFileSize = bytes;
    // The setting holds whole KiB, at least 1. For example, a 500-byte limit is stored as 1 KiB,
    // so after a reload the limit becomes 1024 bytes.
    Settings().Set(setting::FindInFilesMaxKiB, int(std::clamp<qint64>(bytes / 1024, 1, INT_MAX)));
}

void SearchModule::StartFindInFiles()
{
    const FindOptions& o = Options();
    const int paneNumber = o.Has(findflag::Pane2) ? 2 : 1;
    // Showing the pane first also creates it, so `Runner` below finds a runner for it.
    ShowResultPane(paneNumber);
    FileSearchRequest request;
    request.findText = o.findText;
    request.matchCase = o.Has(findflag::MatchCase);
    request.wholeWord = o.Has(findflag::WholeWord);
    request.includeSubfolders = o.Has(findflag::IncludeSubfolders);
    request.folder = o.folder;
    request.filter = o.fileFilter;
    // The process code page is passed so the runner can read non-UTF-8 files in it.
    request.ansiCodePage = cp::ProcessCodePage();
    request.regularExpression = o.Has(findflag::RegularExpression);
    request.maxFileSize = maxFileSize;
    request.honourGitIgnore = Settings().Get(setting::HonourGitIgnore) != 0;
    if (FileSearchRunner* runner = Runner(paneNumber))
        runner->Start(request, &Settings().findOptions);
}

} // namespace search
