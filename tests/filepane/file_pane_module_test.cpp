#include "file_pane_fixture.h"
#include "filepane/FilePaneModule.h"

#include <QAction>

#include "config/CommandIds.h"

TEST_F(FilePaneTest, ModuleAttachesPaneCommandAndState)
{
    const QString folder = MakeDir("m/docs");
    const QString file = MakeFile("m/docs/note.txt");
    FilePaneModule module(host, nullptr);
    // The docker is made when the pane is first shown (or first needed).
    QWidget* holder = host.PaneWidget(cmd::PaneFile);
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(holder->findChild<CFileDocker*>());
    holder->resize(300, 400);
    holder->show();
    // Made on the turn after the pane's first paint.
    QTRY_VERIFY_WITH_TIMEOUT(holder->findChild<CFileDocker*>(), 5000);
    auto* pane = holder->findChild<CFileDocker*>();
    EXPECT_EQ(module.Docker(), pane);
    ASSERT_TRUE(host.folderProvider);
    EXPECT_EQ(host.folderProvider(), Home());

    // Locate File needs a document with a file.
    EXPECT_FALSE(host.Commands().State(cmd::LocateFile).enabled);
    host.AddDocument("<new>");
    EXPECT_FALSE(host.Commands().State(cmd::LocateFile).enabled);
    host.AddDocument(file);
    EXPECT_TRUE(host.Commands().State(cmd::LocateFile).enabled);
    pane->show();
    EXPECT_TRUE(host.Commands().Execute(cmd::LocateFile));
    EXPECT_EQ(host.shownPanes, QList<int>{cmd::PaneFile});
    EXPECT_EQ(host.folderProvider(), folder);
    QTRY_COMPARE_WITH_TIMEOUT(pane->SelectedPaths(), QStringList{file}, 5000);

    // The state is written when the frame quits.
    emit host.Events().aboutToQuit();
    EXPECT_EQ(settings->ReadString("USER", "path"), folder);
    EXPECT_EQ(settings->ReadInt("USER", "ViewMode", 0), CFileDocker::ModeList);

    // The Options button opens the options dialog at the File Window page.
    int optionsPage = 0;
    host.Commands().Register(cmd::OptionsFileWindow, [&](int id, bool) { optionsPage = id; });
    pane->findChild<QAction*>("options")->trigger();
    EXPECT_EQ(optionsPage, cmd::OptionsFileWindow);
}
