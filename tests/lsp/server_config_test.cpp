/*
 * Checks how a language-server command is chosen and prepared. A command line is split into words
 * with shell-style quoting, and the command for a file is found by matching its name against the
 * patterns that an lsp.command key refers to. A bare program name is looked up to a path. The
 * workspace folder is the nearest folder, walking up from the file, that holds one of the marker
 * names.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/PropSetFile.h"
#include "lsp/ServerConfig.h"

using namespace lsp;

TEST(ServerConfig, CommandLinesSplitLikeAShell)
{
    struct Case {
        const char* line;
        QStringList parts;
    };
    // Double and single quotes keep spaces inside one word, a backslash keeps the next space, ""
    // still gives an empty word, and an empty line gives no words at all.
    const Case cases[] = {
        {"clangd --background-index", {"clangd", "--background-index"}},
        {"  pylsp  ", {"pylsp"}},
        {R"("/opt/my server/bin" -x 'a b' c\ d)", {"/opt/my server/bin", "-x", "a b", "c d"}},
        {R"(x "" y)", {"x", "", "y"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.line)), c.parts) << c.line;
}

TEST(ServerConfig, CommandIsFoundByFileNameThroughPatternReferences)
{
    PropSetFile props;
    // The part after lsp.command. is a $(...) reference, so CommandForFile must expand it to
    // "*.c;*.h" before main.c can match; readme.txt matches neither pattern and gets an empty
    // command.
    props.ParseText("file.patterns.cpp=*.c;*.h\n"
                    "file.patterns.py=*.py\n"
                    "lsp.command.$(file.patterns.cpp)=clangd --background-index\n"
                    "lsp.command.$(file.patterns.py)=pylsp\n");
    EXPECT_EQ(CommandForFile(props, "/src/x/main.c").program, "clangd");
    EXPECT_EQ(CommandForFile(props, "/src/x/main.c").arguments, QStringList{"--background-index"});
    EXPECT_EQ(CommandForFile(props, "/src/tool.py").line, "pylsp");
    EXPECT_TRUE(CommandForFile(props, "/src/readme.txt").IsEmpty());

    const QVector<ServerListing> listed = ConfiguredServers(props);
    // One listing per lsp.command key, carrying the expanded pattern text and the whole command
    // line; the cpp key is expected first.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].patterns, "*.c;*.h");
    EXPECT_EQ(listed[0].command, "clangd --background-index");
}

TEST(ServerConfig, MissingProgramsAreNotFound)
{
    EXPECT_TRUE(FindProgram("scrivlet-no-such-server-xyz").isEmpty());
    EXPECT_TRUE(FindProgram("/nonexistent/dir/server").isEmpty());
    // "sh" must resolve through the search path, while a missing bare name or a missing absolute
    // path gives an empty string.
    EXPECT_FALSE(FindProgram("sh").isEmpty());
}

TEST(ServerConfig, WorkspaceIsTheNearestMarkedFolderElseTheFilesFolder)
{
    QTemporaryDir tmp;
    const QString base = tmp.path();
    QDir(base).mkpath("proj/.git");
    QDir(base).mkpath("proj/src/deep");
    QDir(base).mkpath("py/pkg");
    QDir(base).mkpath("loose");
    QFile(base + "/py/pyproject.toml").open(QIODevice::WriteOnly);
    QFile(base + "/proj/src/compile_commands.json").open(QIODevice::WriteOnly);
    const QStringList markers = {".git", "compile_commands.json", "pyproject.toml"};
    // deep/a.c gives proj/src, not proj: walking up, compile_commands.json in proj/src is met
    // before .git in proj. With no marker anywhere, the file's own folder is the answer.
    EXPECT_EQ(WorkspaceRoot(base + "/proj/src/deep/a.c", markers), base + "/proj/src");
    EXPECT_EQ(WorkspaceRoot(base + "/proj/b.c", markers), base + "/proj");
    EXPECT_EQ(WorkspaceRoot(base + "/py/pkg/m.py", markers), base + "/py");
    EXPECT_EQ(WorkspaceRoot(base + "/loose/x.c", QStringList{"no-such-marker-here"}), base + "/loose");
}
