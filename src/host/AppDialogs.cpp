/*
 * Builds the shell's dialogs: message boxes, the save-modified list, the Open and Save As file
 * dialogs and the About box. Each function that asks a question first checks its hook. When a hook
 * is set it returns the hook's answer without building any widget, so the hooks must be assigned
 * before the call. DialogFilters turns "FILTER" settings lines into Qt's "Description (patterns)"
 * form, falling back to a built-in string, and its result feeds the file dialogs. Texts come from
 * the string table, either by symbolic id or by number with an untranslated fallback text.
 */
#include "host/AppDialogs.h"
#include "config/AppSettings.h"
#include "config/StringTable.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

// The hooks start empty; assigning one sends the matching dialog function to it instead of opening
// a window.
MessageHook messageHook;
SaveModifiedHook saveModifiedHook;
OpenDialogHook openDialogHook;
SaveAsHook saveAsHook;

void TranslateStandardButtons(QMessageBox* box)
{
    // The translation's dialog 0 holds the standard buttons' texts under the
    // platform's button numbers; the box's buttons are named by them so the
    // dialog translation finds them. Dialog 0's own title is not the box's.
    static const struct { QMessageBox::StandardButton button; int id; } kButtonIds[] = {
        {QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}, {QMessageBox::Abort, 3}, {QMessageBox::Retry, 4},
        {QMessageBox::Ignore, 5}, {QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Close, 8},
        {QMessageBox::Help, 9},
    };
    // Buttons the box lacks make button() return null and are skipped, so listing all nine
    // standard buttons works for any box.
    for (const auto& e : kButtonIds)
        if (QAbstractButton* b = box->button(e.button))
            b->setObjectName(QString::number(e.id));
    constexpr int kStandardButtonsDialog = 0;
    // TranslateDialog may replace the window title with dialog 0's title, so the caller's title is
    // saved here and restored after.
    const QString title = box->windowTitle();
    TranslateDialog(box, kStandardButtonsDialog);
    box->setWindowTitle(title);
}

QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton, const QString& caption)
{
    // isNull rather than isEmpty: only a default QString() takes the application title, and an
    // explicitly empty caption gives an untitled box. The hook receives this resolved title but
    // not defaultButton.
    const QString title = caption.isNull() ? LoadUiString(str::AppTitle) : caption;
    if (messageHook)
        return messageHook(icon, title, text, buttons);
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    TranslateStandardButtons(&box);
    // For a box built from standard buttons, exec returns the pressed button's StandardButton
    // value, which is what makes this cast valid.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// ---------------------------------------------------------------------------
// Save-modified dialog

QMessageBox::StandardButton SaveModifiedDialog(QWidget* parent, QVector<SaveModifiedItem>& items, bool allowCancel)
{
    QMessageBox::StandardButton answer;
    if (saveModifiedHook) {
        answer = saveModifiedHook(items, allowCancel);
    } else {
        // Every widget below is parented to the stack dialog and deleted with it, so `list` is
        // still readable after exec returns.
        QDialog dlg(parent);
        dlg.setObjectName("SaveModifiedDialog");
        dlg.setWindowTitle(LoadUiString(str::SaveModTitle));
        dlg.setSizeGripEnabled(true);
        auto* layout = new QVBoxLayout(&dlg);
        auto* label = new QLabel(LoadUiString(str::SaveModText), &dlg);
        layout->addWidget(label);
        auto* list = new QTreeWidget(&dlg);
        // Names the list by its control number, the same numbered-object-name convention
        // TranslateStandardButtons uses for buttons.
        list->setObjectName("1000");
        list->setProperty("controlId", 1000);
        list->setRootIsDecorated(false);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setHeaderLabels({LoadUiString(str::SaveModName), LoadUiString(str::SaveModDescription),
                               LoadUiString(str::SaveModLastModified)});
        for (const SaveModifiedItem& item : items) {
            auto* row = new QTreeWidgetItem(list);
            // An empty name marks an untitled document; its row shows string 2285, whose
            // untranslated text is "(New)".
            row->setText(0, item.name.isEmpty() ? TranslatedUiString(2285, "(New)") : item.name);
            row->setText(1, item.description);
            // Every row starts checked regardless of item.checked; after exec, the rows' check
            // states overwrite item.checked.
            row->setCheckState(0, Qt::Checked);
        }
        // The description column takes the spare width, and the name column is sized once to the
        // names just added.
        list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
        list->resizeColumnToContents(0);
        layout->addWidget(list);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* yes = new QPushButton(LoadUiString(str::SaveModYes), &dlg);
        auto* no = new QPushButton(LoadUiString(str::SaveModNo), &dlg);
        auto* cancel = new QPushButton(LoadUiString(str::SaveModCancel), &dlg);
        yes->setDefault(true);
        // A disabled Cancel cannot be clicked, but Escape or the close box still reject the
        // dialog, so the mapping below also covers that case.
        cancel->setEnabled(allowCancel);
        buttons->addWidget(yes);
        buttons->addWidget(no);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        // done(code) ends exec with a StandardButton value, so rc is Yes, No or Cancel, or
        // Rejected (0) from Escape or the close box.
        QObject::connect(yes, &QPushButton::clicked, &dlg, [&dlg] { dlg.done(QMessageBox::Yes); });
        QObject::connect(no, &QPushButton::clicked, &dlg, [&dlg] { dlg.done(QMessageBox::No); });
        QObject::connect(cancel, &QPushButton::clicked, &dlg, [&dlg] { dlg.done(QMessageBox::Cancel); });
        dlg.resize(600, 300);
        int rc = dlg.exec();
        answer = rc == QDialog::Rejected ? QMessageBox::Cancel : static_cast<QMessageBox::StandardButton>(rc);
        // Example: allowCancel is false and Escape is pressed. rc is Rejected, answer becomes
        // Cancel, and then No.
        if (answer == QMessageBox::Cancel && !allowCancel)
            answer = QMessageBox::No;
        // Rows were appended in items order and sorting is never enabled, so row i is items[i].
        for (int i = 0; i < items.size(); ++i)
            items[i].checked = list->topLevelItem(i)->checkState(0) == Qt::Checked;
    }
    // Whatever the button, unchecked rows leave the list.
    QVector<SaveModifiedItem> kept;
    // On the hook path this relies on the hook updating `checked`; items it leaves alone keep
    // their value, which is true by default.
    for (const SaveModifiedItem& item : items)
        if (item.checked)
            kept.append(item);
    items = kept;
    return answer;
}

// ---------------------------------------------------------------------------
// File dialogs

const QVector<EncodingChoice>& OpenEncodingChoices()
{
    // Built once on first use and returned by reference. OpenFilesDialog stores the combo index
    // into this list, so reordering the entries changes what a stored index selects.
    static const QVector<EncodingChoice> choices = {
        {"Automatic", 5}, {"Hex", 6}, {"ANSI", 0}, {"UTF-8", 3},
        {"UTF-8 NO BOM", 4}, {"UTF-16", 2}, {"UTF-16 Big Endian", 1},
    };
    return choices;
}

// The filter descriptions the first-run settings ship, shown in the
// interface language while the user keeps them as they are.
static QString ShownFilterName(const QString& description)
{
    // Matching is against the whole trimmed description and is case-sensitive. " Text Files" shows
    // string 2290, but "text files" and any reworded description come back as typed, untrimmed.
    static const struct { int id; const char* text; } kShipped[] = {
        {2289, "All Files"}, {2290, "Text Files"}, {2291, "C/C++ Files"}, {2292, "Web Files"},
        {2293, "Script Files"}, {2294, "Markup and Data Files"},
    };
    const QString trimmed = description.trimmed();
    for (const auto& s : kShipped)
        if (trimmed == QLatin1String(s.text))
            return TranslatedUiString(s.id, s.text);
    return description;
}

// Example: description "C Files (*.c)" with patterns "*.c; *.h;" gives "C Files (*.c *.h)". The
// old "(*.c)" is cut, the empty last part is skipped, and " *.h" is trimmed.
static QString QtFilter(QString description, QString patterns)
{
    description = description.trimmed();
    // A description that already names its patterns keeps the words only.
    int paren = description.lastIndexOf('(');
    // paren > 0 keeps a description that begins with "(" whole instead of cutting it to nothing.
    if (paren > 0 && description.endsWith(')'))
        description = description.left(paren).trimmed();
    QStringList list;
    for (QString p : patterns.split(';', Qt::SkipEmptyParts)) {
        p = p.trimmed();
        if (p == "*.*")
            p = "*";           // every file, also those without an extension
        if (!p.isEmpty())
            list << p;
    }
    // When no usable pattern remains, the filter still matches every file.
    if (list.isEmpty())
        list << "*";
    return description + " (" + list.join(' ') + ")";
}

QStringList DialogFilters(int maxChars)
{
    QStringList filters;
    QStringList lines;
    // When the section cannot be read, the fallbacks below supply the list.
    if (Settings().ReadSection("FILTER", lines)) {
        int used = 0;
        for (const QString& line : lines) {
            // Each line counts its length plus one separator. With maxChars 20 and lines of 9 and
            // 12 characters, the running total goes 10 and then 23, so only the first line is
            // used. Lines without "|" still count toward the total.
            used += line.size() + 1;
            if (used > maxChars)
                break;
            int bar = line.indexOf('|');
            if (bar < 0)
                continue;
            filters << QtFilter(ShownFilterName(line.left(bar)), line.mid(bar + 1));
        }
    }
    if (filters.isEmpty()) {
        // The string alternates descriptions and patterns separated by "|". A trailing unpaired
        // part is ignored, as is any pair with an empty description.
        QStringList parts = LoadUiString(str::AllFilesFilter).split('|');
        for (int i = 0; i + 1 < parts.size(); i += 2)
            if (!parts[i].isEmpty())
                filters << QtFilter(parts[i], parts[i + 1]);
    }
    if (filters.isEmpty())
        filters << TranslatedUiString(2287, "All Files (*)");
    return filters;
}

namespace {

// The detail view's size, type and date columns follow their contents: a
// long localized date or type name is not cut short.
void FitFileDialogColumns(QFileDialog& dlg)
{
    // Column 0, the name, keeps its mode. This search finds views only because both file dialogs
    // use Qt's own widget dialog rather than the native one.
    for (QTreeView* view : dlg.findChildren<QTreeView*>())
        for (int column = 1; column < view->header()->count(); ++column)
            view->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

} // namespace

OpenDialogResult OpenFilesDialog(QWidget* parent, const QString& startFolder, const QStringList& filters)
{
    if (openDialogHook)
        return openDialogHook(startFolder, filters);
    OpenDialogResult result;
    QFileDialog dlg(parent);
    // The widget dialog is needed here: the encoding list is placed in its grid layout, and
    // FitFileDialogColumns looks for its tree views.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setNameFilters(filters);
    if (!startFolder.isEmpty())
        dlg.setDirectory(startFolder);
    // Parented to dlg, so it still exists when its current data is read after exec.
    auto* combo = new QComboBox(&dlg);
    combo->setObjectName("encodingList");
    for (const EncodingChoice& c : OpenEncodingChoices())
        combo->addItem(c.request == 5 ? TranslatedUiString(2286, c.text) : QString::fromLatin1(c.text), c.request);
    int stored = Settings().Get(setting::EncodeTypeIndex);
    // A stored index past the end of the list falls back to the setting's default; with seven
    // entries, a stored 9 selects the default.
    if (stored >= combo->count())
        stored = setting::EncodeTypeIndex.def;
    combo->setCurrentIndex(stored);
    if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
        int row = grid->rowCount();
        auto* encodingLabel = new QLabel(TranslatedUiString(2280, "&Encoding:"), &dlg);
        // The buddy lets the label's mnemonic focus the list and gives the list its accessible
        // name from the label.
        encodingLabel->setBuddy(combo);
        grid->addWidget(encodingLabel, row, 0);
        grid->addWidget(combo, row, 1);
    }
    FitFileDialogColumns(dlg);
    // On cancel, `ok` stays false and the stored encoding index is left unchanged.
    if (dlg.exec() != QDialog::Accepted)
        return result;
    result.ok = true;
    result.files = dlg.selectedFiles();
    // The request comes from the item data, not from the index, so list order and request values
    // stay independent.
    result.request = combo->currentData().toInt();
    Settings().Set(setting::EncodeTypeIndex, combo->currentIndex());
    return result;
}

QString SaveAsDialog(QWidget* parent, const QString& initialPath, const QString& startFolder, const QStringList& filters)
{
    // The hook receives neither the parent nor the filters.
    if (saveAsHook)
        return saveAsHook(initialPath, startFolder);
    QFileDialog dlg(parent);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilters(filters);
    if (!startFolder.isEmpty())
        dlg.setDirectory(startFolder);
    if (!initialPath.isEmpty())
        dlg.selectFile(initialPath);
    FitFileDialogColumns(dlg);
    // An accepted dialog with no selection returns an empty string, the same as cancelling.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

// ---------------------------------------------------------------------------
// About box

QString ShortVersion()
{
    const QStringList parts = QString::fromLatin1(SCRIVLET_VERSION_STR).split('.');
    bool ok = parts.size() >= 2;
    QStringList out;
    for (int i = 0; i < 3 && ok; ++i) {
        int n = i < parts.size() ? parts[i].toInt(&ok) : 0;
        out << QString::number(n);
    }
    return ok ? out.join('.') : QStringLiteral("1.0");
}

void AboutDialog(QWidget* parent, std::function<void()> checkForUpdate)
{
    QDialog dlg(parent);
    // Numbered object names mark the dialog and its labels in the same convention the translation
    // lookups use for other dialogs.
    dlg.setObjectName("2");
    dlg.setProperty("resourceId", 2);
    dlg.setWindowTitle(TranslatedUiString(2281, "About Scrivlet"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* title = new QLabel(LoadUiString(str::AppTitle) + " " + ShortVersion(), &dlg);
    title->setObjectName("102");
    QFont f = QApplication::font();
    f.setPixelSize(21);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    layout->addWidget(title);
    const QString home = LoadUiString(str::HomePageAddress);
    // The escaped address fills both %1 places, the link target and its text; setOpenExternalLinks
    // opens it in the system browser when clicked.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(home.toHtmlEscaped()), &dlg);
    link->setObjectName("100");
    link->setOpenExternalLinks(true);
    layout->addWidget(link);
    layout->addWidget(new QLabel(TranslatedUiString(2282, "A text and source-code editor."), &dlg));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
    QPushButton* feedback = box->addButton(TranslatedUiString(2283, "&Feedback"), QDialogButtonBox::ActionRole);
    QPushButton* update = box->addButton(TranslatedUiString(2284, "Check for &Update"), QDialogButtonBox::ActionRole);
    QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(feedback, &QPushButton::clicked, &dlg, [] {
        QDesktopServices::openUrl(QUrl(LoadUiString(str::FeedbackAddress)));
    });
    // The callback is copied into the lambda and may be empty, in which case clicking does
    // nothing.
    QObject::connect(update, &QPushButton::clicked, &dlg, [checkForUpdate] {
        if (checkForUpdate)
            checkForUpdate();
    });
    layout->addWidget(box);
    if (parent) {
        // Centred with its real size: before it is laid out the dialog
        // reports a default size and would hang off the frame's centre.
        dlg.adjustSize();
        dlg.move(parent->window()->frameGeometry().center() - dlg.rect().center());
    }
    // The result is ignored, because OK and closing the box both just end it.
    dlg.exec();
}

} // namespace ui
