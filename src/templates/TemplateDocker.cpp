/*
 * Runs the Template pane: a combo box of group names above a list of the selected group's entries,
 * both filled from the TemplateStore the pane owns. Picking a group sets selectedGroup and reloads
 * the list. Enter or a double click passes a row index to InsertTemplate, which reads the content
 * by the row's stored ID, expands it and inserts it into the active text view. The Insert Template
 * popup copies the list's rows, so a row chosen there indexes the pane's list. Colours come from
 * the settings and are reapplied on show and when a repaint finds them changed.
 */
#include "templates/TemplateDocker.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "host/AppDialogs.h"
#include "host/DocumentWindow.h"
#include "host/FrameHost.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "config/StringTable.h"
#include "editor/TextView.h"
#include "templates/Expansion.h"
#include "templates/TemplateDialogs.h"

namespace {

using S = QsciScintillaBase;
// Each row keeps its database ID under this role; separator rows have empty text, so the ID is
// what identifies a row.
constexpr int kIdRole = Qt::UserRole;

// The templates the first-run database ships, listed in the interface
// language while they keep their shipped names (a renamed template shows
// its own name; names that are code, such as "if else", stay as they are).
QString ShownTemplateName(const QString& stored)
{
    // The match is exact and case-sensitive, so "file header" is shown as stored; the number
    // beside each name selects its translated text.
    static const struct { int id; const char* name; } kShipped[] = {
        {2550, "File header"}, {2551, "Include guard"}, {2552, "TODO comment"}, {2553, "Project"},
        {2554, "Executable"}, {2555, "Library"}, {2556, "Tests"}, {2557, "Page"},
        {2558, "Stylesheet link"}, {2559, "Script"}, {2560, "Link"}, {2561, "Image"},
        {2562, "List"}, {2563, "Table"}, {2564, "Form"}, {2565, "Comment"},
        {2566, "Main guard"}, {2567, "Script folder"}, {2568, "Cleanup trap"},
    };
    for (const auto& s : kShipped)
        if (stored == QLatin1String(s.name))
            return TranslatedUiString(s.id, s.name);
    return stored;
}

void CopyRow(QListWidget* to, const QListWidgetItem* from)
{
    // Only the text and the ID are copied, so the popup's rows line up one to one with the pane's
    // list.
    auto* item = new QListWidgetItem(from->text(), to);
    item->setData(kIdRole, from->data(kIdRole));
}

} // namespace

// ---------------------------------------------------------------------------
// CAutoListBox

CAutoListBox::CAutoListBox(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("templatePopup"));
    setAccessibleName(QStringLiteral("Insert Template"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(2);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click and Enter both go through Choose, which reports the row and removes the popup.
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { Choose(row(item)); });
}

void CAutoListBox::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Choose(currentRow());
        return;
    case Qt::Key_Escape:
        // Esc removes the popup without choosing and gives focus back to its parent, the text
        // view.
        CloseLater();
        if (parentWidget())
            parentWidget()->setFocus();
        return;
    default:
        QListWidget::keyPressEvent(e);
    }
}

void CAutoListBox::focusOutEvent(QFocusEvent* e)
{
    QListWidget::focusOutEvent(e);
    // After Choose or Esc this does nothing, since closing is already set.
    CloseLater();
}

void CAutoListBox::Choose(int row)
{
    // The closing flag makes Choose and CloseLater act once: hiding a focused popup can produce a
    // focus-out, and that must not emit or delete a second time.
    if (closing)
        return;
    closing = true;
    hide();
    // Deletion waits for the event loop, so the popup is still alive while the handlers of chosen
    // run.
    emit chosen(row);
    deleteLater();
}

void CAutoListBox::CloseLater()
{
    if (closing)
        return;
    closing = true;
    hide();
    deleteLater();
}

// ---------------------------------------------------------------------------
// CTemplateDocker

CTemplateDocker::CTemplateDocker(FrameHost& host, const QString& databasePath, QWidget* parent)
    : QWidget(parent), host(host)
{
    setObjectName(QStringLiteral("templatePane"));
    setAccessibleName(QStringLiteral("Template"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("text-x-generic-template")));
    setMinimumSize(0, 0);

    groups = new QComboBox(this);
    groups->setObjectName(QStringLiteral("templateGroups"));
    groups->setAccessibleName(QStringLiteral("Template groups"));
    groups->setEditable(false);
    groups->setMaxVisibleItems(8);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("templateList"));
    list->setAccessibleName(QStringLiteral("Templates"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setUniformItemSizes(true);
    // The filter on the list catches Enter; the one on its viewport watches paints to pick up
    // changed colours.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    groups->setFont(host.GuiFont());
    list->setFont(host.GuiFont());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(groups);
    layout->addWidget(list, 1);

    menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("templateMenu"));
    // An entry with no text becomes a separator; every other entry's triggered handler passes its
    // command id to RunMenuCommand.
    const struct { int id; int textId; const char* text; } items[] = {
        {cmd::TemplateAdd, 2173, "Add Template"},
        {cmd::TemplateEdit, 2174, "Edit Template"},
        {cmd::TemplateDelete, 2175, "Delete Template"},
        {0, 0, nullptr},
        {cmd::TemplateGroupAdd, 2176, "Add &New Template Group"},
        {cmd::TemplateGroupDelete, 2177, "Delete &This Template Group"},
    };
    for (const auto& it : items) {
        if (!it.text) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(TranslatedUiString(it.textId, it.text));
        action->setData(it.id);
        const int id = it.id;
        connect(action, &QAction::triggered, this, [this, id] { RunMenuCommand(id); });
    }

    // Index -1 (no item) leaves selectedGroup as it was.
    connect(groups, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        selectedGroup = groups->itemText(index);
        LoadEntries();
    });
    connect(list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { InsertTemplate(list->row(item)); });
    connect(list, &QWidget::customContextMenuRequested, this, &CTemplateDocker::ShowContextMenu);

    ApplyColours();
    // A failed open only shows the message; LoadGroups still runs afterwards.
    if (!store.Open(databasePath))
        ui::Message(host.Window(), QMessageBox::NoIcon, TranslatedUiString(2169, "template.db is corrupted"));
    LoadGroups();
}

CTemplateDocker::~CTemplateDocker()
{
    store.Close();
}

bool CTemplateDocker::HasGroup() const
{
    return groups->currentIndex() >= 0;
}

void CTemplateDocker::LoadGroups(const QString& select)
{
    const QStringList names = store.ListGroups();
    // The requested group when it exists (the exact spelling first, since
    // "Beta" and "beta" are different groups), else the first one.
    int selected = names.isEmpty() ? -1 : 0;
    if (!select.isEmpty()) {
        // Example: with groups "Beta" and "beta", select "beta" takes index 1 exactly, while
        // "BETA" has no exact match and takes the first case-insensitive one, index 0. Escaping
        // and anchoring make "a.b" match only that whole literal name.
        int exact = names.indexOf(select);
        if (exact < 0)
            exact = names.indexOf(QRegularExpression(QRegularExpression::anchoredPattern(
                QRegularExpression::escape(select)), QRegularExpression::CaseInsensitiveOption));
        if (exact >= 0)
            selected = exact;
    }
    {
        // Blocking signals keeps clear and addItems from firing currentIndexChanged and reloading
        // the list at each step; selectedGroup is set by hand, and LoadEntries runs once below.
        const QSignalBlocker block(groups);
        groups->clear();
        groups->addItems(names);
        if (selected >= 0) {
            selectedGroup = names.at(selected);
            groups->setCurrentIndex(selected);
        }
    }
    // With no groups at all the previous name stays and simply lists nothing.
    LoadEntries();
}

void CTemplateDocker::LoadEntries()
{
    list->clear();
    if (selectedGroup.isEmpty())
        return;
    for (const TemplateEntry& e : store.ListEntries(selectedGroup)) {
        // Separator rows get empty text but keep their ID, so Edit and Delete still work on them.
        auto* item = new QListWidgetItem(e.gap == 1 ? QString() : ShownTemplateName(e.name), list);
        item->setData(kIdRole, e.id);
    }
}

void CTemplateDocker::InsertTemplate(int row)
{
    DocumentWindow* doc = host.ActiveDocument();
    if (!doc)
        return;
    CTextView* view = doc->TextView();
    if (!view)
        return;  // a hex view takes no templates
    // Focus moves to the view before the row is checked, so it goes there even when nothing is
    // inserted.
    view->setFocus();
    // No row (an empty list, nothing selected): nothing to insert, nothing to say.
    const QListWidgetItem* item = list->item(row);
    if (!item)
        return;
    const QVariant id = item->data(kIdRole);
    if (!id.isValid()) {
        ui::Message(this, QMessageBox::Critical, TranslatedUiString(2170, "no item data"));
        return;
    }
    const std::optional<QString> content = store.GetContent(selectedGroup, id.toLongLong());
    if (!content)
        return;
    // The macro context is taken from the active document at this moment; an expansion that yields
    // empty text inserts nothing.
    const QString text = ExpandTemplate(*content, view, ActiveMacroContext(host));
    if (!text.isEmpty())
        InsertTemplateText(view, text);
}

void CTemplateDocker::AddTemplate(const QString& initialContent)
{
    if (!HasGroup())
        return;
    // ID -1 puts the dialog in add mode, with initialContent in its content field.
    CEditTempDialog dialog(store, selectedGroup, -1, initialContent, window());
    if (dialog.Run() == QDialog::Accepted)
        LoadEntries();
}

void CTemplateDocker::EditTemplate()
{
    if (!HasGroup())
        return;
    const QListWidgetItem* item = list->currentItem();
    if (!item || !item->data(kIdRole).isValid())
        return;
    // In edit mode the dialog reads the entry from the store itself, so no content is passed.
    CEditTempDialog dialog(store, selectedGroup, item->data(kIdRole).toLongLong(), QString(), window());
    if (dialog.Run() == QDialog::Accepted)
        LoadEntries();
}

void CTemplateDocker::DeleteTemplate()
{
    if (!HasGroup())
        return;
    const QListWidgetItem* item = list->currentItem();
    if (!item || !item->data(kIdRole).isValid())
        return;
    const long long id = item->data(kIdRole).toLongLong();
    // Only Yes deletes; any other answer keeps the template.
    if (ui::Message(this, QMessageBox::Question,
                    FormatUi(TranslatedUiString(2171, "Are you sure to delete template: %s?"), {item->text()}),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    store.DeleteEntry(selectedGroup, id);
    LoadEntries();
}

void CTemplateDocker::AddGroup()
{
    CAddTempGroupDialog dialog(store, window());
    // The new name is passed on so LoadGroups selects it; a name that did not become a table is
    // not found, and the first group is selected.
    if (dialog.Run() == QDialog::Accepted)
        LoadGroups(dialog.GroupName());
}

void CTemplateDocker::DeleteGroup()
{
    if (!HasGroup())
        return;
    if (ui::Message(this, QMessageBox::Question,
                    FormatUi(TranslatedUiString(2172, "Are you sure to delete template group: '%s'?"), {selectedGroup}),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // No name is passed, so the first remaining group becomes selected.
    store.DropGroup(selectedGroup);
    LoadGroups();
}

void CTemplateDocker::RunMenuCommand(int id)
{
    switch (id) {
    case cmd::TemplateAdd: AddTemplate(); break;
    case cmd::TemplateEdit: EditTemplate(); break;
    case cmd::TemplateDelete: DeleteTemplate(); break;
    case cmd::TemplateGroupAdd: AddGroup(); break;
    case cmd::TemplateGroupDelete: DeleteGroup(); break;
    default: break;
    }
}

void CTemplateDocker::ShowContextMenu(const QPoint& pos)
{
    if (list->count() > 0) {
        // pos is in viewport coordinates, as indexAt expects; on an empty list the menu still
        // opens, with nothing selected.
        const QModelIndex index = list->indexAt(pos);
        // Below the last row the nearest row is the last one.
        list->setCurrentRow(index.isValid() ? index.row() : list->count() - 1);
    }
    menu->popup(list->viewport()->mapToGlobal(pos));
}

void CTemplateDocker::ShowInsertPopup(CTextView* view)
{
    if (!view)
        return;
    // Keeps at most one popup: an open one is hidden and deleted before the new one is built.
    if (popup) {
        popup->hide();
        popup->deleteLater();
        popup = nullptr;
    }
    // The group is re-read from the combo and the list reloaded, so the popup shows the current
    // entries and its row numbers match the list InsertTemplate reads.
    if (HasGroup())
        selectedGroup = groups->currentText();
    LoadEntries();

    auto* box = new CAutoListBox(view);
    box->setFont(host.GuiFont());
    box->setPalette(list->palette());
    for (int i = 0; i < list->count(); ++i)
        CopyRow(box, list->item(i));

    // Scintilla gives the caret's point in viewport coordinates, which are mapped into the view,
    // the popup's parent. Example: in a 400-wide view with the caret at x 300, 300 + 150 > 400, so
    // the popup moves to x 150; a negative result is clamped to 0.
    const long pos = view->Send(S::SCI_GETCURRENTPOS);
    const int x = int(view->Send(S::SCI_POINTXFROMPOSITION, 0, pos));
    const int y = int(view->Send(S::SCI_POINTYFROMPOSITION, 0, pos));
    QPoint at = view->viewport()->mapTo(view, QPoint(x, y));
    if (at.x() + kPopupWidth > view->width())
        at.rx() -= kPopupWidth;
    if (at.y() + kPopupHeight > view->height())
        at.ry() -= kPopupHeight;
    at.setX(qMax(0, at.x()));
    at.setY(qMax(0, at.y()));
    box->setGeometry(at.x(), at.y(), kPopupWidth, kPopupHeight);
    // The first row is preselected so Enter works at once.
    if (box->count() > 0)
        box->setCurrentRow(0);
    // The row comes from the popup but is looked up in the pane's list, which holds the same rows
    // in the same order.
    connect(box, &CAutoListBox::chosen, this, [this](int row) { InsertTemplate(row); });
    popup = box;
    box->show();
    box->raise();
    box->setFocus(Qt::PopupFocusReason);
}

void CTemplateDocker::ApplyColours()
{
    // The raw setting values are kept so eventFilter can tell when they change.
    appliedFore = Settings().templateFore;
    appliedBack = Settings().templateBack;
    const QColor fore = AppSettings::ColorFromRef(appliedFore);
    const QColor back = AppSettings::ColorFromRef(appliedBack);
    // The combo's drop-down view is coloured, not the closed combo itself.
    for (QWidget* w : {static_cast<QWidget*>(list), static_cast<QWidget*>(groups->view())}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Text, fore);
        p.setColor(QPalette::Base, back);
        w->setPalette(p);
    }
}

bool CTemplateDocker::eventFilter(QObject* watched, QEvent* event)
{
    // The colour page changes the settings and asks the frame to repaint:
    // pick the new colours up on the next paint.
    if (watched == list->viewport() && event->type() == QEvent::Paint &&
        (Settings().templateFore != appliedFore || Settings().templateBack != appliedBack))
        ApplyColours();
    // Enter inserts the current row and is consumed, so the list does not act on it as well.
    if (watched == list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            InsertTemplate(list->currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CTemplateDocker::showEvent(QShowEvent* e)
{
    // The colours may have changed on the options page while the pane was hidden.
    ApplyColours();
    QWidget::showEvent(e);
}
