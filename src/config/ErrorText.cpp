/*
 * Turns errno values, save failures and bounded-read refusals into interface-language texts.
 * SystemErrorText scans a fixed table of common errno values, each paired with a string number and
 * the C library's English text, and passes both to TranslatedUiString. Other numbers go to
 * strerror. SaveFailureText and ReadFailureText switch on the failure kind the platform layer
 * reports and build their text from SystemErrorText and further string numbers, with FormatUi
 * filling the "%s" slots.
 */
#include "config/ErrorText.h"

#include <QLocale>
#include <cerrno>
#include <cstring>

#include "config/StringTable.h"
#include "platform/BoundedRead.h"
#include "platform/SafeSave.h"

#include <sys/stat.h>

namespace {

// One row per errno value, with `id` as the string number and `text` as the English text. The ids
// run from 2600 to 2624 in table order.
struct ErrnoText {
    int err;
    int id;
    const char* text;
};

// The reasons a user meets when opening, saving, renaming or deleting
// files, and when starting programs. The English texts are the C library's,
// so logs and messages read the same without a translation.
const ErrnoText kErrnoTexts[] = {
    {EACCES, 2600, "Permission denied"},
    {EPERM, 2601, "Operation not permitted"},
    {ENOENT, 2602, "No such file or directory"},
    {ENOSPC, 2603, "No space left on device"},
    {EDQUOT, 2604, "Disk quota exceeded"},
    {EROFS, 2605, "Read-only file system"},
    {EISDIR, 2606, "Is a directory"},
    {ENOTDIR, 2607, "Not a directory"},
    {EFBIG, 2608, "File too large"},
    {EIO, 2609, "Input/output error"},
    {ENOMEM, 2610, "Cannot allocate memory"},
    {EEXIST, 2611, "File exists"},
    {ENAMETOOLONG, 2612, "File name too long"},
    {ELOOP, 2613, "Too many levels of symbolic links"},
    {ETXTBSY, 2614, "Text file busy"},
    {EBUSY, 2615, "Device or resource busy"},
    {EAGAIN, 2616, "Resource temporarily unavailable"},
    {EINVAL, 2617, "Invalid argument"},
    {EMFILE, 2618, "Too many open files"},
    {ENFILE, 2619, "Too many open files in system"},
    {EXDEV, 2620, "Invalid cross-device link"},
    {EBADF, 2621, "Bad file descriptor"},
    {ENXIO, 2622, "No such device or address"},
    {ESTALE, 2623, "Stale file handle"},
    {ENOTEMPTY, 2624, "Directory not empty"},
};

} // namespace

QString SystemErrorText(int err)
{
    // A linear scan where the first row with a matching value wins. Values not in the table fall
    // through to strerror, whose text is decoded as local 8-bit text.
    for (const ErrnoText& e : kErrnoTexts)
        if (e.err == err)
            return TranslatedUiString(e.id, e.text);
    return QString::fromLocal8Bit(std::strerror(err));
}

QString SaveFailureText(const safesave::Writer& writer)
{
    // The None reason returns an empty string early. Every other reason sets `text`, and the note
    // about the kept copy may then be appended to it.
    QString text;
    switch (writer.Reason()) {
    case safesave::Failure::None:
        return QString();
    case safesave::Failure::System:
        text = SystemErrorText(writer.Error());
        break;
    case safesave::Failure::NotRegularFile:
        text = TranslatedUiString(2630, "Not a regular file");
        break;
    case safesave::Failure::ChangedWhileSaving:
        text = TranslatedUiString(2631, "The file changed while it was being saved");
        break;
    case safesave::Failure::BackupNotKept:
    // Both backup reasons share message 2632 with the folder in the first slot. The second slot is
    // text 2633 for a folder not owned by this user, or otherwise the system reason.
    case safesave::Failure::BackupFolderNotOwn:
        text = FormatUi(TranslatedUiString(2632, "Could not keep a copy of the original in %s: %s"),
                        {writer.Folder(), writer.Reason() == safesave::Failure::BackupFolderNotOwn
                                              ? TranslatedUiString(2633, "not a folder of this user")
                                              : SystemErrorText(writer.Error())});
        break;
    }
    // A non-empty KeptCopy means the original could not be put back. The note names the put-back
    // error and where the copy is, after the main reason.
    if (!writer.KeptCopy().isEmpty())
        text += FormatUi(TranslatedUiString(2634, "; the original could not be put back (%s); it is kept in %s"),
                         {SystemErrorText(writer.PutBackError()), writer.KeptCopy()});
    return text;
}

QString ReadFailureText(const BoundedReadResult& read)
{
    switch (read.failure) {
    case ReadFailure::None:
        return QString();
    case ReadFailure::BadName:
        return TranslatedUiString(2644, "not a usable file name");
    case ReadFailure::System:
        return SystemErrorText(read.err);
    case ReadFailure::NotRegular:
        // The file-type bits from stat pick the text, and character and block devices share one
        // text. Any other kind gets 2630, the same string the save path uses.
        switch (read.kind) {
        case S_IFDIR: return TranslatedUiString(2645, "it is a folder");
        case S_IFIFO: return TranslatedUiString(2646, "it is a pipe (FIFO)");
        case S_IFCHR:
        case S_IFBLK: return TranslatedUiString(2647, "it is a device");
        case S_IFSOCK: return TranslatedUiString(2648, "it is a socket");
        default: return TranslatedUiString(2630, "Not a regular file");
        }
    case ReadFailure::TooLarge:
        // The limit is formatted by the current locale, so an English locale shows 1048576 as
        // "1,048,576".
        return FormatUi(TranslatedUiString(2649, "larger than the limit of %s bytes"), {QLocale().toString(read.limit)});
    }
    // Reached only when `failure` holds no listed value; the result then carries its own error
    // text.
    return read.error;
}
