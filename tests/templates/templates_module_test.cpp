// The module in the fake frame: the pane, the two commands and their rules.
#include <QTest>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QLineEdit>

#include "config/CommandIds.h"
#include "fake_host.h"
#include "template_fixture.h"
#include "templates/TemplateDialogs.h"
#include "templates/TemplateDocker.h"
#include "templates/TemplatesModule.h"

namespace {

using B = QsciScintillaBase;

TEST(TemplatesModule, PaneAndCommandsFollowTheActiveView)
{
    tpl::ScratchDb scratch;
    scratch.AddGroup("Notes", "INSERT INTO Notes (Name, Content) VALUES ('n', 'N|');");
    FakeHost host;
    tpl::MessageLog log;
    TemplatesModule module(host, nullptr, scratch.path);
    // The pane is placed at once; the docker (and its database) waits until
    // the pane is shown or a command needs it.
    QWidget* pane = host.PaneWidget(cmd::PaneTemplate);
    ASSERT_TRUE(pane);
    EXPECT_FALSE(pane->findChild<CTemplateDocker*>());
    pane->resize(300, 400);
    pane->show();
    // Made on the turn after the pane's first paint.
    QTRY_VERIFY_WITH_TIMEOUT(pane->findChild<CTemplateDocker*>(), 5000);
    EXPECT_EQ(module.Docker(), pane->findChild<CTemplateDocker*>());

    // No document: both disabled.
    EXPECT_FALSE(host.Commands().State(cmd::InsertTemplate).enabled);
    EXPECT_FALSE(host.Commands().State(cmd::AddTemplate).enabled);

    FakeDocument* doc = host.AddDocument(QStringLiteral("/w/a.txt"));
    CTextView* view = doc->textView;
    view->Send(B::SCI_SETCODEPAGE, B::SC_CP_UTF8);
    view->SendStr(B::SCI_SETTEXT, 0, "first line\nsecond");
    EXPECT_TRUE(host.Commands().State(cmd::InsertTemplate).enabled);
    EXPECT_FALSE(host.Commands().State(cmd::AddTemplate).enabled);

    EXPECT_TRUE(host.Commands().Execute(cmd::InsertTemplate, true));
    ASSERT_TRUE(module.Docker()->InsertPopup());
    EXPECT_EQ(module.Docker()->InsertPopup()->parentWidget(), view);
    // A second Insert Template replaces the popup.
    QPointer<CAutoListBox> old = module.Docker()->InsertPopup();
    host.Commands().Execute(cmd::InsertTemplate, true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old);
    EXPECT_TRUE(module.Docker()->InsertPopup());

    // Add Template takes the selection as the content, line ends as they are.
    view->Send(B::SCI_SETSEL, 6, 17);  // "line\nsecond"
    EXPECT_TRUE(host.Commands().State(cmd::AddTemplate).enabled);
    QString shown;
    templateDialogHook = [&](QDialog* d) {
        auto* dialog = static_cast<CEditTempDialog*>(d);
        EXPECT_TRUE(dialog->IsAddMode());
        shown = dialog->ContentField()->toPlainText();
        dialog->NameField()->setText(QStringLiteral("sel"));
        dialog->OnOk();
        return dialog->result();
    };
    EXPECT_TRUE(host.Commands().Execute(cmd::AddTemplate));
    templateDialogHook = nullptr;
    EXPECT_EQ(shown, QStringLiteral("line\nsecond"));
    EXPECT_EQ(module.Docker()->EntryList()->count(), 2);
    EXPECT_EQ(module.Docker()->Store().GetContent(QStringLiteral("Notes"), 2), QStringLiteral("line\r\nsecond"));
    EXPECT_TRUE(log.shown.isEmpty());

    // The frame owns the pane; once it is gone both commands are disabled.
    delete pane;
    EXPECT_FALSE(host.Commands().State(cmd::InsertTemplate).enabled);
    EXPECT_FALSE(host.Commands().State(cmd::AddTemplate).enabled);
}

} // namespace
