#pragma once
// The Template pane: the template groups of scrivlet.db in a drop-down list
// and the selected group's templates in a list below it.
//
// Enter or a double click on a row inserts its template into the active
// document (macros expanded, indented like the caret's line, caret where the
// template's "|" was). A right click selects the row under the pointer (the
// last row when the pointer is below it) and opens the context menu: Add,
// Edit and Delete Template, Add New and Delete This Template Group. The pane
// owns its own connection to the database for its whole life; when the file
// cannot be opened it says "template.db is corrupted" once and works on with
// empty lists.
//
// The Insert Template popup (CAutoListBox) lists the selected group at the
// caret of a text view; Enter or a double click inserts, Esc or leaving it
// closes it. At most one exists at a time.
#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "templates/TemplateStore.h"

class CTextView;
class FrameHost;
class QComboBox;
class QMenu;

// The Insert Template popup: a list box at the caret, child of the text view.
class CAutoListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CAutoListBox(QWidget* parent);

signals:
    // The user picked a row (Enter or double click); the popup closes itself.
    void chosen(int row);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Choose(int row);
    void CloseLater();
    bool closing = false;
};

class CTemplateDocker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPopupWidth = 150;
    static constexpr int kPopupHeight = 200;

    // Opens the database at `databasePath`.
    CTemplateDocker(FrameHost& host, const QString& databasePath, QWidget* parent = nullptr);
    ~CTemplateDocker() override;

    TemplateStore& Store() { return store; }
    QComboBox* GroupList() const { return groups; }
    QListWidget* EntryList() const { return list; }
    QMenu* ContextMenu() const { return menu; }
    CAutoListBox* InsertPopup() const { return popup; }
    QString SelectedGroup() const { return selectedGroup; }

    // Refills the drop-down; `select` (case-insensitive) becomes the selected
    // group when it exists, else the first group.
    void LoadGroups(const QString& select = QString());
    // Refills the entry list from the selected group.
    void LoadEntries();

    // Inserts the template of `row` of the entry list into the active document.
    void InsertTemplate(int row);
    // Context-menu commands; each needs a selected group.
    void AddTemplate(const QString& initialContent = QString());
    void EditTemplate();
    void DeleteTemplate();
    void AddGroup();
    void DeleteGroup();
    // Runs one of the context menu's commands by its id (cmd::TemplateAdd...).
    void RunMenuCommand(int id);

    // Selects the row under `pos` (list viewport coordinates; the last row
    // when below it) and opens the context menu there.
    void ShowContextMenu(const QPoint& pos);
    // Opens the Insert Template popup at the caret of `view`.
    void ShowInsertPopup(CTextView* view);
    // Text and background colours from the settings (TemplateFore/TemplateBack).
    void ApplyColours();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    bool HasGroup() const;

    FrameHost& host;
    TemplateStore store;
    QComboBox* groups = nullptr;
    QListWidget* list = nullptr;
    QMenu* menu = nullptr;
    QPointer<CAutoListBox> popup;
    QString selectedGroup;
    uint32_t appliedFore = 0, appliedBack = 0;  // colours in use (0x00BBGGRR)
};
