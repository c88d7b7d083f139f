#pragma once
// Writing a file so that a save never destroys, truncates or gives away the
// file it replaces.
//
// The usual way is a new file beside the target (same folder, same owner,
// group, mode, extended attributes and ACLs as the target), fsynced and then
// renamed over the target: a full disk, a kill or a crash leaves either the
// old or the new complete file.
//
// Renaming would lose something when the target has more than one link (the
// other names would keep the old text), when its owner, group or extended
// attributes cannot be given to a new file (a group member saving another
// user's file), or when no new file may be created in its folder. Then the
// target is written in place, but only after a complete copy of the original
// is safe in the per-user backup folder (BackupDir()): the new bytes are
// written over the old ones, the file is cut to their length and fsynced,
// and only then is the copy removed. A failed write puts the original back
// from the copy. A save killed part-way leaves the copy and a small record;
// RecoverInterrupted() (run at start-up) puts such originals back, unless
// the record shows that the new content was completely written (its size
// and digest are recorded before the file is cut to length).
//
// Every save leaves a record in BackupDir() while it runs, locked by the
// saving process: "<name>.save-XXXXXX.tmp" names the temporary file beside
// the target (".<name>.scrivlet-XXXXXX"), "<name>.save-XXXXXX.job" and
// ".orig" are the record and the copy of an in-place write. A kill leaves
// them behind; the next start removes the temporaries and copies of saves
// that no longer run, and nothing else.
//
// Symbolic links are followed: the file a link points to is written and the
// link stays. A failure is described by Reason() and Error() (with the
// folder or kept copy it names), which the interface turns into a text in
// its own language; ErrorString() is the same in English, for logs.
//
//   safesave::Writer w(path);
//   if (!w.Open() || !w.Write(data, n) || !w.Commit())
//       report(w);   // the file is as it was
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

class QCryptographicHash;

namespace safesave {

// Why a save failed.
enum class Failure {
    None,
    System,               // Error() is the system's error number
    NotRegularFile,       // the target is a device, pipe or socket
    ChangedWhileSaving,   // another file took the target's name meanwhile
    BackupNotKept,        // no copy of the original in Folder(): Error()
    BackupFolderNotOwn,   // Folder() is not a folder of this user alone
};

class Writer {
public:
    explicit Writer(const QString& path);
    ~Writer();  // an open, uncommitted write is cancelled
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Decides how to write and prepares it (temporary file, or the backup
    // copy for an in-place write). False with the reason when the file
    // cannot be written: the target is then untouched.
    bool Open();
    // Appends bytes; false on a write error (the write is then cancelled
    // and the target is as it was).
    bool Write(const char* data, size_t n);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), size_t(bytes.size())); }
    // Makes the new content the file's. False (the target as it was) when
    // the last steps fail.
    bool Commit();
    // Abandons the write: the temporary file goes, an in-place write is
    // undone from the backup copy.
    void Cancel();

    // errno of the failure (0 when none), its kind and its English text.
    int Error() const { return err; }
    Failure Reason() const { return reason; }
    QString ErrorString() const { return errText; }
    // The backup folder a BackupNotKept or BackupFolderNotOwn failure names.
    QString Folder() const { return folder; }
    // A failed in-place write whose original could not be put back: the
    // error of putting it back (0 when it went back) and where the copy of
    // the original is kept (a later start restores it).
    int PutBackError() const { return putBackErr; }
    QString KeptCopy() const { return keptCopy; }
    // True when the target is (being) written in place.
    bool InPlace() const { return inPlace; }
    // The file actually written (symbolic links resolved).
    QString Target() const { return target; }
    int64_t BytesWritten() const { return written; }

private:
    bool Fail(int e, const QString& text = QString(), Failure kind = Failure::System,
              const QString& where = QString());
    void ClearFailure();
    bool OpenTemporary(bool& tryInPlace);
    bool OpenInPlace();
    bool RestoreFromBackup();
    void DropBackup();
    void DropTempRecord();

    QString path, target, tempPath, backupPath, recordPath, tempRecordPath;
    int fd = -1, recordFd = -1, tempRecordFd = -1;
    std::unique_ptr<QCryptographicHash> digest;   // of the bytes written in place
    bool opened = false, inPlace = false, existed = false;
    int64_t written = 0, originalSize = 0;
    int err = 0, putBackErr = 0;
    Failure reason = Failure::None;
    QString errText, folder, keptCopy;
};

// Whole content at once; error (optional) gets the reason.
bool WriteFile(const QString& path, const QByteArray& data, QString* error = nullptr);

// Puts back originals whose in-place save was interrupted (the program was
// killed or crashed part-way) when the file is still the one that was being
// written (same device and inode), was not changed after the save stopped
// and does not already hold the complete new content; returns how many were
// restored. Removes the temporary files and copies left by saves that no
// longer run. Saves running in other instances are left alone. A copy that
// cannot be put back (the file is gone or was changed since) stays in
// BackupDir() for a week.
int RecoverInterrupted();

// A write past the file-size limit (ulimit -f) then fails with EFBIG and is
// reported, instead of SIGXFSZ ending the program with every unsaved
// document. Run once at start-up.
void IgnoreFileSizeSignal();

// Folder (0700, the user's own) for the backup copies of in-place writes:
// $XDG_CONFIG_HOME/scrivlet/backup by default.
QString BackupDir();
// Tests point it elsewhere; empty goes back to the default.
void SetBackupDirForTest(const QString& dir);

// Test hooks. After this many bytes of one save a write fails with error e
// (as a full disk would: ENOSPC); negative turns it off.
void SetFailAfterBytesForTest(int64_t bytes, int e);
// After this many bytes of one save the process ends at once (_exit(86)),
// standing in for kill -9; negative turns it off.
void SetCrashAfterBytesForTest(int64_t bytes);
// Every existing target is written in place.
void SetForceInPlaceForTest(bool on);
// The process ends at once (_exit(86)) when a save reaches this step.
enum class Step { None, BackupCopied, DataWritten, DataSynced, Renamed };
void SetCrashAtStepForTest(Step step);

} // namespace safesave
