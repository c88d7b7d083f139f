// Options take effect at Apply: each option is set through its page in the
// options dialog, Apply is pressed, and the open document or the frame
// shows the change at once, without a restart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <functional>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/RecentFiles.h"
#include "app/UpdateCheck.h"
#include "app/UpdateModule.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "editor/TextView.h"
#include "host/AppDialogs.h"
#include "host/FrameHost.h"
#include "options/OptionPages.h"
#include "options/OptionsDialog.h"
#include "options/OptionsModule.h"

namespace {

class OptionsEffect : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        settings = std::make_unique<AppSettings>(dir.path());
        installed = std::make_unique<ScopedSettings>(*settings);
        settings->WriteString("FONT", "1", "font:Monospace,size:10");
        frame = new CMainFrame();
        new OptionsModule(frame->Host(), frame);
        recent = new RecentFiles(frame->Host(), frame);
        frame->show();
        const QString path = dir.filePath("open.txt");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("int main()\n{\n\treturn 0;\n}\n");
        f.close();
        doc = frame->OpenFile(path);
        ASSERT_TRUE(doc && doc->TextView());
    }
    void TearDown() override
    {
        ui::messageHook = [](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::No;
        };
        ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>&, bool) { return QMessageBox::No; };
        frame->close();
        delete frame;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::messageHook = nullptr;
        ui::saveModifiedHook = nullptr;
        installed.reset();
        settings.reset();
    }
    template <class Page> Page* PageOf(COptionsDialog& d)
    {
        for (int i = 0; i < d.PageCount(); ++i)
            if (auto* p = qobject_cast<Page*>(d.Page(i))) {
                d.ShowPage(i);
                return p;
            }
        return nullptr;
    }
    long View(int message, long wParam = 0) const { return doc->TextView()->Send(message, wParam); }

    QTemporaryDir dir;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ScopedSettings> installed;
    CMainFrame* frame = nullptr;
    RecentFiles* recent = nullptr;
    CChildFrame* doc = nullptr;
};

TEST_F(OptionsEffect, EveryOptionReachesTheOpenDocumentAndTheFrameAtApply)
{
    using Sci = QsciScintillaBase;
    for (int i = 0; i < 5; ++i)
        recent->Add(dir.filePath(QStringLiteral("f%1.txt").arg(i)));
    struct Case {
        const char* what;
        std::function<void(COptionsDialog&)> set;
        std::function<bool()> effect;
    };
    const Case cases[] = {
        {"tab width and always spaces",
         [&](COptionsDialog& d) { auto* p = PageOf<CEditPage>(d); p->tabWidth->setValue(7); p->indent[1]->setChecked(true); },
         [&] { return View(Sci::SCI_GETTABWIDTH) == 7 && View(Sci::SCI_GETUSETABS) == 0; }},
        {"indent width and always tabs",
         [&](COptionsDialog& d) { auto* p = PageOf<CEditPage>(d); p->indentWidth->setValue(3); p->indent[2]->setChecked(true); },
         [&] { return View(Sci::SCI_GETINDENT) == 3 && View(Sci::SCI_GETUSETABS) == 1; }},
        {"current-line highlight on",
         [&](COptionsDialog& d) { PageOf<CEditPage>(d)->highlight->setChecked(true); },
         [&] { return View(Sci::SCI_GETCARETLINEVISIBLE) == 1; }},
        {"current-line highlight off",
         [&](COptionsDialog& d) { PageOf<CEditPage>(d)->highlight->setChecked(false); },
         [&] { return View(Sci::SCI_GETCARETLINEVISIBLE) == 0; }},
        {"line numbers on",
         [&](COptionsDialog& d) { PageOf<CEditPage>(d)->view[2]->setChecked(true); },
         [&] { return View(Sci::SCI_GETMARGINWIDTHN, 0) > 0; }},
        {"line numbers off",
         [&](COptionsDialog& d) { PageOf<CEditPage>(d)->view[2]->setChecked(false); },
         [&] { return View(Sci::SCI_GETMARGINWIDTHN, 0) == 0; }},
        {"word wrap",
         [&](COptionsDialog& d) { PageOf<CEditPage>(d)->view[1]->setChecked(true); },
         [&] { return View(Sci::SCI_GETWRAPMODE) == Sci::SC_WRAP_WORD; }},
        {"white space",
         [&](COptionsDialog& d) { PageOf<CEditPage>(d)->view[3]->setChecked(true); },
         [&] { return View(Sci::SCI_GETVIEWWS) != 0; }},
        {"long-line edge at 120 as a line",
         [&](COptionsDialog& d) {
             auto* p = PageOf<CEditPage>(d);
             p->edge->setChecked(true);
             p->position->setValue(120);
             p->asLine->setChecked(true);
         },
         [&] { return View(Sci::SCI_GETEDGECOLUMN) == 120 && View(Sci::SCI_GETEDGEMODE) == 1; }},
        {"recent-files size shrinks the list",
         [&](COptionsDialog& d) { PageOf<CGeneralPage>(d)->mru->setValue(3); },
         [&] { return recent->Entries().size() == 3 && recent->Size() == 3; }},
        {"full path in window titles",
         [&](COptionsDialog& d) { PageOf<CGeneralPage>(d)->box[2]->setChecked(true); },
         [&] { return doc->windowTitle() == doc->FilePath(); }},
        {"tabs at the bottom",
         [&](COptionsDialog& d) { PageOf<CMDIPage>(d)->box[0]->setChecked(true); },
         [&] { return frame->findChild<QTabBar*>("documentTabs")->shape() == QTabBar::RoundedSouth; }},
        {"tabs cannot be dragged",
         [&](COptionsDialog& d) { PageOf<CMDIPage>(d)->box[2]->setChecked(true); },
         [&] { return !frame->findChild<QTabBar*>("documentTabs")->isMovable(); }},
        {"font preset size",
         [&](COptionsDialog& d) { PageOf<CFontPage>(d)->size->setValue(17); },
         [&] { return frame->PresetFont().pointSize() == 17; }},
    };
    for (const Case& c : cases) {
        COptionsDialog d(frame->Host(), cmd::Options, nullptr);
        c.set(d);
        EXPECT_FALSE(c.effect()) << c.what << ": in effect before Apply";
        d.ApplyButton()->click();
        EXPECT_FALSE(d.ApplyButton()->isEnabled()) << c.what;
        EXPECT_TRUE(c.effect()) << c.what << ": not in effect after Apply";
    }
    // The applied values are what the next start reads.
    AppSettings next(dir.path());
    EXPECT_EQ(next.tabSize, 7);
    EXPECT_EQ(next.indentSize, 3);
    EXPECT_EQ(next.lineEdgePos, 120);
    EXPECT_EQ(next.Get(setting::MruSize), 3);
    EXPECT_TRUE(next.Mask(mask::TabsAtBottom));
}

// Cancel after Apply keeps what Apply did; the documents are not restyled
// back or again.
TEST_F(OptionsEffect, CancelAfterApplyKeepsTheAppliedEffect)
{
    COptionsDialog d(frame->Host(), cmd::Options, nullptr);
    PageOf<CEditPage>(d)->view[2]->setChecked(true);
    d.ApplyButton()->click();
    d.reject();
    EXPECT_GT(View(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0), 0);
}

// "Check Now" on the Update page runs the forced check, which records the
// day of the check (the updater itself is not found beside the tests).
TEST_F(OptionsEffect, CheckNowRunsTheForcedCheckAndRecordsTheDay)
{
    new UpdateModule(frame->Host(), frame);
    settings->Set(setting::LastUpdate, 5);
    COptionsDialog d(frame->Host(), cmd::Options, nullptr);
    auto* page = PageOf<CUpdatePage>(d);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->days->minimum(), 1);
    EXPECT_EQ(page->days->maximum(), 30);
    page->checkNow->click();
    EXPECT_EQ(settings->lastUpdate, update::Today());
    EXPECT_EQ(AppSettings(dir.path()).Get(setting::LastUpdate), update::Today());
}

} // namespace
