#include "app/Session.h"
#include "app/SessionFile.h"
#include "app/AtomicWrite.h"

#include "host/FrameHost.h"
#include "config/ErrorText.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "config/StringTable.h"
#include "editor/TextView.h"
#include "platform/BoundedRead.h"
#include "platform/CodePage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <cstdio>
#include <tinyxml.h>

namespace {

using Sci = QsciScintillaBase;
constexpr int kBookmarkMarker = 1;
constexpr int kBookmarkMask = 1 << kBookmarkMarker;
// Paths are written as UTF-8 and the session element says so.
const char* const kPathsAttribute = "paths";
const char* const kUtf8 = "utf-8";

} // namespace

SessionModule::SessionModule(FrameHost& host, QObject* parent, const QString& automatic)
    : QObject(parent), host(host), automaticPath(automatic.isEmpty() ? AutomaticPath() : automatic)
{
    const QString filter = TranslatedUiString(2271, "Scrivlet session files (*.svs)");
    host.Commands().Register(cmd::SessionLoad, [this, filter] {
        const QString path = QFileDialog::getOpenFileName(this->host.Window(), QString(), QString(), filter,
                                                          nullptr, QFileDialog::ReadOnly);
        if (!path.isEmpty())
            Load(path);
    })
        .Text("Loa&d Session").Help("Open the documents of a saved session\nLoad Session");
    host.Commands().Register(cmd::SessionSave, [this, filter] {
        QFileDialog dialog(this->host.Window(), QString(), QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("svs"));
        dialog.selectFile(QStringLiteral("session.svs"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            Save(dialog.selectedFiles().first());
    })
        .Text("Save Sess&ion").Help("Save the list of open documents as a session\nSave Session");
    host.SetSessionPersistence(
        [this] {
            // The frame writes the session before it closes every window
            // (exit, Close All): those closes must not overwrite it.
            delay.stop();
            writer.Stop();
            paused = true;
            Save(automaticPath);
            lastSignature = Signature();
        },
        [this] {
            QString note;
            Load(automaticPath, &note);
            if (!note.isEmpty()) {
                const QString text = FormatUi(LoadUiString(str::SessionNotRead), {automaticPath, note});
                this->host.SetStatusText(text);
                std::fprintf(stderr, "scrivlet: %s\n", text.toLocal8Bit().constData());
            }
        });

    restoreTimer.setSingleShot(true);
    restoreTimer.setInterval(0);
    connect(&restoreTimer, &QTimer::timeout, this, &SessionModule::RestoreSome);
    delay.setSingleShot(true);
    delay.setInterval(kWriteDelayMs);
    connect(&delay, &QTimer::timeout, this, &SessionModule::WriteNow);
    // Dragging a tab announces nothing: the order is compared now and then.
    orderCheck.setInterval(kOrderCheckMs);
    connect(&orderCheck, &QTimer::timeout, this, [this] {
        if (Signature() != lastSignature)
            Schedule();
    });
    DocumentEvents& events = host.Events();
    auto opened = [this] {
        paused = false;
        Schedule();
    };
    connect(&events, &DocumentEvents::documentLoaded, this, opened);
    connect(&events, &DocumentEvents::documentCreated, this, opened);
    connect(&events, &DocumentEvents::documentClosed, this, &SessionModule::Schedule);
    connect(&events, &DocumentEvents::documentRenamed, this, &SessionModule::Schedule);
    connect(&events, &DocumentEvents::documentSaved, this, &SessionModule::Schedule);
    connect(&events, &DocumentEvents::activeDocumentChanged, this, &SessionModule::Schedule);
    connect(&events, &DocumentEvents::startupFinished, this, [this] {
        started = true;
        lastSignature = Signature();
        orderCheck.start();
        Schedule();
    });
    auto end = [this] {
        ending = true;
        restoreTimer.stop();
        delay.stop();
        orderCheck.stop();
        writer.Stop();
    };
    connect(&events, &DocumentEvents::aboutToQuit, this, end);
    connect(&events, &DocumentEvents::sessionEnding, this, end);
}

bool SessionModule::Remembering() const
{
    return !Settings().Mask(mask::DontRememberFiles);
}

void SessionModule::Schedule()
{
    // While a session comes back it is not written: the next write follows
    // the end of the restore.
    if (started && !ending && !paused && !Restoring() && Remembering())
        delay.start();
}

QString SessionModule::Signature() const
{
    QStringList parts;
    for (DocumentWindow* d : host.Documents())
        parts << d->FilePath();
    parts << QString::number(host.Documents().indexOf(host.ActiveDocument()));
    return parts.join(QLatin1Char('\n'));
}

void SessionModule::WriteNow()
{
    if (!started || ending || paused || Restoring() || !Remembering())
        return;
    if (writer.Running()) {
        delay.start();   // the previous write is still going
        return;
    }
    lastSignature = Signature();
    const QByteArray bytes = Serialize();
    const QString path = automaticPath;
    writer.Start([path, bytes](Worker&) { WriteAtomically(path, bytes); });
}

QString SessionModule::AutomaticPath()
{
    return Settings().Directory(AppSettings::ProgramDir) + QStringLiteral("/session.xml");
}

bool SessionModule::Save(const QString& path) const
{
    return WriteAtomically(path, Serialize());
}

QByteArray SessionModule::Serialize() const
{
    TiXmlDocument doc;
    auto* root = new TiXmlElement("Scrivlet");
    doc.LinkEndChild(root);
    auto* session = new TiXmlElement("session");
    root->LinkEndChild(session);
    const QList<DocumentWindow*> docs = host.Documents();
    // The reader counts "file" elements, and untitled documents get none:
    // the active document's index counts only the documents written before
    // it, so the same window comes back on top.
    DocumentWindow* active = host.ActiveDocument();
    int index = docs.indexOf(active);
    if (active && !active->IsUntitled()) {
        index = 0;
        for (DocumentWindow* d : docs) {
            if (d == active)
                break;
            if (!d->IsUntitled())
                ++index;
        }
    }
    session->SetAttribute("index", index);
    session->SetAttribute(kPathsAttribute, kUtf8);
    for (DocumentWindow* d : docs) {
        if (d->IsUntitled())
            continue;
        auto* file = new TiXmlElement("file");
        session->LinkEndChild(file);
        CTextView* view = d->TextView();
        if (view) {
            file->SetAttribute("firstVisibleLine", int(view->Send(Sci::SCI_GETFIRSTVISIBLELINE)));
            file->SetAttribute("xOffset", int(view->Send(Sci::SCI_GETXOFFSET)));
            file->SetAttribute("startPos", int(view->Send(Sci::SCI_GETSELECTIONSTART)));
            file->SetAttribute("endPos", int(view->Send(Sci::SCI_GETSELECTIONEND)));
        }
        file->LinkEndChild(new TiXmlText(d->FilePath().toUtf8().constData()));
        if (!view)
            continue;
        for (long line = view->Send(Sci::SCI_MARKERNEXT, 0, kBookmarkMask); line >= 0;
             line = view->Send(Sci::SCI_MARKERNEXT, line + 1, kBookmarkMask)) {
            auto* mark = new TiXmlElement("Mark");
            mark->SetAttribute("line", int(line));
            file->LinkEndChild(mark);
        }
    }
    // Files of a session still coming back keep their places (the frame
    // writes the session at exit, also in the middle of a restore).
    for (int i = next; i < pending.size(); ++i) {
        const SessionEntry& entry = pending[i];
        if (entry.path.isEmpty())
            continue;
        auto* file = new TiXmlElement("file");
        session->LinkEndChild(file);
        auto put = [file](const char* name, int value) {
            if (value != SessionEntry::kMissing)
                file->SetAttribute(name, value);
        };
        put("firstVisibleLine", entry.firstVisibleLine);
        put("xOffset", entry.xOffset);
        put("startPos", entry.startPos);
        put("endPos", entry.endPos);
        file->LinkEndChild(new TiXmlText(entry.path.toUtf8().constData()));
        for (int line : entry.marks) {
            auto* mark = new TiXmlElement("Mark");
            mark->SetAttribute("line", line);
            file->LinkEndChild(mark);
        }
    }
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return QByteArray(printer.CStr(), qsizetype(printer.Size()));
}

void SessionModule::Load(const QString& path, QString* note)
{
    if (note)
        note->clear();
    // A session that is missing says nothing; one that is a FIFO, a device,
    // a folder or far too large is not read (it would block the start or
    // never end) and the note says why.
    if (!QFileInfo::exists(path))
        return;
    const BoundedReadResult in = ReadRegularFile(path, sessionfile::kMaxBytes);
    SessionData data;
    QString why = ReadFailureText(in);
    if (!in.ok || !sessionfile::Parse(in.data, &data, &why)) {
        if (note)
            *note = why;
        return;
    }
    // A session loaded over one still coming back continues after it.
    const bool wasIdle = !Restoring();
    if (wasIdle) {
        pending.clear();
        next = 0;
        lastActive = host.ActiveDocument();
        activeChanged = false;
        for (int& c : carried)
            c = 0;
    }
    // The index counts the entries of this file only.
    pendingIndex = data.index < 0 ? -1 : pending.size() + data.index;
    pending += data.entries;
    topDoc = nullptr;
    top.clear();
    if (wasIdle)
        restoreTimer.start();
}

void SessionModule::RestoreSome()
{
    // Someone else chose the active window since the last turn (a file from
    // the command line, a click): the restore leaves it alone.
    if (host.ActiveDocument() != lastActive)
        activeChanged = true;
    QElapsedTimer clock;
    clock.start();
    // A session without files (written with no document open) has nothing
    // to open: the first turn ends the restore.
    while (next < pending.size()) {
        Restore(next++);
        if (clock.elapsed() >= kRestoreSliceMs)
            break;
    }
    lastActive = host.ActiveDocument();
    if (next < pending.size())
        restoreTimer.start();
    else
        FinishRestore();
}

void SessionModule::Restore(int count)
{
    const SessionEntry& entry = pending[count];
    // A file that vanished since the session was written is passed over.
    if (entry.path.isEmpty() || !QFileInfo::exists(entry.path))
        return;
    DocumentWindow* doc = host.OpenFile(entry.path, EncodingDetect, false);
    if (!doc)
        return;
    if (count == pendingIndex) {
        topDoc = doc;
        top = doc->Widget();
    }
    CTextView* view = doc->TextView();
    if (!view)
        return;
    auto keep = [](int value, int previous) { return value == SessionEntry::kMissing ? previous : value; };
    carried[0] = keep(entry.firstVisibleLine, carried[0]);
    carried[1] = keep(entry.xOffset, carried[1]);
    carried[2] = keep(entry.startPos, carried[2]);
    carried[3] = keep(entry.endPos, carried[3]);
    const int first = carried[0], xOffset = carried[1], start = carried[2], end = carried[3];
    const QList<int> marks = entry.marks;
    auto place = [view, first, xOffset, start, end, marks] {
        const long length = view->Send(Sci::SCI_GETLENGTH);
        view->Send(Sci::SCI_SETSEL, qBound(0L, long(start), length), qBound(0L, long(end), length));
        view->Send(Sci::SCI_SETFIRSTVISIBLELINE, qMax(0, first));
        view->Send(Sci::SCI_SETXOFFSET, qMax(0, xOffset));
        const long lines = view->Send(Sci::SCI_GETLINECOUNT);
        for (int line : marks)
            if (line < lines)
                view->Send(Sci::SCI_MARKERADD, line, kBookmarkMarker);
    };
    // A large file arrives in blocks: its place is set once it is in.
    if (view->IsLoading())
        connect(view, &CTextView::loadFinished, view, [place](bool ok) { if (ok) place(); }, Qt::SingleShotConnection);
    else
        place();
}

void SessionModule::FinishRestore()
{
    pending.clear();
    next = 0;
    if (!activeChanged && top && topDoc)
        topDoc->Activate();
    topDoc = nullptr;
    top.clear();
    Schedule();
}
