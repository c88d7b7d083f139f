/*
 * Decides which paths Git would ignore. Each pattern line is split into tokens and matched with a
 * table walk whose cost is fixed by its size, while patterns made only of literal bytes, or of "*"
 * then literal bytes without "/", use string compares instead. PatternList holds one file's lines
 * and lets the last matching line decide. IgnoreStack keeps one frame per folder of a walk: Start
 * builds frames from the work tree's root down to the starting folder, Enter and Leave are then
 * paired as the walk descends and returns, and Ignored asks the frames deepest first, stopping at
 * the nearest root and its exclude file.
 */
#include "platform/GitIgnore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gitignore {
namespace {

enum TokenKind : unsigned char {
    Literal,     // one byte
    AnyByte,     // "?"
    Class,       // "[...]"
    Star,        // "*": any run of bytes without "/"
    AnyRun,      // "**" as the whole pattern or after a last "/": any run at all
    LeadingDirs, // "**/" at the start: nothing, or any run ending in "/"
    InnerDirs,   // "/**/" inside: "/", or "/" any run "/"
};

// Only Literal uses byte and only Class uses negated and set; set is a 256-bit map where byte c is
// bit c % 8 of set[c / 8].
struct Token {
    TokenKind kind;
    unsigned char byte = 0;
    bool negated = false;
    unsigned char set[32] = {};   // Class: bit per byte value
    bool Has(unsigned char c) const { return (set[c >> 3] >> (c & 7)) & 1; }
    void Add(unsigned char c) { set[c >> 3] |= (1u << (c & 7)); }
};

// Each test is the C library test on the byte value; an unknown name accepts no byte, so it adds
// nothing to the class.
bool NamedClass(std::string_view name, unsigned char c)
{
    if (name == "alnum") return isalnum(c);
    if (name == "alpha") return isalpha(c);
    if (name == "blank") return c == ' ' || c == '\t';
    if (name == "cntrl") return iscntrl(c);
    if (name == "digit") return isdigit(c);
    if (name == "graph") return isgraph(c);
    if (name == "lower") return islower(c);
    if (name == "print") return isprint(c);
    if (name == "punct") return ispunct(c);
    if (name == "space") return isspace(c);
    if (name == "upper") return isupper(c);
    if (name == "xdigit") return isxdigit(c);
    return false;
}

// Parses "[...]" starting after the "["; returns the index after "]", or 0
// when the class is not closed (the whole pattern then never matches).
size_t ParseClass(std::string_view p, size_t i, Token& t)
{
    t.kind = Class;
    // Either "!" or "^" right after "[" negates the class.
    if (i < p.size() && (p[i] == '!' || p[i] == '^')) {
        t.negated = true;
        ++i;
    }
    // A "]" as the first member is taken literally, so "[]a]" holds "]" and "a".
    bool first = true;
    while (i < p.size()) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == ']' && !first)
            return i + 1;
        first = false;
        if (c == '[' && i + 1 < p.size() && p[i + 1] == ':') {
            // A "[:name:]" member adds every byte the named test accepts; with no closing ":]" the
            // whole class is rejected.
            const size_t end = p.find(":]", i + 2);
            if (end == std::string_view::npos)
                return 0;
            const std::string_view name = p.substr(i + 2, end - i - 2);
            for (int v = 0; v < 256; ++v)
                if (NamedClass(name, static_cast<unsigned char>(v)))
                    t.Add(static_cast<unsigned char>(v));
            i = end + 2;
            continue;
        }
        if (c == '\\') {
            if (++i >= p.size())
                return 0;
            c = static_cast<unsigned char>(p[i]);
        }
        ++i;
        // A "-" followed by anything but "]" makes a range, while a "-" before "]" is a plain
        // member. For "[a-c]" the bytes a, b and c are added; a range whose upper end is below its
        // lower end adds nothing.
        if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
            unsigned char hi = static_cast<unsigned char>(p[i + 1]);
            i += 2;
            if (hi == '\\') {
                if (i >= p.size())
                    return 0;
                hi = static_cast<unsigned char>(p[i++]);
            }
            for (int v = c; v <= hi; ++v)
                t.Add(static_cast<unsigned char>(v));
        } else {
            t.Add(c);
        }
    }
    // Running out of pattern before "]" leaves the class unclosed.
    return 0;
}

// False for a malformed pattern.
bool Tokenize(std::string_view p, std::vector<Token>& out)
{
    out.clear();
    size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        if (c == '*') {
            size_t j = i;
            while (j < p.size() && p[j] == '*')
                ++j;
            // Two or more stars count as "**" only when they fill a whole "/"-separated part;
            // "a**b" or "**x" becomes one Star, the same as a single "*".
            const bool wholePart = j - i >= 2 && (i == 0 || p[i - 1] == '/') && (j == p.size() || p[j] == '/');
            if (!wholePart) {
                out.push_back({Star});
                i = j;
            } else if (i == 0 && j == p.size()) {
                out.push_back({AnyRun});
                i = j;
            } else if (i == 0) {
                out.push_back({LeadingDirs});
                // The "/" after the leading "**" is skipped because LeadingDirs already stands for
                // it.
                i = j + 1;
            } else if (j == p.size()) {
                out.push_back({AnyRun});   // after the "/" already taken
                i = j;
            } else {
                out.pop_back();            // the "/" before: part of the token
                out.push_back({InnerDirs});
                i = j + 1;
            }
            continue;
        }
        Token t{Literal};
        if (c == '?') {
            t.kind = AnyByte;
            ++i;
        } else if (c == '[') {
            i = ParseClass(p, i + 1, t);
            if (i == 0)
                return false;
        } else if (c == '\\') {
            // A lone backslash at the end makes the pattern malformed.
            if (i + 1 >= p.size())
                return false;
            t.byte = static_cast<unsigned char>(p[i + 1]);
            i += 2;
        } else {
            t.byte = static_cast<unsigned char>(c);
            ++i;
        }
        out.push_back(t);
    }
    return true;
}

// Whether the tokens match all of `text`: a table over (token, position),
// filled from the end, two rows at a time. Time is tokens x text length
// whatever the pattern, so no pattern can make a walk crawl.
bool MatchTokens(const std::vector<Token>& tokens, std::string_view text, std::vector<char>& a, std::vector<char>& b)
{
    const size_t n = text.size();
    a.assign(n + 2, 0);
    b.assign(n + 2, 0);
    std::vector<char>* next = &a;
    std::vector<char>* cur = &b;
    (*next)[n] = 1;
    // next starts as the row for no tokens, where only position n, the end of the text, matches.
    // Each pass fills cur for token ti from next, and then the two rows swap.
    for (size_t ti = tokens.size(); ti-- > 0;) {
        const Token& t = tokens[ti];
        bool run = false;
        std::vector<char>& nx = *next;
        std::vector<char>& cu = *cur;
        cu[n + 1] = 0;
        for (size_t j = n + 1; j-- > 0;) {
            const bool more = j < n;
            const unsigned char c = more ? static_cast<unsigned char>(text[j]) : 0;
            bool m = false;
            switch (t.kind) {
            case Literal: m = more && c == t.byte && nx[j + 1]; break;
            case AnyByte: m = more && c != '/' && nx[j + 1]; break;
            case Class: m = more && c != '/' && (t.Has(c) != t.negated) && nx[j + 1]; break;
            // Star either matches nothing and hands position j to the next token, or takes one
            // byte other than "/" and stays on this token; because cu is filled from the end, cu[j
            // + 1] is already known.
            case Star: m = nx[j] || (more && c != '/' && cu[j + 1]); break;
            case AnyRun: m = nx[j] || (more && cu[j + 1]); break;
            // run turns true once some "/" at or after j is followed by a match of the remaining
            // tokens, and it stays true as j falls, so LeadingDirs matches nothing or any bytes up
            // to and including such a "/".
            case LeadingDirs:
                run = run || (more && c == '/' && nx[j + 1]);
                m = nx[j] || run;
                break;
            // InnerDirs needs a "/" at j and some "/" at or after j followed by a match of the
            // rest: with a, InnerDirs, b, the text "a/b" matches through its single "/", and
            // "a/x/y/b" through the "/" before "b".
            case InnerDirs:
                run = run || (more && c == '/' && nx[j + 1]);
                m = more && c == '/' && run;
                break;
            }
            cu[j] = m;
        }
        std::swap(next, cur);
    }
    // After the last swap, next is the first token's row, and entry 0 tells whether the whole text
    // matches.
    return (*next)[0] != 0;
}

} // namespace

bool GlobMatch(std::string_view pattern, std::string_view text)
{
    std::vector<Token> tokens;
    if (!Tokenize(pattern, tokens))
        return false;
    std::vector<char> a, b;
    return MatchTokens(tokens, text, a, b);
}

struct PatternList::Pattern {
    std::vector<Token> tokens;
    std::string literal;     // the pattern when it has no wildcard
    std::string suffix;      // "*" followed by a literal: the literal
    bool negate = false;
    bool dirOnly = false;
    bool anchored = false;   // matched against the whole relative path
    bool valid = true;
};

PatternList::PatternList() = default;
PatternList::~PatternList() = default;
PatternList::PatternList(PatternList&&) noexcept = default;
PatternList& PatternList::operator=(PatternList&&) noexcept = default;

bool PatternList::Empty() const { return patterns.empty(); }

void PatternList::Parse(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Lines are split on LF with one trailing CR dropped; empty lines and lines starting with
        // "#" are skipped.
        if (line.empty() || line[0] == '#')
            continue;
        // Trailing blanks go unless the last one is escaped.
        while (!line.empty() && line.back() == ' ') {
            size_t backslashes = 0;
            for (size_t k = line.size() - 1; k-- > 0 && line[k] == '\\';)
                ++backslashes;
            if (backslashes % 2 == 1)
                break;
            line.remove_suffix(1);
        }
        Pattern p;
        // A leading "!" marks a line whose match includes the path again.
        if (!line.empty() && line[0] == '!') {
            p.negate = true;
            line.remove_prefix(1);
        }
        if (!line.empty() && line.back() == '/') {
            p.dirOnly = true;
            line.remove_suffix(1);
        }
        if (line.empty())
            continue;
        p.anchored = line.find('/') != std::string_view::npos;
        if (!line.empty() && line[0] == '/')
            line.remove_prefix(1);
        if (line.empty())
            continue;
        // A malformed pattern is still stored, with valid false, so Match skips it.
        p.valid = Tokenize(line, p.tokens);
        if (p.valid) {
            bool plain = true;
            for (const Token& t : p.tokens)
                plain = plain && t.kind == Literal;
            // A plain pattern keeps its bytes for an equality test with escapes already resolved,
            // so "\#x" compares as "#x".
            if (plain) {
                for (const Token& t : p.tokens)
                    p.literal += char(t.byte);
            } else if (p.tokens.size() > 1 && p.tokens[0].kind == Star) {
                bool rest = true;
                for (size_t k = 1; k < p.tokens.size(); ++k)
                    rest = rest && p.tokens[k].kind == Literal && p.tokens[k].byte != '/';
                if (rest)
                    for (size_t k = 1; k < p.tokens.size(); ++k)
                        p.suffix += char(p.tokens[k].byte);
            }
        }
        patterns.push_back(std::move(p));
    }
}

bool PatternList::Load(const std::string& path)
{
    // Earlier patterns are cleared first, so a failed load leaves the list empty.
    patterns.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    // Only regular files up to 1 MiB are read; O_NONBLOCK keeps the open from waiting on a FIFO,
    // which fstat then rejects.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (1 << 20)) {
        ::close(fd);
        return false;
    }
    std::string text(size_t(st.st_size), '\0');
    size_t have = 0;
    while (have < text.size()) {
        const ssize_t got = ::read(fd, &text[have], text.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        // An error or end of file stops reading, and only the bytes read are parsed.
        if (got <= 0)
            break;
        have += size_t(got);
    }
    ::close(fd);
    text.resize(have);
    Parse(text);
    return true;
}

PatternList::Verdict PatternList::Match(std::string_view relative, bool isDir) const
{
    if (patterns.empty())
        return NoMatch;
    // Unanchored patterns see only the last part of the path, so "*.o" matches "src/a.o" through
    // "a.o".
    const size_t slash = relative.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    // The table rows are reused per thread across calls instead of being allocated for every path.
    thread_local std::vector<char> a, b;
    // Lines are tried from the last one back, and the first hit decides, so a later line overrides
    // an earlier one.
    for (auto it = patterns.rbegin(); it != patterns.rend(); ++it) {
        const Pattern& p = *it;
        if (!p.valid || (p.dirOnly && !isDir))
            continue;
        const std::string_view subject = p.anchored ? relative : name;
        bool hit;
        if (!p.literal.empty())
            hit = subject == p.literal;
        else if (!p.suffix.empty())
            hit = subject.size() >= p.suffix.size() && subject.substr(subject.size() - p.suffix.size()) == p.suffix &&
                  subject.substr(0, subject.size() - p.suffix.size()).find('/') == std::string_view::npos;
        else
            hit = MatchTokens(p.tokens, subject, a, b);
        if (hit)
            return p.negate ? Include : Ignore;
    }
    return NoMatch;
}

// ---------------------------------------------------------------------------

struct IgnoreStack::Frame {
    std::string path;        // the folder
    std::string relative;    // from its work tree's root, with a trailing "/" ("" at the root)
    // True for a work tree's root and for folders entered below it; frames outside a work tree
    // load no ignore file.
    bool inRepository = false;
    bool root = false;       // a work tree's root: the rules above do not apply
    std::unique_ptr<PatternList> rules;     // its .gitignore, when it has one
    std::unique_ptr<PatternList> exclude;   // root: the repository's info/exclude
};

IgnoreStack::IgnoreStack() = default;
IgnoreStack::~IgnoreStack() = default;

namespace {

// lstat is used, so a ".git" entry that is a file or a dangling link still marks a work tree root.
bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// At most 4096 bytes are taken in one read; a failed open or read gives an empty string.
std::string ReadSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::string();
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return got > 0 ? std::string(buffer, size_t(got)) : std::string();
}

std::string FirstLine(std::string s)
{
    const size_t end = s.find_first_of("\r\n");
    if (end != std::string::npos)
        s.resize(end);
    return s;
}

// The folder holding the repository's shared files (info/exclude) for the
// work tree at `root`: ".git" itself, or where a ".git" file points (and,
// for a linked work tree, its "commondir").
std::string CommonDir(const std::string& root)
{
    std::string gitdir = root + "/.git";
    struct stat st;
    if (::stat(gitdir.c_str(), &st) != 0)
        return std::string();
    if (S_ISREG(st.st_mode)) {
        const std::string line = FirstLine(ReadSmallFile(gitdir));
        // A ".git" file must start with "gitdir: ", and a relative target is taken from the work
        // tree root.
        if (line.compare(0, 8, "gitdir: ") != 0)
            return std::string();
        gitdir = line.substr(8);
        if (!gitdir.empty() && gitdir[0] != '/')
            gitdir = root + '/' + gitdir;
    }
    // A "commondir" file, relative to the git folder unless it is absolute, names the shared
    // folder; without one the git folder itself is used.
    const std::string common = FirstLine(ReadSmallFile(gitdir + "/commondir"));
    if (!common.empty())
        return common[0] == '/' ? common : gitdir + '/' + common;
    return gitdir;
}

} // namespace

void IgnoreStack::Push(const std::string& path, bool repositoryRoot)
{
    Frame f;
    f.path = path;
    const Frame* parent = frames.empty() ? nullptr : &frames.back();
    if (repositoryRoot) {
        f.inRepository = f.root = true;
        const std::string common = CommonDir(path);
        if (!common.empty()) {
            // An exclude list is kept only when it loads and holds patterns, so Ignored only needs
            // to test the pointer.
            auto exclude = std::make_unique<PatternList>();
            if (exclude->Load(common + "/info/exclude") && !exclude->Empty())
                f.exclude = std::move(exclude);
        }
    } else if (parent && parent->inRepository) {
        f.inRepository = true;
        // relative grows by the child's name: parent "/r" with relative "" and child "/r/src" give
        // "src/". The substring assumes path is the parent's path plus "/" and a name.
        f.relative = parent->relative + path.substr(parent->path.size() + 1) + '/';
    }
    if (f.inRepository) {
        auto rules = std::make_unique<PatternList>();
        if (rules->Load(path + "/.gitignore") && !rules->Empty())
            f.rules = std::move(rules);
    }
    frames.push_back(std::move(f));
}

bool IgnoreStack::Start(const std::string& folder)
{
    frames.clear();
    // Folders without a trailing "/"; the file system's root is "".
    std::string start = folder;
    while (!start.empty() && start.back() == '/')
        start.pop_back();
    // The nearest folder upward with a ".git" entry is the work tree's root.
    std::string probe = start;
    bool found = false;
    for (;;) {
        if (Exists(probe + "/.git")) {
            found = true;
            break;
        }
        const size_t slash = probe.rfind('/');
        // After the file system's root has been tried as "", with the probe "/.git", the loop
        // ends.
        if (probe.empty() || slash == std::string::npos)
            break;
        probe.resize(slash);
    }
    if (!found) {
        // Outside any work tree one frame is still pushed, so Enter and Leave keep working while
        // Ignored answers false.
        Push(start, false);
        return false;
    }
    Push(probe, true);
    // The rules of the folders between the root and the start.
    size_t at = probe.size();
    // For root "/r" and start "/r/a/b" this pushes "/r/a" and then "/r/a/b", each loading its own
    // .gitignore.
    while (at < start.size()) {
        const size_t next = start.find('/', at + 1);
        const std::string path = start.substr(0, next == std::string::npos ? start.size() : next);
        Push(path, false);
        at = path.size();
    }
    return true;
}

void IgnoreStack::Enter(const std::string& name)
{
    if (frames.empty())
        return;
    const std::string path = frames.back().path + '/' + name;
    // A child with its own ".git" entry starts a nested work tree, and its root frame keeps the
    // rules above it from applying.
    Push(path, Exists(path + "/.git"));
}

bool IgnoreStack::InWorkTree() const { return !frames.empty() && frames.back().inRepository; }

void IgnoreStack::Leave()
{
    // The first frame is never popped, so an extra Leave cannot empty the stack.
    if (frames.size() > 1)
        frames.pop_back();
}

bool IgnoreStack::Ignored(std::string_view name, bool isDir) const
{
    if (frames.empty() || !frames.back().inRepository)
        return false;
    const Frame& current = frames.back();
    // From the deepest .gitignore up to the work tree's root, then the
    // repository's exclude file: the first that matches decides.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (it->rules) {
            std::string& path = scratch;
            // Each .gitignore sees the path relative to its own folder: with current relative
            // "src/lib/" and a frame at "src/", it sees "lib/" plus name.
            path.assign(current.relative, it->relative.size(), std::string::npos);
            path.append(name);
            const PatternList::Verdict v = it->rules->Match(path, isDir);
            if (v != PatternList::NoMatch)
                return v == PatternList::Ignore;
        }
        // At the root the search ends: the exclude file sees the full relative path and decides,
        // and its Include, like NoMatch, means not ignored.
        if (it->root) {
            if (it->exclude) {
                std::string& path = scratch;
                path.assign(current.relative);
                path.append(name);
                return it->exclude->Match(path, isDir) == PatternList::Ignore;
            }
            return false;
        }
    }
    return false;
}

} // namespace gitignore
