// The Symbol pane with a language server: the server's document symbols are
// shown instead of ctags' tags; a document without a server, and one whose
// server stops before answering, is tagged by ctags as before.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "fake_host.h"
#include "host/SymbolSource.h"
#include "lsp/LspModule.h"
#include "symbols/FunctionDocker.h"
#include "symbols/SymbolsModule.h"
#include "symbols/TagsTreeCtrl.h"
#include "symbols/symbols_fixture.h"

using namespace lsp;

TEST(LspSymbolPane, ServerSymbolsFirstTaggerAsFallback)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QDir(tmp.path()).mkpath(".git");
    // ctags' answer is one tag, so its trees are told apart from the server's.
    symtest::ScopedTagger tagger(symtest::WriteFile(
        tmp, "fake-ctags", "#!/bin/sh\nprintf 'from_ctags\\tx.c\\t1;\"\\tf\\tline:1\\n'\n", true));
    const QByteArray source = "int def first;\n\nint def second;\n";
    const struct {
        const char* file;
        const char* mode;   // the fake server's behaviour
        bool fromServer;
        QStringList names;
    } cases[] = {
        {"sym.c", "", true, {"first", "local", "second", "local"}},
        {"notes.txt", "", false, {"from_ctags"}},      // no server for the language
        {"dies.c", "crash", false, {"from_ctags"}},    // the server ends before answering
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        qputenv("FAKE_MODE", c.mode);
        FakeHost host;
        SymbolsModule symbols(host, nullptr);
        symbols.Docker()->show();   // trees are made once the pane is shown
        LspModule module(host, nullptr, [](const QString& path) {
            ServerCommand command;
            if (path.endsWith(QLatin1String(".c"))) {
                command.line = QStringLiteral("fake");
                command.program = QStringLiteral("python3");
                command.arguments = QStringList{QStringLiteral(SV_SOURCE_DIR "/tests/lsp/fake_server.py")};
            }
            return command;
        });
        ASSERT_EQ(CurrentSymbolSource(), &module);
        DocumentWindow* doc = host.OpenFile(symtest::WriteFile(tmp, c.file, source), EncodingDetect, true);
        CTagsTreeCtrl* tree = symbols.Docker()->Tree(doc);
        ASSERT_TRUE(tree);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tree->IsRunning() && tree->Tags().Size() > 0; }, 15000));
        EXPECT_EQ(tree->FromSource(), c.fromServer);
        QStringList names;
        for (size_t i = 0; i < tree->Tags().Size(); ++i)
            names << tree->Tags().Name(i);
        EXPECT_EQ(names, c.names);
        if (c.fromServer)
            EXPECT_EQ(tree->Tags().Line(2), 3);   // "second", 1-based as ctags counts
    }
    qunsetenv("FAKE_MODE");
}
