#include "templates/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringDecoder>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

#include "config/StringTable.h"
#include "host/AppDialogs.h"
#include "platform/BoundedRead.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace {

const char kFileName[] = "scrivlet.db";
// How long a statement waits for another connection's lock before failing.
const int kBusyTimeoutMs = 1500;

// Prepares the one statement in `sql`. Fails (with a reason) when SQLite
// refuses it or when anything but blanks and comments follows it. *statement
// may be null on success when the text holds no statement at all.
bool PrepareOne(sqlite3* db, const QByteArray& sql, sqlite3_stmt** statement, QString* reason)
{
    *statement = nullptr;
    const char* begin = sql.constData();
    const char* end = begin + sql.size();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, begin, int(sql.size()), statement, &tail) != SQLITE_OK) {
        if (reason)
            *reason = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(*statement);
        *statement = nullptr;
        return false;
    }
    while (tail && tail < end) {
        sqlite3_stmt* extra = nullptr;
        const char* next = nullptr;
        const int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &extra, &next);
        const bool more = rc != SQLITE_OK || extra != nullptr || next == tail;
        sqlite3_finalize(extra);
        if (more) {
            if (reason)
                *reason = QStringLiteral("only one statement may run at a time");
            sqlite3_finalize(*statement);
            *statement = nullptr;
            return false;
        }
        tail = next;
    }
    return true;
}

// The side files SQLite keeps next to the database (rollback journal,
// write-ahead log and its index) are opened by SQLite itself, by name. A
// FIFO planted under such a name would block the open for good; a link
// would send the journal's writes into whatever file it names; a device
// would be read as a journal. This file-system layer sits over the default
// one and treats anything but a regular file under those names as absent
// when SQLite asks whether a journal is left over, and refuses to open it,
// so reading works and a change fails with SQLite's message instead.
sqlite3_vfs* baseVfs = nullptr;
sqlite3_vfs guardedVfs;
const char kGuardedVfsName[] = "scrivlet-guarded";

// True when `name` exists and is not a regular file (a link counts as not
// regular, whatever it points to).
bool IsForeignSideFile(const char* name)
{
    struct stat st;
    if (!name || ::lstat(name, &st) != 0)
        return false;
    return !S_ISREG(st.st_mode);
}

bool IsSideFile(const char* name)
{
    if (!name)
        return false;
    const size_t n = std::strlen(name);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const size_t m = std::strlen(suffix);
        if (n > m && std::strcmp(name + n - m, suffix) == 0)
            return true;
    }
    return false;
}

int GuardedOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    const int sideFlags = SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL |
                          SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL;
    if ((flags & sideFlags) && IsForeignSideFile(name)) {
        file->pMethods = nullptr;   // nothing to close
        return SQLITE_CANTOPEN;
    }
    return baseVfs->xOpen(baseVfs, name, file, flags, outFlags);
}

int GuardedAccess(sqlite3_vfs*, const char* name, int flags, int* result)
{
    if (IsSideFile(name) && IsForeignSideFile(name)) {
        *result = 0;
        return SQLITE_OK;
    }
    return baseVfs->xAccess(baseVfs, name, flags, result);
}

// The guarded layer's name, registered on first use; null when SQLite has
// no default layer (the default is used then).
const char* GuardedVfs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        baseVfs = sqlite3_vfs_find(nullptr);
        if (!baseVfs)
            return;
        // Everything but opening and the existence check is the default
        // layer's own, with its own data.
        guardedVfs = *baseVfs;
        guardedVfs.zName = kGuardedVfsName;
        guardedVfs.pNext = nullptr;
        guardedVfs.xOpen = GuardedOpen;
        guardedVfs.xAccess = GuardedAccess;
        if (sqlite3_vfs_register(&guardedVfs, 0) != SQLITE_OK)
            baseVfs = nullptr;
    });
    return baseVfs ? kGuardedVfsName : nullptr;
}

} // namespace

QString DatabasePath()
{
    return DatabasePathFor(paths::ProgramDir(), paths::DataDir());
}

QString DatabasePathFor(const QString& programDir, const QString& dataDir)
{
    const QString path = programDir + QLatin1Char('/') + QLatin1String(kFileName);
    if (QFileInfo::exists(path))
        return path;
    const QString shipped = dataDir + QLatin1Char('/') + QLatin1String(kFileName);
    if (shipped != path && QFileInfo(shipped).isFile()) {
        // Copy through a temporary name so a half-written copy is never taken
        // for the database; the copy must be writable by its user even when
        // the shipped file is not.
        const QString temporary = path + QStringLiteral(".part");
        QFile::remove(temporary);
        if (QFile::copy(shipped, temporary)) {
            QFile::setPermissions(temporary, QFile::permissions(temporary) | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadOwner);
            if (!QFile::rename(temporary, path))
                QFile::remove(temporary);
        }
    }
    return path;
}

DbConnection::~DbConnection()
{
    Close();
}

bool DbConnection::Open(const QString& path)
{
    Close();
    // SQLite opens the file itself, and a FIFO or device there would block
    // or feed it endless bytes: anything present at the path must be a
    // regular file (links followed). A missing file is created.
    const QFileInfo info(path);
    if ((info.exists() || info.isSymLink()) && !IsRegularFile(path))
        return false;
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, GuardedVfs());
    if (rc != SQLITE_OK) {
        sqlite3_close(handle);
        return false;
    }
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    // SQLite reads the file lazily: look at the schema now so a foreign or
    // corrupt file counts as a failed open rather than empty lists later.
    sqlite3_stmt* probe = nullptr;
    bool ok = sqlite3_prepare_v2(handle, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr) == SQLITE_OK;
    if (ok)
        ok = sqlite3_step(probe) == SQLITE_ROW;
    sqlite3_finalize(probe);
    if (!ok) {
        const int code = sqlite3_errcode(handle);
        // A lock held elsewhere is no reason to give the file up.
        if (code != SQLITE_BUSY && code != SQLITE_LOCKED) {
            sqlite3_close(handle);
            return false;
        }
    }
    db = handle;
    return true;
}

void DbConnection::Close()
{
    if (db) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
}

int DbRow::Columns() const
{
    return sqlite3_column_count(st);
}

bool DbRow::IsNull(int column) const
{
    return sqlite3_column_type(st, column) == SQLITE_NULL;
}

QString DbRow::Text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    if (!text)
        return QString();
    return TextFromDb(text, sqlite3_column_bytes(st, column));
}

long long DbRow::Int(int column) const
{
    return sqlite3_column_int64(st, column);
}

bool ExecuteStatement(sqlite3* db, const QString& statement)
{
    if (!db)
        return false;
    sqlite3_stmt* st = nullptr;
    QString reason;
    bool ok = PrepareOne(db, TextToDb(statement), &st, &reason);
    if (ok && st) {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            ok = false;
            reason = QString::fromUtf8(sqlite3_errmsg(db));
        }
    }
    sqlite3_finalize(st);
    if (!ok) {
        ui::Message(nullptr, QMessageBox::Critical,
                    FormatUi(TranslatedUiString(2178, "Execute %s failure"), {statement}), QMessageBox::Ok,
                    QMessageBox::NoButton, reason);
    }
    return ok;
}

bool Query(sqlite3* db, const QString& statement, const std::function<void(const DbRow&)>& row)
{
    if (!db)
        return false;
    sqlite3_stmt* st = nullptr;
    if (!PrepareOne(db, TextToDb(statement), &st, nullptr))
        return false;
    if (!st)
        return true;
    int rc;
    const DbRow view(st);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (row)
            row(view);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

QString QuoteSqlText(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return quoted;
}

QByteArray TextToDb(const QString& text)
{
    return text.toUtf8();
}

QString TextFromDb(const char* bytes, int length)
{
    const QByteArray raw = QByteArray::fromRawData(bytes, length);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(raw);
    if (!utf8.hasError())
        return text;
    return cp::AnsiToQString(QByteArray(bytes, length));
}
