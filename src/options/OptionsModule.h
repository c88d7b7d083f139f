#pragma once
// The Options dialog and the interface language. Registers the Options
// command and the commands that open the dialog at a page, adds this
// module's option pages, and at start-up installs the translation file the
// settings name (translating the main menu bar once).
#include <QObject>

class FrameHost;

class OptionsModule : public QObject {
    Q_OBJECT
public:
    OptionsModule(FrameHost& host, QObject* parent);

    // Page order values; other modules' pages slot in between
    // (Key 60, Favorite 70, Tool 90).
    enum PageOrder {
        OrderGeneral = 10, OrderDocument = 20, OrderEdit = 30, OrderFont = 40, OrderColor = 50,
        OrderKey = 60, OrderFavorite = 70, OrderMacro = 80, OrderTool = 90, OrderLanguage = 100,
        OrderUpdate = 110, OrderFileWindow = 120,
    };

    // Opens the dialog at the page of `command` and, after OK with an Edit
    // page apply, restyles the open documents.
    void OpenOptions(int command);

private:
    FrameHost& host;
};
