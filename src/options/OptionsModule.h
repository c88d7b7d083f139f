#pragma once
// The Options dialog. Registers the Options command and the commands that
// open the dialog at a page, and adds this module's option pages. (The
// interface language is installed by the program's entry before any window
// is built.)
#include <QObject>
#include "host/OptionPage.h"

class FrameHost;

class OptionsModule : public QObject {
    Q_OBJECT
public:
    OptionsModule(FrameHost& host, QObject* parent);

    // Page order values (host/OptionPage.h); kept under these names for the
    // modules that use them.
    enum PageOrder {
        OrderGeneral = optionorder::General, OrderDocument = optionorder::Document, OrderEdit = optionorder::Edit,
        OrderFont = optionorder::Font, OrderColor = optionorder::Color, OrderKey = optionorder::Key,
        OrderFavorite = optionorder::Favorite, OrderMacro = optionorder::Macro, OrderTool = optionorder::Tool,
        OrderLanguage = optionorder::Language, OrderUpdate = optionorder::Update,
        OrderFileWindow = optionorder::FileWindow,
    };

    // Opens the dialog at the page of `command`.
    void OpenOptions(int command);

private:
    FrameHost& host;
};
