/*
 * Converts the Shortcut column to and from accelerator lists, matches file paths against a tool's
 * filter patterns, expands %NAME% references, and reads and writes the tools table through Query
 * and ExecuteStatement. The readers fill ToolStore's row types from result callbacks. WriteAll
 * replaces the table in one transaction built from RunQuietly calls, and SaveShortcuts updates the
 * column of the rows with one name. The text helpers keep no state and touch no database.
 */
#include "tools/ToolStore.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "templates/Database.h"

// Each part is read as an unsigned decimal. Only the low byte becomes flags, and bits 16 to 31
// become the key. Example: "4259849" gives flags 9 and key 65, since 65 * 65536 + 9 = 4259849. An
// empty column splits into one empty part, which fails to parse, so the result is empty.
QVector<ToolAccel> ParseToolShortcuts(const QString& column, int command)
{
    QVector<ToolAccel> out;
    for (const QString& part : column.split(QLatin1Char(','))) {
        bool ok = false;
        const qulonglong value = part.trimmed().toULongLong(&ok);
        // Parsing stops, rather than skipping, at the first 0 or unreadable part: "9,0,131081"
        // yields one accelerator.
        if (!ok || value == 0)
            break;
        ToolAccel a;
        a.flags = uint8_t(value & 0xFF);
        a.key = uint16_t((value >> 16) & 0xFFFF);
        a.command = command;
        out.append(a);
    }
    return out;
}

QString FormatToolShortcuts(const QVector<ToolAccel>& accels)
{
    QStringList parts;
    for (const ToolAccel& a : accels)
        parts << QString::number(qulonglong(a.flags) + 65536ull * a.key);
    return parts.join(QLatin1Char(','));
}

namespace {

// Matches the whole text, ignoring case. On a mismatch after a '*', the star is retried one text
// character further on. Example: "a*c" against "abbc" records the star at text 1, fails on both
// b's while the retry moves to text 3, then matches c and ends with the pattern used up.
bool WildcardMatch(const QString& text, const QString& pattern)
{
    // Iterative * and ? matching with one backtrack point.
    int t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?')
                                   || pattern[p].toCaseFolded() == text[t].toCaseFolded())) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc" matches "abc*".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace

bool MatchesToolFilters(const QString& path, const QString& filters)
{
    if (filters.trimmed().isEmpty())
        return true;
    // With no '/', lastIndexOf gives -1 and the name is the whole path.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    for (QString pattern : filters.split(QLatin1Char(';'))) {
        pattern = pattern.trimmed();
        // Empty pieces, as from "*.c;;", are skipped, so a list of only separators matches
        // nothing.
        if (pattern.isEmpty())
            continue;
        // Trying both forms lets "main.?" match "/src/main.c" by its name although the whole path
        // does not match.
        if (WildcardMatch(path, pattern) || WildcardMatch(name, pattern))
            return true;
    }
    return false;
}

// Example: in "100% of %HOME%", " of " is not a set variable, so "% of " is kept. Scanning then
// resumes at the second '%', which opens %HOME%, and the variable's value replaces it.
QString ExpandEnvironmentRefs(const QString& text)
{
    QString out;
    int i = 0;
    while (i < text.size()) {
        const int open = text.indexOf(QLatin1Char('%'), i);
        if (open < 0) {
            out += text.mid(i);
            break;
        }
        const int close = text.indexOf(QLatin1Char('%'), open + 1);
        // A '%' without a partner, and all text after it, is copied unchanged.
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1);
        // An empty name ("%%") or an unset variable is never replaced.
        if (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
            out += qEnvironmentVariable(name.toLocal8Bit().constData());
            i = close + 1;
        } else {
            // Not a variable: keep the first "%" and look again from the second.
            out += text.mid(open, close - open);
            i = close;
        }
    }
    return out;
}

QVector<ToolStore::MenuRow> ToolStore::MenuRows() const
{
    QVector<MenuRow> rows;
    // ID and Flags are read as numbers. Name, Filters and Shortcut are kept as text for the menu
    // and the key map.
    Query(db, QStringLiteral("select Name,ID,Flags,Filters,Shortcut from tools"), [&](const DbRow& r) {
        MenuRow m;
        m.name = r.Text(0);
        m.entry.id = r.Int(1);
        m.entry.flags = int(r.Int(2));
        m.entry.filters = r.Text(3);
        m.shortcut = r.Text(4);
        rows.append(m);
    });
    return rows;
}

bool ToolStore::ReadTool(long long id, ToolRecord* out) const
{
    bool found = false;
    // The ID is a number, so it goes into the statement without quotes.
    Query(db, QStringLiteral("select Command,Dir,Filters,Flags,Name,Shortcut from tools where ID=%1").arg(id),
          [&](const DbRow& r) {
              // Only the first returned row fills `out`.
              if (found)
                  return;
              found = true;
              out->command = r.Text(0);
              // A NULL Dir column sets hasDir to false.
              out->hasDir = !r.IsNull(1);
              out->dir = r.Text(1);
              out->filters = r.Text(2);
              out->flags = int(r.Int(3));
              out->name = r.Text(4);
              out->shortcut = r.Text(5);
          });
    return found;
}

QVector<ToolRecord> ToolStore::ReadAll() const
{
    QVector<ToolRecord> tools;
    Query(db, QStringLiteral("select Name, Command, Dir, Shortcut, Filters, Flags from tools"), [&](const DbRow& r) {
        ToolRecord t;
        t.name = r.Text(0);
        t.command = r.Text(1);
        t.hasDir = !r.IsNull(2);
        t.dir = r.Text(2);
        t.shortcut = r.Text(3);
        t.filters = r.Text(4);
        t.flags = int(r.Int(5));
        tools.append(t);
    });
    return tools;
}

namespace {
// A statement that reports nothing on failure (the tool page's rule).
bool RunQuietly(sqlite3* db, const QString& statement)
{
    return Query(db, statement, [](const DbRow&) {});
}
} // namespace

bool ToolStore::WriteAll(const QVector<ToolRecord>& tools) const
{
    // A null connection fails before any statement runs.
    if (!db)
        return false;
    // One transaction: a row the database refuses (a full disk, a locked or
    // read-only file) leaves the stored tools as they were, instead of an
    // emptied table holding only the rows that went in before it.
    if (!RunQuietly(db, QStringLiteral("begin")))
        return false;
    bool ok = RunQuietly(db, QStringLiteral("delete from tools"));
    // The loop stops at the first refused insert, and the table is then rolled back.
    for (int i = 0; ok && i < tools.size(); ++i) {
        const ToolRecord& t = tools[i];
        const QString statement =
            QStringLiteral("insert into tools (Name, Command, Dir, Shortcut, Filters, Flags) values "
                           "('%1','%2','%3','%4','%5',%6)")
                .arg(QuoteSqlText(t.name), QuoteSqlText(t.command), QuoteSqlText(t.dir), QuoteSqlText(t.shortcut),
                     QuoteSqlText(t.filters), QString::number(t.flags));
        ok = RunQuietly(db, statement);
    }
    // A failed commit also ends in rollback and false.
    if (ok && RunQuietly(db, QStringLiteral("commit")))
        return true;
    RunQuietly(db, QStringLiteral("rollback"));
    return false;
}

bool ToolStore::SaveShortcuts(const QString& name, const QVector<ToolAccel>& accels) const
{
    const QString list = FormatToolShortcuts(accels);
    // An empty accelerator list formats to an empty string, so nothing is written and the call
    // still counts as a success.
    if (list.isEmpty())
        return true;
    // Every row with this name gets the list. The list holds only digits and commas, and the name
    // goes through QuoteSqlText.
    return ExecuteStatement(db, QStringLiteral("update tools set Shortcut='%1' where Name='%2'")
                                    .arg(list, QuoteSqlText(name)));
}
