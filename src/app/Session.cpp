#include "app/Session.h"

#include "host/FrameHost.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "editor/TextView.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <tinyxml.h>

namespace {

using Sci = QsciScintillaBase;
constexpr int kBookmarkMarker = 1;
constexpr int kBookmarkMask = 1 << kBookmarkMarker;
// Session files are small; anything far larger is not one of ours.
constexpr qint64 kMaxSessionBytes = 16 * 1024 * 1024;
// TinyXML parses recursively: refuse nesting deep enough to exhaust the stack.
constexpr int kMaxDepth = 64;
// Paths are written as UTF-8 and the session element says so; files
// without the attribute are read in the ANSI code page as before.
const char* const kPathsAttribute = "paths";
const char* const kUtf8 = "utf-8";

bool NestingWithin(const QByteArray& text, int limit)
{
    int depth = 0;
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '<')
            continue;
        const char next = text[i + 1];
        if (next == '/') {
            --depth;
        } else if (next != '?' && next != '!') {
            // An element opens unless it closes itself ("<a/>").
            const int end = text.indexOf('>', i);
            if (end < 0)
                break;
            if (text[end - 1] != '/' && ++depth > limit)
                return false;
            i = end;
        }
    }
    return true;
}

int IntAttribute(const TiXmlElement* e, const char* name, int previous)
{
    int value = 0;
    return e->QueryIntAttribute(name, &value) == TIXML_SUCCESS ? value : previous;
}

} // namespace

SessionModule::SessionModule(FrameHost& host, QObject* parent) : QObject(parent), host(host)
{
    const QString filter = QStringLiteral("Scrivlet session files (*.svs)");
    host.Commands().Register(cmd::SessionLoad, [this, filter] {
        const QString path = QFileDialog::getOpenFileName(this->host.Window(), QString(), QString(), filter,
                                                          nullptr, QFileDialog::ReadOnly);
        if (!path.isEmpty())
            Load(path);
    });
    host.Commands().Register(cmd::SessionSave, [this, filter] {
        QFileDialog dialog(this->host.Window(), QString(), QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("svs"));
        dialog.selectFile(QStringLiteral("session.svs"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            Save(dialog.selectedFiles().first());
    });
    host.SetSessionPersistence([this] { Save(AutomaticPath()); }, [this] { Load(AutomaticPath()); });
}

QString SessionModule::AutomaticPath()
{
    return Settings().Directory(AppSettings::ProgramDir) + QStringLiteral("/session.xml");
}

bool SessionModule::Save(const QString& path) const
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
    TiXmlPrinter printer;
    doc.Accept(&printer);
    // Replaced whole or not at all: a crash while writing keeps the old one.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(printer.CStr(), qint64(printer.Size()));
    return out.commit();
}

void SessionModule::Load(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxSessionBytes)
        return;
    const QByteArray bytes = in.readAll();
    if (!NestingWithin(bytes, kMaxDepth))
        return;
    TiXmlDocument doc;
    doc.Parse(bytes.constData());
    if (doc.Error())
        return;
    const TiXmlElement* root = doc.RootElement();
    if (!root || std::string(root->Value()) != "Scrivlet")
        return;
    const TiXmlElement* session = root->FirstChildElement("session");
    if (!session)
        return;
    const int index = IntAttribute(session, "index", -1);
    const char* encoding = session->Attribute(kPathsAttribute);
    const bool utf8 = encoding && std::string(encoding) == kUtf8;

    DocumentWindow* top = nullptr;
    int first = 0, xOffset = 0, start = 0, end = 0;
    int count = 0;
    for (const TiXmlElement* file = session->FirstChildElement("file"); file;
         file = file->NextSiblingElement("file"), ++count) {
        const TiXmlNode* child = file->FirstChild();
        const TiXmlText* text = child ? child->ToText() : nullptr;
        if (!text)
            continue;
        const QByteArray raw(text->Value());
        const QString filePath = utf8 ? QString::fromUtf8(raw) : cp::AnsiToQString(raw);
        DocumentWindow* doc = host.OpenFile(filePath, EncodingDetect, false);
        if (!doc)
            continue;
        if (CTextView* view = doc->TextView()) {
            first = IntAttribute(file, "firstVisibleLine", first);
            xOffset = IntAttribute(file, "xOffset", xOffset);
            start = IntAttribute(file, "startPos", start);
            end = IntAttribute(file, "endPos", end);
            const long length = view->Send(Sci::SCI_GETLENGTH);
            view->Send(Sci::SCI_SETSEL, qBound(0L, long(start), length), qBound(0L, long(end), length));
            view->Send(Sci::SCI_SETFIRSTVISIBLELINE, qMax(0, first));
            view->Send(Sci::SCI_SETXOFFSET, qMax(0, xOffset));
            const long lines = view->Send(Sci::SCI_GETLINECOUNT);
            for (const TiXmlElement* mark = file->FirstChildElement("Mark"); mark;
                 mark = mark->NextSiblingElement("Mark")) {
                const int line = IntAttribute(mark, "line", -1);
                if (line >= 0 && line < lines)
                    view->Send(Sci::SCI_MARKERADD, line, kBookmarkMarker);
            }
        }
        if (count == index)
            top = doc;
    }
    if (top)
        top->Activate();
}
