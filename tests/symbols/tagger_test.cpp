// Running ctags: the real program on a small file, and fake programs for a
// missing, hanging or noisy tagger.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include "symbols/Tagger.h"
#include "symbols_fixture.h"

using namespace symtest;

namespace {

// Tests that need the real tagger look for a ctags executable on the search path first and skip
// when none is found.
bool HaveCtags()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ctags")).isEmpty();
}

// Runs a TagRun to its end.
bool RunToEnd(TagRun& run, bool* ok, int ms = 10000)
{
    // The handler is connected before Start so that a finished signal sent during or just after
    // Start is still seen. The function returns whether finished came within ms milliseconds. *ok
    // is set only when it did, so otherwise the caller's starting value stays.
    bool ended = false;
    QObject::connect(&run, &TagRun::finished, [&](bool success) {
        ended = true;
        *ok = success;
    });
    run.Start();
    return WaitUntil([&] { return ended; }, ms);
}

// Sink for the blocking RunTagger path. Each name is copied into an owned std::string because
// TagRecord carries the name as a view. Only the name and kind are kept, which is all the
// comparison below uses.
struct Collect : ITagSink {
    std::vector<std::pair<std::string, int>> tags;
    void ReceiveTag(const TagRecord& t) override { tags.emplace_back(std::string(t.name), t.kind); }
};

// Signal 0 sends nothing; kill then only reports whether the process exists and may be signalled.
// A pid of 0 or less would address a process group, so it counts as not alive.
bool ProcessAlive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

TEST(TagRun, RealCtagsGivesTheFilesSymbolsAsynchronouslyAndWhenWaitedFor)
{
    if (!HaveCtags())
        GTEST_SKIP() << "universal-ctags is not installed";
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "widget.cpp", WidgetSource());

    // Keys such as "draw@8" join name and line, so one name at two lines stays two entries. The
    // expected lines follow WidgetSource from the fixture.
    TagRun run(path, "cpp", false);
    bool ok = false;
    ASSERT_TRUE(RunToEnd(run, &ok));
    EXPECT_TRUE(ok);
    std::map<QString, Tag> byName;
    for (const Tag& t : run.Tags())
        byName[t.name + "@" + QString::number(t.line)] = t;
    ASSERT_TRUE(byName.count("Widget@3"));
    EXPECT_EQ(byName["Widget@3"].kind, KindClass);
    ASSERT_TRUE(byName.count("draw@8"));
    EXPECT_EQ(byName["draw@8"].kind, KindFunction);
    EXPECT_EQ(byName["draw@8"].scope, "Widget");
    // operator[] inserts a default Tag when the key is missing, so a missing x or LIMIT fails on
    // the comparison instead of stopping the test.
    EXPECT_EQ(byName["x@2"].scope, "Point");
    EXPECT_EQ(byName["LIMIT@1"].kind, KindMacro);
    EXPECT_EQ(byName["helper@9"].kind, KindFunction);

    // The waited-for run delivers the same tags in the same order.
    Collect sink;
    // Runs the tagger synchronously on the same file and language. The loop below then compares it
    // with the asynchronous result entry by entry, so order matters as well as content.
    EXPECT_TRUE(RunTagger(sink, path, nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu, "cpp"));
    ASSERT_EQ(sink.tags.size(), run.Tags().size());
    for (size_t i = 0; i < sink.tags.size(); ++i) {
        EXPECT_EQ(QString::fromStdString(sink.tags[i].first), run.Tags()[i].name);
        EXPECT_EQ(sink.tags[i].second, run.Tags()[i].kind);
    }
}

TEST(TagRun, FileWithoutExtensionIsReadInTheLexersLanguage)
{
    if (!HaveCtags())
        GTEST_SKIP() << "universal-ctags is not installed";
    QTemporaryDir dir;
    // The file has no extension, so the language comes only from the "makefile" argument; its
    // targets all and build must still come back as tags.
    const QString path = WriteFile(dir, "Makefile", "all: build\n\nbuild:\n\tcc -o x x.c\n");
    TagRun run(path, "makefile", false);
    bool ok = false;
    ASSERT_TRUE(RunToEnd(run, &ok));
    EXPECT_TRUE(ok);
    QStringList names;
    for (const Tag& t : run.Tags())
        names << t.name;
    EXPECT_TRUE(names.contains("all")) << names.join(",").toStdString();
    EXPECT_TRUE(names.contains("build"));
}

TEST(TagRun, FailuresEndTheRunAndKeepWhatWasRead)
{
    QTemporaryDir dir;
    const QString source = WriteFile(dir, "a.c", "int a;\n");
    struct Case {
        const char* name;
        const char* script;  // null: no such program
        bool ok;
        int tags;
    } cases[] = {
        {"missing", nullptr, false, 0},
        // closes its output, then does not exit: killed after the exit limit
        {"hangs after output", "#!/bin/sh\nprintf 'one\\ta.c\\t1;\"\\tf\\n'\nexec >&-\nexec sleep 30\n", false, 1},
        // keeps its output open and never exits: killed after the run limit
        {"hangs", "#!/bin/sh\nprintf 'one\\ta.c\\t1;\"\\tf\\n'\nexec sleep 30\n", false, 1},
        // an error exit with nothing printed is a run without tags
        {"error exit", "#!/bin/sh\necho 'ctags: no such file' >&2\nexit 1\n", true, 0},
        // messages on standard error never become tags
        {"noisy", "#!/bin/sh\nfor i in 1 2 3; do printf 'warn\\tx\\t1;\"\\tf\\n' >&2; "
                  "printf 't%s\\ta.c\\t%s;\"\\tf\\n' $i $i; done\n", true, 3},
        // the last line without its end is not delivered
        {"cut off", "#!/bin/sh\nprintf 'one\\ta.c\\t1;\"\\tf\\ntwo\\ta.c\\t2;\"\\tf'\n", true, 1},
    };
    for (const Case& c : cases) {
        // With a null script the program path names a file that is never written, which is how the
        // missing-tagger case is made.
        const QString program = c.script ? WriteFile(dir, QString("ctags-") + c.name, c.script, true)
                                         : dir.filePath("no-such-ctags");
        ScopedTagger tagger(program);
        TagRun run(source, "cpp", false);
        // The short limits of 300 ms and 1500 ms keep both hanging cases well inside the 8000 ms
        // wait. The script comments above say which limit ends which case.
        run.exitLimitMs = 300;
        run.runLimitMs = 1500;
        // ok starts as the opposite of the expectation, so the check fails unless finished really
        // reports the expected value.
        bool ok = !c.ok;
        ASSERT_TRUE(RunToEnd(run, &ok, 8000)) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(int(run.Tags().size()), c.tags) << c.name;
    }
}

TEST(TagRun, ATaggerThatNeverStopsWritingIsCutOffAtTheTagLimit)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    // Valid tag lines, as fast as the pipe takes them, for ever.
    const QString program = WriteFile(
        dir, "ctags-endless",
        QString("#!/bin/sh\necho $$ > '%1'\nline=$(printf 'one\\ta.c\\t1;\"\\tf')\nexec yes \"$line\"\n")
            .arg(pidFile)
            .toUtf8(),
        true);
    ScopedTagger tagger(program);
    TagRun run(WriteFile(dir, "a.c", "int a;\n"), "cpp", false);
    // The elapsed time must stay below this 8000 ms run limit. That shows the tag limit, not the
    // timer, ended the run.
    run.runLimitMs = 8000;
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    ASSERT_TRUE(RunToEnd(run, &ok, 20000));
    // Ended by the limit, long before the run limit, with the tags up to it.
    EXPECT_LT(clock.elapsed(), run.runLimitMs);
    // Being cut off at the tag limit still counts as success; Truncated tells it apart from a
    // complete run.
    EXPECT_TRUE(ok);
    EXPECT_TRUE(run.Truncated());
    EXPECT_EQ(run.Tags().size(), TagLineParser::kMaxTags);
    EXPECT_EQ(run.Tags().back().name, "one");
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The script writes the shell's own pid, and exec replaces the shell with yes under that same
    // pid, so this is the pid of the tagger process itself.
    const qint64 pid = f.readAll().trimmed().toLongLong();
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(pid); }, 2000));
}

TEST(TagRun, DestroyingARunKillsCtagsAndReportsNothing)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    const QString program =
        WriteFile(dir, "ctags-slow", QString("#!/bin/sh\necho $$ > '%1'\nexec sleep 30\n").arg(pidFile).toUtf8(), true);
    ScopedTagger tagger(program);
    bool reported = false;
    qint64 pid = 0;
    {
        TagRun run(WriteFile(dir, "a.c", "int a;\n"), "cpp", false);
        QObject::connect(&run, &TagRun::finished, [&] { reported = true; });
        run.Start();
        // A non-empty pid file shows the script has started, so the run is destroyed while its
        // process is still sleeping.
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo(pidFile).size() > 0; }, 5000));
        QFile f(pidFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        pid = f.readAll().trimmed().toLongLong();
        EXPECT_TRUE(ProcessAlive(pid));
    }
    // A condition that never holds makes this a plain 100 ms wait, time for a late finished signal
    // or the process's end to show up.
    WaitUntil([] { return false; }, 100);
    EXPECT_FALSE(reported);
    EXPECT_FALSE(ProcessAlive(pid));
}

TEST(TagCollector, NamesAreDecodedInTheDocumentsEncoding)
{
    TagRecord r;
    const std::string utf8 = "gr\xc3\xb6\xc3\x9f" "e";
    const std::string ansi = "gr\xf6\xdf" "e";
    // The two inputs are one word in UTF-8 bytes and in single-byte code page bytes. The collector
    // built with true decodes the second, and both must yield the same text.
    TagCollector asUtf8(false), asAnsi(true);
    r.name = utf8;
    asUtf8.ReceiveTag(r);
    r.name = ansi;
    asAnsi.ReceiveTag(r);
    EXPECT_EQ(asUtf8.tags[0].name, QString::fromUtf8("gr\xc3\xb6\xc3\x9f" "e"));
    EXPECT_EQ(asAnsi.tags[0].name, QString::fromUtf8("gr\xc3\xb6\xc3\x9f" "e"));
    // bytes that are not UTF-8 do not vanish
    r.name = ansi;
    asUtf8.ReceiveTag(r);
    // The five single-byte-code-page bytes given to the UTF-8 collector still give a
    // five-character name: no byte is dropped.
    EXPECT_EQ(asUtf8.tags[1].name.size(), 5);
}
