#pragma once
// The Key page of the options dialog: the main menu's commands as a tree,
// the selected command's shortcuts, a key-capture field, "+" to add the
// captured key (at most 10 per command; a key that another command already
// has is refused, naming that command) and "-" to remove the selected one.
// Apply writes keymap.key and the tools' shortcuts through KeysModule.
#include <QHash>
#include <QLineEdit>
#include <QVector>

#include "host/OptionPage.h"
#include "options/KeyMap.h"

class KeysModule;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// A field that shows the key pressed in it with its modifiers instead of
// typing it. Tab and Shift+Tab alone still move the focus.
class CHotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CHotKeyEdit(QWidget* parent = nullptr);
    // The captured key; false when there is none.
    bool HotKey(uint8_t* flags, uint16_t* vk) const;
    void SetHotKey(uint8_t flags, uint16_t vk);
    void ClearHotKey();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    uint8_t flags = 0;
    uint16_t vk = 0;
};

class CKeyPage : public OptionPage {
    Q_OBJECT
public:
    CKeyPage(KeysModule& module, QWidget* parent);

    QString Title() const override;
    int PageCommand() const override;
    void Load() override;
    bool Apply(QString* reason) override;

    // The controls, for tests.
    QTreeWidget* Tree() const { return tree; }
    QListWidget* KeyList() const { return keyList; }
    CHotKeyEdit* HotKeyField() const { return hotKey; }
    QPushButton* AddButton() const { return addButton; }
    QPushButton* RemoveButton() const { return removeButton; }
    // The tree item of a command (the first one), or null.
    QTreeWidgetItem* ItemOf(int command) const;
    // The shortcuts the page holds for a command.
    QVector<keymap::Accel> KeysOf(int command) const { return records.value(command); }

    void OnAdd();
    void OnRemove();

private:
    void AddMenu(QTreeWidgetItem* parentItem, QMenu* menu);
    void OnSelectionChanged();
    void FillList();
    int SelectedCommand() const;

    KeysModule& module;
    QTreeWidget* tree = nullptr;
    QLabel* listLabel = nullptr;
    QListWidget* keyList = nullptr;
    QLabel* hotKeyLabel = nullptr;
    CHotKeyEdit* hotKey = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    // Per command: its shortcuts, and its menu text up to the tab.
    QHash<int, QVector<keymap::Accel>> records;
    QHash<int, QString> menuTexts;
};
