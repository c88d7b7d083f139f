#include "options/OptionsModule.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include "host/FrameHost.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "config/StringTable.h"
#include "editor/TextView.h"
#include "options/OptionPages.h"
#include "options/OptionsDialog.h"
#include "options/Translation.h"
#include "tools/ToolsModule.h"

OptionsModule::OptionsModule(FrameHost& host, QObject* parent) : QObject(parent), host(host)
{
    if (mui::InstallFromSettings()) {
        // The main menu is translated once, now that the frame has built it.
        // The tab and bar context menus keep their own items for the
        // program's life: they are translated once as well.
        if (QWidget* window = host.Window()) {
            if (auto* bar = window->findChild<QMenuBar*>(QStringLiteral("1")))
                mui::Current().TranslateMenuBar(bar);
            for (int id : {7, 8})
                if (auto* menu = window->findChild<QMenu*>(QString::number(id), Qt::FindDirectChildrenOnly))
                    TranslateMenu(menu, id);
        }
    }

    host.Commands().Register(cmd::Options, [this](int id, bool) { OpenOptions(id); });
    host.Commands().RegisterRange(cmd::OptionsPageFirst, cmd::OptionsPageLast,
                                  [this](int id, bool) { OpenOptions(id); });

    FrameHost* h = &host;
    host.AddOptionPage(OrderGeneral, [](QWidget* p) { return new CGeneralPage(p); });
    host.AddOptionPage(OrderDocument, [](QWidget* p) { return new CMDIPage(p); });
    host.AddOptionPage(OrderEdit, [](QWidget* p) { return new CEditPage(p); });
    host.AddOptionPage(OrderFont, [h](QWidget* p) { return new CFontPage(*h, p); });
    host.AddOptionPage(OrderColor, [](QWidget* p) { return new CColorPage(p); });
    host.AddOptionPage(OrderFavorite, [](QWidget* p) { return new CFavPage(p); });
    // The tools module owns the table and the Tool menu; it is a sibling
    // under the same owner when the program runs.
    QObject* owner = parent;
    host.AddOptionPage(OrderTool, [owner](QWidget* p) -> OptionPage* {
        QPointer<ToolsModule> tools = owner ? owner->findChild<ToolsModule*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        if (!tools)
            return nullptr;
        return new CToolPage([tools] { return tools ? tools->ReadToolRecords() : QVector<ToolRecord>(); },
                             [tools](const QVector<ToolRecord>& list) { return tools && tools->WriteToolRecords(list); }, p);
    });
    host.AddOptionPage(OrderMacro, [](QWidget* p) { return new CMacroPage(p); });
    host.AddOptionPage(OrderLanguage, [](QWidget* p) { return new CMUIPage(p); });
    host.AddOptionPage(OrderUpdate, [h](QWidget* p) { return new CUpdatePage(*h, p); });
    host.AddOptionPage(OrderFileWindow, [](QWidget* p) { return new CFileViewPage(p); });
}

void OptionsModule::OpenOptions(int command)
{
    if (!COptionsDialog::Run(host, command) || !COptionsDialog::editorSettingsApplied)
        return;
    // The open documents take up the new view flags, edge, current-line
    // and indentation settings.
    for (DocumentWindow* doc : host.Documents()) {
        if (CTextView* view = doc ? doc->TextView() : nullptr) {
            view->ApplyViewFlags();
            view->RestyleView();
        }
    }
}
