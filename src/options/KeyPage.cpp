/*
 * Presents a shortcut editor: a tree of the frame's menu commands, the selected command's current
 * keys, and a field that captures a new key. Load builds the tree from the module's menus and
 * fills `records` (command id to at most kMaxKeysPerCommand entries) from the module's table.
 * OnAdd and OnRemove edit `records` and the visible list together and emit changed(); Apply
 * flattens `records` in tree order and passes them to the module's SaveKeyMap. CHotKeyEdit keeps
 * the flags and code of the last captured key, with a code of 0 meaning nothing captured yet.
 */
#include "options/KeyPage.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "host/AppDialogs.h"
#include "config/CommandIds.h"
#include "host/FrameHost.h"
#include "config/StringTable.h"
#include "options/KeysModule.h"

namespace {

// Holds a command id on command items; menu and submenu items have none, so toInt gives 0, which
// SelectedCommand and Apply read as no command.
constexpr int kCommandRole = Qt::UserRole;

// Commands the page offers: the menus' commands apart from the language
// list, the recent files and the Window menu's document list, whose items
// change with the configuration and the session.
bool Offered(const CommandRegistry& commands, int id)
{
    if (!commands.IsRegistered(id))
        return false;
    // Commands are excluded by the first id of their range, so every item of a listed range is
    // left out.
    const int first = commands.Range(id).first;
    return first != cmd::LanguageFirst && first != cmd::RecentFirst && first != cmd::WindowDocFirst &&
           first != cmd::FontPresetFirst;
}

QString UpToTab(const QString& text)
{
    // Drops the shortcut text after a tab, e.g. "Open\tCtrl+O" becomes "Open".
    const int tab = text.indexOf(QLatin1Char('\t'));
    return tab >= 0 ? text.left(tab) : text;
}

// A menu text as plain text: "&&" is an ampersand, a single "&" marks the
// mnemonic and goes.
QString WithoutMnemonic(const QString& text)
{
    // "Save &As && Exit" becomes "Save As & Exit"; a single trailing "&" is dropped.
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                out += QLatin1Char('&'), ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

bool IsModifierKey(int key)
{
    // Key_unknown and 0 count as modifiers so such presses only show the modifiers and capture
    // nothing.
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L ||
           key == Qt::Key_Hyper_R || key == Qt::Key_unknown || key == 0;
}

} // namespace

// ===========================================================================
// CHotKeyEdit

CHotKeyEdit::CHotKeyEdit(QWidget* parent) : QLineEdit(parent)
{
    // Read-only so the text is only ever set from captured keys.
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setText(QString());
}

bool CHotKeyEdit::HotKey(uint8_t* outFlags, uint16_t* outVk) const
{
    // Only modifiers pressed, or cleared: nothing to add, and the outputs stay untouched.
    if (!vk)
        return false;
    *outFlags = flags;
    *outVk = vk;
    return true;
}

void CHotKeyEdit::SetHotKey(uint8_t newFlags, uint16_t newVk)
{
    // FlagVirtKey is forced on so captured entries match the program's own entries.
    flags = uint8_t(newFlags | keymap::FlagVirtKey);
    vk = newVk;
    setText(vk ? keymap::AccelText(flags, vk) : QString());
}

void CHotKeyEdit::ClearHotKey()
{
    flags = 0;
    vk = 0;
    setText(QString());
}

bool CHotKeyEdit::event(QEvent* e)
{
    // Keys pressed here are captured, not taken as shortcuts of the window.
    if (e->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key to keyPressEvent instead of firing a
        // window shortcut, so pressing Ctrl+S here captures it rather than running the command.
        e->accept();
        return true;
    }
    return QLineEdit::event(e);
}

void CHotKeyEdit::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    const int key = e->key();
    if (IsModifierKey(key)) {
        // Only modifiers so far: show them, capture nothing yet.
        vk = 0;
        flags = keymap::FlagsFromModifiers(mods);
        // 0x30 is the main "0" key, so Ctrl+Shift gives "Ctrl+Shift+0" and chopping the last
        // character leaves "Ctrl+Shift+".
        QString partial = keymap::AccelText(flags, 0x30);
        partial.chop(1);
        setText(partial);
        return;
    }
    const uint16_t code = keymap::QtKeyToVk(Qt::Key(key), mods);
    // Keys without a virtual-key code are ignored, leaving the field as it was.
    if (!code)
        return;
    SetHotKey(keymap::FlagsFromModifiers(mods), code);
}

void CHotKeyEdit::keyReleaseEvent(QKeyEvent* e)
{
    // Clears the modifier-only text once all modifiers are released; a captured key stays shown.
    if (!vk && e->modifiers() == Qt::NoModifier)
        setText(QString());
}

// ===========================================================================
// CKeyPage

CKeyPage::CKeyPage(KeysModule& module, QWidget* parent) : OptionPage(parent), module(module)
{
    setObjectName(QStringLiteral("KeyPage"));
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("commandTree"));
    tree->setAccessibleName(QStringLiteral("Commands"));
    tree->setHeaderHidden(true);

    listLabel = new QLabel(TranslatedUiString(2215, "Current keys:"), this);
    keyList = new QListWidget(this);
    keyList->setObjectName(QStringLiteral("currentKeys"));
    keyList->setAccessibleName(QStringLiteral("Current keys"));
    listLabel->setBuddy(keyList);

    hotKeyLabel = new QLabel(TranslatedUiString(2216, "Press new shortcut"), this);
    hotKey = new CHotKeyEdit(this);
    hotKey->setObjectName(QStringLiteral("newShortcut"));
    hotKey->setAccessibleName(QStringLiteral("Press new shortcut"));
    hotKeyLabel->setBuddy(hotKey);

    addButton = new QPushButton(QStringLiteral("+"), this);
    addButton->setObjectName(QStringLiteral("addShortcut"));
    addButton->setAccessibleName(TranslatedUiString(2217, "Add shortcut"));
    addButton->setToolTip(addButton->accessibleName());
    removeButton = new QPushButton(QStringLiteral("-"), this);
    removeButton->setObjectName(QStringLiteral("removeShortcut"));
    removeButton->setAccessibleName(TranslatedUiString(2218, "Remove shortcut"));
    removeButton->setToolTip(removeButton->accessibleName());
    for (QPushButton* b : {addButton, removeButton}) {
        b->setAutoDefault(false);
        // Two "M" widths plus 16 pixels, enough for the one-character labels.
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 16);
    }

    auto* right = new QVBoxLayout;
    right->addWidget(listLabel);
    right->addWidget(keyList, 1);
    right->addWidget(hotKeyLabel);
    auto* row = new QHBoxLayout;
    row->addWidget(hotKey, 1);
    row->addWidget(addButton);
    row->addWidget(removeButton);
    right->addLayout(row);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree, 3);
    layout->addLayout(right, 2);

    connect(tree, &QTreeWidget::currentItemChanged, this, [this] { OnSelectionChanged(); });
    connect(addButton, &QPushButton::clicked, this, &CKeyPage::OnAdd);
    connect(removeButton, &QPushButton::clicked, this, &CKeyPage::OnRemove);
    // Runs last, after every widget it fills or enables exists.
    Load();
}

QString CKeyPage::Title() const { return TranslatedUiString(2214, "Key"); }

int CKeyPage::PageCommand() const { return cmd::OptionsKey; }

void CKeyPage::AddMenu(QTreeWidgetItem* parentItem, QMenu* menu)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        const QString text = UpToTab(a->text());
        if (QMenu* sub = a->menu()) {
            auto* branch = new QTreeWidgetItem(parentItem, {WithoutMnemonic(UpToTab(sub->title()))});
            AddMenu(branch, sub);
            // A submenu with no offered commands anywhere below it is removed.
            if (branch->childCount() == 0)
                delete branch;
            continue;
        }
        bool isInt = false;
        const int id = a->data().toInt(&isInt);
        if (text.isEmpty() || !isInt || !Offered(module.Host().Commands(), id))
            continue;
        auto* item = new QTreeWidgetItem(parentItem, {WithoutMnemonic(text)});
        item->setData(0, kCommandRole, id);
        // The first menu text wins when a command appears in several menus; OnAdd names the owner
        // of a key with it.
        if (!menuTexts.contains(id))
            menuTexts.insert(id, text);
        // Every offered command gets a list, so later lookups by a selected command always find
        // one.
        records.insert(id, {});
    }
}

void CKeyPage::Load()
{
    tree->clear();
    records.clear();
    menuTexts.clear();
    for (QMenu* menu : module.TopMenus()) {
        auto* root = new QTreeWidgetItem(tree, {WithoutMnemonic(UpToTab(menu->title()))});
        AddMenu(root, menu);
    }
    // Entries for commands not in the tree are dropped, and beyond kMaxKeysPerCommand a command's
    // further entries are dropped, in table order.
    for (const keymap::Accel& a : module.Table()) {
        auto it = records.find(a.command);
        if (it != records.end() && it->size() < keymap::kMaxKeysPerCommand)
            it->append(a);
    }
    hotKey->ClearHotKey();
    // The first top-level item is a menu, not a command, so the key controls start disabled.
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
    // Called directly as well, since an empty tree gives no selection signal.
    OnSelectionChanged();
}

QTreeWidgetItem* CKeyPage::ItemOf(int command) const
{
    // Walks the whole tree and returns the first item that carries the command.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, kCommandRole).toInt() == command)
            return *it;
    return nullptr;
}

int CKeyPage::SelectedCommand() const
{
    QTreeWidgetItem* item = tree->currentItem();
    return item ? item->data(0, kCommandRole).toInt() : 0;
}

void CKeyPage::FillList()
{
    keyList->clear();
    // value() gives an empty list for non-commands, so the list just empties.
    for (const keymap::Accel& a : records.value(SelectedCommand()))
        keyList->addItem(keymap::AccelText(a.flags, a.key));
}

void CKeyPage::OnSelectionChanged()
{
    const bool command = SelectedCommand() != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{listLabel, keyList, hotKeyLabel, hotKey, addButton, removeButton})
        w->setEnabled(command);
    FillList();
    // Focus goes to the capture field so the next key press is taken as a shortcut.
    if (command)
        hotKey->setFocus();
}

void CKeyPage::OnAdd()
{
    const int command = SelectedCommand();
    uint8_t flags = 0;
    uint16_t vk = 0;
    if (!command || !hotKey->HotKey(&flags, &vk))
        return;
    QVector<keymap::Accel>& keys = records[command];
    // At most kMaxKeysPerCommand keys per command, the same limit Load applies.
    if (keys.size() >= keymap::kMaxKeysPerCommand) {
        ui::Message(window(), QMessageBox::Critical,
                    FormatUi(LoadUiString(str::MaxShortcuts), {QString::number(keymap::kMaxKeysPerCommand)}));
        return;
    }
    const keymap::Accel added{uint8_t(flags | keymap::FlagVirtKey), vk, command};
    // Searches every command, the selected one included, so a key already held by the same command
    // is refused too.
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        for (const keymap::Accel& a : it.value()) {
            // SameKey compares only the modifier bits and the code, as Usable does.
            if (a.SameKey(added)) {
                ui::Message(window(), QMessageBox::Warning,
                            FormatUi(LoadUiString(str::ShortcutUsedBy), {menuTexts.value(it.key())}));
                hotKey->ClearHotKey();
                hotKey->setFocus();
                return;
            }
        }
    }
    // Appended at the end of both `keys` and the list, keeping list rows equal to indices in
    // `records`.
    keys.append(added);
    keyList->addItem(keymap::AccelText(added.flags, added.key));
    emit changed();
}

void CKeyPage::OnRemove()
{
    const int command = SelectedCommand();
    const int row = keyList->currentRow();
    // Relies on list rows matching `records` indices, as FillList and OnAdd keep them.
    if (!command || row < 0 || row >= records.value(command).size())
        return;
    records[command].remove(row);
    delete keyList->takeItem(row);
    emit changed();
}

bool CKeyPage::Apply(QString* reason)
{
    // Depth first, each node's children before the node itself.
    QVector<KeysModule::Record> ordered;
    // Post-order walk: a node's children before the node, menus in the tree's order.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
        const int id = item->data(0, kCommandRole).toInt();
        // Menu and submenu items carry no id and add nothing.
        if (id)
            ordered.append({id, records.value(id)});
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i));
    // Any failure text from saving is passed back through `reason`.
    return module.SaveKeyMap(ordered, reason);
}
