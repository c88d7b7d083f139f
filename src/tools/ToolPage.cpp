/*
 * An options page that edits a list of tool records. Load reads them through `read` into the
 * working list `tools`, keeps a snapshot in `stored`, and fills `origin` with each row's index in
 * that snapshot (-1 for rows added here). The edit fields show the record at `shown`; StoreCurrent
 * copies them back, and it runs before every row change, add, move and Apply so no edits are lost.
 * Apply merges shortcuts from the table as it is now, writes through `write`, and on success makes
 * the working list the new snapshot.
 */
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

#include "tools/ToolPage.h"
#include "tools/ToolNames.h"

#include "config/CommandIds.h"
#include "config/StringTable.h"

namespace {
// The object name is the numeric id; the accessible name copies the translated tooltip, so
// text-less arrow buttons are still named.
QToolButton* SmallButton(QWidget* parent, int id, const QString& text, int tipId, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::number(id));
    b->setText(text);
    b->setToolTip(TranslatedUiString(tipId, name));
    b->setAccessibleName(b->toolTip());
    return b;
}
// Entry i labels box flag[i], whose bit in ToolRecord::flags is 1 << i.
const char* const kFlagTexts[7] = {
    "Execute in command window", "Only execute if exist open files", "Auto expand command window",
    "Before execute, prompt save if modified", "After execute, reload if modified", "Run as batch file",
    "Wait command terminate"};
} // namespace

CToolPage::CToolPage(Reader read, Writer write, QWidget* parent)
    : OptionPage(parent), read(std::move(read)), write(std::move(write))
{
    setObjectName(QStringLiteral("page%1").arg(kDialogId));
    setWindowTitle(QStringLiteral("Tool"));
    auto* layout = new QGridLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    add = SmallButton(this, 1105, QStringLiteral("+"), 2410, "New");
    remove = SmallButton(this, 1106, QStringLiteral("-"), 2151, "Delete");
    up = SmallButton(this, 1107, QString(), 2152, "Move up");
    down = SmallButton(this, 1108, QString(), 2153, "Move down");
    // SmallButton always creates a QToolButton, so the cast is what reaches setArrowType.
    static_cast<QToolButton*>(up)->setArrowType(Qt::UpArrow);
    static_cast<QToolButton*>(down)->setArrowType(Qt::DownArrow);
    for (QAbstractButton* b : {add, remove, up, down})
        bar->addWidget(b);
    layout->addLayout(bar, 0, 0, 1, 3);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("1017"));
    list->setAccessibleName(QStringLiteral("Tools"));
    list->setStyleSheet(QStringLiteral("QListWidget { background: rgb(245, 245, 245); }"));
    layout->addWidget(list, 1, 0, 1, 3);

    name = Edit(1207);
    command = Edit(1209);
    dir = Edit(1213);
    filters = Edit(1208);
    auto* commandButton = SmallButton(this, 1210, QStringLiteral("..."), 2406, "Choose program");
    auto* macroButton = SmallButton(this, 1212, QStringLiteral(">"), 2407, "Insert macro");
    auto* dirButton = SmallButton(this, 1214, QStringLiteral("..."), 2029, "Choose folder");
    layout->addWidget(Label(1206, "Name:", name), 2, 0);
    layout->addWidget(name, 2, 1, 1, 2);
    layout->addWidget(Label(1211, "Command:", command), 3, 0);
    auto* commandRow = new QHBoxLayout;
    commandRow->addWidget(command, 1);
    commandRow->addWidget(commandButton);
    commandRow->addWidget(macroButton);
    layout->addLayout(commandRow, 3, 1, 1, 2);
    layout->addWidget(Label(1215, "Initial Directory:", dir), 4, 0);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(dir, 1);
    dirRow->addWidget(dirButton);
    layout->addLayout(dirRow, 4, 1, 1, 2);
    auto* boxes = new QGridLayout;
    // Two boxes per row: i = 0..6 gives rows 0..3, and the seventh box sits alone at row 3, column
    // 0.
    for (int i = 0; i < 7; ++i) {
        flag[i] = Check(1220 + i, kFlagTexts[i]);
        boxes->addWidget(flag[i], i / 2, i % 2);
    }
    layout->addLayout(boxes, 5, 0, 1, 3);
    filtersLabel = Label(1216, "File extensions (*.h;*.c):", filters);
    layout->addWidget(filtersLabel, 6, 0);
    layout->addWidget(filters, 6, 1, 1, 2);

    // StoreCurrent runs while `shown` still names the row being left, so its edits land there
    // before ShowTool fills the fields from the new row.
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        StoreCurrent();
        ShowTool(row);
    });
    // Only the list label follows typing live; the record gets the name in StoreCurrent.
    connect(name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (QListWidgetItem* item = list->currentItem())
            item->setText(text);
    });
    // Only the first two flags gate other controls; UpdateControls re-derives their enabled state.
    for (QCheckBox* b : {flag[0], flag[1]})
        connect(b, &QCheckBox::toggled, this, &CToolPage::UpdateControls);
    connect(add, &QAbstractButton::clicked, this, [this] {
        StoreCurrent();
        ToolRecord t;
        t.name = TranslatedUiString(2408, "<New Tool>");
        t.dir = QStringLiteral("$(FILE_PATH)");
        t.flags = tool::RunInCommandWindow | tool::ExpandCommandWindow;
        tools.append(t);
        // -1 marks a row with no stored counterpart, so Apply never copies a shortcut onto it.
        origin.append(-1);
        list->addItem(t.name);
        // Selecting the new row fires currentRowChanged, which shows the new record in the fields.
        list->setCurrentRow(list->count() - 1);
        name->setFocus();
        name->selectAll();
        emit changed();
    });
    connect(remove, &QAbstractButton::clicked, this, [this] {
        const int row = list->currentRow();
        if (row < 0)
            return;
        // Because `tools` shrinks before the item is taken, a currentRowChanged fired by takeItem
        // must not store the fields; with `shown` at -1 StoreCurrent returns at once.
        shown = -1;   // the record goes; nothing to store back
        tools.remove(row);
        origin.remove(row);
        delete list->takeItem(row);
        list->setCurrentRow(list->count() ? 0 : -1);
        ShowTool(list->currentRow());
        emit changed();
    });
    auto move = [this](int by) {
        const int row = list->currentRow();
        const int to = row + by;
        // Moving the first row up (to = -1) or the last row down does nothing.
        if (row < 0 || to < 0 || to >= list->count())
            return;
        StoreCurrent();
        // The list items move by take and insert, which can fire currentRowChanged; with `shown`
        // at -1 the fields are not written into the swapped record.
        shown = -1;
        tools.swapItemsAt(row, to);
        origin.swapItemsAt(row, to);
        QListWidgetItem* item = list->takeItem(row);
        list->insertItem(to, item);
        list->setCurrentRow(to);
        emit changed();
    };
    connect(up, &QAbstractButton::clicked, this, [move] { move(-1); });
    connect(down, &QAbstractButton::clicked, this, [move] { move(1); });
    connect(commandButton, &QToolButton::clicked, this, [this] {
        // A chosen program replaces the whole command text; cancelling leaves it unchanged.
        const QString file = QFileDialog::getOpenFileName(window(), QString(), QString(), TranslatedUiString(2409, "Executable Files (*)"));
        if (!file.isEmpty()) {
            command->setText(file);
            emit changed();
        }
    });
    connect(macroButton, &QToolButton::clicked, this, [this, macroButton] {
        QMenu menu(this);
        for (const char* m : {"$(FILE)", "$(FILENAME)", "$(FILE_PATH)", "$(FILE_BASE)", "$(FILE_EXT)", "$(LINE)"})
            menu.addAction(QString::fromLatin1(m));
        // The menu opens at the button's right edge; QLineEdit::insert puts the macro at the
        // cursor, replacing any selection.
        if (QAction* chosen = menu.exec(macroButton->mapToGlobal(QPoint(macroButton->width(), 0)))) {
            command->insert(chosen->text());
            emit changed();
        }
    });
    connect(dirButton, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(window(), QString(), dir->text());
        if (!folder.isEmpty()) {
            dir->setText(folder);
            emit changed();
        }
    });
    // The title is translated now: the dialog lists pages before showing them.
    TranslateDialog(this, kDialogId);
}

QString CToolPage::Title() const
{
    return windowTitle();
}

int CToolPage::PageCommand() const
{
    return cmd::OptionsTool;
}

// textEdited fires only on user edits, not on setText, so filling the fields in ShowTool does not
// report a change.
QLineEdit* CToolPage::Edit(int id)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(id));
    connect(edit, &QLineEdit::textEdited, this, &OptionPage::changed);
    return edit;
}

// The buddy gets an accessible name from the label only if it has none: "Name:" becomes "Name".
QLabel* CToolPage::Label(int id, const char* text, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setObjectName(QString::number(id));
    label->setBuddy(buddy);
    if (buddy && buddy->accessibleName().isEmpty())
        buddy->setAccessibleName(QString::fromUtf8(text).remove('&').remove(':'));
    return label;
}

QCheckBox* CToolPage::Check(int id, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    box->setObjectName(QString::number(id));
    box->setAccessibleName(QString::fromUtf8(text).remove('&'));
    connect(box, &QCheckBox::toggled, this, &OptionPage::changed);
    return box;
}

// The signal blocker keeps currentRowChanged from calling StoreCurrent on stale fields while the
// list is rebuilt; it stays in force to the end, so ShowTool is called directly.
void CToolPage::Load()
{
    TranslateDialog(this, kDialogId);
    tools = read ? read() : QVector<ToolRecord>();
    stored = tools;
    origin.clear();
    for (int i = 0; i < tools.size(); ++i)
        origin.append(i);
    shown = -1;
    const QSignalBlocker block(list);
    list->clear();
    // Shipped tools read in the interface language; their stored names stay.
    for (const ToolRecord& t : tools)
        list->addItem(ShownToolName(t.name));
    list->setCurrentRow(tools.isEmpty() ? -1 : 0);
    ShowTool(list->currentRow());
}

// `filling` keeps StoreCurrent from running while the fields hold part old and part new values.
void CToolPage::ShowTool(int row)
{
    filling = true;
    const bool have = row >= 0 && row < tools.size();
    // Without a valid row a default record clears every field.
    const ToolRecord t = have ? tools[row] : ToolRecord();
    name->setText(ShownToolName(t.name));
    command->setText(t.command);
    dir->setText(t.dir);
    filters->setText(t.filters);
    // Without a tool the boxes show the flags a new tool starts with.
    const int flags = have ? t.flags : (tool::RunInCommandWindow | tool::RequireOpenFile);
    for (int i = 0; i < 7; ++i)
        flag[i]->setChecked((flags & (1 << i)) != 0);
    // `shown` names the row only once all fields hold its values.
    shown = have ? row : -1;
    filling = false;
    UpdateControls();
}

// Does nothing outside a valid shown row; bit i of the flags comes from box i.
void CToolPage::StoreCurrent()
{
    if (filling || shown < 0 || shown >= tools.size())
        return;
    ToolRecord& t = tools[shown];
    // An unedited translated name keeps the stored English name.
    t.name = StoredToolName(name->text(), t.name);
    t.command = command->text();
    t.dir = dir->text();
    t.filters = filters->text();
    int flags = 0;
    for (int i = 0; i < 7; ++i)
        if (flag[i]->isChecked())
            flags |= 1 << i;
    t.flags = flags;
}

// Flag 0 gates flag 2, and flag 1 gates flags 3 and 4 and the extension filter; Add stays enabled
// below tool::kMaxTools.
void CToolPage::UpdateControls()
{
    const int row = list->currentRow();
    const bool have = row >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{name, command, dir})
        w->setEnabled(have);
    for (QCheckBox* b : flag)
        b->setEnabled(have);
    flag[2]->setEnabled(have && flag[0]->isChecked());
    const bool needsFile = have && flag[1]->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{flag[3], flag[4], filters, filtersLabel})
        w->setEnabled(needsFile);
    add->setEnabled(tools.size() < tool::kMaxTools);
    remove->setEnabled(have);
    up->setEnabled(row > 0);
    down->setEnabled(have && row < list->count() - 1);
}

// Shortcuts are matched by each row's name in the snapshot against the table as read now: a row
// that came from a stored "Git status" takes the shortcut the table now gives "Git status", even
// if it was renamed here. Only the first name match counts.
bool CToolPage::Apply(QString* reason)
{
    StoreCurrent();
    // Shortcuts as stored now: a shortcut the Key page gave a tool since this
    // page read the table is kept, whatever the tool is called here.
    if (read) {
        const QVector<ToolRecord> now = read();
        for (int i = 0; i < tools.size() && i < origin.size(); ++i) {
            if (origin[i] < 0 || origin[i] >= stored.size())
                continue;
            for (const ToolRecord& t : now)
                if (t.name == stored[origin[i]].name) {
                    tools[i].shortcut = t.shortcut;
                    break;
                }
        }
    }
    // A failed write leaves the stored tools as they were; the page keeps
    // its list and the dialog stays open with the reason, so nothing typed
    // is lost without the user knowing.
    if (write && !write(tools)) {
        if (reason)
            *reason = TranslatedUiString(2418, "The tools could not be saved.");
        return false;
    }
    // The store now holds the working list as it stands.
    stored = tools;
    // The working list now equals the snapshot, so each row is its own origin.
    for (int i = 0; i < origin.size(); ++i)
        origin[i] = i;
    return true;
}
