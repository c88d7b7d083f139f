/*
 * Keeps templates in a database where each group is one table and each template one row with ID,
 * Gap, Name and Content. Every method builds its SQL statement as text, runs it on Handle()
 * through Query or ExecuteStatement, and returns what that yields. Open must succeed before the
 * other methods have a connection to use.
 */
#include "templates/TemplateStore.h"

bool TemplateStore::Open(const QString& path)
{
    return connection.Open(path);
}

void TemplateStore::Close()
{
    connection.Close();
}

QStringList TemplateStore::ListGroups() const
{
    QStringList groups;
    // Every table counts as a group except sqlite_sequence, which SQLite creates for
    // AUTOINCREMENT, and the one named tools; the list is sorted by name.
    Query(Handle(), QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
          [&](const DbRow& row) {
              const QString name = row.Text(0);
              if (name != QLatin1String("sqlite_sequence") && name != QLatin1String("tools"))
                  groups.append(name);
          });
    return groups;
}

bool TemplateStore::CreateGroup(const QString& name)
{
    // With AUTOINCREMENT, the IDs of deleted rows are not handed out again; Gap defaults to 0, a
    // normal template.
    return ExecuteStatement(
        Handle(), QStringLiteral("CREATE TABLE %1(ID INTEGER PRIMARY KEY AUTOINCREMENT, Gap INTEGER DEFAULT 0, "
                                 "Name varchar(30), Content text)")
                      .arg(name));
}

bool TemplateStore::DropGroup(const QString& name)
{
    // Dropping the table removes the group with all its templates.
    return ExecuteStatement(Handle(), QStringLiteral("drop table %1").arg(name));
}

QVector<TemplateEntry> TemplateStore::ListEntries(const QString& group) const
{
    QVector<TemplateEntry> entries;
    // Content is not read here; GetEntry and GetContent fetch it for a single row.
    Query(Handle(), QStringLiteral("select ID,Gap,Name from %1").arg(group), [&](const DbRow& row) {
        TemplateEntry e;
        e.id = row.Int(0);
        e.gap = int(row.Int(1));
        e.name = row.Text(2);
        entries.append(e);
    });
    return entries;
}

std::optional<TemplateEntry> TemplateStore::GetEntry(const QString& group, long long id) const
{
    std::optional<TemplateEntry> entry;
    Query(Handle(), QStringLiteral("select Gap,Name,Content from %1 where ID=%2").arg(group, QString::number(id)),
          [&](const DbRow& row) {
              // Only the first row is kept, and the entry takes its ID from the argument.
              if (entry)
                  return;
              TemplateEntry e;
              e.id = id;
              e.gap = int(row.Int(0));
              e.name = row.Text(1);
              e.content = row.Text(2);
              entry = e;
          });
    return entry;
}

std::optional<QString> TemplateStore::GetContent(const QString& group, long long id) const
{
    std::optional<QString> content;
    Query(Handle(), QStringLiteral("select Content from %1 where ID=%2").arg(group, QString::number(id)),
          [&](const DbRow& row) {
              // Stays empty when no row has this ID, and the caller then inserts nothing.
              if (!content)
                  content = row.Text(0);
          });
    return content;
}

bool TemplateStore::AddEntry(const QString& group, int gap, const QString& name, const QString& content)
{
    // Built piece by piece: QString::arg would also replace "%1" patterns that
    // the user's own text happens to contain.
    const QString statement = QStringLiteral("insert into ") + group + QStringLiteral(" (Gap, Name, Content) values (") +
                              QString::number(gap) + QStringLiteral(", '") + QuoteSqlText(name) +
                              QStringLiteral("', '") + QuoteSqlText(content) + QStringLiteral("')");
    return ExecuteStatement(Handle(), statement);
}

bool TemplateStore::UpdateEntry(const QString& group, long long id, int gap, const QString& name,
                                const QString& content)
{
    // The ID is a number and goes in unquoted; the name and content pass through QuoteSqlText and
    // sit between single quotes.
    const QString statement = QStringLiteral("update ") + group + QStringLiteral(" set Gap = ") +
                              QString::number(gap) + QStringLiteral(", Name='") + QuoteSqlText(name) +
                              QStringLiteral("',Content='") + QuoteSqlText(content) +
                              QStringLiteral("' where ID=") + QString::number(id);
    return ExecuteStatement(Handle(), statement);
}

bool TemplateStore::DeleteEntry(const QString& group, long long id)
{
    return ExecuteStatement(Handle(), QStringLiteral("delete from %1 where ID=%2").arg(group, QString::number(id)));
}
