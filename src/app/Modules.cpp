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
// connects to the document events.
void CreateModules(FrameHost& host, QObject* owner)
{
    new SessionModule(host, owner);
    new RecentFiles(host, owner);
    new RecoveryModule(host, owner);
    new FilePaneModule(host, owner);
    new search::SearchModule(host, owner);
    new SymbolsModule(host, owner);
    new TemplatesModule(host, owner);
    new ToolsModule(host, owner);
    new lsp::LspModule(host, owner);
    new vcs::VcsModule(host, owner);
    new OptionsModule(host, owner);
    new KeysModule(host, owner);
    new UpdateModule(host, owner);
}
