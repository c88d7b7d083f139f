/*
 * The options page that edits the favourite folders as a list. Load fills the list from
 * favorites::Read and selects the first row. Every edit acts on the list items at once and emits
 * changed: the toolbar adds, deletes and reorders rows, and the path field and its folder chooser
 * rewrite the current row. Apply hands the rows, in list order, to favorites::Write, which skips
 * empty or line-break paths and keeps only the first 100. UpdateButtons must follow each change of
 * row or count so the buttons and the field match the list.
 */
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>

#include "filepane/FavPage.h"

#include "config/CommandIds.h"
#include "config/StringTable.h"
#include "filepane/Favorites.h"

namespace {
// Makes one small toolbar button. Its object name is the numeric id as text, its tool tip is
// string tipId (name as the built-in text), and its accessible name repeats that tip.
QToolButton* Tool(QWidget* parent, int id, QStyle::StandardPixmap icon, int tipId, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::number(id));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(14, 14));
    b->setFixedSize(20, 20);
    b->setToolTip(TranslatedUiString(tipId, name));
    b->setAccessibleName(b->toolTip());
    return b;
}
} // namespace

CFavPage::CFavPage(QWidget* parent) : OptionPage(parent)
{
    // With kDialogId 13 the page is named "page13".
    setObjectName(QStringLiteral("page%1").arg(kDialogId));
    setWindowTitle(QStringLiteral("Favorite"));
    auto* layout = new QGridLayout(this);
    auto* tools = new QHBoxLayout;
    tools->addStretch(1);
    add = Tool(this, 1105, QStyle::SP_FileDialogNewFolder, 2150, "Add");
    remove = Tool(this, 1106, QStyle::SP_DialogDiscardButton, 2151, "Delete");
    up = Tool(this, 1107, QStyle::SP_ArrowUp, 2152, "Move up");
    down = Tool(this, 1108, QStyle::SP_ArrowDown, 2153, "Move down");
    for (QAbstractButton* b : {add, remove, up, down})
        tools->addWidget(b);
    layout->addLayout(tools, 0, 0, 1, 3);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("120"));
    list->setAccessibleName(QStringLiteral("Favorites"));
    list->setStyleSheet(QStringLiteral("QListWidget { background: #F5F5F5; }"));
    layout->addWidget(list, 1, 0, 1, 3);
    path = new QLineEdit(this);
    path->setObjectName(QStringLiteral("123"));
    // textEdited comes only from typing, never from setText, so filling the field from a row does
    // not mark the page changed.
    connect(path, &QLineEdit::textEdited, this, &OptionPage::changed);
    auto* browseButton = new QToolButton(this);
    browseButton->setObjectName(QStringLiteral("122"));
    browseButton->setText(QStringLiteral("..."));
    browseButton->setAccessibleName(TranslatedUiString(2029, "Choose folder"));
    browseButton->setToolTip(browseButton->accessibleName());
    browse = browseButton;
    auto* pathLabel = new QLabel(QStringLiteral("&Path:"), this);
    pathLabel->setObjectName(QStringLiteral("121"));
    pathLabel->setBuddy(path);
    path->setAccessibleName(QStringLiteral("Path"));
    layout->addWidget(pathLabel, 2, 0);
    layout->addWidget(path, 2, 1);
    layout->addWidget(browseButton, 2, 2);

    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        // The field's signals stay blocked while it takes the text of the newly selected row; row
        // is -1 when the list is empty or cleared, which empties the field.
        const QSignalBlocker block(path);
        path->setText(row >= 0 ? list->item(row)->text() : QString());
        UpdateButtons();
    });
    // Typing rewrites the current row at once, so Apply reads the typed text from the list; with
    // no current row the typing is kept nowhere.
    connect(path, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (QListWidgetItem* item = list->currentItem())
            item->setText(text);
    });
    connect(browseButton, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(window(), QString(), path->text());
        // A cancelled chooser returns an empty string, and a choice made with no current row is
        // dropped; neither emits changed.
        if (!folder.isEmpty() && list->currentItem()) {
            path->setText(folder);
            list->currentItem()->setText(folder);
            emit changed();
        }
    });
    connect(add, &QAbstractButton::clicked, this, [this] {
        // Unless the user edits it, this placeholder text is the path that Apply stores.
        list->addItem(TranslatedUiString(2149, "<New Favorite Path>"));
        // Selecting the new last row fires currentRowChanged, which fills the field and runs
        // UpdateButtons; add turns off once the count reaches favorites::kMaxFavorites.
        list->setCurrentRow(list->count() - 1);
        path->setFocus();
        path->selectAll();
        emit changed();
    });
    connect(remove, &QAbstractButton::clicked, this, [this] {
        // The button is off without a current row, so a row is always taken here; the first row
        // then becomes current, or none when the list is now empty.
        delete list->takeItem(list->currentRow());
        list->setCurrentRow(list->count() ? 0 : -1);
        // Called here as well so the buttons follow the new count even when the current row number
        // stays the same.
        UpdateButtons();
        emit changed();
    });
    // Swaps by taking the row out and inserting it at the target. Example: row 2, by -1, gives to
    // 1. A move past either end is ignored.
    auto move = [this](int by) {
        const int row = list->currentRow();
        const int to = row + by;
        if (row < 0 || to < 0 || to >= list->count())
            return;
        list->insertItem(to, list->takeItem(row));
        list->setCurrentRow(to);
        emit changed();
    };
    connect(up, &QAbstractButton::clicked, this, [move] { move(-1); });
    connect(down, &QAbstractButton::clicked, this, [move] { move(1); });
    // The title is translated now: the dialog lists pages before showing them.
    TranslateDialog(this, kDialogId);
}

QString CFavPage::Title() const
{
    return windowTitle();
}

int CFavPage::PageCommand() const
{
    return cmd::OptionsFavorites;
}

void CFavPage::UpdateButtons()
{
    const int row = list->currentRow();
    // The limit matches the number of keys the settings section holds.
    add->setEnabled(list->count() < favorites::kMaxFavorites);
    remove->setEnabled(row >= 0);
    up->setEnabled(row > 0);
    // Down needs a row below: with 3 rows, row 2 is the last and leaves it off.
    down->setEnabled(row >= 0 && row < list->count() - 1);
    path->setEnabled(row >= 0);
    browse->setEnabled(row >= 0);
}

void CFavPage::Load()
{
    // Translated again on each load, before the list is refilled.
    TranslateDialog(this, kDialogId);
    list->clear();
    list->addItems(favorites::Read());
    list->setCurrentRow(list->count() ? 0 : -1);
    UpdateButtons();
}

// The rows go out in list order; favorites::Write numbers them from "1", so the order set here is
// the order of the keys.
bool CFavPage::Apply(QString* reason)
{
    QStringList paths;
    for (int i = 0; i < list->count(); ++i)
        paths << list->item(i)->text();
    // On failure the reason text is given only to a caller that asked for it, and the page reports
    // failure.
    if (!favorites::Write(paths)) {
        if (reason)
            *reason = TranslatedUiString(2154, "The favorites could not be saved.");
        return false;
    }
    return true;
}
