#pragma once
// Shared pieces of the template tests: a scratch folder with a database made
// from SQL text, and a recorder for the message boxes shown meanwhile.
#include <gtest/gtest.h>

#include <QDir>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QVector>
#include <sqlite3.h>

#include "host/AppDialogs.h"

namespace tpl {

// Records every ui::Message and answers with `answer` (when offered).
struct MessageLog {
    struct Entry {
        QMessageBox::Icon icon;
        QString caption;
        QString text;
    };
    QVector<Entry> shown;
    QMessageBox::StandardButton answer = QMessageBox::Yes;

    MessageLog()
    {
        ui::messageHook = [this](QMessageBox::Icon icon, const QString& caption, const QString& text,
                                 QMessageBox::StandardButtons buttons) {
            shown.append({icon, caption, text});
            if (buttons & answer)
                return answer;
            return QMessageBox::Ok;
        };
    }
    ~MessageLog() { ui::messageHook = nullptr; }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
};

// Runs SQL text on a database file (made when missing) outside the code under test.
inline bool RunSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    char* error = nullptr;
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        ADD_FAILURE() << "sql: " << (error ? error : "?");
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

// A one-value query, as text; empty when there is no row.
inline QByteArray QueryOne(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    QByteArray value;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (text)
                value = QByteArray(text, sqlite3_column_bytes(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

constexpr const char* kGroupTable =
    "(ID INTEGER PRIMARY KEY AUTOINCREMENT, Gap INTEGER DEFAULT 0, Name varchar(30), Content text)";

// A scratch folder holding scrivlet.db with a tools table.
struct ScratchDb {
    QTemporaryDir dir;
    QString path;
    ScratchDb()
    {
        path = dir.path() + QStringLiteral("/scrivlet.db");
        RunSql(path,
               "CREATE TABLE tools(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name text, Command text, Dir text, "
               "Shortcut text, Filters text, Flags INTEGER);"
               "INSERT INTO tools (Name, Command, Dir, Shortcut, Filters, Flags) VALUES ('make','make','','','',5);");
    }
    void AddGroup(const char* name, const char* rowsSql = nullptr)
    {
        RunSql(path, (QByteArray("CREATE TABLE ") + name + kGroupTable + ";" + (rowsSql ? rowsSql : "")).constData());
    }
};

} // namespace tpl
