// The Find in Files engine on small trees: walk rules, byte matching, line
// texts, and the trees that break naive walks (links back up, FIFOs,
// unreadable files).
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <pwd.h>
#include <unistd.h>

#include "search/FileSearch.h"
#include "search/ResultStore.h"
#include "search_fixture.h"

using namespace search;
using namespace searchtest;

namespace {

// Collects the formatted result lines; Run fixes the ANSI code page at 1252 so that the fallback
// decoding is predictable.
struct FileSearchTest : SearchFixture {
    QStringList lines;
    FileSearchResult Run(const QString& find, const QString& folder, bool subfolders = true,
                         const QString& filter = QString(), bool matchCase = false, bool whole = false)
    {
        lines.clear();
        FileSearchRequest r;
        r.findText = find;
        r.folder = folder;
        r.filter = filter;
        r.includeSubfolders = subfolders;
        r.matchCase = matchCase;
        r.wholeWord = whole;
        r.ansiCodePage = 1252;
        FileSearchCallbacks cb;
        cb.line = [this](FileSearchLine&& l) { lines.append(l.text); };
        return RunFileSearch(r, cb);
    }
    QString Root() const { return temp.path(); }
    QStringList Sorted() const { QStringList s = lines; s.sort(); return s; }
};

// Runs ByteMatcher over the whole text and returns the start offset of every match.
std::vector<size_t> Positions(const QByteArray& text, const QByteArray& pattern, bool matchCase, bool whole)
{
    std::vector<size_t> out;
    ByteMatcher(pattern, matchCase, whole).Scan(reinterpret_cast<const uint8_t*>(text.constData()), size_t(text.size()), out);
    return out;
}

} // namespace

TEST(ByteMatcher, CaseWholeWordAndOverlaps)
{
    using V = std::vector<size_t>;
    // Overlapping matches are all reported: aa occurs at 0 and at 1 in aaa.
    EXPECT_EQ(Positions("aaa", "aa", true, false), (V{0, 1}));
    EXPECT_EQ(Positions("foo FOO Foo", "foo", false, false), (V{0, 4, 8}));
    EXPECT_EQ(Positions("foo FOO Foo", "foo", true, false), (V{0}));
    // Whole word skips concat at 14 and cats at 18, but counts cat. at 6, where the dot ends the
    // word.
    EXPECT_EQ(Positions("cat a cat. concat cats cat", "cat", true, true), (V{0, 6, 23}));
    // Long inputs go through the vector loop; matches near every block edge.
    QByteArray big(1000, 'x');
    V expected;
    // The offsets run up to 997, whose match ends on the text's last byte, 999.
    for (size_t p : {0u, 14u, 17u, 30u, 33u, 61u, 500u, 997u}) {
        big.replace(int(p), 3, "NeE");
        expected.push_back(p);
    }
    EXPECT_EQ(Positions(big, "nee", false, false), expected);
    EXPECT_EQ(Positions(big, "NeE", true, false), expected);
    // The one-byte pattern N finds the same offsets, because each inserted NeE starts with the
    // only capital N in the text.
    EXPECT_EQ(Positions(big, "N", true, false), expected);
    // A pattern longer than the text gives no matches.
    EXPECT_EQ(Positions("ab", "abc", true, false), V{});
}

TEST(NameFilterTest, Patterns)
{
    // Filters are separated by semicolons, may carry spaces, and compare names without case, so
    // *.H matches x.h.
    NameFilter f(QStringLiteral("*.c; *.H"));
    EXPECT_TRUE(f.Matches("main.c"));
    EXPECT_TRUE(f.Matches("x.h"));
    EXPECT_FALSE(f.Matches("main.cpp"));
    EXPECT_TRUE(NameFilter(QStringLiteral("a?c")).Matches("abc"));
    EXPECT_FALSE(NameFilter(QStringLiteral("a?c")).Matches("ac"));
    // *.* also matches a name that has no dot, and an empty filter matches everything.
    EXPECT_TRUE(NameFilter(QStringLiteral("*.*")).Matches("Makefile"));
    EXPECT_TRUE(NameFilter().Matches("anything"));
}

TEST_F(FileSearchTest, WalkRules)
{
    WriteFile("a.c", "needle in c\n");
    WriteFile("b.h", "x\nneedle in h\n");
    WriteFile("c.txt", "needle in txt\n");
    WriteFile(".hidden.c", "needle\n");
    WriteFile(".git/x.c", "needle\n");
    WriteFile("sub/d.c", "needle in sub\n");
    WriteFile("empty.c", "");
    // big.c is 1048577 bytes, one over 1 MiB, and counts in skippedLarge; exact.c is exactly
    // 1048576 bytes and is searched.
    WriteFile("big.c", QByteArray(1048577 - 7, 'x') + "needle\n");   // one byte over the limit
    WriteFile("exact.c", QByteArray(1048576 - 7, 'x') + "needle\n");

    // Among the .c and .h files, .hidden.c, .git/x.c, empty.c and big.c give nothing, which leaves
    // four hits in four files.
    FileSearchResult r = Run("needle", Root(), true, "*.c;*.h");
    EXPECT_TRUE(r.validFolder);
    EXPECT_EQ(r.occurrences, 4);
    EXPECT_EQ(r.files, 4);
    EXPECT_EQ(r.skippedLarge, 1);
    // exact.c's only line is a long run of x before needle, and the result keeps just its first
    // 256 characters, all x.
    QStringList expected = {Root() + "/a.c(1): needle in c", Root() + "/b.h(2): needle in h",
                            Root() + "/sub/d.c(1): needle in sub",
                            Root() + "/exact.c(1): " + QString(256, 'x')};
    expected.sort();
    EXPECT_EQ(Sorted(), expected);

    // Without subfolders, and with the folder written three ways.
    for (const QString& folder : {Root(), Root() + "/", Root() + "/*", "  \t" + Root() + "\\"}) {
        r = Run("needle", folder, false, "*.c");
        EXPECT_EQ(r.occurrences, 2) << folder.toStdString();
    }
    // An empty filter searches every file.
    EXPECT_EQ(Run("needle", Root(), true).occurrences, 5);
}

TEST_F(FileSearchTest, FilesOverTheLimitAreCountedAndTheLimitIsSettable)
{
    // At 2100000 bytes, log.txt is over the default 1 MiB limit but under the 3 MiB set below.
    WriteFile("log.txt", QByteArray(2100000, 'x') + "\nneedle\n");
    WriteFile("small.txt", "needle\n");
    FileSearchRequest r;
    r.findText = "needle";
    r.folder = Root();
    FileSearchCallbacks cb;
    cb.line = [this](FileSearchLine&& l) { lines.append(l.text); };
    FileSearchResult result = RunFileSearch(r, cb);
    EXPECT_EQ(result.occurrences, 1);
    EXPECT_EQ(result.skippedLarge, 1);
    EXPECT_EQ(SkippedLargeText(result.skippedLarge, r.maxFileSize), QStringLiteral(" 1 files over 1 MiB skipped."));
    EXPECT_EQ(SkippedLargeText(0, r.maxFileSize), QString());
    // 3 << 20 is 3 MiB, so log.txt is searched on both the plain path and the regex path.
    r.maxFileSize = 3 << 20;
    for (bool regex : {false, true}) {
        r.regularExpression = regex;
        result = RunFileSearch(r, cb);
        EXPECT_EQ(result.occurrences, 2);
        EXPECT_EQ(result.skippedLarge, 0);
    }
    EXPECT_TRUE(lines.contains(Root() + "/log.txt(2): needle"));
    // 512 << 10 prints as 512 KiB, while 1000 prints as plain bytes.
    EXPECT_EQ(SizeText(512 << 10), QStringLiteral("512 KiB"));
    EXPECT_EQ(SizeText(1000), QStringLiteral("1000 bytes"));
}

TEST_F(FileSearchTest, RegularExpressionListsMatchingLinesLikeGrep)
{
    WriteFile("a.c", "#define NULL 0\nmodule m; NULL\nnothing\nx{2}\n");
    WriteFile("b.txt", "one\r\nend\r\nxx yy xx\nlast a\nb");
    struct Case { const char* pattern; QStringList lines; int occurrences; };
    // Every match counts in occurrences, but a line is listed only once: (NULL|module)+ finds
    // three runs on two lines, and x{2} finds two on one line.
    const Case cases[] = {
        {"(NULL|module)+", {"/a.c(1): #define NULL 0", "/a.c(2): module m; NULL"}, 3},
        {"x{2}", {"/b.txt(3): xx yy xx"}, 2},
        {"d$", {"/b.txt(2): end"}, 1},                       // "$" before CR LF
        {"^\\d|^#", {"/a.c(1): #define NULL 0"}, 1},
        {"a\\s+b", {}, 0},                                  // never across a line end
        {"\\bm\\b", {"/a.c(2): module m; NULL"}, 1},
        {"^", {"/a.c(1): #define NULL 0", "/a.c(2): module m; NULL", "/a.c(3): nothing", "/a.c(4): x{2}",
               "/b.txt(1): one", "/b.txt(2): end", "/b.txt(3): xx yy xx", "/b.txt(4): last a", "/b.txt(5): b"}, 9},
    };
    for (const Case& c : cases) {
        FileSearchRequest r;
        r.findText = c.pattern;
        r.folder = Root();
        r.regularExpression = true;
        r.matchCase = true;
        lines.clear();
        FileSearchCallbacks cb;
        cb.line = [this](FileSearchLine&& l) { lines.append(l.text); };
        const FileSearchResult result = RunFileSearch(r, cb);
        QStringList expected;
        for (const QString& l : c.lines)
            expected.append(Root() + l);
        expected.sort();
        EXPECT_EQ(Sorted(), expected) << c.pattern;
        EXPECT_EQ(result.occurrences, c.occurrences) << c.pattern;
        EXPECT_TRUE(result.patternError.isEmpty()) << c.pattern;
    }
    // Case is ignored unless asked for.
    FileSearchRequest r;
    r.findText = "null";
    r.folder = Root();
    r.regularExpression = true;
    // Without matchCase, null matches both uppercase NULLs in a.c.
    EXPECT_EQ(RunFileSearch(r, {}).occurrences, 2);
    // An invalid expression searches nothing and says why.
    r.findText = "[abc";
    const FileSearchResult bad = RunFileSearch(r, {});
    EXPECT_TRUE(bad.validFolder);
    EXPECT_TRUE(bad.patternError.startsWith("Invalid regular expression: missing terminating ]"));
    // A file on which the expression needs too much work gets a message
    // line; the other files are still searched.
    WriteFile("c.txt", QByteArray(20000, 'x') + "!y\n");
    r.findText = "(x+x+)+y|NULL";
    lines.clear();
    FileSearchCallbacks cb;
    cb.line = [this](FileSearchLine&& l) { lines.append(l.text); };
    EXPECT_EQ(RunFileSearch(r, cb).occurrences, 2);
    EXPECT_TRUE(lines.contains(Root() + "/c.txt: The regular expression needs too much work on this text; the search was "
                                        "stopped. Make it more specific (for example, avoid nested repeats like (a+)+)."));
}

TEST_F(FileSearchTest, LineNumbersAndTexts)
{
    WriteFile("mac.txt", "one\rtwo hit\rhit\r");
    WriteFile("dos.txt", "a\r\nhit hit\r\n");
    // The NUL bytes between the letters mean that hit never appears as three contiguous bytes.
    WriteFile("utf16.txt", QByteArray("h\0i\0t\0", 6));
    WriteFile("aaa.txt", "aaa");
    Run("hit", Root() + "/mac.txt", false);   // a file as folder lists nothing
    EXPECT_TRUE(lines.isEmpty());
    Run("hit", Root(), false);
    QStringList expected = {Root() + "/mac.txt(1): one", Root() + "/mac.txt(1): one",
                            Root() + "/dos.txt(2): hit hit", Root() + "/dos.txt(2): hit hit"};
    expected.sort();
    EXPECT_EQ(Sorted(), expected);
    // aa occurs twice in aaa because the matches overlap, as in the ByteMatcher test.
    EXPECT_EQ(Run("aa", Root(), false).occurrences, 2);
}

TEST_F(FileSearchTest, InvalidFolders)
{
    // Empty and whitespace-only folders are invalid; leading spaces are trimmed before the folder
    // goes into the message.
    EXPECT_FALSE(Run("x", QString()).validFolder);
    EXPECT_FALSE(Run("x", QStringLiteral(" \t")).validFolder);
    FileSearchResult r = Run("x", QStringLiteral("  /no/such/folder"));
    EXPECT_FALSE(r.validFolder);
    EXPECT_EQ(InvalidPathText(r.folder), QStringLiteral("Invalid search path: /no/such/folder"));
    // The seconds are printed with three decimals, so 0.25 appears as 0.250.
    EXPECT_EQ(CompletionText("ab", 3, 2, 0.25), QStringLiteral("Find 'ab' completed: 3 occurrences in 2 files, 0.250 second consumed."));
}

TEST_F(FileSearchTest, Utf8AndAnsiFormsAreBothFound)
{
    // The same word is stored as UTF-8 in one file and as a single windows-1252 byte in the other;
    // both files match because the search tries both byte forms.
    WriteFile("utf8.txt", "caf\xc3\xa9 here\n");
    WriteFile("ansi.txt", "caf\xe9 there\n");
    WriteFile("ru.txt", "жук\n");
    Run(QString::fromUtf8("café"), Root(), false);
    QStringList expected = {Root() + "/utf8.txt(1): café here", Root() + "/ansi.txt(1): café there"};
    expected.sort();
    EXPECT_EQ(Sorted(), expected);
    // Not in windows-1252: only the UTF-8 form is searched.
    Run(QString::fromUtf8("жук"), Root(), false);
    EXPECT_EQ(lines, QStringList{Root() + "/ru.txt(1): жук"});
}

TEST_F(FileSearchTest, LinkLoopsFifosAndAbort)
{
    WriteFile("a/b/f.txt", "hit\n");
    // Following this link from a/b back to the root would lead into the same tree again; opening
    // the FIFO for reading would block until a writer came.
    ASSERT_EQ(symlink(QFile::encodeName(Root()).constData(), QFile::encodeName(Root() + "/a/b/up").constData()), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(Root() + "/a/pipe.txt").constData(), 0600), 0);
    FileSearchResult r = Run("hit", Root(), true);
    EXPECT_EQ(r.occurrences, 1);   // the link back up is not followed again, the FIFO not opened

    // Cancelled before the first file: nothing opened.
    FileSearchRequest req;
    req.findText = "hit";
    req.folder = Root();
    req.includeSubfolders = true;
    FileSearchCallbacks cb;
    // cancelled returns true from the start, so the run is marked aborted before it opens any
    // file.
    cb.cancelled = [] { return true; };
    r = RunFileSearch(req, cb);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.occurrences, 0);
}

TEST_F(FileSearchTest, EveryFolderIsSearchedOnceHoweverManyLinksLeadToIt)
{
    // Two links on each level to the next level: 2^14 paths to the last
    // folder, one real folder.
    const int levels = 14;
    // Folders l0 to l14 are created, and each of l0 to l13 gets links x and y to the next folder,
    // so l14 can be reached by 2^14 = 16384 paths.
    for (int i = 0; i <= levels; ++i)
        QDir().mkpath(Root() + QStringLiteral("/l%1").arg(i));
    WriteFile(QStringLiteral("l%1/f.txt").arg(levels), "hit\n");
    for (int i = 0; i < levels; ++i) {
        const QByteArray target = QFile::encodeName(Root() + QStringLiteral("/l%1").arg(i + 1));
        for (const char* name : {"/x", "/y"})
            ASSERT_EQ(symlink(target.constData(), QFile::encodeName(Root() + QStringLiteral("/l%1").arg(i) + name).constData()), 0);
    }
    // Starting at l0, a single hit in a single file shows that each real folder is entered only
    // once.
    FileSearchResult r = Run("hit", Root() + "/l0", true);
    EXPECT_EQ(r.occurrences, 1);
    EXPECT_EQ(r.files, 1);
}

TEST_F(FileSearchTest, PseudoFileSystemsAreEnteredOnlyWhenTheSearchStartsThere)
{
    // A link to /proc inside the tree: /proc leads back to the whole file
    // system through every process's root. The walk is cancelled as soon
    // as it offers a file under the link, so a fault ends quickly.
    WriteFile("tree/a.txt", "hit\n");
    ASSERT_EQ(symlink("/proc", QFile::encodeName(Root() + "/tree/proc").constData()), 0);
    ASSERT_EQ(symlink("/sys", QFile::encodeName(Root() + "/tree/sys").constData()), 0);
    FileSearchRequest req;
    req.findText = "hit";
    req.folder = Root() + "/tree";
    req.includeSubfolders = true;
    bool enteredPseudo = false;
    FileSearchCallbacks cb;
    cb.file = [&](const std::string& path) {
        const QString p = QFile::decodeName(QByteArray::fromStdString(path));
        if (p.startsWith(Root() + "/tree/proc/") || p.startsWith(Root() + "/tree/sys/"))
            enteredPseudo = true;
    };
    // Cancelling as soon as a file under either link is offered turns a wrong walk into a quick
    // stop instead of a long one.
    cb.cancelled = [&] { return enteredPseudo; };
    FileSearchResult r = RunFileSearch(req, cb);
    EXPECT_FALSE(enteredPseudo);
    EXPECT_EQ(r.occurrences, 1);

    // Started on /sys, its folders are searched.
    int offered = 0;
    // A search that starts inside /sys/kernel walks it, and the first file offered cancels the
    // run.
    req.folder = QStringLiteral("/sys/kernel");
    cb.file = [&](const std::string&) { ++offered; };
    cb.cancelled = [&] { return offered > 0; };
    r = RunFileSearch(req, cb);
    EXPECT_TRUE(r.validFolder);
    EXPECT_GT(offered, 0);
}

TEST_F(FileSearchTest, UnreadableFileIsReportedAsAnOrdinaryUser)
{
    // Root reads everything: the search runs in a child as "nobody".
    const QString file = WriteFile("locked/secret.txt", "hit\n");
    WriteFile("locked/open.txt", "hit\n");
    // Mode 0 makes secret.txt unreadable to anyone but root, while the folders and open.txt are
    // opened up so that nobody can reach them.
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0), 0);
    chmod(QFile::encodeName(Root()).constData(), 0755);
    chmod(QFile::encodeName(Root() + "/locked").constData(), 0755);
    chmod(QFile::encodeName(Root() + "/locked/open.txt").constData(), 0644);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The child drops to nobody only when it runs as root; otherwise it searches as the current
    // user.
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (getuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            // The group is set first, because after setresuid drops root the process could no
            // longer change its group.
            if (!nobody || setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
                setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0)
                _exit(2);
        }
        FileSearchRequest req;
        req.findText = "hit";
        req.folder = Root() + "/locked";
        QByteArray out;
        FileSearchCallbacks cb;
        cb.line = [&](FileSearchLine&& l) { out += l.text.toUtf8() + '\n'; };
        RunFileSearch(req, cb);
        // The child sends its lines over the pipe and leaves with _exit, so no test framework
        // teardown runs in the fork; exit codes 2 and 3 mark a failed privilege drop or a failed
        // write.
        if (write(fds[1], out.constData(), size_t(out.size())) != out.size())
            _exit(3);
        _exit(0);
    }
    // The parent closes its write end, so that read sees end of file once the child has closed its
    // own.
    close(fds[1]);
    QByteArray out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, int(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    QStringList got = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    got.sort();
    QStringList expected = {QStringLiteral("Cannot open file: %1/locked/secret.txt error:1").arg(Root()),
                            Root() + "/locked/open.txt(1): hit"};
    expected.sort();
    EXPECT_EQ(got, expected);
}

TEST(DecodeLine, Utf8CutSequenceAndAnsiFallback)
{
    // A sequence cut by the 256-byte limit is dropped; a complete line that
    // is not UTF-8 is read in the ANSI code page.
    EXPECT_EQ(DecodeLineText("ab\xc3", 3, true, 1252), QStringLiteral("ab"));
    // false means the line was not cut; invalid UTF-8 in it is then decoded in code page 1252.
    EXPECT_EQ(DecodeLineText("caf\xe9", 4, false, 1252), QString::fromUtf8("café"));
    // Valid UTF-8 is decoded as UTF-8 even when a code page is given.
    EXPECT_EQ(DecodeLineText("\xd0\xb6", 2, false, 1252), QString::fromUtf8("ж"));
}

// The unformatted hand-over (what the result pane stores) gives exactly the
// lines of the formatted one, in the same order: UTF-8 and ANSI lines, a
// UTF-8 sequence cut at the 256-byte limit, CR-only line ends, several
// occurrences on one line, and the regular-expression scan.
TEST_F(FileSearchTest, UnformattedHitsRebuildTheSameLines)
{
    // The 255 x's put the two-byte UTF-8 sequence across the 256-byte limit, so its second byte is
    // cut off in the result line.
    WriteFile("a/utf8.txt", "one hit\r\nno\ntwo hit hit hit\n" + QByteArray(255, 'x') + "\xc3\xa9 hit\n");
    WriteFile("a/ansi.txt", "caf\xe9 hit\rmac hit\r");
    WriteFile("b/plain.txt", "hit");
    for (bool regex : {false, true}) {
        SCOPED_TRACE(regex ? "regex" : "plain");
        FileSearchRequest r;
        r.findText = regex ? "h.t" : "hit";
        r.folder = Root();
        r.includeSubfolders = true;
        r.regularExpression = regex;
        r.ansiCodePage = 1252;
        QStringList formatted;
        FileSearchCallbacks plain;
        plain.line = [&](FileSearchLine&& l) { formatted.append(l.text); };
        RunFileSearch(r, plain);

        // The second run feeds each hit into ResultBatch, the pane's store, instead of taking
        // formatted lines; plain lines still go through AddPlain.
        ResultBatch batch;
        FileSearchCallbacks pieces;
        pieces.line = [&](FileSearchLine&& l) { batch.AddPlain(l.text); };
        // Each hit carries the path, the line number and the raw line bytes with their length, and
        // the batch formats them later.
        pieces.hit = [&](const FileSearchHit& h) {
            batch.AddFileResult(h.path, h.line, std::string_view(h.text, size_t(h.length)));
        };
        RunFileSearch(r, pieces);
        QStringList rebuilt;
        for (int i = 0; i < batch.Count(); ++i)
            rebuilt.append(batch.Text(i));
        EXPECT_EQ(rebuilt, formatted);
        // The plain search lists a line once per occurrence: 5 from utf8.txt, 2 from the single
        // CR-only line of ansi.txt and 1 from plain.txt make 8. The regex lists each matching line
        // once, giving 5.
        EXPECT_EQ(formatted.size(), regex ? 5 : 8);
    }
}
