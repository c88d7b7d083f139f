// Keys reach commands only through the registry: a greyed command's key
// does nothing, with the modules attached as the program attaches them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/Modules.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "editor/TextView.h"
#include "host/AppDialogs.h"
#include "host/FrameHost.h"
#include "search/FindDialogs.h"
#include "search/SearchModule.h"

namespace {

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// With the Find dialog open the Find command is greyed: Ctrl+F pressed in
// the document neither seeds the text to find with the word at the caret
// nor opens a second dialog. Once the dialog is closed the key works again.
TEST(CommandKeys, FindKeyDoesNothingWhileTheFindDialogIsOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    AppSettings settings(dir.path());
    ScopedSettings installed(settings);
    const QString path = dir.filePath("words.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alpha beta\n");
    }
    auto* frame = new CMainFrame();
    CreateModules(frame->Host(), frame);
    frame->show();
    auto* search = frame->Host().Module<search::SearchModule>();
    ASSERT_TRUE(search);
    CChildFrame* doc = frame->OpenFile(path);
    ASSERT_TRUE(doc && doc->TextView());
    CTextView* text = doc->TextView();
    auto pressIn = [&](int caret, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // The user clicks into the document: the frame is the active
        // window again while the dialog stays open.
        QApplication::setActiveWindow(frame);
        ASSERT_EQ(QApplication::activeWindow(), frame);
        text->Send(QsciScintillaBase::SCI_GOTOPOS, caret);
        text->setFocus();
        QTest::keyClick(text, key, modifiers);
        Settle();
    };
    auto pressFindIn = [&](int caret) { pressIn(caret, Qt::Key_F, Qt::ControlModifier); };

    pressFindIn(1);   // in "alpha"
    QPointer<search::CFindReplaceDialog> dialog = search->FindDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(settings.findText, QStringLiteral("alpha"));
    EXPECT_FALSE(frame->Commands().State(cmd::SearchFind).enabled);

    pressFindIn(7);   // in "beta", the dialog still open
    EXPECT_EQ(settings.findText, QStringLiteral("alpha"));
    EXPECT_EQ(search->FindDialog(), dialog.data()) << "no second dialog";
    EXPECT_EQ(dialog->findCombo->currentText(), QStringLiteral("alpha"));
    EXPECT_EQ(text->TextRange(0, text->Send(QsciScintillaBase::SCI_GETLENGTH)), QByteArray("alpha beta\n"))
        << "nor is the key typed";

    // Replace and Find in Files are greyed alike while the dialog is open:
    // their keys neither seed the text nor open another dialog.
    const struct {
        int command;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } greyed[] = {
        {cmd::SearchReplace, Qt::Key_H, Qt::ControlModifier},
        {cmd::SearchFindInFiles, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier},
    };
    for (const auto& g : greyed) {
        EXPECT_FALSE(frame->Commands().State(g.command).enabled) << g.command;
        pressIn(7, g.key, g.modifiers);
        EXPECT_EQ(settings.findText, QStringLiteral("alpha")) << g.command;
        EXPECT_EQ(search->FindDialog(), dialog.data()) << g.command;
        EXPECT_FALSE(search->FindInFileDialog()) << g.command;
        EXPECT_EQ(text->TextRange(0, text->Send(QsciScintillaBase::SCI_GETLENGTH)), QByteArray("alpha beta\n"))
            << g.command;
    }

    dialog->close();
    Settle();
    ASSERT_FALSE(search->FindDialog());
    EXPECT_TRUE(frame->Commands().State(cmd::SearchFind).enabled);
    pressFindIn(7);
    EXPECT_EQ(settings.findText, QStringLiteral("beta"));

    if (search->FindDialog())
        search->FindDialog()->close();
    ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>&, bool) { return QMessageBox::No; };
    frame->close();
    delete frame;
    Settle();
    ui::saveModifiedHook = nullptr;
    if (savedConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
}

} // namespace
