// Reading ".editorconfig" files.
//
// The files are read here rather than by a library that opens them itself,
// so that every one of them is opened the same careful way: a FIFO or device
// planted as "/tmp/.editorconfig" by another user must not freeze everyone
// who opens a file under /tmp, and a huge file or a pathological pattern
// must not freeze the window either. Files are read only when regular and
// at most kMaxFileBytes; patterns are compiled to a small automaton and
// matched in time proportional to pattern times path, with a budget for the
// whole lookup.
#include "editor/EditorConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <string>
#include <vector>

#include "config/StringTable.h"
#include "platform/BoundedRead.h"

namespace editorconfig {
namespace {

// Real files are a few kilobytes.
constexpr qint64 kMaxFileBytes = 1024 * 1024;
// Longer section names are ignored (they never match).
constexpr int kMaxPatternLength = 4096;
// Brace groups nested deeper are ignored likewise.
constexpr int kMaxBraceDepth = 32;
// Steps of the pattern automaton for one lookup: well under a second.
constexpr qint64 kMatchBudget = 50 * 1000 * 1000;

// --- patterns -----------------------------------------------------------------

// The automaton a section name compiles to: "*" any run without "/", "**"
// any run, "?" one character but "/", "[...]" / "[!...]" one of a set,
// "{a,b}" alternatives (nested), "{1..9}" an integer in a range, "\x" x
// itself, "/**/" one or more folders or none.
struct Inst {
    enum Op { Char, Any, AnyButSlash, Set, Split, Jump, Number, Match } op;
    int x = 0;     // Char: the byte; Split/Jump: target; Set: index
    int y = 0;     // Split: second target
    long long lo = 0, hi = 0;
};

struct Program {
    std::vector<Inst> code;
    std::vector<std::vector<bool>> sets;  // 256 entries each
    bool valid = true;
};

class GlobCompiler {
public:
    GlobCompiler(const std::string& pattern, Program& program) : p(pattern), prog(program) {}

    void Literal(const std::string& text)
    {
        for (const char c : text)
            Emit({Inst::Char, static_cast<unsigned char>(c)});
    }
    // "(anything/)?": zero or more whole folders.
    void AnyFolders()
    {
        const int split = Emit({Inst::Split});
        prog.code[size_t(split)].x = Size();
        Star(Inst::Any);
        Emit({Inst::Char, '/'});
        prog.code[size_t(split)].y = Size();
    }
    void Glob() { Sequence(0, p.size(), 0); }

private:
    int Size() const { return int(prog.code.size()); }
    int Emit(Inst inst)
    {
        prog.code.push_back(inst);
        return Size() - 1;
    }
    void Star(Inst::Op any)
    {
        const int split = Emit({Inst::Split});
        prog.code[size_t(split)].x = Size();
        Emit({any});
        Emit({Inst::Jump, split});
        prog.code[size_t(split)].y = Size();
    }

    // The index of the "}" closing the "{" at `open`, or npos.
    size_t ClosingBrace(size_t open, size_t end) const
    {
        int level = 0;
        for (size_t i = open; i < end; ++i) {
            if (p[i] == '\\') {
                ++i;
                continue;
            }
            if (p[i] == '{')
                ++level;
            else if (p[i] == '}' && --level == 0)
                return i;
        }
        return std::string::npos;
    }

    static bool ParseInteger(const std::string& text, long long* value)
    {
        size_t i = 0;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (i == text.size() || text.size() - i > 18)
            return false;
        for (size_t k = i; k < text.size(); ++k)
            if (text[k] < '0' || text[k] > '9')
                return false;
        *value = std::stoll(text);
        return true;
    }

    void Braces(size_t open, size_t close, int depth)
    {
        // Top-level commas split the alternatives.
        std::vector<std::pair<size_t, size_t>> parts;
        size_t start = open + 1;
        int level = 0;
        for (size_t i = open + 1; i < close; ++i) {
            if (p[i] == '\\') {
                ++i;
                continue;
            }
            if (p[i] == '{')
                ++level;
            else if (p[i] == '}')
                --level;
            else if (p[i] == ',' && level == 0) {
                parts.push_back({start, i});
                start = i + 1;
            }
        }
        parts.push_back({start, close});
        if (parts.size() == 1) {
            const std::string inner = p.substr(open + 1, close - open - 1);
            const size_t dots = inner.find("..");
            long long lo = 0, hi = 0;
            if (dots != std::string::npos && ParseInteger(inner.substr(0, dots), &lo) &&
                ParseInteger(inner.substr(dots + 2), &hi)) {
                Inst number{Inst::Number};
                number.lo = std::min(lo, hi);
                number.hi = std::max(lo, hi);
                Emit(number);
                return;
            }
            // A single word in braces stands for itself.
            Emit({Inst::Char, '{'});
            Sequence(open + 1, close, depth);
            Emit({Inst::Char, '}'});
            return;
        }
        std::vector<int> jumps;
        for (size_t k = 0; k < parts.size(); ++k) {
            int split = -1;
            if (k + 1 < parts.size()) {
                split = Emit({Inst::Split});
                prog.code[size_t(split)].x = Size();
            }
            Sequence(parts[k].first, parts[k].second, depth);
            if (k + 1 < parts.size()) {
                jumps.push_back(Emit({Inst::Jump}));
                prog.code[size_t(split)].y = Size();
            }
        }
        for (const int j : jumps)
            prog.code[size_t(j)].x = Size();
    }

    void Sequence(size_t begin, size_t end, int depth)
    {
        if (depth > kMaxBraceDepth) {
            prog.valid = false;
            return;
        }
        for (size_t i = begin; i < end && prog.valid; ++i) {
            const char c = p[i];
            if (c == '\\' && i + 1 < end) {
                Emit({Inst::Char, static_cast<unsigned char>(p[++i])});
            } else if (c == '/' && p.compare(i, 4, "/**/") == 0 && i + 4 <= end) {
                Emit({Inst::Char, '/'});
                AnyFolders();
                i += 3;
            } else if (c == '*') {
                if (i + 1 < end && p[i + 1] == '*') {
                    while (i + 1 < end && p[i + 1] == '*')
                        ++i;
                    Star(Inst::Any);
                } else {
                    Star(Inst::AnyButSlash);
                }
            } else if (c == '?') {
                Emit({Inst::AnyButSlash});
            } else if (c == '[') {
                i = Bracket(i, end);
            } else if (c == '{') {
                const size_t close = ClosingBrace(i, end);
                if (close == std::string::npos) {
                    Emit({Inst::Char, '{'});
                } else {
                    Braces(i, close, depth + 1);
                    i = close;
                }
            } else {
                Emit({Inst::Char, static_cast<unsigned char>(c)});
            }
        }
    }

    // "[...]" from `open`; returns the index of its last character. Without
    // a closing "]" (or with a "/" inside) the "[" is an ordinary character.
    size_t Bracket(size_t open, size_t end)
    {
        size_t i = open + 1;
        const bool negate = i < end && (p[i] == '!' || p[i] == '^');
        if (negate)
            ++i;
        std::vector<bool> set(256, false);
        bool first = true;
        for (; i < end; ++i) {
            char c = p[i];
            if (c == ']' && !first)
                break;
            if (c == '/')
                break;
            first = false;
            if (c == '\\' && i + 1 < end)
                c = p[++i];
            if (i + 2 < end && p[i + 1] == '-' && p[i + 2] != ']') {
                unsigned char hiChar = static_cast<unsigned char>(p[i + 2]);
                if (hiChar == '\\' && i + 3 < end)
                    hiChar = static_cast<unsigned char>(p[i + 3]), ++i;
                for (int k = static_cast<unsigned char>(c); k <= hiChar; ++k)
                    set[size_t(k)] = true;
                i += 2;
            } else {
                set[static_cast<unsigned char>(c)] = true;
            }
        }
        if (i >= end || p[i] != ']') {
            Emit({Inst::Char, '['});
            return open;
        }
        if (negate)
            set.flip();
        set['/'] = false;
        prog.sets.push_back(std::move(set));
        Emit({Inst::Set, int(prog.sets.size()) - 1});
        return i;
    }

    const std::string& p;
    Program& prog;
};

// Whether the whole of `text` matches; false also when the budget runs out
// (with *budget negative). Runs the automaton over all its states at once,
// so the cost is bounded by states times characters.
bool Matches(const Program& prog, const std::string& text, qint64* budget)
{
    const int states = int(prog.code.size());
    const size_t n = text.size();
    std::vector<size_t> mark(size_t(states), size_t(-1));
    std::vector<int> current, next, stack;
    std::map<size_t, std::vector<int>> later;  // threads resuming after a number

    auto add = [&](std::vector<int>& list, int start, size_t pos) {
        stack.push_back(start);
        while (!stack.empty()) {
            const int pc = stack.back();
            stack.pop_back();
            if (pc < 0 || pc >= states || mark[size_t(pc)] == pos)
                continue;
            mark[size_t(pc)] = pos;
            --*budget;
            const Inst& in = prog.code[size_t(pc)];
            if (in.op == Inst::Jump) {
                stack.push_back(in.x);
            } else if (in.op == Inst::Split) {
                stack.push_back(in.y);
                stack.push_back(in.x);
            } else if (in.op == Inst::Number) {
                // Every run of an optional sign and digits from here whose
                // value lies in the range.
                size_t i = pos;
                const bool negative = i < n && text[i] == '-';
                if (i < n && (text[i] == '+' || text[i] == '-'))
                    ++i;
                long long value = 0;
                for (size_t k = i; k < n && k < i + 18 && text[k] >= '0' && text[k] <= '9'; ++k) {
                    value = value * 10 + (text[k] - '0');
                    const long long signedValue = negative ? -value : value;
                    --*budget;
                    if (signedValue >= in.lo && signedValue <= in.hi)
                        later[k + 1].push_back(pc + 1);
                }
            } else {
                list.push_back(pc);
            }
        }
    };

    add(current, 0, 0);
    for (size_t pos = 0;; ++pos) {
        auto resumed = later.find(pos);
        if (resumed != later.end()) {
            for (const int pc : resumed->second)
                add(current, pc, pos);
            later.erase(resumed);
        }
        if (*budget < 0)
            return false;
        if (current.empty() && later.empty())
            return false;
        next.clear();
        for (const int pc : current) {
            const Inst& in = prog.code[size_t(pc)];
            --*budget;
            if (in.op == Inst::Match) {
                if (pos == n)
                    return true;
                continue;
            }
            if (pos >= n)
                continue;
            const unsigned char c = static_cast<unsigned char>(text[pos]);
            bool step = false;
            switch (in.op) {
            case Inst::Char: step = c == in.x; break;
            case Inst::Any: step = true; break;
            case Inst::AnyButSlash: step = c != '/'; break;
            case Inst::Set: step = prog.sets[size_t(in.x)][c]; break;
            default: break;
            }
            if (step)
                add(next, pc + 1, pos + 1);
        }
        if (pos >= n)
            return false;
        current.swap(next);
    }
}

// The section name as a pattern for full paths below `folder` (which ends
// in "/"): a name without "/" matches in any folder below it, one with "/"
// from the folder itself.
Program CompileSection(const std::string& folder, const std::string& section)
{
    Program prog;
    if (section.size() > size_t(kMaxPatternLength)) {
        prog.valid = false;
        return prog;
    }
    GlobCompiler compiler(section, prog);
    compiler.Literal(folder);
    if (section.find('/') == std::string::npos) {
        compiler.AnyFolders();
        compiler.Glob();
    } else {
        const std::string rest = section[0] == '/' ? section.substr(1) : section;
        GlobCompiler tail(rest, prog);
        tail.Glob();
    }
    prog.code.push_back({Inst::Match});
    return prog;
}

// --- files ----------------------------------------------------------------------

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> pairs;
};

struct ConfigFile {
    std::string folder;  // with a trailing "/"
    bool root = false;
    std::vector<Section> sections;
};

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\f' || s[b] == '\v'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\f' || s[e - 1] == '\v'))
        --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Parses one file; 0 when it is well formed, else the number of the first
// malformed line.
int ParseFile(const QByteArray& data, ConfigFile& file)
{
    size_t start = 0;
    const std::string text(data.constData(), size_t(data.size()));
    size_t from = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        from = 3;
    int lineNumber = 0;
    Section* current = nullptr;
    for (start = from; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trim(text.substr(start, end - start));
        ++lineNumber;
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const size_t close = line.rfind(']');
            if (close == std::string::npos || close == 0)
                return lineNumber;
            file.sections.push_back({line.substr(1, close - 1), {}});
            current = &file.sections.back();
            continue;
        }
        const size_t separator = line.find_first_of("=:");
        if (separator == std::string::npos)
            return lineNumber;
        const std::string key = Lower(Trim(line.substr(0, separator)));
        const std::string value = Trim(line.substr(separator + 1));
        if (key.empty())
            return lineNumber;
        if (!current) {
            if (key == "root")
                file.root = Lower(value) == "true";
            continue;
        }
        current->pairs.push_back({key, value});
    }
    return 0;
}

// The folders from `path`'s own up to "/", nearest first, each ending in "/".
std::vector<std::string> FoldersUp(const std::string& path)
{
    std::vector<std::string> folders;
    size_t slash = path.rfind('/');
    while (slash != std::string::npos) {
        folders.push_back(path.substr(0, slash + 1));
        if (slash == 0)
            break;
        slash = path.rfind('/', slash - 1);
    }
    return folders;
}

} // namespace

bool SectionMatches(const std::string& folder, const std::string& section, const std::string& path, qint64* budget)
{
    const Program prog = CompileSection(folder, section);
    return prog.valid && Matches(prog, path, budget);
}

bool ReadProperties(const QString& path, std::map<std::string, std::string>& values, QString* error)
{
    values.clear();
    if (path.isEmpty() || path.startsWith(QLatin1Char('<')))
        return true;
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (full.isEmpty())
        return true;
    const QByteArray fullBytes = QFile::encodeName(full);
    const std::string target(fullBytes.constData(), size_t(fullBytes.size()));

    // Nearest file first, up to the first that says "root = true".
    std::vector<ConfigFile> files;
    for (const std::string& folder : FoldersUp(target)) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(folder + ".editorconfig"));
        const BoundedReadResult read = ReadRegularFile(name, kMaxFileBytes);
        if (!read.ok) {
            // Missing, unreadable, or a FIFO, device or folder under that
            // name: there is no file there. A regular file too large to be
            // one is reported.
            const QFileInfo info(name);
            if (!info.isFile() || info.size() <= kMaxFileBytes)
                continue;
            if (error)
                *error = FormatUi(TranslatedUiString(2335, "%s is larger than %d KB; EditorConfig settings were not applied"),
                                  {name, QString::number(kMaxFileBytes / 1024)});
            values.clear();
            return false;
        }
        ConfigFile file;
        file.folder = folder;
        if (const int line = ParseFile(read.data, file)) {
            if (error)
                *error = FormatUi(TranslatedUiString(2336, "%s line %d is malformed; EditorConfig settings were not applied"),
                                  {name, QString::number(line)});
            values.clear();
            return false;
        }
        const bool root = file.root;
        files.push_back(std::move(file));
        if (root)
            break;
    }

    // Farthest first, so that nearer files and later sections win.
    qint64 budget = kMatchBudget;
    for (auto f = files.rbegin(); f != files.rend(); ++f) {
        for (const Section& section : f->sections) {
            const Program prog = CompileSection(f->folder, section.name);
            if (!prog.valid)
                continue;
            const bool hit = Matches(prog, target, &budget);
            if (budget < 0) {
                if (error)
                    *error = FormatUi(TranslatedUiString(2337, "The EditorConfig patterns for %s are too complex; "
                                                                  "EditorConfig settings were not applied"),
                                      {full});
                values.clear();
                return false;
            }
            if (!hit)
                continue;
            for (const auto& [key, value] : section.pairs) {
                if (Lower(value) == "unset")
                    values.erase(key);
                else
                    values[key] = Lower(value);
            }
        }
    }
    // Defaults that tie indentation and tab width together.
    auto has = [&](const char* key) { return values.count(key) != 0; };
    if (has("indent_style") && values["indent_style"] == "tab" && !has("indent_size"))
        values["indent_size"] = "tab";
    if (has("indent_size") && values["indent_size"] != "tab" && !has("tab_width"))
        values["tab_width"] = values["indent_size"];
    if (has("indent_size") && values["indent_size"] == "tab" && has("tab_width"))
        values["indent_size"] = values["tab_width"];

    return true;
}

} // namespace editorconfig
