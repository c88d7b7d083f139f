#include "app/Recovery.h"
#include "app/AtomicWrite.h"

#include "host/FrameHost.h"
#include "config/AppSettings.h"
#include "config/StringTable.h"
#include "editor/TextView.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::function<bool(const QStringList& names)> RecoveryModule::restoreQuestionHook;

namespace {

using Sci = QsciScintillaBase;
constexpr int kRetryMs = 250;

// Names this module writes: run folders, the lock, the copies and the
// temporaries QSaveFile makes beside them ("doc-1.rec.Ab12Cd").
bool IsRunName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^run-[0-9]{1,10}$"));
    return re.match(name).hasMatch();
}

bool IsOwnFileName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^(lock|doc-[0-9]{1,10}\\.rec(\\.[A-Za-z0-9]{6})?)$"));
    return re.match(name).hasMatch();
}

bool IsCopyName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^doc-[0-9]{1,10}\\.rec$"));
    return re.match(name).hasMatch();
}

// Opens a folder that is a real directory (not a link) of this user.
int OpenOwnFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Entry {
    QString name;
    mode_t mode = 0;
};

// The entries of an open folder as they are (links not followed), by name.
QList<Entry> ListFolder(int dirFd)
{
    QList<Entry> entries;
    const int copy = ::dup(dirFd);
    if (copy < 0)
        return entries;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return entries;
    }
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st;
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.append({QFile::decodeName(e->d_name), st.st_mode});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

// Removes the files this module wrote in a run folder, then the folder when
// nothing else is left in it. Anything else (a link, a subfolder, a file of
// another name) stays, and so does the folder.
void RemoveRunFolder(const QString& run)
{
    const int fd = OpenOwnFolder(run);
    if (fd < 0)
        return;
    for (const Entry& e : ListFolder(fd))
        if (S_ISREG(e.mode) && IsOwnFileName(e.name))
            ::unlinkat(fd, QFile::encodeName(e.name).constData(), 0);
    ::close(fd);
    // Fails harmlessly when the folder is not empty or is no longer a folder.
    ::rmdir(QFile::encodeName(run).constData());
}

bool IsRestoreQuestionAnsweredYes(QWidget* parent, const QStringList& names)
{
    // The names go into a scrolling list: hundreds of copies must not make
    // the question taller than the screen.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("recoveryDialog"));
    dialog.setWindowTitle(LoadUiString(str::AppTitle));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(LoadUiString(str::RecoveryQuestion), &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("recoveryList"));
    list->addItems(names);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    text->setBuddy(list);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &dialog);
    buttons->setObjectName(QStringLiteral("recoveryButtons"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    buttons->button(QDialogButtonBox::Yes)->setDefault(true);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

RecoveryModule::RecoveryModule(FrameHost& host, QObject* parent, const QString& where)
    : QObject(parent), host(host),
      folder(where.isEmpty() ? paths::UserConfigDir() + QStringLiteral("/recovery") : where)
{
    runFolder = folder + QStringLiteral("/run-%1").arg(QCoreApplication::applicationPid());
    debounce.setSingleShot(true);
    debounce.setInterval(kQuietMs);
    deadline.setSingleShot(true);
    deadline.setInterval(kMaxDelayMs);
    retry.setSingleShot(true);
    retry.setInterval(kRetryMs);
    connect(&debounce, &QTimer::timeout, this, [this] { WriteDirty(false); });
    connect(&deadline, &QTimer::timeout, this, [this] { WriteDirty(false); });
    connect(&retry, &QTimer::timeout, this, [this] { WriteDirty(false); });

    DocumentEvents& events = host.Events();
    connect(&events, &DocumentEvents::documentCreated, this, &RecoveryModule::Track);
    connect(&events, &DocumentEvents::viewReplaced, this, &RecoveryModule::Track);
    connect(&events, &DocumentEvents::documentSaved, this, [this](DocumentWindow* doc, bool) { Forget(doc); });
    connect(&events, &DocumentEvents::documentReloaded, this, &RecoveryModule::Forget);
    connect(&events, &DocumentEvents::documentClosed, this, [this](DocumentWindow* doc) {
        Forget(doc);
        ids.remove(doc);
        awaitingCopy.remove(doc);
        if (restoredRuns.size() && awaitingCopy.isEmpty())
            RemoveRestoredRuns();
    });
    connect(&events, &DocumentEvents::startupFinished, this, [this] {
        if (Enabled())
            OfferRestore();
    });
    // A clean exit: every document was saved or the user chose to drop it.
    connect(&events, &DocumentEvents::aboutToQuit, this, [this] {
        debounce.stop();
        deadline.stop();
        retry.stop();
        worker.Stop();
        RemoveRun();
        RemoveRestoredRuns();
    });
    connect(&events, &DocumentEvents::sessionEnding, this, &RecoveryModule::Flush);
}

RecoveryModule::~RecoveryModule()
{
    worker.Stop();
}

bool RecoveryModule::Enabled()
{
    return Settings().Get(setting::RecoverUnsaved) != 0;
}

void RecoveryModule::Track(DocumentWindow* doc)
{
    CTextView* view = doc ? doc->TextView() : nullptr;
    if (!view)
        return;
    if (!ids.contains(doc))
        ids.insert(doc, nextId++);
    // The view keeps Scintilla's per-change notifications off for speed; a
    // change shows as leaving the save point and as a content update.
    connect(view, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this, [this, doc] { MarkDirty(doc); });
    connect(view, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, [this, doc] { OnSavePoint(doc); });
    connect(view, &QsciScintillaBase::SCN_UPDATEUI, this, [this, doc](int updated) {
        if (updated & Sci::SC_UPDATE_CONTENT)
            MarkDirty(doc);
    });
}

void RecoveryModule::MarkDirty(DocumentWindow* doc)
{
    if (!Enabled() || ending)
        return;
    dirty.insert(doc);
    debounce.start();
    if (!deadline.isActive())
        deadline.start();
}

void RecoveryModule::OnSavePoint(DocumentWindow* doc)
{
    // Undo back to the saved text: the copy must go now, or a crash would
    // bring the undone edits back as unsaved changes.
    if (!Enabled() || ending || !ids.contains(doc))
        return;
    dirty.insert(doc);
    WriteDirty(false);
}

QString RecoveryModule::CopyPath(DocumentWindow* doc)
{
    return runFolder + QStringLiteral("/doc-%1.rec").arg(ids.value(doc));
}

void RecoveryModule::Forget(DocumentWindow* doc)
{
    dirty.remove(doc);
    if (!ids.contains(doc))
        return;
    QFile::remove(CopyPath(doc));
    // A batch being written may still put this copy back: the next one
    // removes it again (the document is no longer modified then).
    if (worker.Running() && host.Documents().contains(doc)) {
        dirty.insert(doc);
        retry.start();
    }
}

void RecoveryModule::Flush()
{
    ending = true;
    debounce.stop();
    deadline.stop();
    retry.stop();
    worker.Stop();
    for (DocumentWindow* doc : host.Documents())
        if (doc->TextView() && (doc->IsModified() || ids.contains(doc)))
            dirty.insert(doc);
    WriteDirty(true);
}

void RecoveryModule::WriteDirty(bool now)
{
    if (dirty.isEmpty())
        return;
    if (!now && worker.Running()) {
        // The previous batch is still being written; this one follows it.
        retry.start();
        return;
    }
    debounce.stop();
    deadline.stop();
    retry.stop();
    if (!lock) {
        QDir().mkpath(runFolder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        auto candidate = std::make_unique<QLockFile>(runFolder + QStringLiteral("/lock"));
        candidate->setStaleLockTime(0);
        if (!candidate->tryLock(0))
            return;
        lock = std::move(candidate);
    }
    // The text is copied here, on the interface thread, in one piece (a
    // memory copy, a few milliseconds even for a large file); the disk write
    // happens on the worker.
    QList<QPair<QString, QByteArray>> batch;
    QStringList removals;
    const QList<DocumentWindow*> open = host.Documents();
    for (DocumentWindow* doc : std::as_const(dirty)) {
        CTextView* view = doc->TextView();
        if (!view || !open.contains(doc))
            continue;
        const long length = view->Send(Sci::SCI_GETLENGTH);
        // Back at the save point, or an untitled document emptied: nothing
        // to keep.
        if (!doc->IsModified() || (doc->IsUntitled() && length == 0)) {
            removals << CopyPath(doc);
            continue;
        }
        RecoveredDocument copy;
        copy.path = doc->FilePath();
        copy.encoding = int(doc->Encoding());
        copy.caret = view->Send(Sci::SCI_GETCURRENTPOS);
        const char* text = reinterpret_cast<const char*>(view->Send(Sci::SCI_GETCHARACTERPOINTER));
        copy.text = QByteArray(text, int(length));
        batch.append({CopyPath(doc), Encode(copy)});
    }
    dirty.clear();
    auto job = [batch, removals](Worker& w) {
        for (const QString& r : removals)
            QFile::remove(r);
        for (const auto& item : batch) {
            if (w.Cancelled())
                return;
            WriteAtomically(item.first, item.second);
        }
    };
    if (now) {
        Worker unused;
        job(unused);
        BatchWritten(true);
    } else {
        worker.Start(job, this, [this] { BatchWritten(!worker.Cancelled()); });
    }
}

void RecoveryModule::BatchWritten(bool complete)
{
    if (!complete || restoredRuns.isEmpty())
        return;
    // The restored documents now have copies of their own (or nothing left
    // to keep): the old run folders may go.
    for (auto it = awaitingCopy.begin(); it != awaitingCopy.end();) {
        if (!dirty.contains(*it))
            it = awaitingCopy.erase(it);
        else
            ++it;
    }
    if (awaitingCopy.isEmpty())
        RemoveRestoredRuns();
}

QStringList RecoveryModule::AbandonedRuns() const
{
    QStringList runs;
    const int fd = OpenOwnFolder(folder);
    if (fd < 0)
        return runs;
    const QList<Entry> entries = ListFolder(fd);
    ::close(fd);
    for (const Entry& e : entries) {
        // Real folders named like ours only: a link is never followed.
        if (!S_ISDIR(e.mode) || !IsRunName(e.name))
            continue;
        const QString run = folder + QLatin1Char('/') + e.name;
        if (run == runFolder)
            continue;
        const int runFd = OpenOwnFolder(run);
        if (runFd < 0)
            continue;
        ::close(runFd);
        // A live editor holds its run's lock; a crashed one left it stale.
        QLockFile other(run + QStringLiteral("/lock"));
        other.setStaleLockTime(0);
        if (!other.tryLock(0))
            continue;
        other.unlock();
        runs << run;
    }
    return runs;
}

bool RecoveryModule::AskRestore(const QStringList& names)
{
    if (restoreQuestionHook)
        return restoreQuestionHook(names);
    return IsRestoreQuestionAnsweredYes(host.Window(), names);
}

int RecoveryModule::OfferRestore()
{
    const QStringList runs = AbandonedRuns();
    QList<RecoveredDocument> found;
    for (const QString& run : runs) {
        const int fd = OpenOwnFolder(run);
        if (fd < 0)
            continue;
        const QList<Entry> entries = ListFolder(fd);
        ::close(fd);
        for (const Entry& e : entries) {
            if (!IsCopyName(e.name))
                continue;
            const QString path = run + QLatin1Char('/') + e.name;
            RecoveredDocument doc;
            QString why;
            // Regular files only: a FIFO or device would block or never end.
            if (!S_ISREG(e.mode))
                why = TranslatedUiString(2288, "not a regular file");
            else if (ReadCopy(path, &doc, &why))
                found << doc;
            if (!why.isEmpty()) {
                const QString note = FormatUi(LoadUiString(str::RecoveryCopyNotRead), {path, why});
                host.SetStatusText(note);
                std::fprintf(stderr, "scrivlet: %s\n", note.toLocal8Bit().constData());
            }
        }
    }
    int restored = 0;
    QSet<DocumentWindow*> restoredDocs;
    if (!found.isEmpty()) {
        QStringList names;
        for (const RecoveredDocument& d : found)
            names << (d.path.startsWith('<') ? LoadUiString(str::RecoveryUntitled) : d.path);
        if (AskRestore(names)) {
            for (const RecoveredDocument& d : found) {
                DocumentWindow* doc = nullptr;
                if (!d.path.startsWith('<') && QFile::exists(d.path))
                    doc = host.OpenFile(d.path, EncodingDetect, false);
                if (!doc || !doc->TextView())
                    doc = host.NewDocument();
                CTextView* view = doc ? doc->TextView() : nullptr;
                if (!view)
                    continue;
                // A large file arrives in blocks; the recovered text replaces
                // it only once all of it is in.
                view->WaitForLoad();
                // One undo action: Undo brings back the file's own text.
                view->Send(Sci::SCI_BEGINUNDOACTION);
                view->Send(Sci::SCI_CLEARALL);
                view->Send(Sci::SCI_APPENDTEXT, uintptr_t(d.text.size()), intptr_t(d.text.constData()));
                view->Send(Sci::SCI_ENDUNDOACTION);
                view->SetDocumentEncoding(d.encoding);
                view->Send(Sci::SCI_GOTOPOS, d.caret);
                restoredDocs.insert(doc);
                ++restored;
            }
        }
    }
    restoredRuns << runs;
    if (restoredDocs.isEmpty() || !Enabled()) {
        RemoveRestoredRuns();
        return restored;
    }
    // The old copies stay until the restored documents have their own:
    // write those now rather than after the usual pause.
    awaitingCopy = restoredDocs;
    for (DocumentWindow* doc : std::as_const(restoredDocs)) {
        if (!ids.contains(doc))
            Track(doc);
        dirty.insert(doc);
    }
    WriteDirty(false);
    return restored;
}

void RecoveryModule::RemoveRestoredRuns()
{
    for (const QString& run : std::as_const(restoredRuns))
        RemoveRunFolder(run);
    restoredRuns.clear();
    awaitingCopy.clear();
}

void RecoveryModule::RemoveRun()
{
    lock.reset();
    RemoveRunFolder(runFolder);
}
