/*
 * Turns the two desktop-integration options on and off by writing or deleting desktop-entry files.
 * EntryText builds the file's text, using ExecLine to quote the program path twice: once for the
 * Exec field and once for a string value. WriteEntry writes the text in one commit. RemoveEntry
 * deletes the file and treats a missing file as done. Both refresh the folder's handler cache, but
 * only when a cache is already there. SetContextMenuExtension alone reports a failure to the user.
 */
#include "options/DesktopEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include "config/StringTable.h"
#include "host/AppDialogs.h"

namespace desktop {

namespace {

// Escapes a value of type "string": backslash and control characters.
QString EscapeString(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        // Only backslash, newline, tab and carriage return are escaped; quotes and percent signs
        // are handled by ExecLine before this runs.
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// The desktops keep a cache of handlers per type in the folder when one was
// made there; bring it up to date when it exists and the tool is installed.
void RefreshHandlerCache(const QString& dir)
{
    if (!QFile::exists(dir + QStringLiteral("/mimeinfo.cache")))
        return;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!tool.isEmpty())
        QProcess::startDetached(tool, {dir});
}

bool WriteEntry(Integration which, const QString& program)
{
    const QString dir = ApplicationsDir();
    if (!QDir().mkpath(dir))
        return false;
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the old entry, or no entry, in place.
    QSaveFile file(EntryPath(which));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = EntryText(which, program);
    // A short write counts as a failure; an uncommitted QSaveFile discards its temporary file.
    if (file.write(text) != text.size() || !file.commit())
        return false;
    RefreshHandlerCache(dir);
    return true;
}

bool RemoveEntry(Integration which)
{
    const QString path = EntryPath(which);
    // QFileInfo::exists follows symbolic links, so a link whose target is gone looks absent; the
    // isSymLink check makes such a link get removed too.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    if (!QFile::remove(path))
        return false;
    RefreshHandlerCache(ApplicationsDir());
    return true;
}

} // namespace

QString ApplicationsDir()
{
    // The base directory specification: a relative XDG_DATA_HOME is invalid
    // and ignored.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // cleanPath drops a trailing slash or a doubled separator before "/applications" is added.
    if (!data.isEmpty() && QDir::isAbsolutePath(data))
        return QDir::cleanPath(data) + QStringLiteral("/applications");
    return QDir::homePath() + QStringLiteral("/.local/share/applications");
}

QString EntryPath(Integration which)
{
    return ApplicationsDir() + (which == Integration::BrowserEditor
                                    ? QStringLiteral("/scrivlet-html-editor.desktop")
                                    : QStringLiteral("/scrivlet-open-with.desktop"));
}

bool IsRegistered(Integration which)
{
    // isFile follows links, so an entry that is a link to a regular file also counts as
    // registered.
    return QFileInfo(EntryPath(which)).isFile();
}

QString ExecLine(const QString& program)
{
    // Inside a quoted argument ", `, $ and \ take a backslash; a literal %
    // is written %%. The whole value is then escaped as a string.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    // The order matters because the string escape doubles every backslash added for quoting.
    // Example: /opt/a"b%c becomes /opt/a\"b%%c, then "/opt/a\"b%%c" %F, and finally
    // "/opt/a\\"b%%c" %F. %F stands for the list of chosen files.
    return EscapeString(QLatin1Char('"') + quoted + QLatin1String("\" %F"));
}

QByteArray EntryText(Integration which, const QString& program)
{
    const bool html = which == Integration::BrowserEditor;
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Scrivlet\n");
    text += html ? QStringLiteral("GenericName=HTML Editor\nComment=Edit HTML files in Scrivlet\n")
                 : QStringLiteral("GenericName=Text Editor\nComment=Open the file in Scrivlet\n");
    text += QStringLiteral("Exec=") + ExecLine(program) + QLatin1Char('\n');
    text += QStringLiteral("Icon=accessories-text-editor\n"
                           "Terminal=false\n"
                           "NoDisplay=true\n"
                           "Categories=Utility;TextEditor;\n");
    text += html ? QStringLiteral("MimeType=text/html;application/xhtml+xml;\n")
                 : QStringLiteral("MimeType=application/octet-stream;text/plain;\n");
    return text.toUtf8();
}

QString ProgramPath()
{
    return QCoreApplication::applicationFilePath();
}

bool SetBrowserEditor(bool on, const QString& program)
{
    return on ? WriteEntry(Integration::BrowserEditor, program) : RemoveEntry(Integration::BrowserEditor);
}

bool SetContextMenuExtension(bool on, QWidget* parent, const QString& program)
{
    // RemoveEntry succeeds when there is no entry, so turning off an absent option shows no
    // message.
    const bool ok = on ? WriteEntry(Integration::ContextMenu, program) : RemoveEntry(Integration::ContextMenu);
    if (!ok)
        ui::Message(parent, QMessageBox::Critical, TranslatedUiString(2219, "failed"));
    return ok;
}

} // namespace desktop
