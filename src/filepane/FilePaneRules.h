#pragma once
// The File pane's decisions that need no widget: the folder histories, the
// filter box's entries and patterns, which items the folder view shows, what
// a double click does with a file, and how a typed or stored path becomes a
// folder to show. Everything here runs on the interface thread and touches
// the disk only where a function says so.
#include <QString>
#include <QStringList>
#include <QVector>

namespace filepane {

// A ring of the most recent folders: pushing onto a full ring drops the
// oldest entry; popping returns the newest.
class FolderHistory {
public:
    static constexpr int kCapacity = 8;

    void Push(const QString& folder);
    // The newest entry, removed; empty when the ring is empty.
    QString Pop();
    bool IsEmpty() const { return entries.isEmpty(); }
    int Size() const { return int(entries.size()); }
    // Newest first (the order of the drop-down menus).
    QStringList NewestFirst() const;
    void Clear() { entries.clear(); }

private:
    QStringList entries;   // oldest first
};

// One entry of the filter box: the text it shows and the pattern list it
// filters with.
struct FilterEntry {
    QString shown;
    QString patterns;
};

// The filter box's entries from the raw lines of the FILTER section
// ("Description|patterns" each). Without lines: the single "All File(*.*)".
QVector<FilterEntry> FilterEntries(const QStringList& sectionLines);

// The pattern list a shown filter text stands for: the text between its
// first "(" and last ")", or the whole text without parentheses. `fallback`
// (the line's own pattern list) is used when the text has no parentheses
// and a fallback is given, so "Text Files|*.txt" filters by "*.txt" rather
// than by the words "Text Files".
QString PatternsFromText(const QString& shown, const QString& fallback = QString());

// The pattern list for the filter box text `text`: an entry's patterns when
// the text equals that entry's shown text, otherwise PatternsFromText(text).
QString PatternsForBoxText(const QString& text, const QVector<FilterEntry>& entries);

// Whether the pattern list filters anything at all ("", "*", "*.*").
bool PatternsShowEverything(const QString& patterns);

// Whether the folder view shows an item: folders always, plain files only
// when their name matches the non-empty pattern list (shell wildcard rule:
// "*" and "?", ";" between patterns, case ignored).
bool IncludeItem(const QString& name, bool isFolder, const QString& patterns);

// The same pattern list as wildcard name filters for Qt's file-system
// model, with the shell's meaning kept: an empty list when everything is
// shown, and "[" / "]" taken literally. Case is ignored by the model.
QStringList ModelNameFilters(const QString& patterns);

// A double click on a file: true to open it as a document, false to hand it
// to the desktop's default application. The extension list holds patterns
// (WhiteList or BlackList); blackList is EditorMask bit 29.
bool OpenInEditor(const QString& fileName, const QString& extensionList, bool blackList);

// Text stored in USER/"path" for the documents folder.
extern const char* const kDocumentsFolderText;

// The folder a path typed into the address box names, resolved against the
// current folder: "~" and "~/x" start at the home folder, a relative path
// starts at `current`, a file:// address is a local path. The result is a
// clean absolute path; empty when the text is empty. Does not touch the disk.
QString ResolveTypedPath(const QString& typed, const QString& current);

// The typed path without trailing blanks and slashes (a Windows habit):
// tried when the path as typed names no folder, since on this system a
// folder name may itself end in a blank. Pure text.
QString TrimTrailingBlanks(const QString& resolved);

// A folder's name as menus show it: the last path element, "/" for the root.
QString DisplayName(const QString& folder);

// Parent folder of a clean absolute path; empty for "/".
QString ParentFolder(const QString& folder);

// The folders from "/" down to `folder`, root first.
QStringList FolderChain(const QString& folder);

} // namespace filepane
