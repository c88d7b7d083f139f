#pragma once
// What the change markers compare a document with, read through libgit2:
// the file's version in HEAD (or in the index), the branch name and the
// places to watch for checkouts made outside the editor.
//
// Everything here only reads the repository: no index refresh, no lock
// files, no object written. Safe to call from a worker thread; each call
// opens the repository itself and closes it before returning.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vcs {

// Versions larger than this are not compared (nothing is shown).
constexpr qint64 kMaxCompareBytes = 128ll << 20;

struct BaseVersion {
    enum Kind {
        NoRepository,   // not inside a work tree: nothing shown, nothing watched
        Unusable,       // bare or broken repository, unreadable object, too large: `note` says why
        Outside,        // inside the repository folder but not in its work tree (.git/config)
        Ignored,        // not tracked and ignored: nothing shown
        Untracked,      // not tracked: every line counts as added
        Tracked,        // `bytes` holds the version compared with
    };
    Kind kind = NoRepository;
    // The version in working-tree form (the repository's checkout filters,
    // such as LF to CRLF, applied), as the file would hold it after a
    // checkout.
    QByteArray bytes;
    QString branch;        // "main"; "(1a2b3c4)" when HEAD is detached
    QString workdir;       // the work tree, canonical, with a trailing "/"
    QString relativePath;  // the file within it
    // Folders whose entries change when HEAD, the index or a branch moves.
    QStringList watch;
    // Unusable: why, and the library's message (untranslated detail).
    enum Problem { NoProblem, Bare, Broken, Unreadable, TooLarge };
    Problem problem = NoProblem;
    QString detail;
};

// The version of `path` to compare with. fromIndex: the staged version
// instead of HEAD's. Symbolic links are followed to the real file, whose
// repository (a submodule, a linked work tree, a ".git" file pointing
// elsewhere) is the one used.
BaseVersion LoadBase(const QString& path, bool fromIndex);

// One difference between the version and the text, in line numbers as
// unified diffs give them (1-based; a count of 0 for a side that holds no
// lines, whose start is then the line before the change).
struct Hunk {
    int oldStart = 0, oldLines = 0;
    int newStart = 0, newLines = 0;
    bool operator==(const Hunk& o) const
    {
        return oldStart == o.oldStart && oldLines == o.oldLines && newStart == o.newStart && newLines == o.newLines;
    }
};

// The line differences between two texts, without context lines. False when
// cancelled (asked between hunks) or when the comparison failed.
bool DiffTexts(const QByteArray& base, const QByteArray& current, std::vector<Hunk>& hunks,
               const std::function<bool()>& cancelled = {});

} // namespace vcs
