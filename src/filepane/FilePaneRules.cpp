/*
 * Pure text rules for the File pane: a bounded folder history, the parsing of FILTER lines into
 * shown text and pattern lists, the tests that turn those lists into the view's and Qt model's
 * filters, and the path arithmetic used by the address box and Up. Apart from each FolderHistory's
 * list, no function keeps state. The outside values they read are the home folder and the
 * translated text of the default filter entry.
 */
#include "filepane/FilePaneRules.h"
#include "config/StringTable.h"

#include <QDir>
#include <QUrl>

#include "platform/FileSpec.h"

namespace filepane {

const char* const kDocumentsFolderText = "::{450d8fba-ad25-11d0-98a8-0800361b1103}";

void FolderHistory::Push(const QString& folder)
{
    // At kCapacity (8), the oldest entry at the front is dropped first, so a ninth push keeps the
    // eight newest.
    if (entries.size() >= kCapacity)
        entries.removeFirst();
    entries.append(folder);
}

QString FolderHistory::Pop()
{
    // Takes from the back, the newest end; an empty history yields a null QString.
    return entries.isEmpty() ? QString() : entries.takeLast();
}

QStringList FolderHistory::NewestFirst() const
{
    QStringList list;
    // Walks the oldest-first list backwards, so the entry Pop would return comes first.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        list.append(*it);
    return list;
}

QVector<FilterEntry> FilterEntries(const QStringList& sectionLines)
{
    QVector<FilterEntry> entries;
    for (const QString& raw : sectionLines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // Only the first '|' splits: "Text Files|*.txt" gives shown "Text Files" and own "*.txt";
        // without a bar the whole line is shown and own stays empty.
        const int bar = line.indexOf(QLatin1Char('|'));
        FilterEntry e;
        e.shown = (bar < 0 ? line : line.left(bar)).trimmed();
        const QString own = bar < 0 ? QString() : line.mid(bar + 1).trimmed();
        // Parentheses in the shown text win over the line's own list: "C (*.c)|*.h" filters by
        // "*.c".
        e.patterns = PatternsFromText(e.shown, own);
        // A line such as "|*.x" has no shown text and is dropped.
        if (!e.shown.isEmpty())
            entries.append(e);
    }
    // With no usable line there is still one entry, so the box always has a choice.
    if (entries.isEmpty())
        entries.append({TranslatedUiString(2155, "All File(*.*)"), QStringLiteral("*.*")});
    return entries;
}

QString PatternsFromText(const QString& shown, const QString& fallback)
{
    // Example: "Sources (*.c;*.h)" gives "*.c;*.h"; a ")" before the first "(" fails close > open
    // and falls through to the fallback.
    const int open = shown.indexOf(QLatin1Char('('));
    const int close = shown.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open)
        return shown.mid(open + 1, close - open - 1).trimmed();
    if (!fallback.isEmpty())
        return fallback;
    return shown.trimmed();
}

QString PatternsForBoxText(const QString& text, const QVector<FilterEntry>& entries)
{
    for (const FilterEntry& e : entries) {
        // Exact, case-sensitive match against the trimmed text; any other text is read as its own
        // pattern text.
        if (e.shown == text.trimmed())
            return e.patterns;
    }
    return PatternsFromText(text);
}

bool PatternsShowEverything(const QString& patterns)
{
    // Example: "*.txt; *" returns true at its second part; "" or ";;" has no parts and returns
    // true through !any.
    const QStringList parts = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    bool any = false;
    for (const QString& p : parts) {
        const QString t = p.trimmed();
        if (t.isEmpty())
            continue;
        any = true;
        if (t == QLatin1String("*") || t == QLatin1String("*.*"))
            return true;
    }
    return !any;
}

bool IncludeItem(const QString& name, bool isFolder, const QString& patterns)
{
    // Folders pass under any patterns, so the pane can still be navigated while a file filter is
    // on.
    if (isFolder || PatternsShowEverything(patterns))
        return true;
    return filespec::MatchSpecList(patterns, name);
}

QStringList ModelNameFilters(const QString& patterns)
{
    // An empty list tells Qt's model not to filter by name at all.
    if (PatternsShowEverything(patterns))
        return {};
    QStringList filters;
    for (const QString& p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = p.trimmed();
        if (t.isEmpty())
            continue;
        // Brackets are ordinary characters for the shell but open a set in
        // Qt's wildcards: wrap each in a one-character set.
        QString escaped;
        // Example: "a[1].txt" becomes "a[[]1[]].txt".
        for (QChar c : t) {
            if (c == QLatin1Char('['))
                escaped += QStringLiteral("[[]");
            else if (c == QLatin1Char(']'))
                escaped += QStringLiteral("[]]");
            else
                escaped += c;
        }
        filters.append(escaped);
    }
    return filters;
}

bool OpenInEditor(const QString& fileName, const QString& extensionList, bool blackList)
{
    // Only the last path element is matched; with no slash, lastIndexOf gives -1 and mid(0) is the
    // whole name.
    const QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const bool matches = filespec::MatchSpecList(extensionList, name);
    // Whitelist: open when the name matches; blacklist: open when it does not.
    return matches != blackList;
}

QString ResolveTypedPath(const QString& typed, const QString& current)
{
    QString text = typed;
    // Only line breaks are dropped here: blanks may belong to a folder name.
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    if (text.trimmed().isEmpty())
        return QString();
    if (text.startsWith(QLatin1String("file:"))) {
        const QUrl url(text);
        if (url.isLocalFile())
            text = url.toLocalFile();
    }
    // Only a bare "~" or a "~/" prefix expands; "~user" stays a relative name.
    if (text == QLatin1String("~"))
        text = QDir::homePath();
    else if (text.startsWith(QLatin1String("~/")))
        text = QDir::homePath() + text.mid(1);
    // Example: "docs/../src" with current "/home/u" becomes "/home/u/src" after cleanPath; with no
    // current folder, the home folder is the base.
    if (!text.startsWith(QLatin1Char('/')))
        text = (current.isEmpty() ? QDir::homePath() : current) + QLatin1Char('/') + text;
    return QDir::cleanPath(text);
}

QString TrimTrailingBlanks(const QString& resolved)
{
    QString trimmed = resolved;
    // Example: "/tmp/a / " is chopped to "/tmp/a"; the size > 1 test keeps the root "/" itself.
    while (trimmed.size() > 1 && (trimmed.endsWith(QLatin1Char(' ')) || trimmed.endsWith(QLatin1Char('/')) ||
                                  trimmed.endsWith(QLatin1Char('\t'))))
        trimmed.chop(1);
    return QDir::cleanPath(trimmed);
}

QString DisplayName(const QString& folder)
{
    if (folder.isEmpty() || folder == QLatin1String("/"))
        return QStringLiteral("/");
    return folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ParentFolder(const QString& folder)
{
    if (folder.isEmpty() || folder == QLatin1String("/"))
        return QString();
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    // Slash at 0 means a child of the root ("/usr" gives "/"); a text with no slash also yields
    // "/".
    if (slash <= 0)
        return QStringLiteral("/");
    return folder.left(slash);
}

QStringList FolderChain(const QString& folder)
{
    QStringList chain;
    // Climbs ParentFolder until it returns empty above "/": "/a/b" gives "/", "/a", "/a/b".
    for (QString f = folder; !f.isEmpty(); f = ParentFolder(f))
        chain.prepend(f);
    return chain;
}

} // namespace filepane
