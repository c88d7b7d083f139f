/*
 * Searches a folder tree for a text and reports each matching line. RunFileSearch cleans up the
 * folder name, checks that it exists and that the pattern is usable, then hands the work to a
 * Walk. The Walk lists folders recursively, filters file names through NameFilter and optional
 * gitignore rules, reads each regular file whole into a buffer it reuses, and scans it with a
 * Regex or with one ByteMatcher per byte encoding of the text. Each match becomes a line number
 * and a line text of at most 256 bytes, passed either to callbacks.hit as UTF-8 bytes or to
 * callbacks.line as a formatted result line. Counts build up in the caller's FileSearchResult, and
 * callbacks.cancelled is polled once per file that is about to be read.
 */
#include "search/FileSearch.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <emmintrin.h>
#include <fcntl.h>
#include <immintrin.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <memory>
#include <unordered_set>

#include "config/CharClassTable.h"
#include "config/StringTable.h"
#include "platform/CodePage.h"
#include "platform/GitIgnore.h"
#include "search/FindView.h"
#include "search/RegexEngine.h"

namespace search {
namespace {

// When exactly this many bytes were taken, the line counts as cut, so DecodeLineText drops a UTF-8
// sequence split at the limit instead of falling back to ANSI.
constexpr int kMaxLineBytes = 256;         // line text shown per occurrence

// Folds only ASCII 'A'..'Z' to lower case and leaves bytes 128-255 unchanged, so case-insensitive
// matching of file bytes and names ignores the case of ASCII letters only.
struct FoldTable {
    uint8_t lower[256];
    FoldTable()
    {
        for (int c = 0; c < 256; ++c)
            lower[c] = uint8_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
};
// Built once during static initialisation; the ByteMatcher constructor, Verify, NameFilter and
// WildMatch all share it.
const FoldTable kFold;

// Gives the other case of an ASCII letter, e.g. 'q' gives 'Q'. Any other byte returns itself, so
// the vector compare then tests the same byte twice.
uint8_t OtherCase(uint8_t c)
{
    if (c >= 'a' && c <= 'z')
        return uint8_t(c - 32);
    if (c >= 'A' && c <= 'Z')
        return uint8_t(c + 32);
    return c;
}

// Removes leading spaces and tabs only; trailing blanks stay in the text.
QString SkipBlanks(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    return text.mid(i);
}

// Compares 16 bytes at a time. Each equal byte becomes 0xFF, movemask packs the 16 results into
// bits and popcount counts them. The scalar loop handles the last 0-15 bytes, e.g. n=20 takes one
// vector step and then 4 single bytes.
size_t CountNewlines(const uint8_t* p, size_t n)
{
    size_t count = 0;
    size_t i = 0;
    const __m128i nl = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        count += size_t(__builtin_popcount(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl)))));
    }
    for (; i < n; ++i)
        count += p[i] == '\n';
    return count;
}

// Kernel and pseudo file systems: their folders hold no text files worth
// searching, and /proc alone leads back to the whole tree through every
// process's root and working folder.
bool IsPseudoFileSystem(int fd)
{
    // When fstatfs fails, the folder is not treated as pseudo and is searched.
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0:        // proc
    case 0x62656572:    // sysfs
    case 0x64626720:    // debugfs
    case 0x74726163:    // tracefs
    case 0x73636673:    // securityfs
    case 0x27e0eb:      // cgroup
    case 0x63677270:    // cgroup2
    case 0xcafe4a11:    // bpf
    case 0x6165676c:    // pstore
    case 0x62656570:    // configfs
    case 0x65735543:    // fusectl
    case 0x1cd1:        // devpts
        return true;
    default:
        return false;
    }
}

// Identifies a folder by device and inode together, because inode numbers repeat across file
// systems.
struct FolderId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FolderId& o) const { return dev == o.dev && ino == o.ino; }
};
struct FolderIdHash {
    // Combines inode and device into one 64-bit value, which std::hash then hashes.
    size_t operator()(const FolderId& id) const { return std::hash<uint64_t>()(uint64_t(id.ino) * 0x9E3779B97F4A7C15ull ^ uint64_t(id.dev)); }
};

bool HasAvx2()
{
    // A function-local static, so the processor is queried only once; ScanImpl uses it to choose
    // between 32-byte and 16-byte blocks.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// Candidate positions whose first and last bytes fit, 32 at a time.
template <typename Check>
__attribute__((target("avx2"))) size_t BlocksAvx2(const uint8_t* data, size_t last, size_t n, uint8_t f0, uint8_t f1,
                                                  uint8_t l0, uint8_t l1, Check&& check)
{
    const __m256i F0 = _mm256_set1_epi8(char(f0)), F1 = _mm256_set1_epi8(char(f1));
    const __m256i L0 = _mm256_set1_epi8(char(l0)), L1 = _mm256_set1_epi8(char(l1));
    size_t i = 0;
    // The bound i + 32 <= last + 1 keeps every start in the block at or below last, so the load of
    // b ends at most at data[last + n - 1] = data[size - 1]. E.g. size=100, n=5, last=95: blocks
    // start at 0, 32 and 64, and the returned 96 leaves the scalar tail nothing to do.
    for (; i + 32 <= last + 1; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + n - 1));
        // Lane k of a holds the first byte of a candidate starting at i+k, and lane k of b holds
        // its last byte. A mask bit is set only where both bytes fit.
        const __m256i m = _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, F0), _mm256_cmpeq_epi8(a, F1)),
                                           _mm256_or_si256(_mm256_cmpeq_epi8(b, L0), _mm256_cmpeq_epi8(b, L1)));
        unsigned mask = unsigned(_mm256_movemask_epi8(m));
        // Visits set bits lowest first, so candidates reach check in ascending order. mask &= mask
        // - 1 clears the bit just handled.
        while (mask) {
            check(i + size_t(__builtin_ctz(mask)));
            mask &= mask - 1;
        }
    }
    return i;
}

// Applies the same filter as BlocksAvx2, 16 bytes per step, on processors without AVX2; it also
// returns the first start not yet checked.
template <typename Check>
size_t BlocksSse2(const uint8_t* data, size_t last, size_t n, uint8_t f0, uint8_t f1, uint8_t l0, uint8_t l1,
                  Check&& check)
{
    const __m128i F0 = _mm_set1_epi8(char(f0)), F1 = _mm_set1_epi8(char(f1));
    const __m128i L0 = _mm_set1_epi8(char(l0)), L1 = _mm_set1_epi8(char(l1));
    size_t i = 0;
    for (; i + 16 <= last + 1; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + n - 1));
        const __m128i m = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(a, F0), _mm_cmpeq_epi8(a, F1)),
                                        _mm_or_si128(_mm_cmpeq_epi8(b, L0), _mm_cmpeq_epi8(b, L1)));
        unsigned mask = unsigned(_mm_movemask_epi8(m));
        while (mask) {
            check(i + size_t(__builtin_ctz(mask)));
            mask &= mask - 1;
        }
    }
    return i;
}

// True when the bytes are UTF-8; a sequence cut off at the end is allowed
// and *validLength stops before it.
bool IsUtf8(const uint8_t* s, int n, int* validLength)
{
    int i = 0;
    // Skips a leading run of ASCII quickly before the full decoding loop.
    while (i < n && s[i] < 0x80)
        ++i;
    while (i < n) {
        const uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        // Lead bytes 0xC0, 0xC1 and those above 0xF4 are rejected: the first two only start
        // overlong forms, and the others start code points beyond U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
        else return false;
        // The sequence would end at or past n. E.g. n=5 with a 3-byte lead at i=3: 3+2 >= 5, so
        // the sequence is cut off and validLength becomes 3.
        if (i + extra >= n) {
            // Cut at the end: the bytes present must be continuations.
            for (int k = i + 1; k < n; ++k)
                if ((s[k] & 0xC0) != 0x80)
                    return false;
            *validLength = i;
            return true;
        }
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Rejects overlong 3- and 4-byte forms, UTF-16 surrogates and values above U+10FFFF.
        // Overlong 2-byte forms are already excluded by the lower lead bound 0xC2.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    *validLength = n;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// ByteMatcher

ByteMatcher::ByteMatcher(const QByteArray& p, bool matchCase, bool wholeWord)
    : pattern(p.constData(), size_t(p.size())), matchCase(matchCase), wholeWord(wholeWord)
{
    // Keeps a lower-cased copy for case-insensitive Verify. pattern keeps the original bytes,
    // whose first and last bytes feed the prefilter together with OtherCase.
    folded = pattern;
    for (char& c : folded)
        c = char(kFold.lower[uint8_t(c)]);
}

// Compares all n bytes starting at `at`; the caller guarantees that at + n stays inside the data.
bool ByteMatcher::Verify(const uint8_t* at) const
{
    const size_t n = pattern.size();
    if (matchCase)
        return std::memcmp(at, pattern.data(), n) == 0;
    const uint8_t* f = reinterpret_cast<const uint8_t*>(folded.data());
    for (size_t k = 0; k < n; ++k)
        if (kFold.lower[at[k]] != f[k])
            return false;
    return true;
}

// A match is a whole word when its first and last bytes are word or punctuation class and differ
// in class from the byte just outside; the buffer's start and end count as space. So "cat" inside
// "cats" fails whenever the table puts 't' and 's' in the same class.
bool ByteMatcher::WordBoundaries(const uint8_t* data, size_t size, size_t pos) const
{
    const CharClassTable& classes = g_charClasses();
    const size_t n = pattern.size();
    const CharClass first = classes.ClassOf(data[pos]);
    const CharClass before = pos == 0 ? CharClassSpace : classes.ClassOf(data[pos - 1]);
    const CharClass lastClass = classes.ClassOf(data[pos + n - 1]);
    const CharClass after = pos + n >= size ? CharClassSpace : classes.ClassOf(data[pos + n]);
    const auto solid = [](CharClass c) { return c == CharClassWord || c == CharClassPunctuation; };
    return solid(first) && first != before && solid(lastClass) && lastClass != after;
}

template <typename Sink>
void ByteMatcher::ScanImpl(const uint8_t* data, size_t size, Sink&& sink) const
{
    const size_t n = pattern.size();
    // An empty pattern, or a buffer shorter than the pattern, gives no matches.
    if (n == 0 || size < n)
        return;
    const size_t last = size - n;   // last possible start
    const uint8_t f0 = uint8_t(pattern[0]);
    const uint8_t l0 = uint8_t(pattern[n - 1]);
    const uint8_t f1 = matchCase ? f0 : OtherCase(f0);
    const uint8_t l1 = matchCase ? l0 : OtherCase(l0);
    // First and last bytes already agree (in either case when case is
    // ignored), so patterns of one or two bytes need no further check.
    const bool shortPattern = n <= 2;
    // Reports p only after a full compare (skipped for one or two bytes) and, when whole words are
    // asked for, after the boundary test.
    auto check = [&](size_t p) {
        if ((shortPattern || Verify(data + p)) && (!wholeWord || WordBoundaries(data, size, p)))
            sink(p);
    };
    // The block loop covers the starts it can fit; the scalar loop continues from the returned
    // index up to last.
    size_t i = HasAvx2() ? BlocksAvx2(data, last, n, f0, f1, l0, l1, check)
                         : BlocksSse2(data, last, n, f0, f1, l0, l1, check);
    for (; i <= last; ++i) {
        const uint8_t a = data[i], b = data[i + n - 1];
        if ((a == f0 || a == f1) && (b == l0 || b == l1))
            check(i);
    }
}

// Calls onMatch for each match in ascending order of position.
void ByteMatcher::Scan(const uint8_t* data, size_t size, const std::function<void(size_t)>& onMatch) const
{
    ScanImpl(data, size, onMatch);
}

// Appends positions in ascending order. With several matchers, the caller merges their lists by
// sorting.
void ByteMatcher::Scan(const uint8_t* data, size_t size, std::vector<size_t>& positions) const
{
    ScanImpl(data, size, [&](size_t p) { positions.push_back(p); });
}

// ---------------------------------------------------------------------------
// NameFilter

NameFilter::NameFilter(const QString& filter)
{
    // Splits the filter on ';', drops empty parts, encodes each part as file name bytes and
    // lower-cases its ASCII letters. With no parts left, Matches accepts every name.
    for (const QString& part : filter.split(QLatin1Char(';'))) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        std::string p = QFile::encodeName(trimmed).toStdString();
        for (char& c : p)
            c = char(kFold.lower[uint8_t(c)]);
        // "*.*" means every name, also names without a dot.
        if (p == "*.*")
            p = "*";
        patterns.push_back(p);
    }
}

namespace {

// Matches a wildcard pattern with a single backtrack point: '*' records where it stands, and on a
// mismatch the star absorbs one more name byte. E.g. "a*c" against "abc": 'c' fails against 'b',
// so the search resumes at "c" and succeeds. The pattern is already lower case; name bytes are
// folded here.
bool WildMatch(const char* p, const char* s)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        if (*p == '*') {
            star = p++;
            resume = s;
        } else if (*p == '?' || (*p && uint8_t(*p) == kFold.lower[uint8_t(*s)])) {
            ++p;
            ++s;
        } else if (star) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match an empty rest of the name.
    while (*p == '*')
        ++p;
    return *p == 0;
}

} // namespace

// Returns true when any pattern matches the name, or when there are no patterns at all.
bool NameFilter::Matches(const char* name) const
{
    if (patterns.empty())
        return true;
    for (const std::string& p : patterns)
        if (WildMatch(p.c_str(), name))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Texts

QString CompletionText(const QString& findText, int occurrences, int files, double seconds)
{
    // Shows the seconds with three decimals.
    return FormatUi(TranslatedUiString(2036, "Find '%s' completed: %d occurrences in %d files, %s second consumed."),
                    {findText, QString::number(occurrences), QString::number(files), QString::number(seconds, 'f', 3)});
}

// Picks the largest unit that divides the size exactly: 3145728 gives "3 MiB", 2048 gives "2 KiB",
// 1536 gives "1536 bytes". Zero and negative sizes always use bytes.
QString SizeText(qint64 bytes)
{
    if (bytes > 0 && bytes % (1 << 20) == 0)
        return FormatUi(TranslatedUiString(1546, "%d MiB"), {QString::number(bytes >> 20)});
    if (bytes > 0 && bytes % 1024 == 0)
        return FormatUi(TranslatedUiString(1547, "%d KiB"), {QString::number(bytes >> 10)});
    return FormatUi(TranslatedUiString(1548, "%d bytes"), {QString::number(bytes)});
}

// Returns an empty string for zero or fewer entries; otherwise the text begins with a space.
// SkippedLargeText below follows the same rule.
QString SkippedIgnoredText(int count)
{
    if (count <= 0)
        return QString();
    return QLatin1Char(' ') +
           FormatUi(TranslatedUiString(2310, "%d files and folders skipped by .gitignore."), {QString::number(count)});
}

QString SkippedLargeText(int count, qint64 limit)
{
    if (count <= 0)
        return QString();
    return QLatin1Char(' ') + FormatUi(TranslatedUiString(1545, "%d files over %s skipped."),
                                       {QString::number(count), SizeText(limit)});
}

QString InvalidPathText(const QString& folder) { return FormatUi(TranslatedUiString(2037, "Invalid search path: %s"), {folder}); }

QString CannotOpenText(const QString& path, int code)
{
    return FormatUi(TranslatedUiString(2038, "Cannot open file: %s error:%d"), {path, QString::number(code)});
}

// Puts UTF-8 first. The ANSI form is added only when the conversion loses nothing and its bytes
// differ, so a pure ASCII text gives a single pattern. An empty text gives an empty list, which
// RunFileSearch takes as nothing to look for.
QList<QByteArray> FilePatterns(const QString& findText, int ansiCodePage)
{
    QList<QByteArray> list;
    const QByteArray utf8 = findText.toUtf8();
    if (utf8.isEmpty())
        return list;
    list.append(utf8);
    bool lossy = false;
    const QByteArray ansi = cp::QStringToAnsi(findText, &lossy, ansiCodePage);
    if (!lossy && !ansi.isEmpty() && ansi != utf8)
        list.append(ansi);
    return list;
}

// Decodes as UTF-8 when the bytes are valid. A sequence cut off at the end is accepted only when
// the line was cut at the length limit; otherwise the line is decoded with the ANSI code page.
QString DecodeLineText(const char* bytes, int length, bool cut, int ansiCodePage)
{
    int valid = 0;
    if (IsUtf8(reinterpret_cast<const uint8_t*>(bytes), length, &valid) && (cut || valid == length))
        return QString::fromUtf8(bytes, valid);
    return cp::AnsiToQString(QByteArray(bytes, length), ansiCodePage);
}

// ---------------------------------------------------------------------------
// The walk

namespace {

class Walk {
public:
    // A maximum file size of zero or less falls back to the default. Either regex or matchers is
    // set, never both.
    Walk(const FileSearchRequest& r, const FileSearchCallbacks& cb, FileSearchResult& result)
        : request(r), callbacks(cb), result(result), filter(SkipBlanks(r.filter)),
          maxFileSize(r.maxFileSize > 0 ? r.maxFileSize : FileSearchRequest::kDefaultMaxFileSize)
    {
        if (r.regularExpression)
            regex = std::make_unique<Regex>(r.findText.toUtf8(), r.matchCase, true, r.wholeWord);
        else
            for (const QByteArray& p : FilePatterns(r.findText, r.ansiCodePage))
                matchers.emplace_back(p, r.matchCase, r.wholeWord);
    }

    void Run(const std::string& top)
    {
        // When the open fails, the walk ends silently with every count still zero.
        const int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;   // an existing file, or a folder that cannot be listed
        struct stat st;
        if (fstat(fd, &st) == 0) {
            // The starting folder is recorded, so a link back to it is not searched a second time.
            visited.insert({st.st_dev, st.st_ino});
            topDevice = st.st_dev;
        }
        if (request.honourGitIgnore) {
            // The rules are found from the real folder: a link into a work
            // tree searches it with its rules.
            char* real = realpath(top.c_str(), nullptr);
            ignore.Start(real ? std::string(real) : top);
            free(real);
            useIgnore = true;
        }
        // For "/" the prefix is empty, so child paths read "/name" rather than "//name".
        Folder(fd, top == "/" ? std::string() : top);
    }

private:
    // Once cancellation is seen, stopped stays true: cancelled is not called again, and the folder
    // loops end.
    bool Stop()
    {
        if (stopped)
            return true;
        if (callbacks.cancelled && callbacks.cancelled()) {
            stopped = true;
            result.aborted = true;
        }
        return stopped;
    }

    // Lists one folder; takes ownership of fd.
    void Folder(int fd, const std::string& path)
    {
        // fdopendir takes ownership of fd on success, and closedir later closes it; on failure the
        // fd is closed here.
        DIR* dir = fdopendir(fd);
        if (!dir) {
            close(fd);
            return;
        }
        while (!stopped) {
            // errno is cleared so a read error could be told apart from the end; here both end the
            // listing.
            errno = 0;
            const dirent* e = readdir(dir);
            if (!e)
                break;   // the end, or the folder went away: skipped silently
            const char* name = e->d_name;
            // Skips ".", ".." and every other name that begins with a dot.
            if (name[0] == '.')
                continue;
            unsigned char type = e->d_type;
            struct stat st;
            bool haveStat = false;
            // Regular files are stat'ed as well, to get their size. Links are followed, so a link
            // to a folder becomes DT_DIR, and entries whose stat fails are skipped.
            if (type == DT_LNK || type == DT_UNKNOWN || type == DT_REG) {
                // Follows links; gives the size before the file is opened.
                if (fstatat(dirfd(dir), name, &st, 0) != 0)
                    continue;
                haveStat = true;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                if (request.includeSubfolders) {
                    // An ignored folder counts once in skippedIgnored, with none of its contents.
                    // Enter before SubFolder and Leave after it keep the rule stack in step with
                    // the depth.
                    if (useIgnore && ignore.Ignored(name, true)) {
                        ++result.skippedIgnored;
                        continue;
                    }
                    if (useIgnore)
                        ignore.Enter(name);
                    SubFolder(dirfd(dir), name, path);
                    if (useIgnore)
                        ignore.Leave();
                }
            } else if (type == DT_REG && haveStat) {
                // The name filter is tested before gitignore, so only names that pass the filter
                // can count as skipped by gitignore.
                if (filter.Matches(name)) {
                    if (useIgnore && ignore.Ignored(name, false)) {
                        ++result.skippedIgnored;
                        continue;
                    }
                    File(dirfd(dir), name, path, st);
                }
            }
            // FIFOs, devices and sockets are never opened.
        }
        closedir(dir);
    }

    void SubFolder(int parent, const char* name, const std::string& path)
    {
        const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st;
        if (fstat(fd, &st) != 0) {
            close(fd);
            return;
        }
        // Each real folder is searched once: links back up would loop for
        // ever, and links to folders seen before (pairs of links on every
        // level) would multiply the walk. Pseudo file systems are entered
        // only when the search started on one.
        if ((st.st_dev != topDevice && IsPseudoFileSystem(fd)) || !visited.insert({st.st_dev, st.st_ino}).second) {
            close(fd);
            return;
        }
        Folder(fd, path + '/' + name);
    }

    void File(int parent, const char* name, const std::string& folderPath, const struct stat& st)
    {
        // Empty files are skipped without being counted. Files over the limit count in
        // skippedLarge and are never opened.
        if (st.st_size <= 0)
            return;
        if (st.st_size > maxFileSize) {
            ++result.skippedLarge;
            return;
        }
        // Cancellation is checked here, once per file that is about to be read.
        if (Stop())
            return;
        std::string path = folderPath;
        path += '/';
        path += name;
        if (callbacks.file)
            callbacks.file(path);
        // Read, not mapped: a file that shrinks while mapped would fault.
        const int fd = openat(parent, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            // Error code 1 reports an open failure and code 3 a read failure.
            Emit({CannotOpenText(QFile::decodeName(QByteArray::fromStdString(path)), 1), -1});
            return;
        }
        const size_t want = size_t(st.st_size);
        // One buffer serves every file and only grows.
        if (buffer.size() < want + 64)
            buffer.resize(want + 64);
        size_t have = 0;
        bool failed = false;
        // Reads until the size given by stat, the end of file, or an error, and retries on EINTR.
        // A file that grew is read only up to its earlier size; one that shrank is scanned over
        // the bytes actually read.
        while (have < want) {
            const ssize_t got = read(fd, buffer.data() + have, want - have);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                failed = true;
                break;
            }
            if (got == 0)
                break;   // the file shrank
            have += size_t(got);
        }
        close(fd);
        if (failed) {
            Emit({CannotOpenText(QFile::decodeName(QByteArray::fromStdString(path)), 3), -1});
            return;
        }
        // A file counts only when it holds at least one match.
        if (Scan(buffer.data(), have, path) > 0)
            ++result.files;
    }

    // The text of the line starting at lineStart, as shown in the pane.
    QString LineText(const uint8_t* data, size_t size, size_t lineStart) const
    {
        // Stops at the first CR or LF, or after 256 bytes.
        int length = 0;
        const size_t limit = std::min(size - lineStart, size_t(kMaxLineBytes));
        while (size_t(length) < limit && data[lineStart + length] != '\r' && data[lineStart + length] != '\n')
            ++length;
        return DecodeLineText(reinterpret_cast<const char*>(data + lineStart), length, length == kMaxLineBytes,
                              request.ansiCodePage);
    }

    // One line per line holding a match. The whole file is searched at
    // once (the engine skips ahead far faster than line by line); a match
    // that runs over a line end is tried again within its line alone, so
    // results are those of a line-by-line search.
    int ScanRegex(const uint8_t* data, size_t size, const std::string& path)
    {
        const char* text = reinterpret_cast<const char*>(data);
        int found = 0;
        QString qpath;
        size_t countedTo = 0;
        int lineNumber = 1;
        size_t from = 0;
        // `from` is always the start of a line: 0, or the byte after a newline.
        while (from <= size) {
            const Regex::Status status = regex->Find(text, size, from);
            if (status == Regex::NotFound)
                break;
            if (status == Regex::Failed) {
                Emit({QFile::decodeName(QByteArray::fromStdString(path)) + QLatin1String(": ") + regex->FailureText(), -1});
                break;
            }
            const size_t at = regex->MatchStart();
            // E.g. "a\n" with a pattern that matches empty at the end: the match at 2 is dropped.
            if (at == size && size > 0 && data[size - 1] == '\n')
                break;   // the empty "line" after the last line end is no line
            // Searches back from the match to `from` for the start of the line that holds it.
            const void* nl = memrchr(data + from, '\n', at - from);
            const size_t lineStart = nl ? size_t(static_cast<const uint8_t*>(nl) - data) + 1 : from;
            const void* next = memchr(data + at, '\n', size - at);
            const size_t lineEnd = next ? size_t(static_cast<const uint8_t*>(next) - data) : size;
            // Matches within this line alone (without its CR, after which
            // "^" would find a line of its own).
            int inLine = 0;
            size_t lineLength = lineEnd - lineStart;
            if (lineLength > 0 && data[lineEnd - 1] == '\r')
                --lineLength;
            // The match lies within its line, so it counts. Further matches are searched from its
            // end, and an empty match steps one byte further so it is not found again.
            if (regex->MatchEnd() <= lineEnd) {
                inLine = 1;
                size_t pos = regex->MatchEnd() - lineStart;
                bool afterMatch = regex->MatchEnd() > at;
                if (!afterMatch)
                    ++pos;
                while (pos <= lineLength &&
                       regex->Find(text + lineStart, lineLength, pos, false, afterMatch) == Regex::Found) {
                    ++inLine;
                    afterMatch = regex->MatchEnd() > regex->MatchStart();
                    pos = afterMatch ? regex->MatchEnd() : regex->MatchEnd() + 1;
                }
            } else {
                // The match ran over a line end, so the line is searched again on its own from 0.
                // When nothing matches there, the line is not reported.
                for (size_t pos = 0; pos <= lineLength;) {
                    if (regex->Find(text + lineStart, lineLength, pos, false, inLine > 0 && pos > 0) != Regex::Found)
                        break;
                    ++inLine;
                    pos = regex->MatchEnd() > regex->MatchStart() ? regex->MatchEnd() : regex->MatchEnd() + 1;
                }
            }
            if (inLine > 0) {
                // Line numbers advance lazily, counting only the newlines between the last counted
                // point and this line's start.
                if (lineStart > countedTo) {
                    lineNumber += int(CountNewlines(data + countedTo, lineStart - countedTo));
                    countedTo = lineStart;
                }
                found += inLine;
                result.occurrences += inLine;
                if (callbacks.hit) {
                    EmitHit(path, lineNumber, data, size, lineStart);
                } else {
                    if (qpath.isEmpty())
                        qpath = QFile::decodeName(QByteArray::fromStdString(path));
                    Emit({FormatResultLine(qpath, lineNumber, LineText(data, size, lineStart)), int(qpath.size())});
                }
            }
            // The next search starts on the following line, so each line is reported at most once,
            // with inLine counting all of its matches.
            if (!next)
                break;
            from = lineEnd + 1;
        }
        return found;
    }

    int Scan(const uint8_t* data, size_t size, const std::string& path)
    {
        // Regex searches report one entry per line; byte matches report one entry per occurrence.
        if (regex)
            return ScanRegex(data, size, path);
        int found = 0;
        QString qpath;
        QString lastLine;
        size_t lastLineStart = 0;
        bool haveHitText = false;
        size_t countedTo = 0;
        size_t lineStart = 0;
        int lineNumber = 1;
        auto emitAt = [&](size_t pos) {
            if (pos > countedTo) {
                const size_t n = CountNewlines(data + countedTo, pos - countedTo);
                if (n) {
                    lineNumber += int(n);
                    const void* nl = memrchr(data + countedTo, '\n', pos - countedTo);
                    lineStart = size_t(static_cast<const uint8_t*>(nl) - data) + 1;
                }
                countedTo = pos;
            }
            ++found;
            ++result.occurrences;
            if (callbacks.hit) {
                // Several occurrences on one line share its decoded text.
                if (lineStart != lastLineStart || !haveHitText)
                    EmitHit(path, lineNumber, data, size, lineStart);
                else
                    callbacks.hit({path, lineNumber, hitText, hitLength});
                lastLineStart = lineStart;
                haveHitText = true;
                return;
            }
            if (qpath.isEmpty())
                qpath = QFile::decodeName(QByteArray::fromStdString(path));
            // Several occurrences on one line share its result line.
            if (lineStart != lastLineStart || lastLine.isEmpty()) {
                int length = 0;
                const size_t limit = std::min(size - lineStart, size_t(kMaxLineBytes));
                while (size_t(length) < limit && data[lineStart + length] != '\r' && data[lineStart + length] != '\n')
                    ++length;
                const QString text = DecodeLineText(reinterpret_cast<const char*>(data + lineStart), length,
                                                    length == kMaxLineBytes, request.ansiCodePage);
                lastLine = FormatResultLine(qpath, lineNumber, text);
                lastLineStart = lineStart;
            }
            Emit({lastLine, int(qpath.size())});
        };
        // A single matcher calls back directly in order. Several matchers collect their positions
        // first, and stable_sort merges them into one ascending sequence.
        if (matchers.size() == 1) {
            matchers[0].Scan(data, size, emitAt);
        } else {
            positions.clear();
            for (const ByteMatcher& m : matchers)
                m.Scan(data, size, positions);
            std::stable_sort(positions.begin(), positions.end());
            for (size_t p : positions)
                emitAt(p);
        }
        return found;
    }

    // Hands the line starting at lineStart to callbacks.hit: its bytes as
    // they are when they are UTF-8 (no copy), decoded from the ANSI code
    // page otherwise. hitText and hitLength keep them for the next
    // occurrence on the same line.
    void EmitHit(const std::string& path, int lineNumber, const uint8_t* data, size_t size, size_t lineStart)
    {
        // hitText points into buffer when the line is UTF-8, or into decoded otherwise. Either
        // stays valid until the next file is read or the next line is decoded.
        int length = 0;
        const size_t limit = std::min(size - lineStart, size_t(kMaxLineBytes));
        const uint8_t* start = data + lineStart;
        while (size_t(length) < limit && start[length] != '\r' && start[length] != '\n')
            ++length;
        int valid = 0;
        const bool cut = length == kMaxLineBytes;
        if (IsUtf8(start, length, &valid) && (cut || valid == length)) {
            hitText = reinterpret_cast<const char*>(start);
            hitLength = valid;
        } else {
            decoded = cp::AnsiToQString(QByteArray(reinterpret_cast<const char*>(start), length), request.ansiCodePage)
                          .toUtf8()
                          .toStdString();
            hitText = decoded.data();
            hitLength = int(decoded.size());
        }
        callbacks.hit({path, lineNumber, hitText, hitLength});
    }

    // Without a line callback, lines are dropped, while the counts are still kept.
    void Emit(FileSearchLine&& line)
    {
        if (callbacks.line)
            callbacks.line(std::move(line));
    }

    const FileSearchRequest& request;
    const FileSearchCallbacks& callbacks;
    FileSearchResult& result;
    NameFilter filter;
    std::vector<ByteMatcher> matchers;
    std::unique_ptr<Regex> regex;
    const qint64 maxFileSize;
    std::vector<uint8_t> buffer;
    std::vector<size_t> positions;
    std::string decoded;          // the last hit's text when it needed decoding
    const char* hitText = nullptr;
    int hitLength = 0;
    std::unordered_set<FolderId, FolderIdHash> visited;   // every folder entered in this walk
    // The device of the starting folder; pseudo file systems on this device are still walked.
    dev_t topDevice = 0;
    bool stopped = false;
    gitignore::IgnoreStack ignore;
    bool useIgnore = false;
};

} // namespace

// Returns the result by value, using the overload below.
FileSearchResult RunFileSearch(const FileSearchRequest& request, const FileSearchCallbacks& callbacks)
{
    FileSearchResult result;
    RunFileSearch(request, callbacks, result);
    return result;
}

// Resets the result first, so nothing from an earlier run remains. validFolder is set once stat
// succeeds, even when the path names a file; Run then fails to open it as a folder and nothing is
// searched.
void RunFileSearch(const FileSearchRequest& request, const FileSearchCallbacks& callbacks, FileSearchResult& result)
{
    result = FileSearchResult();
    QString folder = SkipBlanks(request.folder);
    result.folder = folder;
    if (folder.isEmpty())
        return;
    // "dir", "dir/", "dir\" and "dir/*" all name the same folder.
    if (folder.endsWith(QLatin1Char('*')))
        folder.chop(1);
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    const std::string top = QFile::encodeName(folder).toStdString();
    struct stat st;
    if (top.empty() || stat(top.c_str(), &st) != 0)
        return;
    result.validFolder = true;
    if (FilePatterns(request.findText, request.ansiCodePage).isEmpty())
        return;   // nothing to look for
    if (request.regularExpression) {
        // An invalid regular expression stops the search before any folder is walked, and its
        // message is stored in patternError.
        const Regex check(request.findText.toUtf8(), request.matchCase, true, request.wholeWord);
        if (!check.IsValid()) {
            result.patternError = check.ErrorText();
            return;
        }
    }
    Walk walk(request, callbacks, result);
    walk.Run(top);
}

} // namespace search
