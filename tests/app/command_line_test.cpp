/*
 * Tests the command-line handling: Parse turns arguments into file requests with an optional line
 * and column from the -line switch, IsHelpSwitch and UsageText cover help, and Split breaks one
 * command string into arguments by Windows quoting rules. Captured takes over the debug output so
 * the tests can check which switches are reported.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

#include <climits>

namespace {

// Collects every debug line while it lives and on destruction sets an empty output function.
struct Captured {
    QStringList lines;
    Captured() { commandline::SetDebugOutput([this](const QString& s) { lines << s; }); }
    ~Captured() { commandline::SetDebugOutput({}); }
};

// Expected path and position of one request; -1 stands for no line or no column.
struct Expect { const char* path; int line; int column; };

// Compares the requests in order; a size mismatch stops the check, since the rest would compare
// misaligned entries.
void Check(const QList<commandline::FileRequest>& got, std::initializer_list<Expect> want,
           const char* what)
{
    ASSERT_EQ(got.size(), int(want.size())) << what;
    int i = 0;
    for (const Expect& e : want) {
        EXPECT_EQ(got[i].path, QString(e.path)) << what << " #" << i;
        EXPECT_EQ(got[i].line, e.line) << what << " #" << i;
        EXPECT_EQ(got[i].column, e.column) << what << " #" << i;
        ++i;
    }
}

TEST(CommandLine, ParsesFilesAndLineSwitch)
{
    Captured log;
    using commandline::Parse;
    // A -line switch applies to every file after it until another replaces it; relative paths are
    // joined to the working directory "/w".
    Check(Parse({"scrivlet", "-line:4,3", "a.txt", "b.txt"}, "/w", true),
          {{"/w/a.txt", 4, 3}, {"/w/b.txt", 4, 3}}, "applies to every following file");
    Check(Parse({"scrivlet", "a.txt", "-line:4,3", "b.txt"}, "/w", true),
          {{"/w/a.txt", -1, -1}, {"/w/b.txt", 4, 3}}, "not to files before it");
    Check(Parse({"scrivlet", "-line:9", "a"}, "/w", true), {{"/w/a", 9, -1}}, "missing column");
    // A later switch without a column keeps the earlier column 5, and the switch is recognised
    // with a slash and in capitals too.
    Check(Parse({"scrivlet", "-line:1,5", "a", "/LINE:7", "b"}, "/w", true),
          {{"/w/a", 1, 5}, {"/w/b", 7, 5}}, "column kept, case ignored");
    Check(Parse({"scrivlet", "-line:x,3", "a"}, "/w", true), {{"/w/a", -1, -1}}, "no number");
    Check(Parse({"scrivlet", "\\line:2", "a"}, "/w", true), {{"/w/a", 2, -1}}, "backslash switch");
    Check(Parse({"scrivlet", "-line:3,x", "a", "-line: -2,99999999999", "b"}, "/w", true),
          {{"/w/a", 3, -1}, {"/w/b", -2, INT_MAX}}, "sscanf-like fields, no overflow");
    Check(Parse({"scrivlet", "../x/./y.c", "/abs/../z.c"}, "/w/sub", true),
          {{"/w/x/y.c", -1, -1}, {"/z.c", -1, -1}}, "dots resolved");
    // "/" and "/tmp" are existing absolute paths, so they are taken as files, not as slash
    // switches.
    Check(Parse({"scrivlet", "/", "/tmp"}, "/w", true),
          {{"/", -1, -1}, {"/tmp", -1, -1}}, "existing absolute paths are not switches");
    Check(Parse({"scrivlet", "\\\\server\\share"}, "/w", true),
          {{"/w/\\\\server\\share", -1, -1}}, "two backslashes name a file");
    Check(Parse({"a.txt"}, "/w", false), {{"/w/a.txt", -1, -1}}, "without program path");
    // With false the first argument is a file, not the program; an empty argument is dropped and a
    // file URL becomes a local path, with %20 as a space.
    Check(Parse({"scrivlet", "", "file:///tmp/a%20b.txt"}, "/w", true),
          {{"/tmp/a b.txt", -1, -1}}, "empty argument skipped, file URL");
    // None of these arguments may produce a report.
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(CommandLine, UnknownSwitchesAreReportedOnlyWhenNotStartingWithL)
{
    Captured log;
    // "-lines" and "-l" start with l and are dropped silently; "/x" and "\q" are each reported on
    // one line ending in a newline.
    auto files = commandline::Parse({"scrivlet", "/x", "-lines", "-l", "\\q", "a"}, "/w", true);
    Check(files, {{"/w/a", -1, -1}}, "switches change nothing");
    EXPECT_EQ(log.lines, QStringList({"invalid command switch: /x\n", "invalid command switch: \\q\n"}));
}

TEST(CommandLine, HelpSwitchesAndUsage)
{
    for (const char* arg : {"--help", "-h", "-?", "/?", "\\?"})
        EXPECT_TRUE(commandline::IsHelpSwitch(arg)) << arg;
    // "/home/user/-h" is a path, and "--helpx" merely starts like a help switch.
    for (const char* arg : {"--version", "help", "-line:3", "/home/user/-h", "--helpx"})
        EXPECT_FALSE(commandline::IsHelpSwitch(arg)) << arg;
    const QString usage = commandline::UsageText();
    for (const char* part : {"Usage: scrivlet", "FILE", "-line:L[,C]", "--version", "--help"})
        EXPECT_TRUE(usage.contains(QLatin1String(part))) << part;
    EXPECT_TRUE(usage.endsWith('\n'));
}

TEST(CommandLine, SplitsLikeWindows)
{
    // Backslashes count only before a quote: 2n backslashes and a quote give n backslashes and
    // toggle quoting, 2n+1 give n backslashes and a literal quote; a doubled quote inside quotes
    // gives a literal quote.
    struct Case { const char* cmd; QStringList args; } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\s.exe\" x", {"C:\\Program Files\\s.exe", "x"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},          // 3 backslashes + quote
        {"p \"a\\\\\" b", {"p", "a\\", "b"}},         // 2 backslashes + quote
        {"p a\\b\\c", {"p", "a\\b\\c"}},               // plain backslashes
        {"p \\\\srv\\share", {"p", "\\\\srv\\share"}},
        {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
        {"p \"\"", {"p", ""}},
        {"  p\t -line:4,3   a.txt ", {"p", "-line:4,3", "a.txt"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandline::Split(c.cmd), c.args) << c.cmd;
    // With false the first word follows the same backslash rules, so a\"b comes out as a"b.
    EXPECT_EQ(commandline::Split("a\\\"b c", false), QStringList({"a\"b", "c"}));
}

} // namespace
