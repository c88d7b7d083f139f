/*
 * Tests the options dialog and its pages against an AppSettings stored in a temporary folder. Each
 * test builds a COptionsDialog for one command, changes page controls, and applies them through
 * ApplyPages or the Apply button. It then checks the live settings or a fresh AppSettings read
 * back from the same folder. The fixture wraps the settings in a ScopedSettings and creates an
 * OptionsModule on the fake host, which registers the option commands and pages. Message boxes go
 * through ui::messageHook so tests can capture their text. PageOf both finds and shows a page, and
 * only pages that were shown write anything on apply.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>
#include <QToolButton>
#include <QTest>
#include <QDir>
#include <QFile>
#include <functional>

#include "host/AppDialogs.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "fake_host.h"
#include "options/ColorButton.h"
#include "options/DesktopEntries.h"
#include "options/OptionPages.h"
#include "options/OptionsDialog.h"
#include "options/OptionsModule.h"
#include "filepane/Favorites.h"
#include "platform/IniFile.h"

namespace {

class OptionsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings must exist before the ScopedSettings that is built on them. The module
        // comes last, after both.
        settings = std::make_unique<AppSettings>(dir.path());
        scoped = std::make_unique<ScopedSettings>(*settings);
        module = new OptionsModule(host, nullptr);
    }
    // The module is a raw pointer deleted here, before any member, the host included, is
    // destroyed.
    void TearDown() override { delete module; }
    // What a fresh start would read.
    std::unique_ptr<AppSettings> Reread() { return std::make_unique<AppSettings>(dir.path()); }
    // Returns the first page of the requested type, or null. ShowPage is called first because
    // pages never shown write nothing on apply.
    template <class Page> Page* PageOf(COptionsDialog& d)
    {
        for (int i = 0; i < d.PageCount(); ++i)
            if (auto* p = qobject_cast<Page*>(d.Page(i))) {
                d.ShowPage(i);
                return p;
            }
        return nullptr;
    }
    // Declared first so the folder outlives the settings, the scope and the host, which are
    // destroyed in reverse order.
    QTemporaryDir dir;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ScopedSettings> scoped;
    FakeHost host;
    OptionsModule* module = nullptr;
};

TEST_F(OptionsFixture, CommandsOpenTheirPage)
{
    // OptionsKey opens General because the Key page is registered by its own module, which is
    // absent here. A fresh dialog starts with Apply disabled.
    const struct { int command; const char* title; } cases[] = {
        {cmd::Options, "General"}, {cmd::OptionsFontColor, "Font"}, {cmd::OptionsDocument, "Document"},
        {cmd::OptionsFileWindow, "File Window"}, {cmd::OptionsKey, "General"}};
    for (const auto& c : cases) {
        COptionsDialog d(host, c.command, nullptr);
        EXPECT_EQ(d.HeaderText(), c.title) << c.command;
        EXPECT_EQ(d.PageList()->currentItem()->text(), c.title);
        EXPECT_FALSE(d.ApplyButton()->isEnabled());
    }
    EXPECT_TRUE(host.Commands().IsRegistered(cmd::Options));
    // Every id of the option page range is registered by the module alone.
    for (int id = cmd::OptionsPageFirst; id <= cmd::OptionsPageLast; ++id)
        EXPECT_TRUE(host.Commands().IsRegistered(id));
    COptionsDialog d(host, cmd::Options, nullptr);
    QStringList titles;
    for (int i = 0; i < d.PageCount(); ++i)
        titles << d.Page(i)->Title();
    // The Key, Favorite, Tool and Update pages come from their own modules.
    EXPECT_EQ(titles, QStringList({"General", "Document", "Edit", "Font", "Color", "Macro", "Language", "File Window"}));
}

TEST_F(OptionsFixture, OnlyShownPagesApplyAndApplyStaysAfterCancel)
{
    settings->WriteString("USER", "EMAIL", "me@example.org");
    {
        COptionsDialog d(host, cmd::Options, nullptr);
        auto* general = qobject_cast<CGeneralPage*>(d.CurrentPage());
        ASSERT_TRUE(general);
        // Checking a box marks the page changed, which enables Apply. A click writes the page and
        // disables Apply again, and a later reject keeps what was written.
        general->box[2]->setChecked(true);
        EXPECT_TRUE(d.ApplyButton()->isEnabled());
        d.ApplyButton()->click();
        EXPECT_FALSE(d.ApplyButton()->isEnabled());
        d.reject();
    }
    auto again = Reread();
    // The General page writes all its values on apply, so MRUSize appears in the file although
    // only a box changed.
    EXPECT_TRUE(again->Mask(mask::ShowFullPath));
    EXPECT_EQ(again->ReadInt("EDITOR", "MRUSize", -1), 12);
    // Pages never shown wrote nothing.
    EXPECT_EQ(again->ReadString("FILEVIEW", "WhiteList", "absent"), "absent");
    EXPECT_EQ(again->ReadString("EDITOR", "TabSize", "absent"), "absent");
    EXPECT_EQ(again->ReadString("USER", "EMAIL"), "me@example.org");
}

TEST_F(OptionsFixture, EditPageStoresBytesAndEnablesByRules)
{
    COptionsDialog d(host, cmd::Options, nullptr);
    auto* edit = PageOf<CEditPage>(d);
    ASSERT_TRUE(edit);
    // The column field and edge colour follow the edge box. The slider is enabled only while
    // highlight and translucency are both checked, and the label beside it mirrors its value.
    edit->edge->setChecked(false);
    EXPECT_FALSE(edit->position->isEnabled());
    EXPECT_FALSE(edit->edgeColor->isEnabled());
    edit->edge->setChecked(true);
    EXPECT_TRUE(edit->asLine->isEnabled());
    edit->highlight->setChecked(true);
    edit->transparent->setChecked(false);
    EXPECT_TRUE(edit->transparent->isEnabled());
    EXPECT_FALSE(edit->slider->isEnabled());
    edit->transparent->setChecked(true);
    EXPECT_TRUE(edit->slider->isEnabled());
    edit->slider->setValue(77);
    EXPECT_EQ(edit->sliderValue->text(), "77");

    edit->tabWidth->setValue(8);
    edit->position->setValue(300);
    edit->indent[2]->setChecked(true);
    edit->lineColor->SetColor(CColorButton::kAutomatic);
    ASSERT_TRUE(d.ApplyPages());
    EXPECT_EQ(settings->tabSize, 8);
    EXPECT_EQ(settings->ReadInt("EDITOR", "HighLightColor", -1), 0xFFFFFF) << "Automatic = the default";
    auto again = Reread();
    EXPECT_EQ(again->tabSize, 8);
    EXPECT_EQ(again->lineEdgePos, 300);
    EXPECT_EQ(again->lineTransparent, 77);
    // The indent choice is stored as a field inside editorMask; masking and shifting recovers
    // indent[2] as 2.
    EXPECT_EQ((again->editorMask & mask::IndentCharsMask) >> mask::IndentCharsShift, 2u);
    EXPECT_TRUE(again->Mask(mask::CurrentLineTranslucent));
}

// What the user types into a number field (the field's own checks act as
// for a keyboard) and what Apply makes of it: the value within the key's
// range, or a refusal that names the field and the range and writes nothing.
// Every number field of every page is in the table.
TEST_F(OptionsFixture, NumberFieldsRefuseWhatTheyCannotTake)
{
    // The Update page comes from its own module, so it is added here to test its days field too.
    host.AddOptionPage(optionorder::Update, [](QWidget* p) { return new CUpdatePage({}, p); });
    // Builds a reader for one setting that returns -1 when absent. The key is captured by
    // reference, which works because the setting objects live at namespace level.
    auto intKey = [this](const setting::IntSetting& key) {
        return [this, &key] { return settings->ReadInt(key.section, key.key, -1); };
    };
    struct Field {
        const char* page;
        std::function<QSpinBox*(COptionsDialog&)> spin;
        std::function<int()> stored;
        bool blankIsNone;   // an emptied field means "none given" (0)
    };
    // Font's stored number is the size parsed from preset "1", not a plain integer key.
    const Field fields[] = {
        {"General", [this](COptionsDialog& d) { return PageOf<CGeneralPage>(d)->mru; }, intKey(setting::MruSize), false},
        {"Edit", [this](COptionsDialog& d) { return PageOf<CEditPage>(d)->tabWidth; }, intKey(setting::TabSize), false},
        {"Edit", [this](COptionsDialog& d) { return PageOf<CEditPage>(d)->indentWidth; }, intKey(setting::IndentSize), false},
        {"Edit", [this](COptionsDialog& d) {
             auto* p = PageOf<CEditPage>(d);
             p->edge->setChecked(true);   // the column field is enabled with the edge
             return p->position;
         }, intKey(setting::LineEdgePos), false},
        {"Update", [this](COptionsDialog& d) { return PageOf<CUpdatePage>(d)->days; }, intKey(setting::UpdateInterval), false},
        {"Font", [this](COptionsDialog& d) { return PageOf<CFontPage>(d)->size; },
         [this] { return ParsePresetStyle(settings->ReadString("FONT", "1")).size; }, true},
    };
    const char* const inputs[] = {
        "",        // emptied
        "abc",     // letters are not taken
        "0",       // below most ranges here
        "-7",      // no minus sign
        "99999",   // digits past the top are not taken
        "12",
    };
    for (const Field& f : fields) {
        for (const char* typed : inputs) {
            QStringList messages;
            ui::messageHook = [&](QMessageBox::Icon, const QString&, const QString& text, QMessageBox::StandardButtons) {
                messages << text;
                return QMessageBox::Ok;
            };
            // All five integer settings and the font preset are reset to 5 before each attempt, so
            // a refused apply shows up as a stored 5.
            for (const setting::IntSetting* key : {&setting::MruSize, &setting::TabSize, &setting::IndentSize,
                                                   &setting::LineEdgePos, &setting::UpdateInterval})
                settings->Set(*key, 5);
            settings->WriteString("FONT", "1", "font:Mono,size:5");
            // A new dialog for every input keeps earlier attempts from carrying over.
            COptionsDialog d(host, cmd::Options, nullptr);
            QSpinBox* spin = f.spin(d);
            ASSERT_TRUE(spin) << f.page;
            auto* line = spin->findChild<QLineEdit*>();
            // The text is selected, deleted and typed one key at a time, so the spin box's own
            // validation filters each character as a keyboard would.
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Delete);
            QTest::keyClicks(line, typed);
            // What the field lets through: the longest start of the digits
            // that stays within the range.
            QString shown;
            // Models what the field keeps: each digit is added only while the number stays within
            // the maximum. With a maximum of 16, "99999" keeps "9", "-7" keeps "7" and "abc" keeps
            // nothing.
            for (QChar c : QString(typed))
                if (c.isDigit() && (shown + c).toInt() <= spin->maximum())
                    shown += c;
            // A field where 0 means none shows 0 as blank.
            const QString blankZero = f.blankIsNone && shown == "0" ? QString() : shown;
            EXPECT_EQ(spin->cleanText().trimmed(), blankZero) << f.page << " " << typed;
            // An empty field passes only where blank means none; any other value passes when it is
            // at least the minimum. So "0" fails a field whose minimum is 1.
            const bool accepted = shown.isEmpty() ? f.blankIsNone : shown.toInt() >= spin->minimum();
            const bool applied = d.ApplyPages();
            ui::messageHook = nullptr;
            if (accepted) {
                EXPECT_TRUE(applied) << f.page << " " << typed;
                EXPECT_EQ(f.stored(), shown.toInt()) << f.page << " " << typed;
                EXPECT_TRUE(messages.isEmpty());
            } else {
                EXPECT_FALSE(applied) << f.page << " " << typed;
                // A refusal leaves the stored 5 in place, raises one message naming the range as
                // "min to max", and switches the dialog to the refusing page.
                EXPECT_EQ(f.stored(), 5) << "a refused page writes nothing: " << f.page << " " << typed;
                ASSERT_EQ(messages.size(), 1) << f.page << " " << typed;
                EXPECT_TRUE(messages[0].contains(QString::number(spin->minimum()) + " to " +
                                                 QString::number(spin->maximum())))
                    << messages[0].toStdString();
                EXPECT_EQ(d.CurrentPage()->Title(), f.page) << "the dialog shows the page that refused";
            }
        }
    }
}

// A hand-edited file with values no page offers: each page shows the value
// the editor actually uses, never a crash or an empty control.
TEST_F(OptionsFixture, PagesShowCorrectedValuesOfAHandEditedFile)
{
    QFile ini(settings->SettingsFilePath());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Every value is one no page offers, including out-of-range numbers, a negative colour,
    // trailing junk and a non-number.
    ini.write("[EDITOR]\nTabSize=256\nIndentSize=512\nLineEdgePos=100000\nLineTransparent=999\nMRUSize=900\n"
              "DefaultEncoding=77\nHighLightColor=-1\nTemplateBack=99999999\nSymbolFore=-5\nFind2Fore=255junk\n[FONT]\nCurSel=55\n1=font:Mono,size:999999\n"
              "[UPDATE]\nUpdateInterval=abc\n");
    ini.close();
    settings = std::make_unique<AppSettings>(dir.path());
    // The scope is rebuilt around the settings reloaded from the hand-written file.
    scoped.reset();
    scoped = std::make_unique<ScopedSettings>(*settings);
    COptionsDialog d(host, cmd::Options, nullptr);
    auto* edit = PageOf<CEditPage>(d);
    // Worked results of the reload: TabSize 256 and IndentSize 512 show 4, LineEdgePos 100000
    // shows 90, LineTransparent 999 shows 100 and MRUSize 900 shows 16.
    EXPECT_EQ(edit->tabWidth->value(), 4);
    EXPECT_EQ(edit->indentWidth->value(), 4);
    EXPECT_EQ(edit->position->value(), 90);
    EXPECT_EQ(edit->slider->value(), 100);
    EXPECT_EQ(edit->lineColor->Color(), 0xFFFFFFu);
    EXPECT_EQ(PageOf<CGeneralPage>(d)->mru->value(), 16);
    // DefaultEncoding 77 falls back to the entry with data 0.
    EXPECT_EQ(PageOf<CMDIPage>(d)->encoding->currentData().toInt(), 0);
    auto* colour = PageOf<CColorPage>(d);
    // TemplateBack 99999999 shows white, SymbolFore -5 shows 0 and "255junk" shows 255.
    EXPECT_EQ(colour->button[1]->Color(), 0xFFFFFFu) << "not a colour: the default";
    EXPECT_EQ(colour->button[2]->Color(), 0u);
    EXPECT_EQ(colour->button[6]->Color(), 255u) << "the leading digits";
    auto* font = PageOf<CFontPage>(d);
    // CurSel 55 has no preset, so the first item is selected; the size 999999 shows as the field's
    // maximum.
    EXPECT_EQ(font->item->currentIndex(), 0);
    EXPECT_EQ(font->size->value(), font->size->maximum());
    host.AddOptionPage(optionorder::Update, [](QWidget* p) { return new CUpdatePage({}, p); });
    COptionsDialog withUpdate(host, cmd::Options, nullptr);
    // The non-numeric UpdateInterval shows the setting's default.
    EXPECT_EQ(PageOf<CUpdatePage>(withUpdate)->days->value(), setting::UpdateInterval.def);
    EXPECT_TRUE(d.ApplyPages());
    // What Apply writes back is the value the page showed.
    EXPECT_EQ(settings->ReadString("FONT", "1"), QString("font:Mono,size:%1").arg(font->size->maximum()));
}

TEST_F(OptionsFixture, DocumentPageBitsEncodingAndLanguage)
{
    settings->editorMask = mask::DontRememberFiles;
    settings->defaultScheme = "cpp";
    COptionsDialog d(host, cmd::OptionsDocument, nullptr);
    auto* page = qobject_cast<CMDIPage*>(d.CurrentPage());
    ASSERT_TRUE(page);
    // The box shows the inverse of DontRememberFiles, so checking it clears the bit.
    EXPECT_FALSE(page->box[3]->isChecked()) << "remember = bit clear";
    page->box[3]->setChecked(true);
    page->action[1]->setChecked(true);
    page->encoding->setCurrentIndex(page->encoding->findText("UTF-16 Big Endian"));
    page->language->clear();
    ASSERT_TRUE(d.ApplyPages());
    auto again = Reread();
    EXPECT_FALSE(again->Mask(mask::DontRememberFiles));
    // action[1] stores 1 in the double-click field of editorMask, and UTF-16 Big Endian is stored
    // as encoding 1.
    EXPECT_EQ((again->editorMask & mask::DoubleClickAreaMask) >> mask::DoubleClickAreaShift, 1u);
    EXPECT_EQ(again->defaultEncoding, 1);
    // A cleared language box leaves defaultScheme untouched.
    EXPECT_EQ(settings->defaultScheme, "cpp") << "an empty language is not written";
}

TEST_F(OptionsFixture, FontPresetsRoundTrip)
{
    // Defaults are left out of the style: size 0, fore 0 and back 0xFFFFFF give just the font
    // name. Colours are written low byte first, so fore 0x0000FF becomes #FF0000 and back 0xCFE8CC
    // becomes #CCE8CF.
    const struct { FontPreset preset; const char* style; } cases[] = {
        {{"Courier New", 0, 0, 0xFFFFFF}, "font:Courier New"},
        {{"Mono", 10, 0x0000FF, 0xCFE8CC, true, true, true}, "font:Mono,size:10,fore:#FF0000,back:#CCE8CF,bold,italics,underlined"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComposePresetStyle(c.preset), c.style);
        EXPECT_EQ(ComposePresetStyle(ParsePresetStyle(c.style)), c.style);
    }
    // Presets 1, 2 and 4 are written, but only two items are listed, so preset 4, which follows
    // the gap at 3, is not shown. CurSel 2 selects "Font 2".
    settings->WriteString("FONT", "1", "font:Mono,size:9");
    settings->WriteString("FONT", "2", "font:Serif,bold");
    settings->WriteString("FONT", "4", "font:Skipped");
    settings->WriteInt("FONT", "CurSel", 2);
    COptionsDialog d(host, cmd::OptionsFontColor, nullptr);
    auto* page = qobject_cast<CFontPage*>(d.CurrentPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->item->count(), 2);
    EXPECT_EQ(page->item->currentText(), "Font 2");
    EXPECT_TRUE(page->bold->isChecked());
    page->bold->setChecked(false);
    page->size->setValue(12);
    ASSERT_TRUE(d.ApplyPages());
    // The key "2" is rewritten from presets[1]: keys count from one, the array from zero.
    // Unselected preset 1 keeps its text.
    EXPECT_EQ(settings->ReadString("FONT", "2"), ComposePresetStyle(page->presets[1]));
    EXPECT_EQ(settings->ReadString("FONT", "2"), "font:Serif,size:12") << "the name stays as written";
    EXPECT_EQ(settings->ReadString("FONT", "1"), "font:Mono,size:9");
}

// The preview shows the text colour the documents will show: a dark
// background with no text colour chosen gets the dark scheme's light text.
TEST_F(OptionsFixture, FontPreviewShowsTheDocumentsTextColour)
{
    // An explicit fore colour is shown as written in the style: #FF8000 gives red FF, green 80 and
    // blue 00.
    const struct { const char* style; QRgb text; } cases[] = {
        {"font:Mono", qRgb(0, 0, 0)},
        {"font:Mono,back:#000080", qRgb(0xD4, 0xD4, 0xD4)},
        {"font:Mono,fore:#FF8000,back:#000080", qRgb(0xFF, 0x80, 0x00)},
    };
    for (const auto& c : cases) {
        settings->WriteString("FONT", "1", c.style);
        settings->WriteInt("FONT", "CurSel", 1);
        COptionsDialog d(host, cmd::OptionsFontColor, nullptr);
        auto* page = qobject_cast<CFontPage*>(d.CurrentPage());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->preview->palette().color(QPalette::WindowText).rgb(), c.text) << c.style;
    }
}

TEST_F(OptionsFixture, MacroUpdateAndFileWindowPages)
{
    settings->WriteString("USER", "EMAIL", "me@example.org");
    settings->WriteSection("FILTER", {"Text|*.txt"});
    COptionsDialog d(host, cmd::Options, nullptr);
    auto* macro = PageOf<CMacroPage>(d);
    // With no user name stored, the first macro field shows "YourName".
    EXPECT_EQ(macro->field[0]->text(), "YourName");
    macro->field[0]->setText("Ann");
    macro->field[2]->clear();
    auto* files = PageOf<CFileViewPage>(d);
    EXPECT_EQ(files->filters->toPlainText(), "Text|*.txt");
    files->black->setChecked(true);
    files->blackList->setText("exe;o");
    files->filters->setPlainText("C|*.c;*.h\r\n\nAll|*.*");
    // Clearing field[2] leaves USER/EMAIL as it was. The filter text is stored one line per entry,
    // with the CRLF ending and the blank line dropped.
    ASSERT_TRUE(d.ApplyPages());
    auto again = Reread();
    EXPECT_EQ(again->ReadString("USER", "USER"), "Ann");
    EXPECT_EQ(again->ReadString("USER", "EMAIL"), "me@example.org");
    EXPECT_TRUE(again->Mask(mask::FilePaneBlackList));
    EXPECT_EQ(again->filePaneExtensions, "exe;o");
    QStringList lines;
    again->ReadSection("FILTER", lines);
    EXPECT_EQ(lines, QStringList({"C|*.c;*.h", "All|*.*"}));
}

TEST_F(OptionsFixture, LanguagePageWritesChoiceAndAsksForRestart)
{
    QDir(dir.path()).mkpath("language");
    // The dot-prefixed file is not listed, so the list holds Default and german.xml; the stored
    // "GERMAN.XML" still selects row 1 despite the case difference.
    for (const char* name : {"german.xml", ".hidden.xml"}) {
        QFile f(dir.filePath(QString("language/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    settings->WriteString("EDITOR", "MUI", "GERMAN.XML");
    QStringList messages;
    ui::messageHook = [&](QMessageBox::Icon, const QString& caption, const QString& text, QMessageBox::StandardButtons) {
        messages << caption + ": " + text;
        return QMessageBox::Ok;
    };
    COptionsDialog d(host, cmd::Options, nullptr);
    auto* page = PageOf<CMUIPage>(d);
    ASSERT_EQ(page->list->count(), 2);
    EXPECT_EQ(page->list->currentRow(), 1);
    // Every apply asks for a restart, even one that keeps the same language. Row 0 is stored as
    // "Default".
    ASSERT_TRUE(d.ApplyPages());   // the same choice again still says so
    page->list->setCurrentRow(0);
    ASSERT_TRUE(d.ApplyPages());
    ui::messageHook = nullptr;
    EXPECT_EQ(messages, QStringList({"Scrivlet: Need restart scrivlet", "Scrivlet: Need restart scrivlet"}));
    EXPECT_EQ(settings->ReadString("EDITOR", "MUI"), "Default");
}

TEST_F(OptionsFixture, LanguagePageNamesLanguagesInTheirOwnWords)
{
    QDir(dir.path()).mkpath("language");
    for (const char* name : {"chinese.xml", "german.xml"})
        ASSERT_TRUE(QFile::copy(QString(SV_SOURCE_DIR "/data/language/") + name, dir.filePath(QString("language/") + name)));
    settings->WriteString("EDITOR", "MUI", "german.xml");
    ui::messageHook = [](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
        return QMessageBox::Ok;
    };
    COptionsDialog d(host, cmd::Options, nullptr);
    auto* page = PageOf<CMUIPage>(d);
    QStringList shown;
    for (int i = 0; i < page->list->count(); ++i)
        shown << page->list->item(i)->text();
    EXPECT_EQ(shown, QStringList({"Default", "简体中文", "Deutsch"}));
    EXPECT_EQ(page->list->currentRow(), 2);
    // The detail label shows the file behind the selected name, and that file name is what Apply
    // stores.
    EXPECT_EQ(page->detail->text(), "german.xml");
    page->list->setCurrentRow(1);
    EXPECT_EQ(page->detail->text(), "chinese.xml");
    ASSERT_TRUE(d.ApplyPages());
    ui::messageHook = nullptr;
    EXPECT_EQ(settings->ReadString("EDITOR", "MUI"), "chinese.xml") << "the file is what is stored";
}

TEST_F(OptionsFixture, ColorPageAndPalette)
{
    COptionsDialog d(host, cmd::Options, nullptr);
    auto* page = PageOf<CColorPage>(d);
    ASSERT_TRUE(page);
    CColorButton* templateBack = page->button[1];
    templateBack->ShowPalette();
    ASSERT_TRUE(templateBack->Palette());
    // Palette cells are found by object name; cell 25 is labelled Gold and stores 0x00D7FF.
    auto* gold = templateBack->Palette()->findChild<QToolButton*>("cell25");
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->toolTip(), "Gold");
    gold->click();
    EXPECT_EQ(templateBack->Color(), 0x00D7FFu);
    EXPECT_TRUE(d.ApplyButton()->isEnabled());
    // An automatic fore colour is stored as 0. Apply emits paneColoursChanged once for the page.
    page->button[0]->SetColor(CColorButton::kAutomatic);
    int repaints = 0;
    QObject::connect(settings.get(), &AppSettings::paneColoursChanged, [&] { ++repaints; });
    ASSERT_TRUE(d.ApplyPages());
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(Reread()->templateBack, 0x00D7FFu);
    EXPECT_EQ(Reread()->templateFore, 0u);
    EXPECT_EQ(QString(PaletteColors()[35].name), "Pale green ");

    // A pick closes the palette and it goes away; the button opens a new one
    // the next time (a button that still held the closed palette deleted it
    // a second time and corrupted memory).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(templateBack->Palette(), nullptr);
    templateBack->ShowPalette();
    ASSERT_TRUE(templateBack->Palette());
    templateBack->Palette()->findChild<QToolButton*>("automatic")->click();
    EXPECT_EQ(templateBack->Color(), CColorButton::kAutomatic);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(templateBack->Palette(), nullptr);

    // The palette stays on the screen: shifted left at the right edge,
    // opened above the button at the bottom edge.
    const QRect screen(0, 0, 1000, 800);
    // Worked positions on a 1000x800 screen with a 200x150 palette. It opens below a button at y
    // 100, at y 120. At x 900 it would end at 1100, so it moves to 800. At y 700 it would end at
    // 870, past 800, so it opens above at 700 - 150 = 550.
    EXPECT_EQ(CColorButton::PalettePosition(QRect(100, 100, 60, 20), QSize(200, 150), screen), QPoint(100, 120));
    EXPECT_EQ(CColorButton::PalettePosition(QRect(900, 100, 60, 20), QSize(200, 150), screen), QPoint(800, 120));
    EXPECT_EQ(CColorButton::PalettePosition(QRect(100, 700, 60, 20), QSize(200, 150), screen), QPoint(100, 550));
}

} // namespace

namespace {

TEST_F(OptionsFixture, GeneralPageDesktopEntriesFollowTheirBoxes)
{
    QTemporaryDir data;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // Desktop entries are written under XDG_DATA_HOME, so it points at a temporary folder and the
    // old value is restored at the end.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    {
        COptionsDialog d(host, cmd::Options, nullptr);
        auto* page = qobject_cast<CGeneralPage*>(d.CurrentPage());
        ASSERT_TRUE(page);
        EXPECT_FALSE(page->browser->isChecked());
        page->browser->setChecked(true);
        page->contextMenu->setChecked(true);
        ASSERT_TRUE(d.ApplyPages());
        EXPECT_TRUE(desktop::IsRegistered(desktop::Integration::BrowserEditor));
        EXPECT_TRUE(desktop::IsRegistered(desktop::Integration::ContextMenu));
        page->contextMenu->setChecked(false);
        ASSERT_TRUE(d.ApplyPages());
        // Each box adds or removes its own entry on apply without touching the other one.
        EXPECT_FALSE(desktop::IsRegistered(desktop::Integration::ContextMenu));
        EXPECT_TRUE(desktop::IsRegistered(desktop::Integration::BrowserEditor));
    }
    COptionsDialog again(host, cmd::Options, nullptr);
    auto* page = qobject_cast<CGeneralPage*>(again.CurrentPage());
    // A new dialog reads the boxes back from the entries that are actually registered.
    EXPECT_TRUE(page->browser->isChecked());
    EXPECT_FALSE(page->contextMenu->isChecked());
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

} // namespace

namespace {

} // namespace
