#include "filepane/FilePaneModule.h"

#include "host/FrameHost.h"
#include "config/CommandIds.h"
#include "filepane/FavPage.h"
#include "filepane/FileDocker.h"
#include "config/AppSettings.h"
#include "host/LazyPane.h"

FilePaneModule::FilePaneModule(FrameHost& host, QObject* parent) : QObject(parent), host(host)
{
    // The docker (its folder model, icons and favourites) is made when the
    // pane is first shown, or when a command or the Save As folder needs it.
    pane = new LazyPane([this] {
        docker = new CFileDocker(this->host);
        return docker.data();
    });
    pane->setObjectName(QStringLiteral("filePaneHolder"));
    pane->setAccessibleName(QStringLiteral("File"));
    host.SetPaneWidget(cmd::PaneFile, pane);

    // Locate File: the pane shows the active document's folder with the file
    // selected. Untitled documents have no file to show.
    host.Commands().Register(
        cmd::LocateFile,
        [this](int, bool) {
            DocumentWindow* doc = this->host.ActiveDocument();
            if (!doc || doc->IsUntitled() || !Docker())
                return;
            this->host.ShowPane(cmd::PaneFile, true);
            docker->LocateFile(doc->FilePath());
        },
        [this](int) {
            DocumentWindow* doc = this->host.ActiveDocument();
            return CommandState{doc && !doc->IsUntitled(), false};
        })
        .Text("Locate &File").Help("Show the file in the file pane\nLocate File").Keys("F4");

    // The Favorite page edits this pane's favourites; a new filter list
    // (File Window page) reaches the pane's filter box at once.
    host.AddOptionPage(optionorder::Favorite, [](QWidget* parent) { return new CFavPage(parent); });
    connect(&Settings(), &AppSettings::settingsChanged, this, [this](const SettingChanges& changes) {
        if (docker && changes.HasSection(setting::FilterSection))
            docker->RefreshFilters();
    });

    host.SetFilePaneFolderProvider([this]() {
        CFileDocker* d = Docker();
        return d ? d->CurrentFolder() : QString();
    });

    connect(&host.Events(), &DocumentEvents::aboutToQuit, this, [this] {
        if (docker)
            docker->SaveState();
    });
}

CFileDocker* FilePaneModule::Docker() const
{
    if (!docker && pane)
        pane->Ensure();
    return docker;
}
