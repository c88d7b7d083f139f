/*
 * Puts the template pane into the frame and registers the Insert Template and Add Template
 * commands. The pane's contents are made lazily: the LazyPane factory creates the CTemplateDocker,
 * and with it the database connection, the first time the pane is shown or Docker() forces it.
 * Both QPointer members turn null once the frame destroys the objects they point to, so each
 * command checks the active text view and then reaches the docker only through Docker().
 */
#include "templates/TemplatesModule.h"

#include "host/FrameHost.h"
#include "config/CommandIds.h"
#include "editor/TextView.h"
#include "host/LazyPane.h"
#include "templates/Database.h"
#include "templates/TemplateDocker.h"

namespace {
using S = QsciScintillaBase;
}

TemplatesModule::TemplatesModule(FrameHost& host, QObject* parent, const QString& databasePath)
    : QObject(parent), host(host)
{
    // The docker opens the template database: that waits until the pane is
    // first shown or a template command needs it.
    const QString path = databasePath.isEmpty() ? DatabasePath() : databasePath;
    // The factory stores the new docker in the QPointer as well as handing it to the pane, so
    // later calls to Docker() find it without going through the pane again.
    pane = new LazyPane([this, path] {
        docker = new CTemplateDocker(this->host, path);
        return docker.data();
    });
    pane->setObjectName(QStringLiteral("templatePaneHolder"));
    pane->setAccessibleName(QStringLiteral("Template"));
    host.SetPaneWidget(cmd::PaneTemplate, pane);

    CommandRegistry& commands = host.Commands();
    commands.Register(
        cmd::InsertTemplate, [this] { InsertTemplate(); },
        [this] { return pane && this->host.ActiveTextView() != nullptr; })
        .Text("Insert Template").Help("Insert a template\nInsert Template").Keys("Alt+I");
    commands.Register(
        cmd::AddTemplate, [this] { AddTemplate(); }, [this] { return pane && HasSelection(); })
        .Text("Add Template").Help("Add the selection as a template\nAdd Template");
}

CTemplateDocker* TemplatesModule::Docker() const
{
    // Ensure runs the factory above, which assigns docker; when the pane is already gone nothing
    // is made and the caller sees null.
    if (!docker && pane)
        pane->Ensure();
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
    if (!view || !Docker())
        return;
    docker->ShowInsertPopup(view);
}

void TemplatesModule::AddTemplate()
{
    CTextView* view = host.ActiveTextView();
    if (!view || !HasSelection() || !Docker())
        return;
    const long length = view->Send(S::SCI_GETSELTEXT);  // includes the terminating NUL
    if (length <= 1)
        return;
    // One byte more than the reported length, all zero, so the copy is NUL-terminated whatever
    // SCI_GETSELTEXT writes; e.g. a 5-character selection reports 6 and gets a 7-byte buffer.
    QByteArray bytes(int(length) + 1, '\0');
    view->SendStr(S::SCI_GETSELTEXT, 0, bytes.data());
    docker->AddTemplate(QString::fromUtf8(bytes.constData()));
}
