/*
 * Resolves language servers from the properties: keys beginning "lsp.command." map file-name
 * patterns to a command line. CommandForFile looks up the key for one file and splits the value
 * into program and arguments with SplitCommandLine. ConfiguredServers walks the property set and
 * its base sets to list every such key for the options page, checking each program with
 * FindProgram. WorkspaceRoot climbs from a file's folder looking for marker names, and LanguageId
 * maps a file suffix to a language identifier.
 */
#include "lsp/ServerConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "config/PropSetFile.h"

namespace lsp {

namespace {

// sizeof(kPrefix) - 1 is its length without the terminating null, 12 characters.
const char kPrefix[] = "lsp.command.";

ServerCommand FromLine(const QString& line)
{
    ServerCommand command;
    command.line = line.trimmed();
    QStringList parts = SplitCommandLine(command.line);
    // A blank or all-space line gives a default ServerCommand, which IsEmpty reports as no server.
    if (parts.isEmpty())
        return ServerCommand();
    command.program = parts.takeFirst();
    command.arguments = parts;
    return command;
}

} // namespace

QStringList SplitCommandLine(const QString& line)
{
    QStringList parts;
    QString current;
    bool inWord = false;
    QChar quote;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Inside quotes only the matching quote closes. In double quotes a backslash takes the
        // next character; in single quotes everything is literal.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c == QLatin1Char('\\') && quote == QLatin1Char('"') && i + 1 < line.size())
                current += line[++i];
            else
                current += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            // Set at the opening quote so that an empty pair such as "" still yields an empty
            // argument.
            inWord = true;
        } else if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            current += line[++i];
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                parts.append(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    // An unclosed quote simply ends the last word at the end of the line.
    if (inWord)
        parts.append(current);
    return parts;
}

ServerCommand CommandForFile(const PropSetFile& props, const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // A path ending in a separator has no file name and therefore no server.
    if (name.isEmpty())
        return ServerCommand();
    const std::string value = props.LookupByFileExpanded(kPrefix, name.toLocal8Bit().toStdString());
    return FromLine(QString::fromLocal8Bit(value.c_str()));
}

QString FindProgram(const QString& program)
{
    if (program.isEmpty())
        return QString();
    // A name containing a slash is checked as a path, with relative paths resolved from the
    // current folder; a bare name is searched on PATH.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

const QStringList& WorkspaceMarkers()
{
    // Built once on the first call and returned by reference.
    static const QStringList markers = {
        QStringLiteral(".git"), QStringLiteral(".hg"), QStringLiteral(".svn"),
        QStringLiteral("compile_commands.json"), QStringLiteral("compile_flags.txt"),
        QStringLiteral("pyproject.toml"), QStringLiteral("setup.py"), QStringLiteral("setup.cfg"),
        QStringLiteral("Cargo.toml"), QStringLiteral("package.json"), QStringLiteral("go.mod"),
    };
    return markers;
}

QString WorkspaceRoot(const QString& filePath, const QStringList& markers)
{
    const QString start = QFileInfo(filePath).absolutePath();
    QDir dir(start);
    // Deep paths end at the file system's root; the bound only guards
    // against a path that never gets there.
    for (int depth = 0; depth < 256; ++depth) {
        // At each level the markers are tried in list order, and the first folder upward holding
        // any of them wins, so a nested project's marker hides its parents'.
        for (const QString& marker : markers)
            if (QFileInfo::exists(dir.filePath(marker)))
                return dir.absolutePath();
        // cdUp fails at the root, which ends the climb.
        if (!dir.cdUp())
            break;
    }
    return start;
}

QString LanguageId(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const struct { const char* suffix; const char* id; } kIds[] = {
        {"c", "c"}, {"h", "c"}, {"cpp", "cpp"}, {"cc", "cpp"}, {"cxx", "cpp"}, {"c++", "cpp"},
        {"hpp", "cpp"}, {"hh", "cpp"}, {"hxx", "cpp"}, {"h++", "cpp"}, {"inl", "cpp"}, {"ipp", "cpp"},
        {"tcc", "cpp"}, {"py", "python"}, {"pyw", "python"}, {"pyi", "python"}, {"sh", "shellscript"},
        {"bash", "shellscript"}, {"zsh", "shellscript"}, {"ksh", "shellscript"}, {"rs", "rust"},
        {"js", "javascript"}, {"ts", "typescript"}, {"go", "go"}, {"java", "java"}, {"rb", "ruby"},
    };
    // The first exact suffix match wins. Examples: "Main.CPP" gives "cpp", "notes.md" gives "md",
    // and "Makefile", with no suffix, gives "plaintext".
    for (const auto& k : kIds)
        if (suffix == QLatin1String(k.suffix))
            return QString::fromLatin1(k.id);
    return suffix.isEmpty() ? QStringLiteral("plaintext") : suffix;
}

QVector<ServerListing> ConfiguredServers(const PropSetFile& props)
{
    QVector<ServerListing> list;
    std::vector<const PropSetFile*> sets;
    // Follows baseSet links from props, taking at most 8 sets, so the walk ends even if the chain
    // loops.
    for (const PropSetFile* set = &props; set && sets.size() < 8; set = set->baseSet)
        sets.push_back(set);
    // There is no de-duplication: a key defined in several sets is listed once per set.
    for (const PropSetFile* set : sets) {
        for (const auto& [key, value] : set->Entries()) {
            if (key.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0)
                continue;
            // The patterns part of the key may be a reference such as
            // "$(file.patterns.cpp)": show what it stands for.
            PropSetFile scratch(const_cast<PropSetFile*>(&props));
            // Both parts go into a scratch set whose base is props, so their references expand
            // against the whole chain; the assigned keys live only in scratch.
            scratch.Assign("lsp.page.patterns", key.substr(sizeof(kPrefix) - 1));
            scratch.Assign("lsp.page.command", value);
            ServerListing row;
            row.patterns = QString::fromLocal8Bit(scratch.LookupExpanded("lsp.page.patterns").c_str());
            row.command = QString::fromLocal8Bit(scratch.LookupExpanded("lsp.page.command").c_str()).trimmed();
            const QStringList parts = SplitCommandLine(row.command);
            // Only the first word is checked. An empty command gives an empty foundAt, which the
            // page shows as not installed.
            row.foundAt = parts.isEmpty() ? QString() : FindProgram(parts.first());
            list.append(row);
        }
    }
    return list;
}

} // namespace lsp
