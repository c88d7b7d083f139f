// Files over 50 MiB: binary ones go to the hex view; one that looks like
// text opens as text when the user says so (or the setting does), loaded in
// blocks with a progress bar and Cancel while the window goes on answering.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "config/AppSettings.h"
#include "editor/TextView.h"
#include "host/AppDialogs.h"
#include "host/DocumentEvents.h"

namespace {

// 50 MiB plus one block: (50 << 20) + (1 << 20) = 53477376 bytes, just over the 50 MiB limit.
constexpr qint64 kLarge = (50LL << 20) + (1 << 20);

class LargeTextOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<AppSettings>(dir.path());
        g_settings = settings.get();
        // Every question's text is recorded and answered with `answer`, which each case sets
        // before opening.
        ui::messageHook = [this](QMessageBox::Icon, const QString&, const QString& text, QMessageBox::StandardButtons) {
            asked.push_back(text);
            return answer;
        };
        frame = new CMainFrame();
        frame->show();
        // One line is repeated until it fills a block of at least 1 MiB, then cut to exactly 1
        // MiB. Writing 51 such blocks makes the file exactly kLarge bytes.
        QByteArray line = "2026-12-12 18:10:11.123 INFO  [worker-3] request served in 12 ms\n";
        QByteArray block;
        while (block.size() < (1 << 20))
            block += line;
        block.truncate(1 << 20);
        textPath = dir.filePath("server.log");
        QFile f(textPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (qint64 n = 0; n < kLarge; n += block.size())
            f.write(block);
        f.close();
        binaryPath = dir.filePath("image.bin");
        QFile b(binaryPath);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        // The binary file is the text block with two NUL bytes at offsets 100 and 101.
        // QFile::resize pads it with zero bytes to kLarge, so only the content tells it apart from
        // the text file.
        QByteArray head = block;
        head[100] = 0;
        head[101] = 0;
        b.write(head);
        b.resize(kLarge);
    }
    void TearDown() override
    {
        // TearDown switches the hooks to always answer No, so questions raised while the frame
        // closes get an answer without the test's recorder.
        ui::messageHook = [](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::No;
        };
        ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>&, bool) { return QMessageBox::No; };
        frame->close();
        delete frame;
        // Deferred deletions are flushed while the hooks are still set, so windows destroyed late
        // still find an answer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::messageHook = nullptr;
        ui::saveModifiedHook = nullptr;
        g_settings = nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppSettings> settings;
    CMainFrame* frame = nullptr;
    std::vector<QString> asked;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QString textPath, binaryPath;
};

TEST_F(LargeTextOpen, TheViewFollowsTheFileTheAnswerAndTheSetting)
{
    const struct {
        const char* name;
        bool binary;
        int setting;   // LargeTextFiles
        QMessageBox::StandardButton answer;
        bool byUser;   // false: a session or recovery opens it
        bool asks;
        bool hex;
    } cases[] = {
        {"text, asked, Yes", false, 0, QMessageBox::Yes, true, true, false},
        {"text, asked, No", false, 0, QMessageBox::No, true, true, true},
        {"text, setting: as text", false, 1, QMessageBox::No, true, false, false},
        {"text, setting: hex", false, 2, QMessageBox::Yes, true, false, true},
        {"text, restored: nobody is asked", false, 0, QMessageBox::Yes, false, false, true},
        {"binary", true, 1, QMessageBox::Yes, true, false, true},
    };
    // All cases share one frame. Each window is closed at the end of its case, because opening the
    // same path again would reuse the open window.
    for (const auto& c : cases) {
        settings->Set(setting::LargeTextFiles, c.setting);
        answer = c.answer;
        asked.clear();
        // The third argument tells whether the user opened the file. When it is false, nobody is
        // asked, so the text file stays in the hex view even though the setting would ask.
        CChildFrame* child = frame->OpenFile(c.binary ? binaryPath : textPath, EncodingDetect, c.byUser);
        ASSERT_TRUE(child) << c.name;
        EXPECT_EQ(asked.size(), c.asks ? 1u : 0u) << c.name;
        EXPECT_EQ(child->IsHex(), c.hex) << c.name;
        // A text view loads in blocks, so the test waits for loading to finish before closing it.
        if (!c.hex)
            ASSERT_TRUE(QTest::qWaitFor([&] { return !child->IsLoading(); }, 60000)) << c.name;
        child->CloseWithoutAsking();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(LargeTextOpen, LoadsInBlocksWithProgressAndNothingCanBeSavedUntilItIsIn)
{
    int loaded = 0;
    // documentLoaded is counted: it must stay at 0 while blocks arrive and fire exactly once at
    // the end.
    QObject::connect(&frame->Events(), &DocumentEvents::documentLoaded, frame, [&] { ++loaded; });
    CChildFrame* child = frame->OpenFile(textPath);
    ASSERT_TRUE(child);
    ASSERT_FALSE(child->IsHex());
    ASSERT_TRUE(child->IsLoading());
    auto* bar = child->findChild<QProgressBar*>("loadProgress");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(loaded, 0);

    // Part of the text is in and shown; it is the file's, not an edit: no
    // save of it (it would cut the file short), no reload, no question.
    ASSERT_TRUE(QTest::qWaitFor([&] { return child->TextView()->TextLength() > 0; }, 20000));
    EXPECT_FALSE(child->IsModified());
    // Save and Save As are refused while loading. The unchanged size on disk shows the partial
    // text did not overwrite the file.
    EXPECT_FALSE(child->Save());
    EXPECT_FALSE(child->SaveAs());
    EXPECT_EQ(QFileInfo(textPath).size(), kLarge);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !child->IsLoading(); }, 60000));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(loaded, 1);
    CTextView* view = child->TextView();
    // The whole file is in once loading ends. The file is single-byte text, so the length equals
    // kLarge.
    EXPECT_EQ(view->TextLength(), kLarge);
    EXPECT_FALSE(child->IsModified());
    EXPECT_FALSE(view->IsReadOnly());
    // Above the highlighting limit (50 MiB by default) nothing is coloured.
    EXPECT_FALSE(view->SyntaxHighlight());
    EXPECT_EQ(frame->ActiveChild(), child);
}

TEST_F(LargeTextOpen, CancelClosesTheWindow)
{
    CChildFrame* child = frame->OpenFile(textPath);
    ASSERT_TRUE(child && child->IsLoading());
    // Cancel may delete the window, so a QPointer watches it, and the wait ends either on its
    // deletion or on an empty document list.
    QPointer<CChildFrame> watch(child);
    auto* cancel = child->findChild<QPushButton*>("loadCancel");
    ASSERT_TRUE(cancel);
    cancel->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.isNull() || frame->Documents().isEmpty(); }, 5000));
    // Pending deleteLater calls are run so the final check sees the window fully gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->Documents().isEmpty());
}

} // namespace
