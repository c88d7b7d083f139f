#include "templates/TemplatesModule.h"

#include "host/FrameHost.h"
#include "config/CommandIds.h"
#include "editor/TextView.h"
#include "templates/Database.h"
#include "templates/TemplateDocker.h"

namespace {
using S = QsciScintillaBase;
}

TemplatesModule::TemplatesModule(FrameHost& host, QObject* parent, const QString& databasePath)
    : QObject(parent), host(host)
{
    docker = new CTemplateDocker(host, databasePath.isEmpty() ? DatabasePath() : databasePath);
    host.SetPaneWidget(cmd::PaneTemplate, docker);

    CommandRegistry& commands = host.Commands();
    commands.Register(
        cmd::InsertTemplate, [this] { InsertTemplate(); },
        [this] { return docker && this->host.ActiveTextView() != nullptr; });
    commands.Register(
        cmd::AddTemplate, [this] { AddTemplate(); }, [this] { return docker && HasSelection(); });
}

CTemplateDocker* TemplatesModule::Docker() const
{
    return docker;
}

bool TemplatesModule::HasSelection() const
{
    CTextView* view = host.ActiveTextView();
    return view && view->Send(S::SCI_GETSELECTIONSTART) != view->Send(S::SCI_GETSELECTIONEND);
}

void TemplatesModule::InsertTemplate()
{
    CTextView* view = host.ActiveTextView();
    if (!docker || !view)
        return;
    docker->ShowInsertPopup(view);
}

void TemplatesModule::AddTemplate()
{
    CTextView* view = host.ActiveTextView();
    if (!docker || !view || !HasSelection())
        return;
    const long length = view->Send(S::SCI_GETSELTEXT);  // includes the terminating NUL
    if (length <= 1)
        return;
    QByteArray bytes(int(length) + 1, '\0');
    view->SendStr(S::SCI_GETSELTEXT, 0, bytes.data());
    docker->AddTemplate(QString::fromUtf8(bytes.constData()));
}
