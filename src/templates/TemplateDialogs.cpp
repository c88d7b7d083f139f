/*
 * Builds the two template dialogs and their shared helpers. Run on either dialog goes through
 * RunDialog, which passes the dialog to templateDialogHook when one is set and otherwise runs it
 * modally. OK is wired to each dialog's own OnOk, which checks the input, writes through the
 * TemplateStore given to the constructor and only then accepts, while Cancel rejects directly. The
 * store is held by reference, so it must outlive the dialog.
 */
#include "templates/TemplateDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "host/AppDialogs.h"
#include "config/StringTable.h"
#include "templates/TemplateStore.h"

// Empty by default; once assigned, Run on both dialogs returns what it returns and exec() is not
// called.
std::function<int(QDialog* dialog)> templateDialogHook;

namespace {

int RunDialog(QDialog* dialog)
{
    if (templateDialogHook)
        return templateDialogHook(dialog);
    return dialog->exec();
}

// Drops blanks and tabs at both ends (nothing else counts as blank here).
QString TrimBlanks(const QString& text)
{
    int begin = 0, end = text.size();
    // Only space and tab count, so a line break ends the trim: "  name \n" gives "name \n".
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Only rejected is connected here; accepted is left to each dialog so its OnOk can validate and
// keep the dialog open. The object names let the buttons be looked up by name.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

// ---------------------------------------------------------------------------

CAddTempGroupDialog::CAddTempGroupDialog(TemplateStore& store, QWidget* parent) : QDialog(parent), store(store)
{
    setObjectName(QStringLiteral("addTemplateGroupDialog"));
    setWindowTitle(TranslatedUiString(2160, "Add Template Group"));
    auto* form = new QFormLayout;
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("groupName"));
    nameEdit->setAccessibleName(QStringLiteral("Group name"));
    // Caps typing at 63 characters; the limit kMaxGroupName is checked in OnOk after trimming.
    nameEdit->setMaxLength(63);
    auto* label = new QLabel(TranslatedUiString(2161, "&Name: "), this);
    label->setBuddy(nameEdit);
    form->addRow(label, nameEdit);
    auto* buttons = OkCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddTempGroupDialog::OnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    nameEdit->setFocus();
}

int CAddTempGroupDialog::Run()
{
    return RunDialog(this);
}

void CAddTempGroupDialog::OnOk()
{
    const QString name = TrimBlanks(nameEdit->text());
    // A name of only blanks and tabs is cleared from the field, and the dialog stays open without
    // a message.
    if (name.isEmpty()) {
        nameEdit->clear();
        nameEdit->setFocus();
        return;
    }
    // The text is selected after the warning so the next keystroke replaces it.
    if (name.size() > kMaxGroupName) {
        ui::Message(this, QMessageBox::Warning,
                    FormatUi(TranslatedUiString(2162, "A template group name can have at most %d characters."), {QString::number(kMaxGroupName)}));
        nameEdit->setFocus();
        nameEdit->selectAll();
        return;
    }
    // The result of CreateGroup is not checked: the name is recorded and the dialog accepts either
    // way, so the pane reloads its groups.
    store.CreateGroup(name);
    groupName = name;
    accept();
}

// ---------------------------------------------------------------------------

CEditTempDialog::CEditTempDialog(TemplateStore& store, const QString& group, long long id,
                                 const QString& initialContent, QWidget* parent)
    : QDialog(parent), store(store), group(group), id(id)
{
    setObjectName(QStringLiteral("editTemplateDialog"));
    setWindowTitle(IsAddMode() ? LoadUiString(str::AddTemplate) : TranslatedUiString(2163, "Edit Template"));
    resize(420, 320);

    separator = new QCheckBox(TranslatedUiString(2164, "&Separator"), this);
    separator->setObjectName(QStringLiteral("separator"));
    separator->setAccessibleName(QStringLiteral("Separator"));
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("templateName"));
    nameEdit->setAccessibleName(QStringLiteral("Template name"));
    nameEdit->setMaxLength(kMaxTemplateName);
    contentEdit = new QPlainTextEdit(this);
    contentEdit->setObjectName(QStringLiteral("templateContent"));
    contentEdit->setAccessibleName(QStringLiteral("Template content"));
    contentEdit->setTabChangesFocus(false);
    contentEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* nameLabel = new QLabel(TranslatedUiString(2165, "&Name:"), this);
    nameLabel->setBuddy(nameEdit);
    auto* contentLabel = new QLabel(TranslatedUiString(2166, "&Content:"), this);
    contentLabel->setBuddy(contentEdit);

    auto* buttons = OkCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEditTempDialog::OnOk);
    connect(separator, &QCheckBox::toggled, this, &CEditTempDialog::UpdateEnabled);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(separator);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(nameEdit, 1);
    layout->addLayout(nameRow);
    layout->addWidget(contentLabel);
    layout->addWidget(contentEdit, 1);
    layout->addWidget(buttons);

    QString content = initialContent;
    if (!IsAddMode()) {
        // An entry the store cannot find leaves the box unchecked, the name empty and the content
        // as passed in.
        if (std::optional<TemplateEntry> entry = store.GetEntry(group, id)) {
            separator->setChecked(entry->gap == 1);
            nameEdit->setText(entry->name);
            content = entry->content;
        }
    }
    // The field shows line breaks; CR LF, lone CR and lone LF each make one.
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // CR LF is handled first; otherwise this pass would turn "a\r\nb" into two line breaks.
    // Example: "a\r\nb\rc" becomes "a\nb\nc".
    content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    contentEdit->setPlainText(content);
    // Sets the fields' enabled state whether or not setChecked above fired toggled, which it does
    // only when the box changed.
    UpdateEnabled();
    if (IsAddMode())
        nameEdit->setFocus();
    else
        contentEdit->setFocus();
}

int CEditTempDialog::Run()
{
    return RunDialog(this);
}

void CEditTempDialog::UpdateEnabled()
{
    // Both fields are disabled while Separator is checked; their text is kept and still saved.
    const bool on = !separator->isChecked();
    nameEdit->setEnabled(on);
    contentEdit->setEnabled(on);
}

void CEditTempDialog::OnOk()
{
    const bool isSeparator = separator->isChecked();
    // The name is cut to kMaxTemplateName, while a content that is too long is refused below.
    const QString name = nameEdit->text().left(kMaxTemplateName);
    QString content = contentEdit->toPlainText();
    // The conversion comes before the length check, so each line break counts twice: "a\nb\nc" is
    // 5 characters in the field and 7 when stored.
    content.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (name.isEmpty() && !isSeparator) {
        ui::Message(this, QMessageBox::NoIcon, TranslatedUiString(2167, "Template name cannot be empty."));
        nameEdit->setFocus();
        return;
    }
    if (content.size() > kMaxTemplateContent) {
        // Refused rather than cut, so nothing the user typed is lost silently.
        ui::Message(this, QMessageBox::Warning,
                    FormatUi(TranslatedUiString(2168, "A template can hold at most %d characters; this one has %d."),
                             {QString::number(kMaxTemplateContent), QString::number(content.size())}));
        contentEdit->setFocus();
        return;
    }
    // Gap 1 marks a separator row, which the pane lists with empty text.
    const int gap = isSeparator ? 1 : 0;
    // The store's result is not checked; every case that gets this far accepts.
    if (IsAddMode())
        store.AddEntry(group, gap, name, content);
    else
        store.UpdateEntry(group, id, gap, name, content);
    accept();
}
