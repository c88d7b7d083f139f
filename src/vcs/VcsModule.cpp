/*
 * Keeps one ChangeTracker per open document while change markers are enabled, kept in `trackers`
 * and keyed by the document window, and drives it from the host's document events: load, save,
 * reload, view swap and close. When a tracker reports its base loaded, the folders in its
 * BaseVersion::watch go into one shared QFileSystemWatcher. Any change there restarts a
 * single-shot timer, which then reloads every tracker that found a repository. The module also
 * registers the next, previous, show and revert change commands. It puts repository problems of
 * the active document in the status bar and shows that document's branch in a status label.
 */
#include "vcs/VcsModule.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>

#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "config/SettingKeys.h"
#include "config/StringTable.h"
#include "editor/TextView.h"
#include "host/FrameHost.h"
#include "vcs/VcsPage.h"
#include "vcs/VcsStrings.h"

namespace vcs {

VcsModule::VcsModule(FrameHost& host, QObject* parent) : QObject(parent), host(host)
{
    watcher = new QFileSystemWatcher(this);
    // A checkout, commit or stage rewrites HEAD, the index or a branch by
    // renaming a lock file over it: the folders holding them change. Git
    // writes several files in a row, so the versions are read once it is done.
    repositoryChanged.setSingleShot(true);
    // Each watcher signal restarts the timer, so a burst of writes from one git command gives a
    // single ReloadAll, 300 ms after the last write.
    repositoryChanged.setInterval(300);
    connect(&repositoryChanged, &QTimer::timeout, this, &VcsModule::ReloadAll);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this] { repositoryChanged.start(); });
    connect(watcher, &QFileSystemWatcher::fileChanged, this, [this] { repositoryChanged.start(); });

    branchPart = new QLabel;
    branchPart->setObjectName(QStringLiteral("branchPart"));
    branchPart->setToolTip(TranslatedUiString(str::BranchTip, "Git branch of the active document"));
    // Stays hidden until ShowBranch finds a non-empty branch for the active document.
    branchPart->hide();
    host.AddStatusPart(branchPart);

    DocumentEvents& events = host.Events();
    connect(&events, &DocumentEvents::documentLoaded, this, &VcsModule::Attach);
    connect(&events, &DocumentEvents::viewReplaced, this, [this](DocumentWindow* doc) {
        // Detach must come first: Attach returns at once for a document already in `trackers`, so
        // the new text view would otherwise get no tracker.
        Detach(doc);
        Attach(doc);
    });
    connect(&events, &DocumentEvents::documentReloaded, this, [this](DocumentWindow* doc) {
        if (ChangeTracker* t = Tracker(doc))
            t->ReloadBase();
    });
    connect(&events, &DocumentEvents::documentSaved, this, [this](DocumentWindow* doc, bool saveAs) {
        if (ChangeTracker* t = Tracker(doc))
            t->ReloadBase();
        else
            Attach(doc);   // an untitled document saved for the first time
    });
    connect(&events, &DocumentEvents::encodingChanged, this, [this](DocumentWindow* doc) {
        if (ChangeTracker* t = Tracker(doc))
            t->CompareNow();
    });
    connect(&events, &DocumentEvents::documentClosed, this, &VcsModule::Detach);
    connect(&events, &DocumentEvents::activeDocumentChanged, this, [this] { ShowBranch(); });
    connect(&Settings(), &AppSettings::settingsChanged, this, [this](const SettingChanges& changes) {
        if (changes.HasSection("VCS"))
            ApplySettings();
    });
    RegisterCommands();
    host.AddOptionPage(optionorder::VersionControl, [](QWidget* parent) -> OptionPage* { return new VcsPage(parent); });
    // Read before the loop below, because Attach does nothing while `enabled` is false.
    enabled = Settings().Get(setting::ChangeMarkers) != 0;
    // Documents already open (the module may attach after the session).
    for (DocumentWindow* doc : host.Documents())
        Attach(doc);
}

VcsModule::~VcsModule()
{
    for (ChangeTracker* t : std::as_const(trackers))
        delete t;
    trackers.clear();
}

ChangeTracker* VcsModule::ActiveTracker() const { return Tracker(host.ActiveDocument()); }

void VcsModule::RegisterCommands()
{
    CommandRegistry& reg = host.Commands();
    // Next and Previous are enabled only when the active document has a tracker with at least one
    // hunk; their bodies call ActiveTracker() without a check and depend on this.
    auto withChanges = [this] {
        ChangeTracker* t = ActiveTracker();
        return t && !t->Hunks().empty();
    };
    auto comparing = [this] {
        // Only Tracked and Untracked bases have something to show or revert; NoRepository,
        // Unusable, Outside and Ignored leave both commands disabled.
        ChangeTracker* t = ActiveTracker();
        return t && (t->Kind() == BaseVersion::Tracked || t->Kind() == BaseVersion::Untracked);
    };
    reg.Add(cmd::ChangeNext, [this] { ActiveTracker()->GoToChange(true); })
        .EnabledIf(withChanges)
        .Text("Next C&hange")
        .Help("Go to the next line changed since the committed version\nNext Change")
        .Keys("Ctrl+Alt+PgDown");
    reg.Add(cmd::ChangePrevious, [this] { ActiveTracker()->GoToChange(false); })
        .EnabledIf(withChanges)
        .Text("Previo&us Change")
        .Help("Go to the previous line changed since the committed version\nPrevious Change")
        .Keys("Ctrl+Alt+PgUp");
    // Both act on the text as it is now: a comparison still to come runs first.
    reg.Add(cmd::ChangeShowCommitted, [this] {
           ChangeTracker* t = ActiveTracker();
           t->WhenFresh([this, t] { ShowVersionAtCaret(t); });
       })
        .EnabledIf(comparing)
        .Text("Show C&ommitted Version")
        .Help("Show the committed version of the change at the caret\nShow Committed Version")
        .Keys("Ctrl+Alt+H");
    reg.Add(cmd::ChangeRevert, [this] {
           ChangeTracker* t = ActiveTracker();
           // The revert runs once the pending comparison is done, so the caret is matched against
           // hunks of the current text.
           t->WhenFresh([this, t] {
               if (!t->RevertAtCaret())
                   host.SetStatusText(TranslatedUiString(str::NoChangeAtCaret, "No change at the caret."));
           });
       })
        .EnabledIf([this, comparing] { return comparing() && !ActiveTracker()->View()->IsReadOnly(); })
        .Text("Re&vert Change")
        .Help("Put back the committed version of the change at the caret\nRevert Change")
        .Keys("Ctrl+Alt+Z");
}

void VcsModule::ShowVersionAtCaret(ChangeTracker* tracker)
{
    QByteArray lines;
    int line = 0;
    CTextView* view = tracker->View();
    // VersionAtCaret fills `lines` with the base's text for the change at the caret and `line`
    // with where the tip is anchored.
    if (!view || !tracker->VersionAtCaret(lines, line)) {
        host.SetStatusText(TranslatedUiString(str::NoChangeAtCaret, "No change at the caret."));
        return;
    }
    // A call tip of a screenful at most, without the last line end.
    constexpr int kMaxLines = 30;
    // Cuts at the 30th line end: a 45-line version keeps its first 30 lines, then a newline and a
    // closing marker.
    int cut = -1;
    for (int i = 0, n = 0; i < lines.size(); ++i)
        if (lines[i] == '\n' && ++n == kMaxLines) {
            cut = i;
            break;
        }
    if (cut >= 0)
        lines = lines.left(cut) + "\n\xE2\x80\xA6";
    // Trailing CR and LF bytes are dropped so the tip does not end on an empty line.
    while (lines.endsWith('\n') || lines.endsWith('\r'))
        lines.chop(1);
    // Nothing left means the base has no lines at that change, as with an insertion, so the note
    // is shown instead.
    if (lines.isEmpty())
        lines = TranslatedUiString(str::NotInVersion, "(not in the committed version)").toUtf8();
    // The call tip opens at the start of the anchor line.
    const long pos = view->Send(QsciScintillaBase::SCI_POSITIONFROMLINE, uintptr_t(line));
    view->SendStr(QsciScintillaBase::SCI_CALLTIPSHOW, uintptr_t(pos), lines.constData());
}

TrackerOptions VcsModule::Options() const
{
    // Read fresh from the settings on each call, both for new trackers and when the VCS section
    // changes.
    TrackerOptions o;
    o.fromIndex = Settings().Get(setting::CompareWithIndex) != 0;
    o.addedColor = Settings().Get(setting::ChangeAddedColor);
    o.modifiedColor = Settings().Get(setting::ChangeModifiedColor);
    o.deletedColor = Settings().Get(setting::ChangeDeletedColor);
    return o;
}

void VcsModule::Attach(DocumentWindow* doc)
{
    // Skips when markers are off, for a null window, for a document that already has a tracker,
    // for an untitled one (no path to look up) and for one without a text view.
    if (!enabled || !doc || trackers.contains(doc) || doc->IsUntitled() || !doc->TextView())
        return;
    auto* tracker = new ChangeTracker(doc, doc->TextView(), Options(), this);
    trackers.insert(doc, tracker);
    connect(tracker, &ChangeTracker::baseLoaded, this, [this, tracker] { TrackerBaseLoaded(tracker); });
}

void VcsModule::Detach(DocumentWindow* doc)
{
    // take() removes the entry, so a second close of the same window finds nothing to delete.
    if (ChangeTracker* t = trackers.take(doc))
        delete t;
    // Refreshes the label so it drops the branch of a document that is gone.
    ShowBranch();
}

void VcsModule::TrackerBaseLoaded(ChangeTracker* tracker)
{
    const BaseVersion* base = tracker->Base();
    if (!base)
        return;
    // Each tracker in the same repository reports the same folders. The check keeps them from
    // being added twice, and the isDir test skips any that do not exist, such as a refs/heads
    // folder that is missing.
    for (const QString& folder : base->watch)
        if (!watcher->directories().contains(folder) && QFileInfo(folder).isDir())
            watcher->addPath(folder);
    // Problems are reported only for the active document, so a load finishing in the background
    // does not overwrite its status text.
    if (tracker->Document() == host.ActiveDocument()) {
        QString note;
        switch (base->problem) {
        case BaseVersion::NoProblem:
            break;
        case BaseVersion::Bare:
            note = TranslatedUiString(str::BareRepository, "The Git repository is bare: no change markers.");
            break;
        case BaseVersion::Broken:
            note = FormatUi(TranslatedUiString(str::BrokenRepository, "The Git repository could not be read: %s"), {base->detail});
            break;
        case BaseVersion::Unreadable:
            note = FormatUi(TranslatedUiString(str::UnreadableVersion, "The committed version of the file could not be read: %s"),
                            {base->detail});
            break;
        case BaseVersion::TooLarge:
            note = TranslatedUiString(str::VersionTooLarge, "The committed version is too large to compare: no change markers.");
            break;
        }
        if (!note.isEmpty())
            host.SetStatusText(note);
    }
    ShowBranch();
}

void VcsModule::ReloadAll()
{
    // Trackers whose file lies in no work tree have nothing a repository change could alter.
    for (ChangeTracker* t : std::as_const(trackers))
        if (t->Kind() != BaseVersion::NoRepository)
            t->ReloadBase();
}

void VcsModule::ApplySettings()
{
    const bool nowEnabled = Settings().Get(setting::ChangeMarkers) != 0;
    // Turning markers off deletes every tracker; turning them on attaches each open document.
    // Either way the other options need no separate push, since new trackers read them in Attach.
    if (nowEnabled != enabled) {
        enabled = nowEnabled;
        if (!enabled) {
            for (ChangeTracker* t : std::as_const(trackers))
                delete t;
            trackers.clear();
        } else {
            for (DocumentWindow* doc : host.Documents())
                Attach(doc);
        }
        ShowBranch();
        return;
    }
    const TrackerOptions o = Options();
    // Same on/off state: only the colours or the compare target changed, and each tracker gets the
    // new set.
    for (ChangeTracker* t : std::as_const(trackers))
        t->SetOptions(o);
}

void VcsModule::ShowBranch()
{
    if (!branchPart)
        return;
    ChangeTracker* t = Tracker(host.ActiveDocument());
    // No tracker, or one without a branch, gives an empty text and hides the label.
    const QString branch = t ? t->Branch() : QString();
    branchPart->setText(branch);
    branchPart->setVisible(!branch.isEmpty());
}

} // namespace vcs
