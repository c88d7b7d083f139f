#pragma once
// The template pane's access to the template groups of scrivlet.db.
//
// Every table of the database is a template group except "sqlite_sequence"
// (SQLite's own) and "tools" (the external tools), which are never listed.
// Each row of a group table is a TemplateEntry. The group name is used as the
// table name as it stands (it is not quoted): a name that is no valid SQL
// identifier makes CreateGroup fail with the database's message, and a name
// that smuggles in a second statement is refused before anything runs (see
// Database.h).
//
// Changes run through ExecuteStatement and report their failures there;
// reads report nothing and give no rows on failure. Without a connection
// (Open failed) reads give nothing and changes return false silently.
// Interface thread only.
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "templates/Database.h"

struct TemplateEntry {
    long long id = 0;
    int gap = 0;        // 1: a separator row, 0: an ordinary template
    QString name;       // at most kMaxTemplateName characters
    QString content;    // lines separated by CR LF; GetEntry fills it, ListEntries does not
};

// Limits of the edit fields.
constexpr int kMaxGroupName = 29;
constexpr int kMaxTemplateName = 29;
constexpr int kMaxTemplateContent = 2047;

class TemplateStore {
public:
    // Opens the database file; false when it cannot be opened or is not a
    // database (the caller reports "template.db is corrupted"). A missing
    // file is created empty.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return connection.IsOpen(); }
    sqlite3* Handle() const { return connection.Handle(); }

    // Group names in ascending binary order of the table names.
    QStringList ListGroups() const;
    bool CreateGroup(const QString& name);
    bool DropGroup(const QString& name);

    // Entries of a group in ascending ID (insertion) order, without content.
    QVector<TemplateEntry> ListEntries(const QString& group) const;
    std::optional<TemplateEntry> GetEntry(const QString& group, long long id) const;
    std::optional<QString> GetContent(const QString& group, long long id) const;
    bool AddEntry(const QString& group, int gap, const QString& name, const QString& content);
    bool UpdateEntry(const QString& group, long long id, int gap, const QString& name, const QString& content);
    bool DeleteEntry(const QString& group, long long id);

private:
    DbConnection connection;
};
