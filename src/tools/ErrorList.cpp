/*
 * Keeps the places named in a tool run's output. StartRun resets the list, the per-run file cache
 * and the margin marks. Feed and Finish pass output through ErrorScanner, whose callback Add keeps
 * only entries naming existing regular files and marks open documents for them. GoTo, Next and
 * Previous walk the list through `current`. Activate parses a clicked line and reuses a matching
 * entry when there is one; MarkDocument, connected to load and reload events, marks documents
 * opened later.
 */
#include "tools/ErrorList.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

#include "config/StringTable.h"
#include "editor/TextView.h"
#include "host/FrameHost.h"
#include "host/LineMarkers.h"

namespace {

const LineMarkerStyle kErrorMarker{QsciScintillaBase::SC_MARK_SHORTARROW, 0x000080, 0x3030E0};

} // namespace

ErrorList::ErrorList(FrameHost& host, QObject* parent) : QObject(parent), host(host)
{
    // Documents opened after the run get their marks too.
    connect(&host.Events(), &DocumentEvents::documentLoaded, this, &ErrorList::MarkDocument);
    connect(&host.Events(), &DocumentEvents::documentReloaded, this, &ErrorList::MarkDocument);
}

void ErrorList::StartRun(const QString& folder)
{
    entries.clear();
    fileCheck.clear();
    current = -1;
    runFolder = folder;
    // A fresh scanner drops the previous run's make directory stack and any half-read line.
    scanner = ErrorScanner(folder);
    for (DocumentWindow* doc : host.Documents())
        ClearLineMarkers(doc->TextView(), linemarker::ToolError);
}

void ErrorList::Feed(const char* bytes, size_t len)
{
    scanner.Feed(bytes, len, [this](const ToolError& e) { Add(e); });
}

void ErrorList::Finish()
{
    scanner.Finish([this](const ToolError& e) { Add(e); });
}

bool ErrorList::IsListableFile(const QString& path)
{
    auto it = fileCheck.constFind(path);
    if (it != fileCheck.constEnd())
        return it.value();
    // stat, not open: a pipe or device named in the output must not block.
    struct stat st;
    const bool ok = ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
    // The cache stops growing at kMaxErrors paths; paths beyond that are stat'ed again on every
    // lookup.
    if (fileCheck.size() < kMaxErrors)
        fileCheck.insert(path, ok);
    return ok;
}

void ErrorList::Add(const ToolError& error)
{
    // Output after the cap is still scanned, but its places are dropped.
    if (entries.size() >= kMaxErrors)
        return;
    const QString path = error.Path();
    if (path.isEmpty() || !IsListableFile(path))
        return;
    entries.append({error, path});
    for (DocumentWindow* doc : host.Documents()) {
        if (!doc->IsUntitled() && QDir::cleanPath(doc->FilePath()) == path)
            AddLineMarkers(doc->TextView(), linemarker::ToolError, kErrorMarker, {long(error.line) - 1});
    }
}

void ErrorList::MarkDocument(DocumentWindow* doc)
{
    if (!doc || doc->IsUntitled() || !doc->TextView() || entries.isEmpty())
        return;
    const QString path = QDir::cleanPath(doc->FilePath());
    std::vector<long> lines;
    for (const Entry& e : entries)
        if (e.path == path)
            lines.push_back(e.error.line - 1);
    // Clearing first keeps a reloaded document from collecting duplicate marks.
    ClearLineMarkers(doc->TextView(), linemarker::ToolError);
    AddLineMarkers(doc->TextView(), linemarker::ToolError, kErrorMarker, lines);
}

bool ErrorList::GoTo(int index)
{
    if (index < 0 || index >= entries.size())
        return false;
    // `current` moves even if the open fails, so the next Next goes past this entry.
    current = index;
    const Entry& e = entries[index];
    if (!Show(e))
        return false;
    const QString text = e.error.message.isEmpty() ? QFileInfo(e.path).fileName() : e.error.message;
    host.SetStatusText(FormatUi(LoadUiString(str::ToolErrorOf), {QString::number(index + 1), QString::number(entries.size()), text}));
    return true;
}

bool ErrorList::Show(const Entry& e)
{
    DocumentWindow* doc = host.OpenFile(e.path);
    if (!doc)
        return false;
    if (CTextView* view = doc->TextView()) {
        view->ShowLine(e.error.line);
        const long lineStart = view->Send(QsciScintillaBase::SCI_POSITIONFROMLINE, uintptr_t(e.error.line - 1));
        const long lineEnd = view->Send(QsciScintillaBase::SCI_GETLINEENDPOSITION, uintptr_t(e.error.line - 1));
        // Columns are 1-based, so column 0 or 1 leaves the caret where ShowLine put it. For column
        // 5, the caret moves 4 characters from the line start. A failed or too-far result is
        // clamped to the line end.
        if (lineStart >= 0 && e.error.column > 1) {
            long pos = view->Send(QsciScintillaBase::SCI_POSITIONRELATIVE, uintptr_t(lineStart), e.error.column - 1);
            if (pos <= 0 || pos > lineEnd)
                pos = lineEnd;
            view->Send(QsciScintillaBase::SCI_GOTOPOS, uintptr_t(pos));
        }
    }
    return true;
}

bool ErrorList::Next()
{
    if (entries.isEmpty()) {
        host.SetStatusText(LoadUiString(str::ToolNoErrors));
        return false;
    }
    // With 3 entries, current 2 wraps to 0, and current -1 (no place yet) goes to 0.
    return GoTo(current + 1 >= entries.size() ? 0 : current + 1);
}

bool ErrorList::Previous()
{
    if (entries.isEmpty()) {
        host.SetStatusText(LoadUiString(str::ToolNoErrors));
        return false;
    }
    // Current -1 or 0 goes to the last entry.
    return GoTo(current <= 0 ? int(entries.size()) - 1 : current - 1);
}

bool ErrorList::Activate(const QString& lineText, const QString& shellFolder)
{
    // The line is cut to the scanner's line limit and stripped of escapes, so it parses as the
    // scanner would have.
    const QByteArray clean = StripEscapes(lineText.left(ErrorScanner::kMaxLine).toUtf8());
    ToolError named;
    if (!ParseErrorLine(QString::fromUtf8(clean), QString(), &named))
        return false;
    // The same place in the run's list keeps Next Error in step.
    for (int i = 0; i < entries.size(); ++i) {
        const ToolError& e = entries[i].error;
        if (e.file == named.file && e.line == named.line && e.column == named.column)
            return GoTo(i);
    }
    // A relative name is not tried against an empty folder, since Path would resolve it against
    // the process's current directory. An absolute name is tried with the first folder as given.
    for (const QString& folder : {runFolder, shellFolder}) {
        if (folder.isEmpty() && !QDir::isAbsolutePath(named.file))
            continue;
        named.folder = folder;
        const QString path = named.Path();
        if (!IsListableFile(path))
            continue;
        // A failed open ends the search without trying the shell folder.
        if (!Show({named, path}))
            return false;
        host.SetStatusText(named.message);
        return true;
    }
    host.SetStatusText(FormatUi(LoadUiString(str::ToolErrorNoFile), {named.file}));
    return false;
}
