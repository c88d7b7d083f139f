/*
 * Builds two modeless Qt dialogs: Find/Replace, which works on open documents, and Find in File,
 * which starts a folder search through the search module. Both take their starting state from the
 * one FindOptions in the settings and from their history lists. Before every action, CopyControls
 * writes the controls back into those options, and the action then hands off to the search
 * functions or to module.StartFindInFiles. Finish runs once per dialog, whether the dialog ends
 * through done, closeEvent or its destructor, and saves the histories. The regular-expression
 * arrow menus insert syntax pieces into a combo's line edit at the caret.
 */
#include "search/FindDialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "host/AppDialogs.h"
#include "host/FrameHost.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "config/StringTable.h"
#include "editor/TextView.h"
#include "search/DocumentSearch.h"
#include "search/FindView.h"
#include "search/SearchModule.h"

namespace search {
namespace {

// Every dialog reads and writes this one FindOptions, so a choice made in one dialog is what the
// next dialog and the search code see.
FindOptions& Options() { return Settings().findOptions; }

// NoInsert stops Enter from adding the typed text to the list, because the lists come only from
// the history objects through Fill. The line edit's length cap matches the left() cut that
// CopyControls applies to the same field.
QComboBox* MakeCombo(QWidget* parent, const char* name, const QString& accessible, int maxLength)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(26);
    combo->setMinimumContentsLength(30);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->lineEdit()->setMaxLength(maxLength);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setAccessibleName(accessible);
    return combo;
}

// On an empty editable combo, addItems selects the first entry and so replaces the edit text.
// Setting the text last keeps `text` even when it is not one of the entries.
void Fill(QComboBox* combo, const QStringList& entries, const QString& text)
{
    combo->clear();
    combo->addItems(entries);
    combo->setEditText(text);
}

// The object name gives each control a name that does not depend on its translated label. The
// accessible name is set only when one is passed, so check boxes and radio buttons keep the name
// Qt derives from their text.
template <typename T>
T* Named(T* w, const char* name, const QString& accessible = QString())
{
    w->setObjectName(QString::fromLatin1(name));
    if (!accessible.isEmpty())
        w->setAccessibleName(accessible);
    return w;
}

// The tooltip repeats the accessible name, so the bare ">" has a readable description both on
// hover and for assistive tools.
QToolButton* MakeArrow(QWidget* parent, const char* name, const QString& accessible)
{
    auto* b = Named(new QToolButton(parent), name, accessible);
    b->setText(QStringLiteral(">"));
    b->setToolTip(accessible);
    return b;
}

// Items of the regular-expression menus. The old syntax (ids 60-70) is
// offered when findflag::ClassicRegex is set; the modern one (ids 1550-1565,
// translated) otherwise.
struct RegexItem { int id; const char* text; const char* inserted; int caret; };   // caret -1: end
// The runs of blanks line the labels up after the syntax column. `caret` is the cursor's offset
// inside `inserted`: "[]" with caret 1 leaves the cursor between the brackets.
const RegexItem kClassicItems[] = {
    {60, ".             &Any Character", ".", -1},
    {61, "[]    &Character in Range", "[]", 1},
    {62, "[^]   Character Not in &Range", "[^]", 2},
    {63, "^             &Beginning of Line", "^", -1},
    {64, "$             &End of Line", "$", -1},
    {65, "\\(\\)  &Tagged Expression", "\\(\\)", 2},
    {66, "~             &Not", "~", -1},
    {67, "\\!    &Or", "\\!", -1},
    {68, "*             &0 or More Matches", "*", -1},
    {69, "+     &1 or More Matches", "+", -1},
    {70, "\\{\\}  &Group", "\\{\\}", 2},
};
// A tab separates the syntax from its label, and each label is looked up by its id through
// TranslatedUiString, with the text here as the default.
const RegexItem kModernItems[] = {
    {1550, ".\t&Any character", ".", -1},
    {1551, "[]\tCharacter in &range", "[]", 1},
    {1552, "[^]\tCharacter &not in range", "[^]", 2},
    {1553, "^\t&Beginning of line", "^", -1},
    {1554, "$\t&End of line", "$", -1},
    {1555, "()\t&Group", "()", 1},
    {1556, "|\t&Or", "|", -1},
    {1557, "*\t&0 or more", "*", -1},
    {1558, "+\t&1 or more", "+", -1},
    {1559, "?\t0 or 1 (o&ptional)", "?", -1},
    {1560, "{}\tE&xactly n times", "{}", 1},
    {1561, "\\d\t&Digit", "\\d", -1},
    {1562, "\\w\t&Word character", "\\w", -1},
    {1563, "\\s\t&Space", "\\s", -1},
    {1564, "\\b\tWord bo&undary", "\\b", -1},
};

// The flag is read again at every call rather than kept, so each menu build or insertion follows
// the setting as it is at that moment.
bool ClassicSyntax() { return Settings().findOptions.Has(findflag::ClassicRegex); }

// Fills `menu` with the items of the syntax in use; `insert` receives the
// item chosen.
void FillRegexMenu(QMenu* menu, const std::function<void(const RegexItem&)>& insert)
{
    // Clearing first lets the menu be refilled without doubling its items.
    menu->clear();
    const bool classic = ClassicSyntax();
    auto add = [&](const RegexItem& item) {
        // Old-syntax labels are taken exactly as written here, because the whole menu is
        // translated together below. Modern labels are translated one by one by id.
        const QString text = classic ? QString::fromUtf8(item.text) : TranslatedUiString(item.id, item.text);
        QAction* a = menu->addAction(text);
        // The item id stays on the action; this is the id the menu translation below goes by.
        a->setData(item.id);
        // The item is captured by value and `insert` by copy, so the action does not depend on the
        // caller's function object. With the menu as context, the connection ends when the menu is
        // destroyed.
        QObject::connect(a, &QAction::triggered, menu, [insert, item] { insert(item); });
    };
    if (classic)
        for (const RegexItem& item : kClassicItems)
            add(item);
    else
        for (const RegexItem& item : kModernItems)
            add(item);
    // The old syntax's items are translated as menu 5, by item id.
    if (classic)
        TranslateMenu(menu, 5);
}

// Both tables are searched, and their ids do not overlap (60 to 70 and 1550 to 1564), so an id
// resolves whichever syntax is in use. Any other id, such as a group id from 50 to 58, gives
// nullptr.
const RegexItem* FindItem(int id)
{
    for (const RegexItem& item : kClassicItems)
        if (item.id == id)
            return &item;
    for (const RegexItem& item : kModernItems)
        if (item.id == id)
            return &item;
    return nullptr;
}

// The position is taken before the insert, because insert() replaces the selection. It is the
// selection's start when there is one, otherwise the cursor. Worked example: cursor at 4,
// inserting "[^]" with caret 2 leaves the cursor at 6, between "^" and "]". A caret of -1 puts the
// cursor after the inserted text. Focus goes back to the edit, since the popup menu had taken it.
void InsertInto(QComboBox* combo, const QString& text, int caret)
{
    QLineEdit* edit = combo->lineEdit();
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    edit->insert(text);
    edit->setCursorPosition(start + (caret < 0 ? int(text.size()) : caret));
    edit->setFocus();
}

} // namespace

// ---------------------------------------------------------------------------
// Find / Replace

CFindReplaceDialog::CFindReplaceDialog(FrameHost& host, SearchModule& module, bool replaceMode, QWidget* parent)
    : QDialog(parent), host(host), module(module), replaceMode(replaceMode)
{
    // The dialog deletes itself when it closes, so the destructor's Finish call runs every time;
    // the `finished` flag stops a second save.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(replaceMode ? TranslatedUiString(2001, "Replace") : TranslatedUiString(2000, "Find"));
    setObjectName(replaceMode ? QStringLiteral("replaceDialog") : QStringLiteral("findDialog"));
    // The histories are loaded before the combos below are filled from them.
    findHistory.Load();
    if (replaceMode)
        replaceHistory.Load();

    const FindOptions& o = Options();
    auto* grid = new QGridLayout;
    findCombo = MakeCombo(this, "findWhat", QStringLiteral("Find What"), FindOptions::kMaxText);
    Fill(findCombo, findHistory.Entries(), o.findText);
    auto* findLabel = new QLabel(TranslatedUiString(2002, "Fi&nd What:"), this);
    findLabel->setBuddy(findCombo);
    // The arrow is enabled only while Regular expression is checked (see UpdateRegexButtons).
    findRegexButton = MakeArrow(this, "findRegexMenu", TranslatedUiString(2004, "Regular expression items"));
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(findCombo, 0, 1);
    grid->addWidget(findRegexButton, 0, 2);
    if (replaceMode) {
        replaceCombo = MakeCombo(this, "replaceWith", QStringLiteral("Replace with"), FindOptions::kMaxText);
        Fill(replaceCombo, replaceHistory.Entries(), o.replaceText);
        auto* replaceLabel = new QLabel(TranslatedUiString(2003, "Re&place with:"), this);
        replaceLabel->setBuddy(replaceCombo);
        replaceRegexButton = MakeArrow(this, "replaceRegexMenu", TranslatedUiString(2005, "Tagged expression items"));
        grid->addWidget(replaceLabel, 1, 0);
        grid->addWidget(replaceCombo, 1, 1);
        grid->addWidget(replaceRegexButton, 1, 2);
    }

    matchCase = Named(new QCheckBox(TranslatedUiString(2006, "Match &case"), this), "matchCase");
    matchWhole = Named(new QCheckBox(TranslatedUiString(2007, "Match &whole"), this), "matchWhole");
    searchUp = Named(new QCheckBox(TranslatedUiString(2008, "Search &up"), this), "searchUp");
    regularExpression = Named(new QCheckBox(TranslatedUiString(1566, "Regular e&xpression"), this), "regularExpression");
    allowEscapes = Named(new QCheckBox(TranslatedUiString(2010, "Allow '\\' &expressions"), this), "allowEscapes");
    matchCase->setChecked(o.Has(findflag::MatchCase));
    matchWhole->setChecked(o.Has(findflag::WholeWord));
    // "Search up" is the inverse of the Forward flag.
    searchUp->setChecked(!o.Has(findflag::Forward));
    regularExpression->setChecked(o.Has(findflag::RegularExpression));
    allowEscapes->setChecked(o.Has(findflag::AllowEscapes));
    auto* checks = new QVBoxLayout;
    for (QCheckBox* c : {matchCase, matchWhole, searchUp, regularExpression, allowEscapes})
        checks->addWidget(c);

    auto* group = new QGroupBox(this);
    auto* groupLayout = new QVBoxLayout(group);
    if (replaceMode) {
        group->setTitle(TranslatedUiString(2011, "Replace in"));
        rangeCurrent = Named(new QRadioButton(TranslatedUiString(2012, "Curren&t file"), group), "rangeCurrent");
        rangeSelection = Named(new QRadioButton(TranslatedUiString(2013, "&Selection"), group), "rangeSelection");
        rangeAllOpen = Named(new QRadioButton(TranslatedUiString(2014, "All &open file"), group), "rangeAllOpen");
        // When both range flags are set, Selection wins. When neither is set, the current file is
        // chosen, so exactly one radio button is checked.
        if (o.Has(findflag::RangeSelection))
            rangeSelection->setChecked(true);
        else if (o.Has(findflag::RangeAllOpen))
            rangeAllOpen->setChecked(true);
        else
            rangeCurrent->setChecked(true);
        groupLayout->addWidget(rangeCurrent);
        groupLayout->addWidget(rangeSelection);
        groupLayout->addWidget(rangeAllOpen);
    } else {
        group->setTitle(TranslatedUiString(2015, "Output"));
        window1 = Named(new QRadioButton(TranslatedUiString(2016, "Window &1"), group), "window1");
        window2 = Named(new QRadioButton(TranslatedUiString(2017, "Window &2"), group), "window2");
        (o.Has(findflag::Pane2) ? window2 : window1)->setChecked(true);
        groupLayout->addWidget(window1);
        groupLayout->addWidget(window2);
    }
    auto* options = new QHBoxLayout;
    options->addLayout(checks);
    options->addWidget(group);

    auto* buttons = new QVBoxLayout;
    // autoDefault is turned off so that Enter presses only the Find button, which is made the
    // default below.
    auto addButton = [&](const QString& text, const char* name) {
        auto* b = Named(new QPushButton(text, this), name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    findButton = addButton(TranslatedUiString(2018, "&Find"), "find");
    findButton->setDefault(true);
    if (replaceMode) {
        replaceButton = addButton(TranslatedUiString(2019, "&Replace"), "replace");
        replaceAllButton = addButton(TranslatedUiString(2020, "Replace &all"), "replaceAll");
    } else {
        findAllCurrentButton = addButton(TranslatedUiString(2021, "Find all in current &doc"), "findAllCurrent");
        findAllOpenButton = addButton(TranslatedUiString(2022, "Find all in &opened docs"), "findAllOpen");
        bookmarkButton = addButton(TranslatedUiString(2023, "&Bookmark"), "bookmark");
        markButton = addButton(TranslatedUiString(2024, "&Mark"), "mark");
    }
    closeButton = addButton(TranslatedUiString(2025, "Close"), "close");
    buttons->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(options);
    left->addStretch(1);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);

    findMenu = new QMenu(this);
    findMenu->setObjectName(QStringLiteral("findRegexItems"));
    // Find-menu actions insert their item into the find field through InsertRegexItem, by id.
    FillRegexMenu(findMenu, [this](const RegexItem& item) { InsertRegexItem(item.id); });
    replaceMenu = new QMenu(this);
    replaceMenu->setObjectName(QStringLiteral("replaceRegexItems"));
    // Groups: "\1" in the old syntax, "$1" in the modern one (which also takes "\1").
    for (int id = 50; id <= 58; ++id) {
        // Ids 50 to 58 stand for group numbers 1 to 9 (id - 49). Id 52, for example, gives "\3" in
        // the old syntax and "$3" in the modern one, and the number fills both %d in the
        // translated text.
        const QString text = ClassicSyntax()
                                 ? QStringLiteral("\\%1   Tagged Expression &%1").arg(id - 49)
                                 : FormatUi(TranslatedUiString(1565, "$%d\tGroup &%d"), {QString::number(id - 49), QString::number(id - 49)});
        QAction* a = replaceMenu->addAction(text);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { InsertRegexItem(id); });
    }
    if (ClassicSyntax())
        TranslateMenu(replaceMenu, 6);
    auto popup = [this](QToolButton* button, QMenu* menu) {
        // The menu opens at the arrow button's top-right corner, mapped to screen coordinates
        // because popup() takes global positions.
        menu->popup(button->mapToGlobal(button->rect().topRight()));
    };
    connect(findRegexButton, &QToolButton::clicked, this, [this, popup] { popup(findRegexButton, findMenu); });
    if (replaceRegexButton)
        connect(replaceRegexButton, &QToolButton::clicked, this, [this, popup] { popup(replaceRegexButton, replaceMenu); });
    // The arrows follow the check box from now on. The direct call sets their state for the
    // options loaded above.
    connect(regularExpression, &QCheckBox::toggled, this, &CFindReplaceDialog::UpdateRegexButtons);
    UpdateRegexButtons();

    connect(findButton, &QPushButton::clicked, this, &CFindReplaceDialog::OnFind);
    // Close goes through reject() and so through done(), which runs Finish.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    if (replaceMode) {
        connect(replaceButton, &QPushButton::clicked, this, &CFindReplaceDialog::OnReplace);
        connect(replaceAllButton, &QPushButton::clicked, this, &CFindReplaceDialog::OnReplaceAll);
    } else {
        connect(findAllCurrentButton, &QPushButton::clicked, this, [this] { OnFindAll(false); });
        connect(findAllOpenButton, &QPushButton::clicked, this, [this] { OnFindAll(true); });
        connect(bookmarkButton, &QPushButton::clicked, this, [this] { OnMark(true); });
        connect(markButton, &QPushButton::clicked, this, [this] { OnMark(false); });
    }
    findCombo->setFocus();
    // The whole text is selected so that typing replaces the remembered find text.
    findCombo->lineEdit()->selectAll();
}

// Qt deletes child widgets only after this destructor body has run, so CopyControls can still read
// them here. When done or closeEvent has already run Finish, this call does nothing.
CFindReplaceDialog::~CFindReplaceDialog() { Finish(); }

void CFindReplaceDialog::UpdateRegexButtons()
{
    findRegexButton->setEnabled(regularExpression->isChecked());
    if (replaceRegexButton)
        replaceRegexButton->setEnabled(regularExpression->isChecked());
}

// Ids 50 to 58 insert a group reference into the replace field: "\n" in the old syntax, "$n" in
// the modern one. In find-only mode there is no replace combo, so nothing is inserted. Other ids
// come from the item tables and go into the find field.
void CFindReplaceDialog::InsertRegexItem(int id)
{
    if (id >= 50 && id <= 58) {
        if (replaceCombo)
            InsertInto(replaceCombo, (ClassicSyntax() ? QStringLiteral("\\") : QStringLiteral("$")) + QString::number(id - 49), -1);
        return;
    }
    if (const RegexItem* item = FindItem(id))
        InsertInto(findCombo, QString::fromUtf8(item->inserted), item->caret);
}

// SelectedMatch is cleared here, so OnReplace always searches again before replacing. Wrap is
// always turned on for searches started from this dialog.
void CFindReplaceDialog::CopyControls()
{
    FindOptions& o = Options();
    o.flags &= ~findflag::SelectedMatch;
    o.flags |= findflag::Wrap;
    o.Set(findflag::MatchCase, matchCase->isChecked());
    o.Set(findflag::WholeWord, matchWhole->isChecked());
    o.Set(findflag::Forward, !searchUp->isChecked());
    o.Set(findflag::RegularExpression, regularExpression->isChecked());
    o.Set(findflag::AllowEscapes, allowEscapes->isChecked());
    if (replaceMode) {
        o.Set(findflag::RangeSelection, rangeSelection->isChecked());
        o.Set(findflag::RangeAllOpen, rangeAllOpen->isChecked());
        // The texts are cut to the same limit the line edits enforce.
        o.replaceText = replaceCombo->currentText().left(FindOptions::kMaxText);
    } else {
        o.Set(findflag::Pane2, window2->isChecked());
    }
    o.findText = findCombo->currentText().left(FindOptions::kMaxText);
}

void CFindReplaceDialog::CloseAfterFindIfWanted()
{
    // The dialog stays open unless the CloseFindAfterFind setting is on.
    if (Settings().Mask(mask::CloseFindAfterFind))
        reject();
}

void CFindReplaceDialog::OnFind()
{
    CopyControls();
    FindOptions& o = Options();
    findHistory.Add(o.findText);
    // The combo is refilled from the history so its list includes the text just added.
    Fill(findCombo, findHistory.Entries(), o.findText);
    if (CTextView* view = host.ActiveTextView()) {
        const int result = FindNext(view, o, this);
        // A pattern error returns at once with the focus on the field and no "cannot find"
        // message. Any result other than FindNotFound counts as found.
        if (result == FindPatternError) {   // its message has been shown
            findCombo->setFocus();
            return;
        }
        if (result != FindNotFound) {
            CloseAfterFindIfWanted();
            return;
        }
    }
    // The message is reached when there is no active text view or nothing was found. An empty find
    // text is shown as "(empty)".
    ui::Message(this, QMessageBox::Information,
                CannotFindText(o.findText.isEmpty() ? TranslatedUiString(2040, "(empty)") : o.findText));
    findCombo->setFocus();
}

void CFindReplaceDialog::OnFindAll(bool allDocuments)
{
    CopyControls();
    FindOptions& o = Options();
    findHistory.Add(o.findText);
    Fill(findCombo, findHistory.Entries(), o.findText);
    // When no result pane is given, nothing is searched and no message appears.
    CFindView* pane = module.ShowResultPane();
    QString problem;
    if (pane) {
        pane->Clear();
        // The pane is emptied before any document adds lines, so the results of earlier searches
        // do not mix with these.
        pane->BeginSearch(false);
        if (allDocuments) {
            // Once one document reports a problem, the remaining documents are skipped, so only
            // the first problem is shown.
            for (DocumentWindow* doc : host.Documents())
                if (problem.isEmpty())
                    FindAllInDocument(doc, o, pane, &problem);
        } else if (DocumentWindow* doc = host.ActiveDocument()) {
            FindAllInDocument(doc, o, pane, &problem);
        }
    }
    if (!problem.isEmpty()) {
        ui::Message(this, QMessageBox::Warning, problem);
        findCombo->setFocus();
        return;
    }
    CloseAfterFindIfWanted();
}

void CFindReplaceDialog::OnMark(bool bookmark)
{
    CopyControls();
    FindOptions& o = Options();
    findHistory.Add(o.findText);
    Fill(findCombo, findHistory.Entries(), o.findText);
    QString problem;
    // The mark or bookmark is applied to the active view only. The dialog stays open in every
    // case, and only a problem produces a message.
    if (CTextView* view = host.ActiveTextView())
        MarkAll(view, o, bookmark, &problem);
    if (!problem.isEmpty())
        ui::Message(this, QMessageBox::Warning, problem);
}

void CFindReplaceDialog::OnReplace()
{
    CopyControls();
    FindOptions& o = Options();
    findHistory.Add(o.findText);
    replaceHistory.Add(o.replaceText);
    CTextView* view = host.ActiveTextView();
    if (!view)
        return;
    if (!o.Has(findflag::SelectedMatch)) {
        // The selection collapses to its start, so FindNext begins where the selection began.
        // ReplaceOne runs only when that search left SelectedMatch set.
        const long start = view->Send(QsciScintillaBase::SCI_GETSELECTIONSTART);
        view->Send(QsciScintillaBase::SCI_SETSEL, start, start);
        if (FindNext(view, o, this) == FindPatternError || !o.Has(findflag::SelectedMatch))
            return;
    }
    ReplaceOne(view, o, this);
}

void CFindReplaceDialog::OnReplaceAll()
{
    CopyControls();
    FindOptions& o = Options();
    findHistory.Add(o.findText);
    replaceHistory.Add(o.replaceText);
    QString problem;
    // Every open document with a text view is processed until the first one reports a problem. No
    // count is shown in this case.
    if (o.Has(findflag::RangeAllOpen)) {
        for (DocumentWindow* doc : host.Documents())
            if (CTextView* view = doc->TextView(); view && problem.isEmpty())
                ReplaceAll(view, o, &problem);
    } else if (CTextView* view = host.ActiveTextView()) {
        const int count = ReplaceAll(view, o, &problem);
        // The count is shown when there was no problem or when something was still replaced. For
        // example, 3 replacements with a problem show the count and then the warning.
        if (problem.isEmpty() || count > 0)
            ui::Message(this, QMessageBox::Information, ReplacedCountText(count));
    }
    if (!problem.isEmpty()) {
        // The dialog stays open so the expression can be corrected.
        ui::Message(this, QMessageBox::Warning, problem);
        findCombo->setFocus();
        return;
    }
    // Only a run without any problem closes the dialog.
    reject();
}

// Runs once. It copies the controls so the settings keep their last state even after Close, then
// saves the histories.
void CFindReplaceDialog::Finish()
{
    if (finished)
        return;
    finished = true;
    CopyControls();
    findHistory.Save();
    if (replaceMode)
        replaceHistory.Save();
}

void CFindReplaceDialog::done(int result)
{
    // Accept and reject both end in done(), so the options and histories are saved before the
    // dialog hides and is deleted.
    Finish();
    QDialog::done(result);
}

void CFindReplaceDialog::closeEvent(QCloseEvent* e)
{
    // This covers the window's own close button, which does not go through done().
    Finish();
    QDialog::closeEvent(e);
}

// ---------------------------------------------------------------------------
// Find in File

std::function<QString(const QString& start)> CFindInFileDialog::chooseFolderHook;

CFindInFileDialog::CFindInFileDialog(FrameHost& host, SearchModule& module, QWidget* parent)
    : QDialog(parent), host(host), module(module)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(TranslatedUiString(2026, "Find in File"));
    setObjectName(QStringLiteral("findInFileDialog"));
    findHistory.Load();
    typeHistory.Load();
    whereHistory.Load();

    const FindOptions& o = Options();
    DocumentWindow* doc = host.ActiveDocument();
    const QString docPath = doc && !doc->IsUntitled() ? doc->FilePath() : QString();
    // When the type history is empty and the active document has a path, the history is seeded
    // from the text after the last dot in the file name. A name with no dot, or one ending in a
    // dot, adds nothing.
    if (typeHistory.Entries().isEmpty() && !docPath.isEmpty()) {
        const QString name = docPath.mid(docPath.lastIndexOf(QLatin1Char('/')) + 1);
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && dot + 1 < name.size())
            typeHistory.Add(QStringLiteral("*") + name.mid(dot + 1));
    }
    // When the folder history is empty, it is seeded with the document's folder. A file directly
    // under "/" gives "/" rather than an empty string.
    if (whereHistory.Entries().isEmpty() && !docPath.isEmpty()) {
        const int slash = docPath.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            whereHistory.Add(slash == 0 ? QStringLiteral("/") : docPath.left(slash));
    }

    auto* grid = new QGridLayout;
    findCombo = MakeCombo(this, "findWhat", QStringLiteral("Find What"), FindOptions::kMaxText);
    // The shared find text is used, or the first history entry when that text is empty and the
    // history is not.
    Fill(findCombo, findHistory.Entries(),
         o.findText.isEmpty() && !findHistory.Entries().isEmpty() ? findHistory.Entries().first() : o.findText);
    auto* findLabel = new QLabel(TranslatedUiString(2002, "Fi&nd What:"), this);
    findLabel->setBuddy(findCombo);
    regexButton = MakeArrow(this, "findRegexMenu", TranslatedUiString(2004, "Regular expression items"));
    findMenu = new QMenu(this);
    findMenu->setObjectName(QStringLiteral("findRegexItems"));
    // Files are always searched with the modern syntax.
    for (const RegexItem& item : kModernItems) {
        QAction* a = findMenu->addAction(TranslatedUiString(item.id, item.text));
        // These actions insert their item directly, without going through ids or the
        // classic-syntax check.
        connect(a, &QAction::triggered, this, [this, item] { InsertInto(findCombo, QString::fromUtf8(item.inserted), item.caret); });
    }
    connect(regexButton, &QToolButton::clicked, this, [this] { findMenu->popup(regexButton->mapToGlobal(regexButton->rect().topRight())); });
    typeCombo = MakeCombo(this, "findType", QStringLiteral("Find type"), FindOptions::kMaxPathText);
    // value(0) gives an empty string when the history is empty, so the field then starts blank.
    Fill(typeCombo, typeHistory.Entries(), typeHistory.Entries().value(0));
    auto* typeLabel = new QLabel(TranslatedUiString(2027, "Find &type:"), this);
    typeLabel->setBuddy(typeCombo);
    folderCombo = MakeCombo(this, "folder", QStringLiteral("Folder"), FindOptions::kMaxPathText);
    Fill(folderCombo, whereHistory.Entries(), whereHistory.Entries().value(0));
    auto* folderLabel = new QLabel(TranslatedUiString(2028, "F&older:"), this);
    folderLabel->setBuddy(folderCombo);
    browseButton = Named(new QPushButton(QStringLiteral("..."), this), "browse", TranslatedUiString(2029, "Choose folder"));
    browseButton->setToolTip(browseButton->accessibleName());
    browseButton->setAutoDefault(false);
    // The folder field completes file-system paths as the user types.
    auto* model = new QFileSystemModel(this);
    // Only folders and drives are listed, without "." and "..", and the model is rooted at the
    // file system's top so that any typed path can be completed.
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model->setRootPath(QString());
    auto* completer = new QCompleter(model, this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    folderCombo->lineEdit()->setCompleter(completer);

    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(findCombo, 0, 1);
    grid->addWidget(regexButton, 0, 2);
    grid->addWidget(typeLabel, 1, 0);
    grid->addWidget(typeCombo, 1, 1);
    grid->addWidget(folderLabel, 2, 0);
    grid->addWidget(folderCombo, 2, 1);
    grid->addWidget(browseButton, 2, 2);

    matchCase = Named(new QCheckBox(TranslatedUiString(2006, "Match &case"), this), "matchCase");
    matchWhole = Named(new QCheckBox(TranslatedUiString(2007, "Match &whole"), this), "matchWhole");
    includeSubfolders = Named(new QCheckBox(TranslatedUiString(2030, "Include &subfolders"), this), "includeSubfolders");
    regularExpression = Named(new QCheckBox(TranslatedUiString(1566, "Regular e&xpression"), this), "regularExpression");
    matchCase->setChecked(o.Has(findflag::MatchCase));
    matchWhole->setChecked(o.Has(findflag::WholeWord));
    includeSubfolders->setChecked(o.Has(findflag::IncludeSubfolders));
    regularExpression->setChecked(o.Has(findflag::RegularExpression));
    regexButton->setEnabled(regularExpression->isChecked());
    // The arrow follows the check box directly, after being set to its starting state on the line
    // above.
    connect(regularExpression, &QCheckBox::toggled, regexButton, &QToolButton::setEnabled);
    sizeLimit = Named(new QSpinBox(this), "sizeLimit");
    // The spin box counts KiB, so its maximum of 4,194,304 KiB is 4 GiB.
    sizeLimit->setRange(1, 4 * 1024 * 1024);   // up to 4 GiB
    sizeLimit->setSuffix(TranslatedUiString(1567, " KiB"));
    // The module's limit is in bytes, and integer division drops the remainder: 1,048,576 bytes
    // shows as 1024 KiB, and 1,500 bytes as 1 KiB. A value below 1 is raised to the spin box
    // minimum of 1.
    sizeLimit->setValue(int(std::min<qint64>(module.MaxFileSize() / 1024, sizeLimit->maximum())));
    auto* sizeLabel = new QLabel(TranslatedUiString(1568, "Skip files o&ver:"), this);
    sizeLabel->setBuddy(sizeLimit);
    // The accessible name is the label text without "&" and ":", for example "Skip files over" in
    // the untranslated text.
    sizeLimit->setAccessibleName(sizeLabel->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(sizeLabel);
    sizeRow->addWidget(sizeLimit);
    sizeRow->addStretch(1);
    auto* checks = new QVBoxLayout;
    checks->addWidget(matchCase);
    checks->addWidget(matchWhole);
    checks->addWidget(includeSubfolders);
    checks->addWidget(regularExpression);
    checks->addLayout(sizeRow);
    auto* group = new QGroupBox(TranslatedUiString(2015, "Output"), this);
    auto* groupLayout = new QVBoxLayout(group);
    window1 = Named(new QRadioButton(TranslatedUiString(2016, "Window &1"), group), "window1");
    window2 = Named(new QRadioButton(TranslatedUiString(2017, "Window &2"), group), "window2");
    (o.Has(findflag::Pane2) ? window2 : window1)->setChecked(true);
    groupLayout->addWidget(window1);
    groupLayout->addWidget(window2);
    auto* options = new QHBoxLayout;
    options->addLayout(checks);
    options->addWidget(group);

    findButton = Named(new QPushButton(TranslatedUiString(2018, "&Find"), this), "find");
    findButton->setDefault(true);
    closeButton = Named(new QPushButton(TranslatedUiString(2025, "Close"), this), "close");
    closeButton->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(findButton);
    buttons->addWidget(closeButton);
    buttons->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(options);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);

    connect(findButton, &QPushButton::clicked, this, &CFindInFileDialog::OnFind);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(browseButton, &QPushButton::clicked, this, &CFindInFileDialog::OnBrowse);
    findCombo->setFocus();
    findCombo->lineEdit()->selectAll();
}

CFindInFileDialog::~CFindInFileDialog() { Finish(); }

void CFindInFileDialog::CopyControls()
{
    FindOptions& o = Options();
    o.Set(findflag::MatchCase, matchCase->isChecked());
    o.Set(findflag::WholeWord, matchWhole->isChecked());
    o.Set(findflag::IncludeSubfolders, includeSubfolders->isChecked());
    o.Set(findflag::RegularExpression, regularExpression->isChecked());
    o.Set(findflag::Pane2, window2->isChecked());
    // The value is widened to qint64 before multiplying: the maximum of 4,194,304 KiB becomes
    // 4,294,967,296 bytes, which does not fit in an int. Unlike the other dialog, Wrap and
    // SelectedMatch are left untouched here.
    module.SetMaxFileSize(qint64(sizeLimit->value()) * 1024);
    o.findText = findCombo->currentText().left(FindOptions::kMaxText);
    o.fileFilter = typeCombo->currentText().left(FindOptions::kMaxPathText);
    o.folder = folderCombo->currentText().left(FindOptions::kMaxPathText);
}

void CFindInFileDialog::OnFind()
{
    CopyControls();
    const FindOptions& o = Options();
    findHistory.Add(o.findText);
    whereHistory.Add(o.folder);
    typeHistory.Add(o.fileFilter);
    // accept() runs done() and Finish, which copy the controls again and save the histories before
    // the search starts. StartFindInFiles then works from the options written above.
    accept();
    module.StartFindInFiles();
}

void CFindInFileDialog::OnBrowse()
{
    const QString current = folderCombo->currentText().trimmed();
    // The chooser opens on the typed folder only when that folder exists; otherwise it gets an
    // empty start.
    const QString start = QFileInfo(current).isDir() ? current : QString();
    QString chosen;
    // When the hook is set, it picks the folder instead of the file dialog.
    if (chooseFolderHook) {
        chosen = chooseFolderHook(start);
    } else {
        QFileDialog dialog(host.Window(), TranslatedUiString(2031, "Select directory and press OK"), start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        dialog.setLabelText(QFileDialog::Accept, TranslatedUiString(2032, "OK"));
        // A cancelled dialog, or one with no selection, leaves `chosen` empty, and the field keeps
        // its text.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    if (!chosen.isEmpty())
        folderCombo->setEditText(QDir::toNativeSeparators(chosen));
    folderCombo->setFocus();
}

// Runs once, like the Find/Replace dialog's Finish. It saves all three histories after copying the
// controls, which also stores the size limit in the module.
void CFindInFileDialog::Finish()
{
    if (finished)
        return;
    finished = true;
    CopyControls();
    findHistory.Save();
    typeHistory.Save();
    whereHistory.Save();
}

void CFindInFileDialog::done(int result)
{
    // Both accept and reject end here, so the histories are saved before the dialog is deleted.
    Finish();
    QDialog::done(result);
}

void CFindInFileDialog::closeEvent(QCloseEvent* e)
{
    // Handles a close from the title bar, which does not pass through done().
    Finish();
    QDialog::closeEvent(e);
}

} // namespace search
