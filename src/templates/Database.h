#pragma once
// The database file "scrivlet.db": where it lives, how a connection is
// opened, and the two statement helpers shared by the template pane and the
// external tools.
//
// Location: the program directory (beside the executable when that folder is
// writable, as in the build tree), otherwise the per-user folder
// ~/.config/scrivlet. The program ships the file in its data folder
// (<prefix>/share/scrivlet); when the per-user copy does not exist yet,
// DatabasePath() copies the shipped file there first, so every user gets
// the shipped tools and templates and can change them.
//
// Text: values are stored as UTF-8, which is what SQLite's 8-bit interface
// expects. Rows written by older versions as 8-bit code-page bytes are not
// valid UTF-8; TextFromDb reads those in the process code page instead.
//
// Safety: every statement, whether it changes the database or reads it, must
// compile to exactly one SQL statement. A text with a second statement after
// the first (for example a group name "a; drop table tools") is refused as a
// whole and nothing of it runs.
//
// All functions run on the interface thread.
#include <QByteArray>
#include <QString>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// Full path of scrivlet.db for this run; copies the shipped file into the
// per-user folder on first use when the program directory is not the data
// folder. Never fails: when there is nothing to copy the path is returned
// anyway and opening it creates an empty database.
QString DatabasePath();
// The same for given folders: programDir/scrivlet.db, copied from
// dataDir/scrivlet.db first when missing and the folders differ.
QString DatabasePathFor(const QString& programDir, const QString& dataDir);

// One connection to the database. Open() fails when the file cannot be
// opened or is not an SQLite database (a corrupt or foreign file); the
// caller reports that. A read-only file opens for reading: changes then fail
// through ExecuteStatement with SQLite's message. A locked database is waited
// for briefly before a statement fails.
class DbConnection {
public:
    DbConnection() = default;
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return db != nullptr; }
    // Null while closed; ExecuteStatement and Query accept null and do nothing.
    sqlite3* Handle() const { return db; }

private:
    sqlite3* db = nullptr;
};

// One result row of Query, valid only inside the row callback.
class DbRow {
public:
    explicit DbRow(sqlite3_stmt* statement) : st(statement) {}
    int Columns() const;
    bool IsNull(int column) const;
    // Column text (see TextFromDb); empty for NULL.
    QString Text(int column) const;
    // Column as a decimal integer (0 for NULL or text that is no number).
    long long Int(int column) const;

private:
    sqlite3_stmt* st;
};

// Runs a statement that changes the database. False without a connection
// (no message). On failure shows "Execute <statement> failure" with the
// database's error text as caption and the error icon, and returns false.
bool ExecuteStatement(sqlite3* db, const QString& statement);

// Runs a query and calls `row` for each result row. Reports nothing: a
// failing query (no connection, missing table, more than one statement)
// just yields no rows and returns false.
bool Query(sqlite3* db, const QString& statement, const std::function<void(const DbRow&)>& row);

// Doubles every single quote, for text values pasted between '...'.
QString QuoteSqlText(const QString& text);

// Database text <-> QString: UTF-8 on the way in; on the way out UTF-8 when
// valid, else the process code page.
QByteArray TextToDb(const QString& text);
QString TextFromDb(const char* bytes, int length);
