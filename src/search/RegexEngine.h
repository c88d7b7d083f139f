#pragma once
// Regular expressions in the syntax users know from Perl, JavaScript and
// grep -E: alternation, "+", "{n}", "\d", "\b", lookaround, groups. Backed
// by PCRE2 (8-bit, JIT when available), with limits on the work and memory
// one match may take, so a pattern that backtracks catastrophically ends
// with a failure instead of freezing the window or the search.
//
// Searching is over bytes: UTF-8 text (documents, most files) in UTF mode,
// where invalid sequences simply never match; other bytes as Latin-1.
// Lines: "^" and "$" match at every line start and end (CR, LF or CRLF),
// "." never matches a line end.
//
// A Regex keeps the offsets of its last match, so one object serves one
// thread at a time.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace search {

class Regex {
public:
    // wholeWord: the match may neither start nor end inside a word
    // (letters, digits, "_").
    Regex(const QByteArray& pattern, bool matchCase, bool utf8, bool wholeWord = false);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    bool IsValid() const { return code != nullptr; }
    // For an invalid pattern: "Invalid regular expression: <problem> at
    // character <n>."; empty for a valid one.
    QString ErrorText() const { return error; }

    enum Status { Found, NotFound, Failed };
    // The first match starting at or after `from` in subject[0, size).
    // anchored: only a match starting exactly at `from`. notEmptyAtStart:
    // no empty match at `from` (used right after a non-empty match, so "x*"
    // on "xa" gives two matches, as sed does, not three). Failed: the match
    // took more than its limits (FailureText says so); the search should stop.
    Status Find(const char* subject, size_t size, size_t from, bool anchored = false, bool notEmptyAtStart = false);
    size_t MatchStart() const { return start; }
    size_t MatchEnd() const { return end; }
    QString FailureText() const;

    // The replacement for the last match: "$1", "${1}", "\1" insert group 1
    // (up to 99; "$0", "$&" and "\0" the whole match), "$$" gives "$", "\\"
    // gives "\"; any other character stands for itself. A group that did
    // not take part inserts nothing. False when the result would pass
    // kMaxReplacement bytes (nothing is replaced then).
    bool Expand(const QByteArray& replacement, const char* subject, QByteArray* out) const;
    static constexpr size_t kMaxReplacement = 16u << 20;

    // Limits of one Find: backtracking steps and memory.
    static constexpr uint32_t kMatchLimit = 5000000;
    static constexpr uint32_t kHeapLimitKiB = 64 * 1024;

private:
    struct Impl;
    void* code = nullptr;
    std::unique_ptr<Impl> impl;
    QString error;
    size_t start = 0;
    size_t end = 0;
    int lastError = 0;
};

// The message for a replacement that would be too long.
QString ReplacementTooLongText();

} // namespace search
