#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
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
        settings = std::make_unique<AppSettings>(dir.path());
        scoped = std::make_unique<ScopedSettings>(*settings);
        module = new OptionsModule(host, nullptr);
    }
    void TearDown() override { delete module; }
    // What a fresh start would read.
    std::unique_ptr<AppSettings> Reread() { return std::make_unique<AppSettings>(dir.path()); }
    template <class Page> Page* PageOf(COptionsDialog& d)
    {
        for (int i = 0; i < d.PageCount(); ++i)
            if (auto* p = qobject_cast<Page*>(d.Page(i))) {
                d.ShowPage(i);
                return p;
            }
        return nullptr;
    }
    QTemporaryDir dir;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ScopedSettings> scoped;
    FakeHost host;
    OptionsModule* module = nullptr;
};

TEST_F(OptionsFixture, CommandsOpenTheirPage)
{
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
    for (int id = cmd::OptionsPageFirst; id <= cmd::OptionsPageLast; ++id)
        EXPECT_TRUE(host.Commands().IsRegistered(id));
    COptionsDialog d(host, cmd::Options, nullptr);
    QStringList titles;
    for (int i = 0; i < d.PageCount(); ++i)
        titles << d.Page(i)->Title();
    EXPECT_EQ(titles, QStringList({"General", "Document", "Edit", "Font", "Color", "Favorite", "Macro", "Language", "Update",
                                   "File Window"}));
}

TEST_F(OptionsFixture, OnlyShownPagesApplyAndApplyStaysAfterCancel)
{
    settings->WriteString("USER", "EMAIL", "me@example.org");
    {
        COptionsDialog d(host, cmd::Options, nullptr);
        auto* general = qobject_cast<CGeneralPage*>(d.CurrentPage());
        ASSERT_TRUE(general);
        general->box[2]->setChecked(true);
        EXPECT_TRUE(d.ApplyButton()->isEnabled());
        d.ApplyButton()->click();
        EXPECT_FALSE(d.ApplyButton()->isEnabled());
        d.reject();
    }
    auto again = Reread();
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

    edit->tabWidth->setValue(256);
    edit->position->setValue(500);
    edit->indent[2]->setChecked(true);
    edit->lineColor->SetColor(CColorButton::kAutomatic);
    COptionsDialog::editorSettingsApplied = false;
    ASSERT_TRUE(d.ApplyPages());
    EXPECT_TRUE(COptionsDialog::editorSettingsApplied);
    EXPECT_EQ(settings->ReadInt("EDITOR", "TabSize", -1), 0);
    EXPECT_EQ(settings->ReadInt("EDITOR", "LineEdgePos", -1), 500);
    EXPECT_EQ(settings->ReadInt("EDITOR", "HighLightColor", -1), 0xFFFFFF) << "Automatic = the default";
    // The running editor never sees a width of 0; the next start reads 4 and 90.
    EXPECT_EQ(settings->tabSize, 4);
    auto again = Reread();
    EXPECT_EQ(again->tabSize, 4);
    EXPECT_EQ(again->lineEdgePos, 90);
    EXPECT_EQ(again->lineTransparent, 77);
    EXPECT_EQ((again->editorMask & mask::IndentCharsMask) >> mask::IndentCharsShift, 2u);
    EXPECT_TRUE(again->Mask(mask::CurrentLineTranslucent));
}

TEST_F(OptionsFixture, DocumentPageBitsEncodingAndLanguage)
{
    settings->editorMask = mask::DontRememberFiles;
    settings->defaultScheme = "cpp";
    COptionsDialog d(host, cmd::OptionsDocument, nullptr);
    auto* page = qobject_cast<CMDIPage*>(d.CurrentPage());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->box[3]->isChecked()) << "remember = bit clear";
    page->box[3]->setChecked(true);
    page->action[1]->setChecked(true);
    page->encoding->setCurrentIndex(page->encoding->findText("UTF-16 Big Endian"));
    page->language->clear();
    ASSERT_TRUE(d.ApplyPages());
    auto again = Reread();
    EXPECT_FALSE(again->Mask(mask::DontRememberFiles));
    EXPECT_EQ((again->editorMask & mask::DoubleClickAreaMask) >> mask::DoubleClickAreaShift, 1u);
    EXPECT_EQ(again->defaultEncoding, 1);
    EXPECT_EQ(settings->defaultScheme, "cpp") << "an empty language is not written";
}

TEST_F(OptionsFixture, FontPresetsRoundTrip)
{
    const struct { FontPreset preset; const char* style; } cases[] = {
        {{"Courier New", 0, 0, 0xFFFFFF}, "font:Courier New"},
        {{"Mono", 10, 0x0000FF, 0xCFE8CC, true, true, true}, "font:Mono,size:10,fore:#FF0000,back:#CCE8CF,bold,italics,underlined"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComposePresetStyle(c.preset), c.style);
        EXPECT_EQ(ComposePresetStyle(ParsePresetStyle(c.style)), c.style);
    }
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
    EXPECT_EQ(settings->ReadString("FONT", "2"), ComposePresetStyle(page->presets[1]));
    EXPECT_EQ(settings->ReadString("FONT", "2"), "font:Serif,size:12") << "the name stays as written";
    EXPECT_EQ(settings->ReadString("FONT", "1"), "font:Mono,size:9");
}

TEST_F(OptionsFixture, MacroUpdateAndFileWindowPages)
{
    settings->WriteString("USER", "EMAIL", "me@example.org");
    settings->WriteSection("FILTER", {"Text|*.txt"});
    COptionsDialog d(host, cmd::Options, nullptr);
    auto* macro = PageOf<CMacroPage>(d);
    EXPECT_EQ(macro->field[0]->text(), "YourName");
    macro->field[0]->setText("Ann");
    macro->field[2]->clear();
    auto* update = PageOf<CUpdatePage>(d);
    update->days->setText("45");
    auto* files = PageOf<CFileViewPage>(d);
    EXPECT_EQ(files->filters->toPlainText(), "Text|*.txt");
    files->black->setChecked(true);
    files->blackList->setText("exe;o");
    files->filters->setPlainText("C|*.c;*.h\r\n\nAll|*.*");
    ASSERT_TRUE(d.ApplyPages());
    auto again = Reread();
    EXPECT_EQ(again->ReadString("USER", "USER"), "Ann");
    EXPECT_EQ(again->ReadString("USER", "EMAIL"), "me@example.org");
    EXPECT_EQ(again->updateInterval, 3);
    EXPECT_TRUE(again->Mask(mask::FilePaneBlackList));
    EXPECT_EQ(again->filePaneExtensions, "exe;o");
    QStringList lines;
    again->ReadSection("FILTER", lines);
    EXPECT_EQ(lines, QStringList({"C|*.c;*.h", "All|*.*"}));
    for (const auto& [text, days] : std::initializer_list<std::pair<const char*, int>>{
             {"7", 7}, {"0", 3}, {"31", 3}, {"x", 3}, {"-2", 3}, {" 30 ", 30}})
        EXPECT_EQ(ParseUpdateInterval(text), days) << text;
}

TEST_F(OptionsFixture, LanguagePageWritesChoiceAndAsksForRestart)
{
    QDir(dir.path()).mkpath("language");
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
    ASSERT_TRUE(d.ApplyPages());   // the same choice again still says so
    page->list->setCurrentRow(0);
    ASSERT_TRUE(d.ApplyPages());
    ui::messageHook = nullptr;
    EXPECT_EQ(messages, QStringList({"Scrivlet: Need restart scrivlet", "Scrivlet: Need restart scrivlet"}));
    EXPECT_EQ(settings->ReadString("EDITOR", "MUI"), "Default");
}

TEST_F(OptionsFixture, ColorPageAndPalette)
{
    COptionsDialog d(host, cmd::Options, nullptr);
    auto* page = PageOf<CColorPage>(d);
    ASSERT_TRUE(page);
    CColorButton* templateBack = page->button[1];
    templateBack->ShowPalette();
    ASSERT_TRUE(templateBack->Palette());
    auto* gold = templateBack->Palette()->findChild<QToolButton*>("cell25");
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->toolTip(), "Gold");
    gold->click();
    EXPECT_EQ(templateBack->Color(), 0x00D7FFu);
    EXPECT_TRUE(d.ApplyButton()->isEnabled());
    page->button[0]->SetColor(CColorButton::kAutomatic);
    int repaints = 0;
    QObject::connect(settings.get(), &AppSettings::paneColoursChanged, [&] { ++repaints; });
    ASSERT_TRUE(d.ApplyPages());
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(Reread()->templateBack, 0x00D7FFu);
    EXPECT_EQ(Reread()->templateFore, 0u);
    EXPECT_EQ(QString(PaletteColors()[35].name), "Pale green ");

    // The palette stays on the screen: shifted left at the right edge,
    // opened above the button at the bottom edge.
    const QRect screen(0, 0, 1000, 800);
    EXPECT_EQ(CColorButton::PalettePosition(QRect(100, 100, 60, 20), QSize(200, 150), screen), QPoint(100, 120));
    EXPECT_EQ(CColorButton::PalettePosition(QRect(900, 100, 60, 20), QSize(200, 150), screen), QPoint(800, 120));
    EXPECT_EQ(CColorButton::PalettePosition(QRect(100, 700, 60, 20), QSize(200, 150), screen), QPoint(100, 550));
}

} // namespace

namespace {

TEST_F(OptionsFixture, OkAfterEditApplyRestylesOpenDocumentsCancelDoesNot)
{
    FakeDocument* doc = host.AddDocument("<new>");
    settings->editorMask = 0;
    doc->textView->ApplyViewFlags();
    // Applied, then cancelled: written, but the documents wait for an OK.
    for (bool ok : {false, true}) {
        QTimer::singleShot(0, [this, ok] {
            auto* d = qobject_cast<COptionsDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            auto* edit = PageOf<CEditPage>(*d);
            edit->view[2]->setChecked(true);
            d->ApplyButton()->click();
            if (ok)
                d->accept();
            else
                d->reject();
        });
        host.RunCommand(cmd::Options);
        EXPECT_TRUE(settings->Mask(mask::LineNumbers));
        EXPECT_EQ((doc->textView->viewFlags & CTextView::FlagLineNumbers) != 0, ok);
    }
}

} // namespace

namespace {

TEST_F(OptionsFixture, FavoritePageEditsTheListInOrder)
{
    favorites::Write({"/a", "/b", "/c"});
    COptionsDialog d(host, cmd::OptionsFavorites, nullptr);
    auto* page = qobject_cast<CFavPage*>(d.CurrentPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->list->currentRow(), 0);
    EXPECT_EQ(page->path->text(), "/a");
    EXPECT_FALSE(page->up->isEnabled());
    page->list->setCurrentRow(2);
    EXPECT_FALSE(page->down->isEnabled());
    page->up->click();                       // /a /c /b
    page->add->click();                      // ... <New Favorite Path>
    EXPECT_EQ(page->list->currentRow(), 3);
    page->path->setText("/d");
    emit page->path->textEdited("/d");
    page->list->setCurrentRow(0);
    page->remove->click();                   // /c /b /d
    EXPECT_EQ(page->list->currentRow(), 0);
    ASSERT_TRUE(d.ApplyPages());
    EXPECT_EQ(favorites::Read(), QStringList({"/c", "/b", "/d"}));
    page->list->clear();
    page->UpdateButtons();
    EXPECT_FALSE(page->path->isEnabled());
    ASSERT_TRUE(d.ApplyPages());
    EXPECT_TRUE(favorites::Read().isEmpty());
}

} // namespace

namespace {

TEST_F(OptionsFixture, GeneralPageDesktopEntriesFollowTheirBoxes)
{
    QTemporaryDir data;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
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
        EXPECT_FALSE(desktop::IsRegistered(desktop::Integration::ContextMenu));
        EXPECT_TRUE(desktop::IsRegistered(desktop::Integration::BrowserEditor));
    }
    COptionsDialog again(host, cmd::Options, nullptr);
    auto* page = qobject_cast<CGeneralPage*>(again.CurrentPage());
    EXPECT_TRUE(page->browser->isChecked());
    EXPECT_FALSE(page->contextMenu->isChecked());
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

} // namespace

namespace {

TEST(ToolPage, EditsTheWorkingListAndWritesItWhole)
{
    QVector<ToolRecord> stored(2);
    stored[0].name = "make";
    stored[0].command = "make -j2 'a?b'";
    stored[0].flags = tool::RunInCommandWindow;
    stored[1].name = "grep";
    stored[1].flags = tool::RequireOpenFile | tool::ReloadAfterRun;
    QVector<ToolRecord> written;
    CToolPage page([&] { return stored; }, [&](const QVector<ToolRecord>& t) { written = t; return true; }, nullptr);
    page.Load();
    EXPECT_EQ(page.command->text(), "make -j2 'a?b'") << "a question mark is part of the command";
    EXPECT_TRUE(page.flag[2]->isEnabled());
    EXPECT_FALSE(page.filters->isEnabled()) << "filters need an open file";
    page.flag[0]->setChecked(false);
    EXPECT_FALSE(page.flag[2]->isEnabled());
    page.list->setCurrentRow(1);
    EXPECT_TRUE(page.flag[4]->isChecked());
    EXPECT_TRUE(page.filters->isEnabled());
    page.filters->setText("*.c;*.h");
    page.up->click();                        // grep, make
    page.add->click();                       // grep, make, <New Tool>
    EXPECT_EQ(page.name->text(), "<New Tool>");
    page.name->setText("lint");
    emit page.name->textEdited("lint");
    EXPECT_EQ(page.list->item(2)->text(), "lint");
    ASSERT_TRUE(page.Apply(nullptr));
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[0].name, "grep");
    EXPECT_EQ(written[0].filters, "*.c;*.h");
    EXPECT_EQ(written[1].flags, 0) << "the first tool's box was cleared";
    EXPECT_EQ(written[2].name, "lint");
    EXPECT_EQ(written[2].dir, "$(FILE_PATH)");
    EXPECT_EQ(written[2].flags, tool::RunInCommandWindow | tool::ExpandCommandWindow);
    page.list->setCurrentRow(0);
    page.remove->click();
    EXPECT_EQ(page.list->count(), 2);
    EXPECT_EQ(page.name->text(), "make");
    ASSERT_TRUE(page.Apply(nullptr));
    EXPECT_EQ(written.size(), 2);
    EXPECT_EQ(written[0].name, "make");
}

} // namespace
