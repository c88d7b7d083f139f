/*
 * Answers file questions by path with one fresh stat call each, treating an empty path as a failed
 * lookup and keeping no state between calls. HasLineLongerThan instead reads the content in 1 MiB
 * blocks, carrying the open line's length from block to block.
 */
#include "platform/FileInfo.h"

#include <QFile>
#include <cstring>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace fileinfo {

namespace {

bool Stat(const QString& path, struct stat& st)
{
    if (path.isEmpty())
        return false;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

int32_t FileSignature(const QString& path)
{
    struct stat st;
    if (!Stat(path, st) || S_ISDIR(st.st_mode))
        return -1;
    // Seconds and nanoseconds folded into 32 bits; the multiplier spreads the
    // nanoseconds over all bits so two writes within one second still differ.
    uint64_t sec = uint64_t(st.st_mtim.tv_sec);
    uint64_t nsec = uint64_t(st.st_mtim.tv_nsec);
    uint64_t v = sec * 0x9E3779B97F4A7C15ULL ^ (nsec * 0xC2B2AE3D27D4EB4FULL);
    uint32_t sig = uint32_t(v ^ (v >> 32));
    if (sig == 0xFFFFFFFFu) // -1 is reserved for "missing"
        sig = 0xFFFFFFFEu;
    return int32_t(sig);
}

FileId IdentityOf(const QString& path)
{
    FileId id;
    struct stat st;
    if (Stat(path, st)) {
        id.device = uint64_t(st.st_dev);
        id.inode = uint64_t(st.st_ino);
        id.valid = true;
    }
    return id;
}

bool SameFile(const QString& a, const QString& b)
{
    FileId ia = IdentityOf(a);
    // A missing first path returns false without looking up the second, so two missing paths never
    // count as the same file.
    if (!ia.valid)
        return false;
    FileId ib = IdentityOf(b);
    return ib.valid && ia.device == ib.device && ia.inode == ib.inode;
}

bool Exists(const QString& path)
{
    struct stat st;
    return Stat(path, st);
}

bool IsDirectory(const QString& path)
{
    struct stat st;
    return Stat(path, st) && S_ISDIR(st.st_mode);
}

bool IsReadOnly(const QString& path)
{
    struct stat st;
    if (!Stat(path, st))
        return false;
    // A missing file reports false, not read-only; access() then tests writing with the real user
    // and group IDs.
    return ::access(QFile::encodeName(path).constData(), W_OK) != 0;
}

bool HasLineLongerThan(const QString& path, qint64 limit, qint64 scanBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::vector<char> block(1 << 20);
    qint64 run = 0;  // bytes since the last line end
    qint64 scanned = 0;
    for (;;) {
        if (scanBytes >= 0 && scanned >= scanBytes)
            return false;
        const qint64 got = file.read(block.data(), qint64(block.size()));
        // Whole blocks are counted, so a scanBytes of 1 still searches a full first block.
        scanned += qMax<qint64>(got, 0);
        if (got <= 0)
            return false;
        const char* p = block.data();
        const char* end = p + got;
        while (p < end) {
            const char* lf = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
            // CR is looked for only before the next LF, so in a CRLF pair the CR ends the line and
            // the LF then ends an empty one.
            const char* cr = static_cast<const char*>(memchr(p, '\r', size_t((lf ? lf : end) - p)));
            const char* stop = cr ? cr : lf;
            if (!stop) {
                run += end - p;
                break;
            }
            if (run + (stop - p) > limit)
                return true;
            run = 0;
            p = stop + 1;
        }
        // A line still open at a block's end is judged here, which also catches an overlong last
        // line with no line end.
        if (run > limit)
            return true;
    }
}

bool ClearReadOnly(const QString& path)
{
    struct stat st;
    if (!Stat(path, st))
        return false;
    // The other permission bits, setuid, setgid and sticky included, are kept; only owner write is
    // added.
    return ::chmod(QFile::encodeName(path).constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

} // namespace fileinfo
