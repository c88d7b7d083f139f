#include "options/OptionsModule.h"

#include <QWidget>

#include "host/FrameHost.h"
#include "host/OptionPage.h"
#include "config/CommandIds.h"
#include "options/OptionPages.h"
#include "options/OptionsDialog.h"

OptionsModule::OptionsModule(FrameHost& host, QObject* parent) : QObject(parent), host(host)
{
    host.Commands().Register(cmd::Options, [this](int id, bool) { OpenOptions(id); })
        .Text("&Options").Help("Change the options\nOptions").Icon("preferences-system");
    // The Options dialog opened at a given page; Change Font/Color has its
    // own help (the Set Font button's menu offers it).
    auto open = [this](int id, bool) { OpenOptions(id); };
    host.Commands().RegisterRange(cmd::OptionsPageFirst, cmd::OptionsFontColor - 1, open);
    host.Commands().Register(cmd::OptionsFontColor, open).Help("Change fonts and colours\nChange Font/Color");
    host.Commands().RegisterRange(cmd::OptionsFontColor + 1, cmd::OptionsPageLast, open);

    // This module's own pages; the Key, Favorite, Tool and Update pages are
    // added by the modules whose settings they edit.
    host.AddOptionPage(optionorder::General, [](QWidget* p) { return new CGeneralPage(p); });
    host.AddOptionPage(optionorder::Document, [](QWidget* p) { return new CMDIPage(p); });
    host.AddOptionPage(optionorder::Edit, [](QWidget* p) { return new CEditPage(p); });
    host.AddOptionPage(optionorder::Font, [](QWidget* p) { return new CFontPage(p); });
    host.AddOptionPage(optionorder::Color, [](QWidget* p) { return new CColorPage(p); });
    host.AddOptionPage(optionorder::Macro, [](QWidget* p) { return new CMacroPage(p); });
    host.AddOptionPage(optionorder::Language, [](QWidget* p) { return new CMUIPage(p); });
    host.AddOptionPage(optionorder::FileWindow, [](QWidget* p) { return new CFileViewPage(p); });
}

void OptionsModule::OpenOptions(int command)
{
    // Every applied value takes effect as it is applied: the settings
    // announce the change and the frame, the documents and the panes follow.
    COptionsDialog::Run(host, command);
}
