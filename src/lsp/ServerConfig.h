#pragma once
// Which language server serves a file, where its workspace is, and whether
// its program is installed.
//
// The server of a file is the properties key "lsp.command.<patterns>", found
// by file name like every per-language key (for example
// "lsp.command.$(file.patterns.cpp)=clangd --background-index"). A file with
// no such key, or whose program is not installed, has no server: the editor
// then behaves exactly as without this module.
#include <QString>
#include <QStringList>
#include <QVector>

class PropSetFile;

namespace lsp {

struct ServerCommand {
    QString line;          // the command as written (identifies the server)
    QString program;
    QStringList arguments;
    bool IsEmpty() const { return program.isEmpty(); }
};

// Splits a command line at blanks; single and double quotes group, a
// backslash outside single quotes takes the next character as it is.
QStringList SplitCommandLine(const QString& line);

// The server command for a file (by its name); empty when none is set.
ServerCommand CommandForFile(const PropSetFile& props, const QString& path);

// The program's full path when it is installed (an absolute or relative path
// that is executable, or a name found on PATH); empty otherwise.
QString FindProgram(const QString& program);

// Names whose presence marks a workspace folder.
const QStringList& WorkspaceMarkers();
// The nearest folder upward from the file's folder holding one of the
// markers; the file's own folder when none does. Only the folders on the way
// up are looked at, never their contents, so a huge tree costs nothing.
QString WorkspaceRoot(const QString& filePath, const QStringList& markers = WorkspaceMarkers());

// The protocol's language identifier for a file ("c", "cpp", "python", ...);
// the lower-case suffix when no better one is known.
QString LanguageId(const QString& path);

// One configured server as the options page lists it.
struct ServerListing {
    QString patterns;      // the file patterns of its key (expanded)
    QString command;       // the command (expanded)
    QString foundAt;       // full path of the program, empty when not installed
};
QVector<ServerListing> ConfiguredServers(const PropSetFile& props);

} // namespace lsp
