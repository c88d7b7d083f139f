#pragma once
// The Find in Files engine: walks a folder tree and scans each file's bytes
// for a plain text or a regular expression (RegexEngine.h). No escapes, no
// decoding of file encodings. Independent of any widget: the caller receives the result lines
// through callbacks on the thread that runs Run() (a Worker's thread in the
// program), so nothing here touches the interface.
//
// Rules of the walk:
//  - entries whose names begin with "." are skipped (files and folders);
//  - folders are entered depth first when subfolders are included, and each
//    real folder (device and inode) once in the whole walk, however many
//    links lead to it; folders on pseudo file systems (/proc, /sys, ...)
//    are not entered unless the search starts on one;
//  - a file is searched when it is a regular file of 1 byte up to the size
//    limit (1 MiB unless the request says otherwise) and its name matches
//    the filter ("*.c;*.h", "*" and "?", case ignored); larger files are
//    counted as skipped so the completion line can say so;
//  - with honourGitIgnore, what .gitignore files (and the repository's
//    info/exclude) name is neither searched nor entered, inside Git work
//    trees only (platform/GitIgnore.h); ignored entries are counted;
//  - plain text: each occurrence, overlapping ones included, gives one line
//    "path(line): text"; a regular expression gives one line per matching
//    line (as grep does; a match never spans lines) and counts every match
//    in it. The line text is cut at 256 bytes and at the first CR or LF;
//    line numbers count LF only.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace search {

// A byte pattern matcher: exact or ASCII-case-insensitive, optionally with
// the whole-word rule of the character classes (CharClassTable).
class ByteMatcher {
public:
    ByteMatcher(const QByteArray& pattern, bool matchCase, bool wholeWord);
    // Calls onMatch(position) for every occurrence in order, overlapping
    // ones included.
    void Scan(const uint8_t* data, size_t size, const std::function<void(size_t)>& onMatch) const;
    // Collects the positions instead.
    void Scan(const uint8_t* data, size_t size, std::vector<size_t>& positions) const;
    size_t Length() const { return pattern.size(); }

private:
    template <typename Sink> void ScanImpl(const uint8_t* data, size_t size, Sink&& sink) const;
    bool Verify(const uint8_t* at) const;
    bool WordBoundaries(const uint8_t* data, size_t size, size_t pos) const;

    std::string pattern;
    std::string folded;   // lower-case pattern for case-insensitive matching
    bool matchCase;
    bool wholeWord;
};

// File-name filter: patterns separated by ";", "*" and "?" wildcards, ASCII
// case ignored. An empty filter matches every name.
class NameFilter {
public:
    explicit NameFilter(const QString& filter = QString());
    bool Matches(const char* name) const;
    bool IsEmpty() const { return patterns.empty(); }

private:
    std::vector<std::string> patterns;
};

struct FileSearchRequest {
    QString findText;
    bool matchCase = false;
    bool wholeWord = false;
    bool includeSubfolders = false;
    QString folder;   // leading blanks and tabs are skipped; trailing "/", "\" and "*" removed
    QString filter;   // leading blanks and tabs are skipped; empty: every file
    int ansiCodePage = 0;   // 0: the process code page
    bool regularExpression = false;
    qint64 maxFileSize = kDefaultMaxFileSize;   // larger files are skipped (and counted)
    bool honourGitIgnore = false;   // leave out what .gitignore files name
    static constexpr qint64 kDefaultMaxFileSize = 1048576;
};

// One line for the pane: a result line "path(n): text" (pathLength > 0) or a
// plain message line (pathLength -1).
struct FileSearchLine {
    QString text;
    int pathLength = -1;
};

// A result line as the walk finds it, before any string is made for it:
// the pieces of "path(line): text". Valid only during the call.
struct FileSearchHit {
    const std::string& path;   // the file's full path in the file system's bytes
    int line;                  // 1-based
    const char* text;          // the line's text in UTF-8 (already decoded from
    int length;                // the ANSI code page when it was not UTF-8)
};

struct FileSearchCallbacks {
    // Checked before each file: true stops the walk.
    std::function<bool()> cancelled;
    // Each line, in scan order. Result lines come here formatted unless
    // `hit` is set.
    std::function<void(FileSearchLine&&)> line;
    // When set, each result line comes here instead of `line`, unformatted
    // (message lines still go to `line`, in the same order). Far cheaper
    // than a formatted string per line when there are millions.
    std::function<void(const FileSearchHit&)> hit;
    // The file about to be searched (full path in the file system's bytes),
    // for progress display; called for every file, so keep it cheap.
    std::function<void(const std::string&)> file;
};

struct FileSearchResult {
    bool validFolder = false;   // false: "Invalid search path: %s"
    QString folder;             // the folder text after the skipped blanks
    int occurrences = 0;
    int files = 0;              // files with at least one occurrence
    int skippedLarge = 0;       // files over the size limit, not searched
    int skippedIgnored = 0;     // files and folders left out by .gitignore rules
    bool aborted = false;
    QString patternError;       // an invalid regular expression: nothing was searched
};

// The search patterns for a find text: its UTF-8 form and, when it differs
// and the ANSI code page can hold the text, the ANSI form.
QList<QByteArray> FilePatterns(const QString& findText, int ansiCodePage);

// Line text bytes as shown in the pane: UTF-8 when they are UTF-8, the ANSI
// code page otherwise. cut: the text was cut at the length limit, so a
// UTF-8 sequence cut off at its end is dropped rather than taken as ANSI.
QString DecodeLineText(const char* bytes, int length, bool cut, int ansiCodePage);

// Runs the whole search on the calling thread. `result` holds the counts
// reached so far while the callbacks run.
void RunFileSearch(const FileSearchRequest& request, const FileSearchCallbacks& callbacks, FileSearchResult& result);
FileSearchResult RunFileSearch(const FileSearchRequest& request, const FileSearchCallbacks& callbacks);

// "Find '%s' completed: %d occurrences in %d files, %0.3f second consumed."
QString CompletionText(const QString& findText, int occurrences, int files, double seconds);
// " 3 files over 1 MiB skipped." (with its leading blank), empty for none.
QString SkippedLargeText(int count, qint64 limit);
// "1 MiB", "512 KiB", "1000 bytes".
QString SizeText(qint64 bytes);
// " 12 files and folders skipped by .gitignore." (leading blank), empty for none.
QString SkippedIgnoredText(int count);
QString InvalidPathText(const QString& folder);
QString CannotOpenText(const QString& path, int code);

} // namespace search
