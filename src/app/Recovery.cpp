#include "app/Recovery.h"

#include "host/AppDialogs.h"
#include "host/FrameHost.h"
#include "config/AppSettings.h"
#include "editor/TextView.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

namespace {

using Sci = QsciScintillaBase;
const QByteArray kMagic = "SCRIVLET-RECOVERY 1 ";
constexpr int kDebounceMs = 3000;

bool WriteAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace

RecoveryModule::RecoveryModule(FrameHost& host, QObject* parent, const QString& where)
    : QObject(parent), host(host),
      folder(where.isEmpty() ? paths::UserConfigDir() + QStringLiteral("/recovery") : where)
{
    runFolder = folder + QStringLiteral("/run-%1").arg(QCoreApplication::applicationPid());
    debounce.setSingleShot(true);
    debounce.setInterval(kDebounceMs);
    connect(&debounce, &QTimer::timeout, this, [this] { WriteDirty(false); });

    DocumentEvents& events = host.Events();
    connect(&events, &DocumentEvents::documentCreated, this, &RecoveryModule::Track);
    connect(&events, &DocumentEvents::viewReplaced, this, &RecoveryModule::Track);
    connect(&events, &DocumentEvents::documentSaved, this, [this](DocumentWindow* doc, bool) { Forget(doc); });
    connect(&events, &DocumentEvents::documentReloaded, this, &RecoveryModule::Forget);
    connect(&events, &DocumentEvents::documentClosed, this, [this](DocumentWindow* doc) {
        Forget(doc);
        ids.remove(doc);
        dirty.remove(doc);
    });
    connect(&events, &DocumentEvents::startupFinished, this, [this] {
        if (Enabled())
            OfferRestore();
    });
    // A clean exit: every document was saved or the user chose to drop it.
    connect(&events, &DocumentEvents::aboutToQuit, this, [this] {
        debounce.stop();
        worker.Stop();
        RemoveRun();
    });
    connect(&events, &DocumentEvents::sessionEnding, this, &RecoveryModule::Flush);
}

RecoveryModule::~RecoveryModule()
{
    worker.Stop();
}

bool RecoveryModule::Enabled()
{
    return Settings().ReadInt(QStringLiteral("EDITOR"), QStringLiteral("RecoverUnsaved"), 1) != 0;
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
    connect(view, &QsciScintillaBase::SCN_UPDATEUI, this, [this, doc](int updated) {
        if ((updated & Sci::SC_UPDATE_CONTENT) && doc->IsModified())
            MarkDirty(doc);
    });
}

void RecoveryModule::MarkDirty(DocumentWindow* doc)
{
    if (!Enabled() || ending)
        return;
    dirty.insert(doc, true);
    debounce.start();
}

QString RecoveryModule::CopyPath(DocumentWindow* doc)
{
    return runFolder + QStringLiteral("/doc-%1.rec").arg(ids.value(doc));
}

void RecoveryModule::Forget(DocumentWindow* doc)
{
    dirty.remove(doc);
    if (ids.contains(doc))
        QFile::remove(CopyPath(doc));
}

void RecoveryModule::Flush()
{
    ending = true;
    debounce.stop();
    worker.Stop();
    for (DocumentWindow* doc : host.Documents())
        if (doc->IsModified() && doc->TextView())
            dirty.insert(doc, true);
    WriteDirty(true);
}

void RecoveryModule::WriteDirty(bool now)
{
    if (dirty.isEmpty())
        return;
    if (!now && worker.Running()) {
        debounce.start();   // the previous batch is still being written
        return;
    }
    if (!lock) {
        QDir().mkpath(runFolder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        lock = std::make_unique<QLockFile>(runFolder + QStringLiteral("/lock"));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            return;
    }
    // The text is copied here, on the interface thread, in one piece (a
    // memory copy, a few milliseconds even for a large file); the disk write
    // happens on the worker.
    QList<QPair<QString, QByteArray>> batch;
    QStringList removals;
    for (auto it = dirty.constBegin(); it != dirty.constEnd(); ++it) {
        DocumentWindow* doc = it.key();
        CTextView* view = doc->TextView();
        if (!view || !host.Documents().contains(doc))
            continue;
        if (!doc->IsModified()) {
            removals << CopyPath(doc);
            continue;
        }
        RecoveredDocument copy;
        copy.path = doc->FilePath();
        copy.encoding = int(doc->Encoding());
        copy.caret = view->Send(Sci::SCI_GETCURRENTPOS);
        const long length = view->Send(Sci::SCI_GETLENGTH);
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
    } else {
        worker.Start(job);
    }
}

QByteArray RecoveryModule::Encode(const RecoveredDocument& doc)
{
    QByteArray out = kMagic;
    out += QByteArray::number(doc.encoding) + ' ' + QByteArray::number(qlonglong(doc.caret)) + ' ' +
           QByteArray::number(doc.text.size()) + ' ' + QUrl::toPercentEncoding(doc.path) + '\n';
    out += doc.text;
    return out;
}

bool RecoveryModule::Decode(const QByteArray& bytes, RecoveredDocument* doc)
{
    if (!bytes.startsWith(kMagic))
        return false;
    const int eol = bytes.indexOf('\n');
    if (eol < 0)
        return false;
    const QList<QByteArray> fields = bytes.mid(kMagic.size(), eol - kMagic.size()).split(' ');
    if (fields.size() != 4)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    const int encoding = fields[0].toInt(&ok1);
    const qlonglong caret = fields[1].toLongLong(&ok2);
    const qlonglong size = fields[2].toLongLong(&ok3);
    // The byte count guards against a copy cut short or grown by garbage.
    if (!ok1 || !ok2 || !ok3 || encoding < 0 || encoding > 4 || size != bytes.size() - eol - 1)
        return false;
    doc->encoding = encoding;
    doc->caret = long(qBound(0LL, caret, size));
    doc->path = QUrl::fromPercentEncoding(fields[3]);
    if (doc->path.isEmpty())
        return false;
    doc->text = bytes.mid(eol + 1);
    return true;
}

QStringList RecoveryModule::AbandonedRuns() const
{
    QStringList runs;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("run-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString run = dir.filePath(name);
        if (run == runFolder)
            continue;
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

int RecoveryModule::OfferRestore()
{
    const QStringList runs = AbandonedRuns();
    QList<RecoveredDocument> found;
    for (const QString& run : runs) {
        const QDir dir(run);
        for (const QString& name : dir.entryList({QStringLiteral("doc-*.rec")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            RecoveredDocument doc;
            if (f.open(QIODevice::ReadOnly) && Decode(f.readAll(), &doc))
                found << doc;
        }
    }
    int restored = 0;
    if (!found.isEmpty()) {
        QStringList names;
        for (const RecoveredDocument& d : found)
            names << (d.path.startsWith('<') ? QStringLiteral("(untitled)") : d.path);
        const auto answer = ui::Message(
            host.Window(), QMessageBox::Question,
            QStringLiteral("Scrivlet did not end normally last time. Unsaved changes were kept for:\n\n%1\n\n"
                           "Restore them? They open as modified documents.")
                .arg(names.join('\n')),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            for (const RecoveredDocument& d : found) {
                DocumentWindow* doc = nullptr;
                if (!d.path.startsWith('<') && QFile::exists(d.path))
                    doc = host.OpenFile(d.path, EncodingDetect, false);
                if (!doc || !doc->TextView())
                    doc = host.NewDocument();
                CTextView* view = doc ? doc->TextView() : nullptr;
                if (!view)
                    continue;
                // One undo action: Undo brings back the file's own text.
                view->Send(Sci::SCI_BEGINUNDOACTION);
                view->Send(Sci::SCI_CLEARALL);
                view->Send(Sci::SCI_APPENDTEXT, uintptr_t(d.text.size()), intptr_t(d.text.constData()));
                view->Send(Sci::SCI_ENDUNDOACTION);
                view->SetDocumentEncoding(d.encoding);
                view->Send(Sci::SCI_GOTOPOS, d.caret);
                ++restored;
            }
        }
    }
    for (const QString& run : runs)
        QDir(run).removeRecursively();
    return restored;
}

void RecoveryModule::RemoveRun()
{
    lock.reset();
    QDir(runFolder).removeRecursively();
}
