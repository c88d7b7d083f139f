#pragma once
// The rules of .gitignore files, for walks that leave out what Git ignores
// (Find in Files, the File pane): patterns with "*", "?", "[...]" and "**",
// "!" to take a path back, a trailing "/" for folders only, a "/" elsewhere
// to anchor a pattern to its file's folder. A deeper .gitignore outranks the
// ones above it, and all of them outrank the repository's info/exclude;
// within one file the last matching line decides. A folder holding its own
// ".git" (a nested repository) starts afresh.
//
// Paths are bytes as the file system stores them; matching is
// case-sensitive. Nothing here writes anything.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gitignore {

// Matches `text` (a path relative to the pattern's folder, "/" between
// parts) against one pattern as Git does: "*" and "?" stop at "/", "**"
// as a whole path part spans folders. False for a malformed pattern (an
// unclosed "[" or a trailing "\").
bool GlobMatch(std::string_view pattern, std::string_view text);

// The patterns of one .gitignore file (or info/exclude).
class PatternList {
public:
    PatternList();
    ~PatternList();
    PatternList(PatternList&&) noexcept;
    PatternList& operator=(PatternList&&) noexcept;

    // Reads the lines of a file's text ("\n" or "\r\n" line ends, an
    // optional UTF-8 mark, "#" comments, trailing blanks unless escaped).
    void Parse(std::string_view text);
    // Reads a file; false (and no patterns) when it is missing, not a
    // regular file or larger than 1 MiB.
    bool Load(const std::string& path);
    bool Empty() const;

    enum Verdict { NoMatch, Ignore, Include };
    // `relative`: the path from this list's folder; `isDir`: it is a folder.
    Verdict Match(std::string_view relative, bool isDir) const;

private:
    struct Pattern;
    std::vector<Pattern> patterns;
};

// Follows a walk folder by folder, answering for the entries of the folder
// it is in.
class IgnoreStack {
public:
    IgnoreStack();
    ~IgnoreStack();
    // Starts at `folder` (absolute): finds the work tree that holds it (the
    // nearest folder upward with a ".git" entry) and reads the rules between
    // its root and the folder. False, and Ignored() always false, outside a
    // work tree.
    bool Start(const std::string& folder);
    // The current folder is inside a work tree.
    bool InWorkTree() const;
    // The walk goes into the subfolder `name` of the current folder, and
    // back out of it.
    void Enter(const std::string& name);
    void Leave();
    // Whether the entry `name` of the current folder is ignored.
    bool Ignored(std::string_view name, bool isDir) const;

private:
    struct Frame;
    void Push(const std::string& path, bool repositoryRoot);
    std::vector<Frame> frames;
    mutable std::string scratch;
};

} // namespace gitignore
