#pragma once
// Desktop integration: the two General-page options that hook Scrivlet into
// the desktop through desktop-entry files in the user's applications folder
// ($XDG_DATA_HOME/applications, by default ~/.local/share/applications).
//
//  - BrowserEditor ("Offer Scrivlet as &HTML editor"): the entry
//    "scrivlet-html-editor.desktop" declares Scrivlet a handler of HTML files,
//    so it is offered in the desktop's "Open With" list for them. It does not
//    take over the default "open" action (that stays with the browser).
//  - ContextMenu ("Add Scrivlet to &right mouse button"): the entry
//    "scrivlet-open-with.desktop" declares Scrivlet a handler of every file
//    (application/octet-stream, the root of all file types, and text/plain),
//    so "Open With Scrivlet" is offered for any file.
//
// No state is kept elsewhere: an option is on exactly when its entry file
// exists, and the General page reads that each time it opens. Both entries
// launch the program by its full path at the time the option was turned on;
// moving the program leaves that path until the option is turned off and on
// again.
//
// Interface thread only.
#include <QByteArray>
#include <QString>

class QWidget;

namespace desktop {

enum class Integration { BrowserEditor, ContextMenu };

// The user's applications folder (not created here).
QString ApplicationsDir();
// The entry file of an option.
QString EntryPath(Integration which);

// The option's state for the General page: true when its entry exists.
bool IsRegistered(Integration which);

// The Exec value that starts `program` with the chosen files, quoted and
// escaped as desktop entries require.
QString ExecLine(const QString& program);
// The full text of an option's entry for `program`.
QByteArray EntryText(Integration which, const QString& program);

// The running program's full path.
QString ProgramPath();

// General page Apply, when the browser box changed: writes (on) or removes
// (off) the HTML entry. Failures are not reported to the user (the box shows
// the entry's real state next time); false when the file could not be written
// or removed.
bool SetBrowserEditor(bool on, const QString& program = ProgramPath());

// General page Apply, when the context-menu box changed: writes (on) or
// removes (off) the entry for all files. A write or removal that fails shows
// "failed" (error icon, caption "Scrivlet") over `parent` and returns false.
// Turning it off when there is no entry does nothing and shows nothing.
bool SetContextMenuExtension(bool on, QWidget* parent, const QString& program = ProgramPath());

} // namespace desktop
