// Options take effect at Apply: each option is set through its page in the
// options dialog, Apply is pressed, and the open document or the frame
// shows the change at once, without a restart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QFontComboBox>
#include <QImage>
#include <QSlider>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTemporaryDir>
#include <functional>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/Modules.h"
#include "app/RecentFiles.h"
#include "app/UpdateCheck.h"
#include "app/UpdateModule.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "config/LanguageConfig.h"
#include "editor/TextView.h"
#include "host/AppDialogs.h"
#include "host/FrameHost.h"
#include "options/ColorButton.h"
#include "options/OptionPages.h"
#include "options/OptionsDialog.h"
#include "options/OptionsModule.h"

namespace {

// Each test gets a temporary folder holding the settings, the config home and two small source
// files, plus a shown frame with both files open. TearDown undoes each step in reverse order.
class OptionsEffect : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Everything below writes into dir, so an invalid folder stops SetUp.
        ASSERT_TRUE(dir.isValid());
        // The config home is pointed into the temporary folder so the user's own config is neither
        // read nor written. The old value is kept so TearDown can restore it.
        savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        // Both files get identical content, so each effect can be checked alike on two documents.
        for (const char* name : {"open.txt", "other.txt"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("int main()\n{\n\treturn 0;\n}\n");
        }
        // Settings are stored in the temporary folder, so Restart and the last test can read them
        // back from disk.
        settings = std::make_unique<AppSettings>(dir.path());
        // Created after settings and reset before them, so the installed reference never outlives
        // its object.
        installed = std::make_unique<ScopedSettings>(*settings);
        // Font preset 1 is written before the frame starts, so the documents open with a known
        // font that the font cases then change.
        settings->WriteString("FONT", "1", "font:Monospace,size:10");
        // The shipped language table, as the program loads it at start.
        languages.Load(SV_SOURCE_DIR "/data/properties");
        // Points at a fixture member, so TearDown clears it before that member is destroyed.
        g_languageConfig = &languages;
        StartFrame();
    }
    void TearDown() override
    {
        // The frame goes first because it reads the installed settings while closing.
        StopFrame();
        g_languageConfig = nullptr;
        installed.reset();
        settings.reset();
        // A null value means the variable was unset before the test, so it is removed again
        // instead of being set to an empty value.
        if (savedConfigHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfigHome);
    }
    // A frame with every module attached and two documents open.
    void StartFrame()
    {
        // Owned through this raw pointer and deleted in StopFrame.
        frame = new CMainFrame();
        CreateModules(frame->Host(), frame);
        // Looked up after CreateModules, because the module exists only once the modules are
        // attached. The ASSERT below catches a null result.
        recent = frame->Host().Module<RecentFiles>();
        frame->show();
        doc = frame->OpenFile(dir.filePath("open.txt"));
        doc2 = frame->OpenFile(dir.filePath("other.txt"));
        ASSERT_TRUE(recent);
        ASSERT_TRUE(doc && doc->TextView() && doc2 && doc2->TextView());
    }
    void StopFrame()
    {
        // Any question the frame asks while closing is answered No, so closing never waits on a
        // dialog.
        ui::messageHook = [](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::No;
        };
        ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>&, bool) { return QMessageBox::No; };
        frame->close();
        delete frame;
        frame = nullptr;
        // Runs the deletions that closing posted, so the frame's objects are gone before the
        // settings are reset or a new frame is built.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The hooks are cleared only after closing, so later code shows its real dialogs again.
        ui::messageHook = nullptr;
        ui::saveModifiedHook = nullptr;
    }
    // What a restart reads: the frame made again over settings read afresh.
    void Restart()
    {
        // Whatever Apply did not write to disk is lost here. That loss is what the checks after a
        // restart detect.
        StopFrame();
        installed.reset();
        settings.reset();
        settings = std::make_unique<AppSettings>(dir.path());
        installed = std::make_unique<ScopedSettings>(*settings);
        StartFrame();
    }
    // Returns the first page that qobject_cast accepts as Page, after making it the current page,
    // or nullptr when the dialog has no such page.
    template <class Page> Page* PageOf(COptionsDialog& d)
    {
        for (int i = 0; i < d.PageCount(); ++i)
            if (auto* p = qobject_cast<Page*>(d.Page(i))) {
                d.ShowPage(i);
                return p;
            }
        return nullptr;
    }
    // Asks the first document only.
    long View(int message, long wParam = 0) const { return doc->TextView()->Send(message, wParam); }
    // The same message answered alike by both open documents.
    bool Both(int message, long wParam, std::function<bool(long)> test) const
    {
        return test(doc->TextView()->Send(message, wParam)) && test(doc2->TextView()->Send(message, wParam));
    }
    // Shorthand for the case where wParam is 0 and the answer must equal the expected value.
    bool Both(int message, long expected) const
    {
        return Both(message, 0, [expected](long v) { return v == expected; });
    }
    QString DefaultFontName(CChildFrame* d) const
    {
        // The buffer is zero-filled so the name is NUL-terminated. SCI_STYLEGETFONT writes the
        // default style's font name into it.
        char name[256] = {};
        d->TextView()->Send(QsciScintillaBase::SCI_STYLEGETFONT, QsciScintillaBase::STYLE_DEFAULT,
                            reinterpret_cast<intptr_t>(name));
        return QString::fromUtf8(name);
    }
    // The colour a pane's widget paints at its centre.
    static QColor Painted(QWidget* w)
    {
        // Renders the widget and samples its middle pixel. For a 200×100 widget the pixel at (100,
        // 50) is read, which shows the background while the centre is empty.
        const QImage image = w->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    QTemporaryDir dir;
    QByteArray savedConfigHome;
    LanguageConfig languages;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ScopedSettings> installed;
    CMainFrame* frame = nullptr;
    RecentFiles* recent = nullptr;
    CChildFrame* doc = nullptr;
    CChildFrame* doc2 = nullptr;
};

TEST_F(OptionsEffect, EveryOptionReachesTheOpenDocumentsAndTheFrameAtApply)
{
    using Sci = QsciScintillaBase;
    // Five entries, so that shrinking the list to 3 can be seen.
    for (int i = 0; i < 5; ++i)
        recent->Add(dir.filePath(QStringLiteral("f%1.txt").arg(i)));
    // Panes make their contents on the turn after they are first shown.
    for (int pane : {cmd::PaneFind1, cmd::PaneTemplate, cmd::PaneFile}) {
        // Three rounds of event processing give each pane its deferred turn. The widgets looked up
        // below exist only after that.
        frame->ShowPane(pane, true);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    auto* findList = frame->findChild<QWidget*>("findResultList1");
    auto* templateList = frame->findChild<QListWidget*>("templateList");
    auto* filterBox = frame->findChild<QComboBox*>("filterBox");
    ASSERT_TRUE(findList && templateList && filterBox);
    // Another font than the one in use, from those the machine has.
    QString otherFont;
    {
        // Scans the installed families from the last one backwards and stops at the first that
        // differs from the current default font and has no '['. If there is none, otherFont stays
        // empty.
        QFontComboBox fonts;
        for (int i = fonts.count() - 1; i >= 0 && otherFont.isEmpty(); --i)
            if (fonts.itemText(i) != DefaultFontName(doc) && !fonts.itemText(i).contains('['))
                otherFont = fonts.itemText(i);
    }
    // With the last update at 0 the check is due, so turning on automatic updates in the last case
    // makes it run and record today.
    settings->Set(setting::LastUpdate, 0);
    struct Case {
        const char* what;
        std::function<void(COptionsDialog&)> set;
        std::function<bool()> effect;
    };
    // The cases run in order and build on each other, since each Apply is saved. Every effect must
    // be false before its Apply, so "highlight off" and "line numbers off" follow their "on"
    // cases.
    const Case cases[] = {
        {"tab width and always spaces",
         [&](COptionsDialog& d) { auto* p = PageOf<CEditPage>(d); p->tabWidth->setValue(7); p->indent[1]->setChecked(true); },
         [&] { return Both(Sci::SCI_GETTABWIDTH, 7) && Both(Sci::SCI_GETUSETABS, 0); }},
        {"indent width and always tabs",
         [&](COptionsDialog& d) { auto* p = PageOf<CEditPage>(d); p->indentWidth->setValue(3); p->indent[2]->setChecked(true); },
         [&] { return Both(Sci::SCI_GETINDENT, 3) && Both(Sci::SCI_GETUSETABS, 1); }},
        {"current-line highlight on",
         [&](COptionsDialog& d) { PageOf<CEditPage>(d)->highlight->setChecked(true); },
         [&] { return Both(Sci::SCI_GETCARETLINEVISIBLE, 1); }},
        {"current-line colour and translucency",
         [&](COptionsDialog& d) {
             // Translucency together with slider value 40 is expected back as caret-line alpha 40.
             auto* p = PageOf<CEditPage>(d);
             p->lineColor->SetColor(0x00C0FF);
             p->transparent->setChecked(true);
             p->slider->setValue(40);
         },
         [&] { return Both(Sci::SCI_GETCARETLINEBACK, 0x00C0FF) && Both(Sci::SCI_GETCARETLINEBACKALPHA, 40); }},
        {"current-line highlight off",
         [&](COptionsDialog& d) { PageOf<CEditPage>(d)->highlight->setChecked(false); },
         [&] { return Both(Sci::SCI_GETCARETLINEVISIBLE, 0); }},
        {"line numbers on",
         [&](COptionsDialog& d) { PageOf<CEditPage>(d)->view[2]->setChecked(true); },
         [&] { return Both(Sci::SCI_GETMARGINWIDTHN, 0, [](long w) { return w > 0; }); }},
        {"line numbers off",
         [&](COptionsDialog& d) { PageOf<CEditPage>(d)->view[2]->setChecked(false); },
         [&] { return Both(Sci::SCI_GETMARGINWIDTHN, 0); }},
        {"word wrap",
         [&](COptionsDialog& d) { PageOf<CEditPage>(d)->view[1]->setChecked(true); },
         [&] { return Both(Sci::SCI_GETWRAPMODE, Sci::SC_WRAP_WORD); }},
        {"white space, line ends and indentation guides",
         [&](COptionsDialog& d) {
             auto* p = PageOf<CEditPage>(d);
             for (int i : {3, 4, 5})
                 p->view[i]->setChecked(true);
         },
         [&] {
             // White space and indentation guides are checked only for being nonzero, and line
             // ends for exactly 1.
             return Both(Sci::SCI_GETVIEWWS, 0, [](long v) { return v != 0; }) && Both(Sci::SCI_GETVIEWEOL, 1) &&
                    Both(Sci::SCI_GETINDENTATIONGUIDES, 0, [](long v) { return v != 0; });
         }},
        {"long-line edge at 120 as a line, in its colour",
         [&](COptionsDialog& d) {
             auto* p = PageOf<CEditPage>(d);
             p->edge->setChecked(true);
             p->position->setValue(120);
             p->asLine->setChecked(true);
             p->edgeColor->SetColor(0x336699);
         },
         [&] {
             return Both(Sci::SCI_GETEDGECOLUMN, 120) && Both(Sci::SCI_GETEDGEMODE, 1) &&
                    Both(Sci::SCI_GETEDGECOLOUR, 0x336699);
         }},
        {"recent-files size shrinks the list",
         [&](COptionsDialog& d) { PageOf<CGeneralPage>(d)->mru->setValue(3); },
         [&] { return recent->Entries().size() == 3 && recent->Size() == 3; }},
        {"full path in window titles",
         [&](COptionsDialog& d) { PageOf<CGeneralPage>(d)->box[2]->setChecked(true); },
         [&] { return doc->windowTitle() == doc->FilePath() && doc2->windowTitle() == doc2->FilePath(); }},
        {"tabs at the bottom",
         [&](COptionsDialog& d) { PageOf<CMDIPage>(d)->box[0]->setChecked(true); },
         [&] { return frame->findChild<QTabBar*>("documentTabs")->shape() == QTabBar::RoundedSouth; }},
        {"tabs cannot be dragged",
         [&](COptionsDialog& d) { PageOf<CMDIPage>(d)->box[2]->setChecked(true); },
         [&] { return !frame->findChild<QTabBar*>("documentTabs")->isMovable(); }},
        {"font preset size",
         [&](COptionsDialog& d) { PageOf<CFontPage>(d)->size->setValue(17); },
         [&] { return frame->PresetFont().pointSize() == 17 && Both(Sci::SCI_STYLEGETSIZE, Sci::STYLE_DEFAULT, [](long v) { return v == 17; }); }},
        {"font preset bold on a dark background",
         [&](COptionsDialog& d) {
             // The bold change goes through the same Apply as the background, and the effect
             // checks both.
             auto* p = PageOf<CFontPage>(d);
             p->back->SetColor(0x302010);   // taken up with the next change of the preset
             p->bold->setChecked(true);
         },
         [&] {
             return Both(Sci::SCI_STYLEGETBOLD, Sci::STYLE_DEFAULT, [](long v) { return v != 0; }) &&
                    Both(Sci::SCI_STYLEGETBACK, Sci::STYLE_DEFAULT, [](long v) { return v == 0x302010; });
         }},
        {"font preset family",
         [&](COptionsDialog& d) { PageOf<CFontPage>(d)->font->setCurrentFont(QFont(otherFont)); },
         [&] { return DefaultFontName(doc) == otherFont && DefaultFontName(doc2) == otherFont; }},
        {"find result and template pane backgrounds",
         [&](COptionsDialog& d) {
             auto* p = PageOf<CColorPage>(d);
             p->button[5]->SetColor(0x0000C0);   // Find Result 1 background
             p->button[1]->SetColor(0x00C000);   // Template background
             emit p->changed();                  // as a pick from the palette does
         },
         [&] {
             Painted(templateList->viewport());   // a paint picks the colours up
             // The find list is checked by its painted colour and the template list by its
             // palette's base colour.
             return Painted(findList) == AppSettings::ColorFromRef(0x0000C0) &&
                    templateList->palette().color(QPalette::Base) == AppSettings::ColorFromRef(0x00C000);
         }},
        {"File pane filter list",
         [&](COptionsDialog& d) { PageOf<CFileViewPage>(d)->filters->setPlainText("Logs|*.log\nAll|*.*"); },
         [&] { return filterBox->findText("Logs", Qt::MatchStartsWith) >= 0; }},
        {"automatic update check runs when due",
         [&](COptionsDialog& d) { PageOf<CUpdatePage>(d)->autoUpdate->setChecked(true); },
         [&] { return settings->lastUpdate == update::Today(); }},
    };
    for (const Case& c : cases) {
        // A fresh dialog for each case, built from the options saved so far, so the case's own
        // change is the only pending one.
        COptionsDialog d(frame->Host(), cmd::Options, nullptr);
        c.set(d);
        // Checked before Apply: a case whose effect already holds, or that takes effect when the
        // widget changes, fails here.
        EXPECT_FALSE(c.effect()) << c.what << ": in effect before Apply";
        d.ApplyButton()->click();
        // Once nothing is pending, Apply must be disabled.
        EXPECT_FALSE(d.ApplyButton()->isEnabled()) << c.what;
        EXPECT_TRUE(c.effect()) << c.what << ": not in effect after Apply";
    }

    // A restart shows the same: the options were written as applied.
    Restart();
    // The final state after all cases is expected: tab width 7, indent 3 with tabs on from the
    // second case, and the caret line off from the fifth case.
    EXPECT_TRUE(Both(Sci::SCI_GETTABWIDTH, 7));
    EXPECT_TRUE(Both(Sci::SCI_GETINDENT, 3));
    EXPECT_TRUE(Both(Sci::SCI_GETUSETABS, 1));
    EXPECT_TRUE(Both(Sci::SCI_GETWRAPMODE, Sci::SC_WRAP_WORD));
    EXPECT_TRUE(Both(Sci::SCI_GETEDGECOLUMN, 120));
    EXPECT_TRUE(Both(Sci::SCI_GETEDGECOLOUR, 0x336699));
    EXPECT_TRUE(Both(Sci::SCI_GETCARETLINEVISIBLE, 0));
    EXPECT_TRUE(Both(Sci::SCI_STYLEGETSIZE, Sci::STYLE_DEFAULT, [](long v) { return v == 17; }));
    EXPECT_TRUE(Both(Sci::SCI_STYLEGETBACK, Sci::STYLE_DEFAULT, [](long v) { return v == 0x302010; }));
    EXPECT_EQ(DefaultFontName(doc), otherFont);
    // The shrunk size, read back from disk with the new frame.
    EXPECT_EQ(recent->Size(), 3);
    EXPECT_EQ(doc->windowTitle(), doc->FilePath());
    EXPECT_EQ(frame->findChild<QTabBar*>("documentTabs")->shape(), QTabBar::RoundedSouth);
    EXPECT_FALSE(frame->findChild<QTabBar*>("documentTabs")->isMovable());
    // The stored value matches the colour given on the colour page.
    EXPECT_EQ(settings->find1Back, 0x0000C0u);
    EXPECT_TRUE(settings->Mask(mask::AutoUpdate));
}

// The notification-area icon comes and goes at Apply (where the desktop
// has no notification area there is none to add, and the window stays in
// the task bar).
TEST_F(OptionsEffect, TrayIconFollowsTheOptionAtApply)
{
    // Turns the option on and then off again in two dialogs, applying each time.
    for (bool on : {true, false}) {
        COptionsDialog d(frame->Host(), cmd::Options, nullptr);
        PageOf<CGeneralPage>(d)->box[5]->setChecked(on);
        d.ApplyButton()->click();
        // Expected on only when the option is on and the desktop offers a notification area.
        EXPECT_EQ(frame->HasTrayIcon(), on && QSystemTrayIcon::isSystemTrayAvailable()) << on;
    }
}

// A hand-edited preset size past what the Font page offers is read as the
// largest size, by the documents and the frame alike (not as a size that
// draws every character as a box).
TEST_F(OptionsEffect, HandEditedPresetSizeIsReadAsTheLargest)
{
    using Sci = QsciScintillaBase;
    // Written directly, past anything the Font page allows, as a hand edit would be.
    settings->WriteString("FONT", "1", "font:Monospace,size:999999");
    // Makes the frame read preset 1 again from the settings.
    frame->SelectFontPreset(1);
    // Both documents must show the clamped maximum size.
    EXPECT_TRUE(Both(Sci::SCI_STYLEGETSIZE, Sci::STYLE_DEFAULT,
                     [](long v) { return v == setting::kFontPresetSizeMax; }));
    EXPECT_EQ(frame->PresetFont().pointSize(), setting::kFontPresetSizeMax);
}

// Cancel after Apply keeps what Apply did; the documents are not restyled
// back or again.
TEST_F(OptionsEffect, CancelAfterApplyKeepsTheAppliedEffect)
{
    COptionsDialog d(frame->Host(), cmd::Options, nullptr);
    PageOf<CEditPage>(d)->view[2]->setChecked(true);
    d.ApplyButton()->click();
    // Rejecting after Apply must leave the line-number margin in place.
    d.reject();
    EXPECT_GT(View(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0), 0);
}

// "Check Now" on the Update page runs the forced check, which records the
// day of the check (the updater itself is not found beside the tests).
TEST_F(OptionsEffect, CheckNowRunsTheForcedCheckAndRecordsTheDay)
{
    // A value other than today, so recording the check is visible.
    settings->Set(setting::LastUpdate, 5);
    COptionsDialog d(frame->Host(), cmd::Options, nullptr);
    auto* page = PageOf<CUpdatePage>(d);
    ASSERT_TRUE(page);
    // The page's day range is pinned from 1 to 30.
    EXPECT_EQ(page->days->minimum(), 1);
    EXPECT_EQ(page->days->maximum(), 30);
    page->checkNow->click();
    EXPECT_EQ(settings->lastUpdate, update::Today());
    // A fresh AppSettings over the same folder reads from disk, so this passes only if the day was
    // written out.
    EXPECT_EQ(AppSettings(dir.path()).Get(setting::LastUpdate), update::Today());
}

} // namespace
