#pragma once
// The Options dialog: the page list on the left, the selected page under a
// painted header on the right, OK / Cancel / Apply below. The pages are the
// ones modules added with FrameHost::AddOptionPage, in their order. A page
// is read (Load) the first time it is shown; only pages that were shown
// apply, in list order, at Apply and OK. Values written by an Apply stay
// written when the dialog is cancelled afterwards.
#include <QDialog>
#include <QList>

class FrameHost;
class OptionPage;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QWidget;

class COptionsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 8;

    // Creates every page; `command` picks the first page (a page whose
    // PageCommand() equals it, else the first).
    COptionsDialog(FrameHost& host, int command, QWidget* parent);

    // Runs the dialog modally; true when it closed with OK.
    static bool Run(FrameHost& host, int command);

    int PageCount() const { return pages.size(); }
    OptionPage* Page(int index) const { return pages.value(index).page; }
    OptionPage* CurrentPage() const;
    int CurrentIndex() const { return current; }
    void ShowPage(int index);
    bool WasShown(int index) const { return pages.value(index).shown; }
    // Applies every shown page in list order, as one batch of settings
    // changes (announced once, when all pages have applied); false when a
    // page refused (the dialog then shows that page and says why; pages
    // before it have applied).
    bool ApplyPages();
    QString HeaderText() const;
    QPushButton* ApplyButton() const { return applyButton; }
    QListWidget* PageList() const { return list; }

    void accept() override;

private:
    struct Entry {
        OptionPage* page = nullptr;
        bool shown = false;
    };
    QList<Entry> pages;
    int current = -1;
    QListWidget* list = nullptr;
    QStackedWidget* area = nullptr;
    QWidget* header = nullptr;
    QPushButton* applyButton = nullptr;
};
