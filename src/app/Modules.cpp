#include "app/Modules.h"

#include "host/FrameHost.h"
#include "app/RecentFiles.h"
#include "app/Recovery.h"
#include "app/Session.h"
#include "app/UpdateModule.h"
#include "filepane/FilePaneModule.h"
#include "lsp/LspModule.h"
#include "options/KeysModule.h"
#include "options/OptionsModule.h"
#include "search/SearchModule.h"
#include "symbols/SymbolsModule.h"
#include "templates/TemplatesModule.h"
#include "tools/ToolsModule.h"
#include "vcs/VcsModule.h"

// Feature modules, in the order they attach. A module's constructor takes
// (FrameHost&, QObject* parent), registers its commands, fills its pane and
// connects to the document events; the host lists it (FrameHost::Module).
void CreateModules(FrameHost& host, QObject* owner)
{
    host.AddModule(new SessionModule(host, owner));
    host.AddModule(new RecentFiles(host, owner));
    host.AddModule(new RecoveryModule(host, owner));
    host.AddModule(new FilePaneModule(host, owner));
    host.AddModule(new search::SearchModule(host, owner));
    host.AddModule(new SymbolsModule(host, owner));
    host.AddModule(new TemplatesModule(host, owner));
    host.AddModule(new ToolsModule(host, owner));
    host.AddModule(new lsp::LspModule(host, owner));
    host.AddModule(new vcs::VcsModule(host, owner));
    host.AddModule(new OptionsModule(host, owner));
    host.AddModule(new KeysModule(host, owner));
    host.AddModule(new UpdateModule(host, owner));
}
