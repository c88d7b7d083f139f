#include "filepane/FilePaneModule.h"

#include "host/FrameHost.h"
#include "config/CommandIds.h"
#include "filepane/FavPage.h"
#include "filepane/FileDocker.h"
#include "config/AppSettings.h"

FilePaneModule::FilePaneModule(FrameHost& host, QObject* parent) : QObject(parent), host(host)
{
    docker = new CFileDocker(host);
    host.SetPaneWidget(cmd::PaneFile, docker);

    // Locate File: the pane shows the active document's folder with the file
    // selected. Untitled documents have no file to show.
    host.Commands().Register(
        cmd::LocateFile,
        [this](int, bool) {
            DocumentWindow* doc = this->host.ActiveDocument();
            if (!doc || doc->IsUntitled() || !docker)
                return;
            this->host.ShowPane(cmd::PaneFile, true);
            docker->LocateFile(doc->FilePath());
        },
        [this](int) {
            DocumentWindow* doc = this->host.ActiveDocument();
            return CommandState{doc && !doc->IsUntitled(), false};
        });

    // The Favorite page edits this pane's favourites; a new filter list
    // (File Window page) reaches the pane's filter box at once.
    host.AddOptionPage(optionorder::Favorite, [](QWidget* parent) { return new CFavPage(parent); });
    connect(&Settings(), &AppSettings::settingsChanged, this, [this](const SettingChanges& changes) {
        if (docker && changes.HasSection(setting::FilterSection))
            docker->RefreshFilters();
    });

    host.SetFilePaneFolderProvider([this]() { return docker ? docker->CurrentFolder() : QString(); });

    connect(&host.Events(), &DocumentEvents::aboutToQuit, this, [this] {
        if (docker)
            docker->SaveState();
    });
}

CFileDocker* FilePaneModule::Docker() const
{
    return docker;
}
