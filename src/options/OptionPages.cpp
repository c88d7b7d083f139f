/*
 * Implements the options dialog's fixed pages on one base class that builds each control with its
 * numeric id as object name and routes its change signal to OptionPage::changed. Each page's Load
 * translates the page, then copies AppSettings into the controls; Apply copies them back and
 * returns false with a reason only when a spin box holds a number out of its range, before
 * anything is written. Some pages remember the values seen at Load so that Apply touches outside
 * state, or emits changed, only on a real difference. Bit masks are mapped to boxes through arrays
 * kept in the same order as the box texts.
 */
#include "options/OptionPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "host/AppDialogs.h"
#include "host/FrameHost.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "config/StringTable.h"
#include "options/ColorButton.h"
#include "options/DesktopEntries.h"
#include "options/Translation.h"

namespace {

// Mnemonic markers are dropped for accessible names: "&Allow multiple instances" gives "Allow
// multiple instances".
QString Plain(const char* text)
{
    QString s = QString::fromUtf8(text);
    s.remove('&');
    return s;
}
} // namespace

// ===========================================================================
// Shared plumbing

COptionsPageImpl::COptionsPageImpl(int dialogId, const char* title, int command, QWidget* parent)
    : OptionPage(parent), dialogId(dialogId), builtInTitle(title), command(command)
{
    // Page 3 gets the object name "page3".
    setObjectName(QStringLiteral("page%1").arg(dialogId));
}

QString COptionsPageImpl::Title() const
{
    return mui::DialogTitle(dialogId, QString::fromUtf8(builtInTitle));
}

void COptionsPageImpl::Translate()
{
    TranslateDialog(this, dialogId);
}

QCheckBox* COptionsPageImpl::Check(int id, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    // Each helper names its control by the id as text, so id 1001 gives the object name "1001".
    box->setObjectName(QString::number(id));
    box->setAccessibleName(Plain(text));
    connect(box, &QCheckBox::toggled, this, &OptionPage::changed);
    return box;
}

QRadioButton* COptionsPageImpl::Radio(int id, const char* text)
{
    auto* radio = new QRadioButton(QString::fromUtf8(text), this);
    radio->setObjectName(QString::number(id));
    radio->setAccessibleName(Plain(text));
    // In a group of radios, one click toggles two buttons, so changed can fire twice.
    connect(radio, &QRadioButton::toggled, this, &OptionPage::changed);
    return radio;
}

QLabel* COptionsPageImpl::Label(int id, const char* text, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setObjectName(QString::number(id));
    // The buddy takes the label's text, without '&' and ':', as its accessible name only if it has
    // none: "Default Language:" gives "Default Language".
    if (buddy) {
        label->setBuddy(buddy);
        if (buddy->accessibleName().isEmpty())
            buddy->setAccessibleName(Plain(text).remove(':'));
    }
    return label;
}

QSpinBox* COptionsPageImpl::Spin(int id, int low, int high)
{
    auto* spin = new QSpinBox(this);
    spin->setObjectName(QString::number(id));
    spin->setRange(low, high);
    // valueChanged fires on programmatic setValue too, not only on user edits.
    connect(spin, &QSpinBox::valueChanged, this, &OptionPage::changed);
    return spin;
}

QLineEdit* COptionsPageImpl::Edit(int id)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(id));
    // textEdited fires only for user edits, so setText in Load does not mark the page changed.
    connect(edit, &QLineEdit::textEdited, this, &OptionPage::changed);
    return edit;
}

CColorButton* COptionsPageImpl::ColorButton(int id, const char* accessible)
{
    auto* button = new CColorButton(this);
    button->setObjectName(QString::number(id));
    button->setAccessibleName(QString::fromUtf8(accessible));
    connect(button, &CColorButton::colorChanged, this, &OptionPage::changed);
    return button;
}

QSpinBox* COptionsPageImpl::Spin(int id, const setting::IntSetting& key)
{
    // The range comes from the setting's own low and high bounds.
    return Spin(id, key.low, key.high);
}

bool COptionsPageImpl::NumberIn(const QSpinBox* spin, int* value, QString* reason) const
{
    bool ok = false;
    // The text without prefix or suffix is parsed, so what the user typed is checked rather than
    // the spin box's last accepted value.
    const int n = spin->cleanText().trimmed().toInt(&ok);
    if (ok && n >= spin->minimum() && n <= spin->maximum()) {
        *value = n;
        return true;
    }
    if (reason) {
        // The field is named by its label as the user reads it (translated).
        QString name = spin->accessibleName();
        // A buddy label's text wins over the accessible name; with several buddies the last one
        // found is used.
        for (const QLabel* label : findChildren<QLabel*>())
            if (label->buddy() == spin)
                name = label->text();
        name.remove('&');
        name = name.trimmed();
        // A label "&Every:" gives the name "Every", and the reason reads "Every" takes a number
        // from the spin box's minimum to its maximum.
        if (name.endsWith(':'))
            name.chop(1);
        *reason = FormatUi(TranslatedUiString(uistr::NumberOutOfRange, "\"%s\" takes a number from %d to %d."),
                           {name, QString::number(spin->minimum()), QString::number(spin->maximum())});
    }
    return false;
}

// ===========================================================================
// General

namespace {
// Same order as the six box texts and ids 1001 to 1006 below.
const uint32_t kGeneralBits[6] = {mask::AllowMultipleInstances, mask::MaximiseNewDocuments, mask::ShowFullPath,
                                  mask::StartWithBlankDocument, mask::CloseFindAfterFind, mask::MinimiseToTray};
}

CGeneralPage::CGeneralPage(QWidget* parent) : COptionsPageImpl(optpage::General, "General", cmd::Options, parent)
{
    static const char* texts[6] = {"&Allow multiple instances", "&Maximise new document windows",
                                   "Show &full file path", "Start with a &new blank document",
                                   "&Close file dialog after find", "Minimize to system &tray"};
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 6; ++i) {
        box[i] = Check(1001 + i, texts[i]);
        layout->addWidget(box[i]);
    }
    // These two boxes map to desktop entries, not to mask bits.
    browser = Check(1007, "Offer Scrivlet as &HTML editor");
    contextMenu = Check(1008, "Add Scrivlet to &right mouse button");
    layout->addWidget(browser);
    layout->addWidget(contextMenu);
    mru = Spin(1010, setting::MruSize);
    auto* row = new QHBoxLayout;
    row->addWidget(Label(1009, "Display the most recent files", mru));
    row->addWidget(mru);
    row->addWidget(Label(1011, "items, (2~16)", nullptr));
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    // The number enables Apply only when it differs from the value at opening.
    disconnect(mru, &QSpinBox::valueChanged, this, &OptionPage::changed);
    connect(mru, &QSpinBox::valueChanged, this, [this](int v) {
        if (v != mruAtOpen)
            emit changed();
    });
}

void CGeneralPage::Load()
{
    Translate();
    for (int i = 0; i < 6; ++i)
        box[i]->setChecked(Settings().Mask(kGeneralBits[i]));
    // The desktop state at opening is kept so Apply can tell whether the user changed it.
    browserAtOpen = desktop::IsRegistered(desktop::Integration::BrowserEditor);
    contextMenuAtOpen = desktop::IsRegistered(desktop::Integration::ContextMenu);
    browser->setChecked(browserAtOpen);
    contextMenu->setChecked(contextMenuAtOpen);
    mruAtOpen = Settings().Get(setting::MruSize);
    mru->setValue(mruAtOpen);
}

bool CGeneralPage::Apply(QString* reason)
{
    int recent = 0;
    // Validation comes first, so an out-of-range number writes nothing.
    if (!NumberIn(mru, &recent, reason))
        return false;
    AppSettings& s = Settings();
    for (int i = 0; i < 6; ++i)
        s.SetMask(kGeneralBits[i], box[i]->isChecked());
    s.SaveOptions();
    // The recent list and the notification-area icon follow the change.
    s.Set(setting::MruSize, recent);
    // Later edits are compared with the value just applied.
    mruAtOpen = recent;
    // The desktop entries change only when their box changed since the
    // page opened; a failed change leaves the box's state for next time.
    if (contextMenu->isChecked() != contextMenuAtOpen &&
        desktop::SetContextMenuExtension(contextMenu->isChecked(), window()))
        contextMenuAtOpen = contextMenu->isChecked();
    // Short-circuiting means SetBrowserEditor runs only when the box differs from the opening
    // state.
    if (browser->isChecked() != browserAtOpen && desktop::SetBrowserEditor(browser->isChecked()))
        browserAtOpen = browser->isChecked();
    return true;
}

// ===========================================================================
// Document

namespace {
// Same order as the seven box texts and ids 1101 to 1107.
const uint32_t kDocumentBits[7] = {mask::TabsAtBottom, mask::DoubleClickTabCloses, mask::NoTabDrag,
                                   mask::DontRememberFiles, mask::SaveToFilePaneFolder,
                                   mask::DoubleClickTabStripNew, mask::MdiButtonsInMenuBar};
struct EncodingEntry { const char* text; int value; };
// Display order differs from the stored values; Load finds an entry by its value through findData.
const EncodingEntry kEncodings[5] = {{"ANSI", 0}, {"UTF-8", 3}, {"UTF-8 NO BOM", 4}, {"UTF-16", 2},
                                     {"UTF-16 Big Endian", 1}};
}

CMDIPage::CMDIPage(QWidget* parent) : COptionsPageImpl(optpage::Document, "Document", cmd::OptionsDocument, parent)
{
    static const char* texts[7] = {"Show tabs at the bottom of the main window", "Double-click a tab to close the file",
                                   "Don't allow dragging tabs", "Remember last open files",
                                   "Save file to file panel path", "New file when double click tab space",
                                   "Show Minimize/Maximize/Close buttons in caption"};
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 7; ++i) {
        box[i] = Check(1101 + i, texts[i]);
        layout->addWidget(box[i]);
    }
    // Made directly rather than through the helpers, so its object name is set here by hand.
    auto* group = new QGroupBox(QStringLiteral("Double click MDI client action"), this);
    group->setObjectName(QStringLiteral("1110"));
    auto* groupLayout = new QVBoxLayout(group);
    static const char* actions[3] = {"Popup open file dialog", "New blank document", "Ignore"};
    for (int i = 0; i < 3; ++i) {
        action[i] = Radio(1111 + i, actions[i]);
        // Reparented into the group so the three radios are exclusive only among themselves.
        action[i]->setParent(group);
        groupLayout->addWidget(action[i]);
    }
    layout->addWidget(group);
    auto* form = new QFormLayout;
    language = Edit(1121);
    form->addRow(Label(1120, "Default Language:", language), language);
    // Also made directly, so its object name and its changed connection are set here.
    encoding = new QComboBox(this);
    encoding->setObjectName(QStringLiteral("1123"));
    for (const EncodingEntry& e : kEncodings)
        encoding->addItem(QString::fromLatin1(e.text), e.value);
    connect(encoding, &QComboBox::currentIndexChanged, this, &OptionPage::changed);
    form->addRow(Label(1122, "Default Encoding:", encoding), encoding);
    layout->addLayout(form);
    layout->addStretch(1);
}

void CMDIPage::Load()
{
    Translate();
    const AppSettings& s = Settings();
    for (int i = 0; i < 7; ++i) {
        const bool bit = s.Mask(kDocumentBits[i]);
        // "Remember last open files" shows the bit inverted.
        box[i]->setChecked(kDocumentBits[i] == mask::DontRememberFiles ? !bit : bit);
    }
    const int area = int((s.editorMask & mask::DoubleClickAreaMask) >> mask::DoubleClickAreaShift);
    // A field value outside 0 to 2 leaves every radio unchecked.
    if (area >= 0 && area < 3)
        action[area]->setChecked(true);
    language->setText(s.defaultScheme);
    const int index = encoding->findData(s.defaultEncoding);
    // An encoding not in the list shows the first entry.
    encoding->setCurrentIndex(index < 0 ? 0 : index);
}

bool CMDIPage::Apply(QString*)
{
    AppSettings& s = Settings();
    for (int i = 0; i < 7; ++i) {
        const bool checked = box[i]->isChecked();
        s.SetMask(kDocumentBits[i], kDocumentBits[i] == mask::DontRememberFiles ? !checked : checked);
    }
    int area = 0;
    // The last checked radio wins; with none checked the area is 0.
    for (int i = 0; i < 3; ++i)
        if (action[i]->isChecked())
            area = i;
    // The old area bits are cleared before the new ones are set: area 2 is stored as 2 shifted by
    // DoubleClickAreaShift.
    s.editorMask = (s.editorMask & ~uint32_t(mask::DoubleClickAreaMask)) | (uint32_t(area) << mask::DoubleClickAreaShift);
    s.SaveOptions();
    const QString scheme = language->text().trimmed();
    // A blank language keeps the stored default scheme.
    if (!scheme.isEmpty())
        s.Set(setting::DefaultScheme, scheme);
    // The stored number is the selected entry's value, not its row.
    s.Set(setting::DefaultEncoding, encoding->currentData().toInt());
    return true;
}

// ===========================================================================
// Color

namespace {
// Pairs a setting key with the matching AppSettings member: Load reads the member, Apply writes
// through the key.
struct PaneColour { const setting::IntSetting* key; uint32_t AppSettings::*field; };
const PaneColour kPaneColours[8] = {
    {&setting::TemplateFore, &AppSettings::templateFore}, {&setting::TemplateBack, &AppSettings::templateBack},
    {&setting::SymbolFore, &AppSettings::symbolFore},     {&setting::SymbolBack, &AppSettings::symbolBack},
    {&setting::Find1Fore, &AppSettings::find1Fore},       {&setting::Find1Back, &AppSettings::find1Back},
    {&setting::Find2Fore, &AppSettings::find2Fore},       {&setting::Find2Back, &AppSettings::find2Back},
};
}

CColorPage::CColorPage(QWidget* parent) : COptionsPageImpl(optpage::Color, "Color", 0, parent)
{
    static const char* groups[4] = {"Template", "Symbol", "Find Result 1", "Find Result 2"};
    auto* layout = new QGridLayout(this);
    // Groups fill a 2 by 2 grid (row g/2, column g%2); for g=1, k=1 the slot is n=3, the label id
    // is 1213 and the button id is 1214.
    for (int g = 0; g < 4; ++g) {
        auto* box = new QGroupBox(QString::fromLatin1(groups[g]), this);
        box->setObjectName(QString::number(1200 + g * 10));
        auto* form = new QFormLayout(box);
        for (int k = 0; k < 2; ++k) {
            const int n = g * 2 + k;
            const QString name = QString::fromLatin1(groups[g]) + (k ? QStringLiteral(" background") : QStringLiteral(" foreground"));
            button[n] = ColorButton(1202 + g * 10 + k * 2, name.toUtf8().constData());
            // The setting's default colour becomes the button's default.
            button[n]->SetDefaultColor(uint32_t(kPaneColours[n].key->def));
            button[n]->setParent(box);
            form->addRow(Label(1201 + g * 10 + k * 2, k ? "Background:" : "Foreground:", button[n]), button[n]);
        }
        layout->addWidget(box, g / 2, g % 2);
    }
    // Stretch below the two rows of groups keeps them at the top.
    layout->setRowStretch(2, 1);
}

void CColorPage::Load()
{
    Translate();
    for (int n = 0; n < 8; ++n)
        button[n]->SetColor(Settings().*(kPaneColours[n].field));
}

bool CColorPage::Apply(QString*)
{
    AppSettings& s = Settings();
    for (int n = 0; n < 8; ++n)
        s.Set(*kPaneColours[n].key, int(button[n]->EffectiveColor()));
    s.ApplyPaneColours(true);
    return true;
}

// ===========================================================================
// Macro

namespace {
const setting::TextSetting* const kUserKeys[3] = {&setting::UserName, &setting::UserCompany, &setting::UserEmail};
}

CMacroPage::CMacroPage(QWidget* parent) : COptionsPageImpl(optpage::Macro, "Macro", 0, parent)
{
    static const char* labels[3] = {"&User::", "Company:", "Email:"};
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (int i = 0; i < 3; ++i) {
        // Field ids are odd and label ids even: i=0 gives field 1301 and label 1300, i=2 gives
        // field 1305 and label 1304.
        field[i] = Edit(1301 + i * 2);
        form->addRow(Label(1300 + i * 2, labels[i], field[i]), field[i]);
    }
    layout->addLayout(form);
    macros = new QPlainTextEdit(this);
    macros->setObjectName(QStringLiteral("1310"));
    macros->setAccessibleName(QStringLiteral("Macros"));
    // A read-only list of macro names with sample expansions; nothing in it is loaded or saved.
    macros->setReadOnly(true);
    macros->setPlainText(QStringLiteral(
        "$(FILE)\t/home/user/docs/readme.txt\n"
        "$(FILENAME)\treadme.txt\n"
        "$(FILE_PATH)\t/home/user/docs\n"
        "$(FILE_BASE)\treadme\n"
        "$(FILE_EXT)\ttxt\n"
        "$(YEAR)\t2008\n"
        "$(MONTH)\t8\n"
        "$(MONTH_02)\t08\n"
        "$(MONTHNAME)\tAug\n"
        "$(DAY)\t8\n"
        "$(DAY_02)\t08\n"
        "$(HOUR)\t21\n"
        "$(HOUR_02)\t21\n"
        "$(MINUTE)\t58\n"
        "$(DATE)\t2008-08-08\n"
        "$(DATENAME)\tAug-08-2008\n"
        "$(LOWER(FILE_EXT))\ttxt\n"
        "$(UPPER(FILE_EXT))\tTXT\n"));
    layout->addWidget(macros, 1);
}

void CMacroPage::Load()
{
    Translate();
    for (int i = 0; i < 3; ++i)
        field[i]->setText(Settings().Get(*kUserKeys[i]));
}

bool CMacroPage::Apply(QString*)
{
    // An emptied field leaves the stored value as it was.
    for (int i = 0; i < 3; ++i)
        if (!field[i]->text().isEmpty())
            Settings().Set(*kUserKeys[i], field[i]->text());
    return true;
}

// ===========================================================================
// Language

namespace {
// A language named in its own words, from the Windows language number the
// translation files carry; empty when the number is unknown.
QString NativeLanguageName(int langId)
{
    // A few numbers get a fixed name ahead of the table.
    switch (langId) {
    case 2052: return QStringLiteral("简体中文");
    case 1028: case 3076: return QStringLiteral("繁體中文");
    default: break;
    }
    const struct { int id; QLocale::Language language; QLocale::Territory territory; } known[] = {
        {1031, QLocale::German, QLocale::Germany},       {1033, QLocale::English, QLocale::UnitedStates},
        {2057, QLocale::English, QLocale::UnitedKingdom}, {1036, QLocale::French, QLocale::France},
        {1040, QLocale::Italian, QLocale::Italy},         {1034, QLocale::Spanish, QLocale::Spain},
        {3082, QLocale::Spanish, QLocale::Spain},         {1046, QLocale::Portuguese, QLocale::Brazil},
        {2070, QLocale::Portuguese, QLocale::Portugal},   {1049, QLocale::Russian, QLocale::Russia},
        {1041, QLocale::Japanese, QLocale::Japan},        {1042, QLocale::Korean, QLocale::SouthKorea},
        {1043, QLocale::Dutch, QLocale::Netherlands},     {1045, QLocale::Polish, QLocale::Poland},
        {1053, QLocale::Swedish, QLocale::Sweden},        {1055, QLocale::Turkish, QLocale::Turkey},
        {1029, QLocale::Czech, QLocale::CzechRepublic},   {1038, QLocale::Hungarian, QLocale::Hungary},
    };
    for (const auto& k : known)
        if (k.id == langId) {
            QString name = QLocale(k.language, k.territory).nativeLanguageName();
            // Only the first letter is upper-cased; the rest of the native name is kept.
            if (!name.isEmpty())
                name[0] = name[0].toUpper();
            return name;
        }
    // An empty name makes the caller fall back to the file name.
    return QString();
}
} // namespace

CMUIPage::CMUIPage(QWidget* parent) : COptionsPageImpl(optpage::Language, "Language", 0, parent)
{
    auto* layout = new QVBoxLayout(this);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("1401"));
    list->setAccessibleName(QStringLiteral("Languages"));
    layout->addWidget(list);
    detail = new QLabel(this);
    detail->setObjectName(QStringLiteral("1402"));
    detail->setAccessibleName(QStringLiteral("Language file"));
    layout->addWidget(detail);
    connect(list, &QListWidget::currentRowChanged, this, &OptionPage::changed);
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        QListWidgetItem* item = list->item(row);
        // Row 0 is the built-in entry, which has no file to show.
        detail->setText(item && row > 0 ? item->data(Qt::UserRole).toString() : QString());
    });
}

void CMUIPage::Load()
{
    Translate();
    // Blocks signals while the list is rebuilt, so loading neither emits changed nor runs the
    // detail slot; the detail is set by hand at the end.
    const QSignalBlocker block(list);
    list->clear();
    auto* builtIn = new QListWidgetItem(TranslatedUiString(2211, "Default"), list);
    // Row 0 carries "Default" as data, the value matched and stored for the built-in language.
    builtIn->setData(Qt::UserRole, QStringLiteral("Default"));
    // Each file is listed under the name of its language in that language;
    // the file name is the detail shown below the list.
    const QString folder = Settings().Directory(AppSettings::LanguageDir);
    for (const QString& file : mui::TranslationFiles(folder)) {
        mui::Translation probe;
        // A file that fails to load, or names an unknown language, is listed under its file name.
        QString name = probe.LoadFile(folder + '/' + file) ? NativeLanguageName(probe.LanguageId()) : QString();
        if (name.isEmpty())
            name = file;
        auto* item = new QListWidgetItem(name, list);
        item->setData(Qt::UserRole, file);
        item->setToolTip(file);
    }
    const QString chosen = Settings().Get(setting::Mui);
    int row = 0;
    // Matching ignores case and the last match wins; with no match, row 0 is selected.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString().compare(chosen, Qt::CaseInsensitive) == 0)
            row = i;
    list->setCurrentRow(row);
    QListWidgetItem* current = list->item(row);
    detail->setText(current && row > 0 ? current->data(Qt::UserRole).toString() : QString());
}

bool CMUIPage::Apply(QString*)
{
    const int row = list->currentRow();
    // With no row selected, nothing is written.
    if (row < 0)
        return true;
    // Row 0 writes "Default"; any other row writes its file name. The restart message follows
    // every successful Apply, even when the choice did not change.
    Settings().WriteString(QString::fromLatin1(setting::Mui.section), QString::fromLatin1(setting::Mui.key),
                           row == 0 ? QStringLiteral("Default") : list->item(row)->data(Qt::UserRole).toString());
    ui::Message(window(), QMessageBox::Information, LoadUiString(str::NeedRestart));
    return true;
}

// ===========================================================================
// Update

CUpdatePage::CUpdatePage(std::function<void()> runCheck, QWidget* parent)
    : COptionsPageImpl(optpage::Update, "Update", 0, parent)
{
    auto* layout = new QVBoxLayout(this);
    autoUpdate = Check(1501, "Auto Update");
    layout->addWidget(autoUpdate);
    auto* row = new QHBoxLayout;
    days = Spin(1503, setting::UpdateInterval);
    row->addWidget(Label(1502, "Every", days));
    row->addWidget(days);
    row->addWidget(Label(1504, "days", nullptr));
    row->addStretch(1);
    layout->addLayout(row);
    auto* now = new QPushButton(QStringLiteral("Check Now"), this);
    now->setObjectName(QStringLiteral("1505"));
    now->setAccessibleName(QStringLiteral("Check Now"));
    checkNow = now;
    // With no check callback the button is disabled; the lambda holds its own copy of the
    // callback.
    now->setEnabled(bool(runCheck));
    connect(now, &QPushButton::clicked, this, [runCheck] {
        if (runCheck)
            runCheck();
    });
    auto* nowRow = new QHBoxLayout;
    nowRow->addWidget(now);
    nowRow->addStretch(1);
    layout->addLayout(nowRow);
    layout->addStretch(1);
}

void CUpdatePage::Load()
{
    Translate();
    autoUpdate->setChecked(Settings().Mask(mask::AutoUpdate));
    days->setValue(Settings().updateInterval);
}

bool CUpdatePage::Apply(QString* reason)
{
    int interval = 0;
    // As on the General page, a bad interval stops Apply before any setting changes.
    if (!NumberIn(days, &interval, reason))
        return false;
    AppSettings& s = Settings();
    s.SetMask(mask::AutoUpdate, autoUpdate->isChecked());
    s.SaveOptions();
    s.Set(setting::UpdateInterval, interval);
    return true;
}

// ===========================================================================
// File Window

CFileViewPage::CFileViewPage(QWidget* parent)
    : COptionsPageImpl(optpage::FileWindow, "File Window", cmd::OptionsFileWindow, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Double click action"), this);
    group->setObjectName(QStringLiteral("1600"));
    auto* grid = new QGridLayout(group);
    white = Radio(1601, "Extensions open by Scrivlet:");
    black = Radio(1603, "Extensions NOT open by Scrivlet:");
    whiteList = Edit(1602);
    blackList = Edit(1604);
    whiteList->setAccessibleName(QStringLiteral("Extensions open by Scrivlet"));
    blackList->setAccessibleName(QStringLiteral("Extensions not open by Scrivlet"));
    // All four move into the group, which makes the two radios exclusive with each other.
    for (QWidget* w : {static_cast<QWidget*>(white), static_cast<QWidget*>(black),
                       static_cast<QWidget*>(whiteList), static_cast<QWidget*>(blackList)})
        w->setParent(group);
    grid->addWidget(white, 0, 0);
    grid->addWidget(whiteList, 0, 1);
    grid->addWidget(black, 1, 0);
    grid->addWidget(blackList, 1, 1);
    layout->addWidget(group);
    filters = new QPlainTextEdit(this);
    filters->setObjectName(QStringLiteral("1606"));
    filters->setAccessibleName(QStringLiteral("File extension filters"));
    filters->setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(filters, &QPlainTextEdit::textChanged, this, [this] {
        // Load clears the modified flag after filling the text, so only user edits emit changed.
        if (filters->document()->isModified())
            emit changed();
    });
    layout->addWidget(Label(1605, "File extension filters", filters));
    layout->addWidget(filters, 1);
}

void CFileViewPage::Load()
{
    Translate();
    const AppSettings& s = Settings();
    (s.Mask(mask::FilePaneBlackList) ? black : white)->setChecked(true);
    whiteList->setText(s.Get(setting::WhiteList));
    blackList->setText(s.Get(setting::BlackList));
    QStringList lines;
    // Each line of the filter section becomes one line of the text box.
    s.ReadSection(QString::fromLatin1(setting::FilterSection), lines);
    filters->setPlainText(lines.join('\n'));
    filters->document()->setModified(false);
}

bool CFileViewPage::Apply(QString*)
{
    AppSettings& s = Settings();
    s.SetMask(mask::FilePaneBlackList, black->isChecked());
    s.SaveOptions();
    s.Set(setting::WhiteList, whiteList->text());
    s.Set(setting::BlackList, blackList->text());
    // The file pane list is reloaded after both lists are stored.
    s.ReloadFilePaneList();
    QStringList lines;
    // Lines are split on '\n' and a trailing '\r' is dropped; blank lines are left out, but kept
    // lines are not trimmed, so "a\r\n\n b" stores "a" and " b".
    for (const QString& line : filters->toPlainText().split('\n')) {
        QString l = line;
        if (l.endsWith('\r'))
            l.chop(1);
        if (!l.trimmed().isEmpty())
            lines.append(l);
    }
    s.WriteSection(QString::fromLatin1(setting::FilterSection), lines);
    return true;
}
