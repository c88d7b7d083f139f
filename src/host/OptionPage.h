#pragma once
// One page of the options dialog, owned by the module whose settings it
// edits. The dialog reads a page when it is shown, and calls Apply for OK
// and Apply; a page writes its settings there and nowhere else.
#include <QWidget>

// Where each page stands in the dialog's list; a module adds its page with
// its value (FrameHost::AddOptionPage).
namespace optionorder {
enum : int {
    General = 10, Document = 20, Edit = 30, Font = 40, Color = 50, Key = 60, Favorite = 70, Macro = 80,
    Tool = 90, LanguageServer = 95, VersionControl = 97, Language = 100, Update = 110, FileWindow = 120,
};
}

class OptionPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The page list's text and the painted header's text.
    virtual QString Title() const = 0;
    // The options command (Options .. OptionsPageLast) that opens the dialog
    // at this page; 0 when no command opens it directly.
    virtual int PageCommand() const { return 0; }
    // Reads the current settings into the controls.
    virtual void Load() = 0;
    // Writes the controls back; false with `reason` filled keeps the dialog
    // open on this page.
    virtual bool Apply(QString* reason) = 0;

signals:
    // Something changed on the page (enables Apply).
    void changed();
};
