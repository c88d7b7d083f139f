/*
 * Turns one recovery copy into bytes and back. Encode writes a header line (magic, encoding,
 * caret, text byte count, percent-encoded path) followed by the raw text. Decode checks every
 * header field and that the count equals the bytes after the first newline. Read rejects links,
 * reads a bounded regular file and decodes it, giving a reason on failure.
 */
#include "app/RecoveryCopy.h"

#include "config/ErrorText.h"
#include "config/StringTable.h"
#include "platform/BoundedRead.h"

#include <QFile>
#include <QUrl>
#include <sys/stat.h>

namespace {
const QByteArray kMagic = "SCRIVLET-RECOVERY 1 ";
}

namespace recoverycopy {

QByteArray Encode(const RecoveredDocument& doc)
{
    QByteArray out = kMagic;
    // Percent-encoding keeps spaces and newlines in a path from breaking the header, so "/a b"
    // becomes "/a%20b".
    out += QByteArray::number(doc.encoding) + ' ' + QByteArray::number(qlonglong(doc.caret)) + ' ' +
           QByteArray::number(doc.text.size()) + ' ' + QUrl::toPercentEncoding(doc.path) + '\n';
    out += doc.text;
    return out;
}

bool Decode(const QByteArray& bytes, RecoveredDocument* doc)
{
    if (!bytes.startsWith(kMagic))
        return false;
    const int eol = bytes.indexOf('\n');
    if (eol < 0)
        return false;
    // Exactly four fields are expected, because the encoded path can contain no space.
    const QList<QByteArray> fields = bytes.mid(kMagic.size(), eol - kMagic.size()).split(' ');
    if (fields.size() != 4)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    const int encoding = fields[0].toInt(&ok1);
    const qlonglong caret = fields[1].toLongLong(&ok2);
    const qlonglong size = fields[2].toLongLong(&ok3);
    // The byte count guards against a copy cut short or grown by garbage.
    if (!ok1 || !ok2 || !ok3 || encoding < 0 || encoding > 4 || size != bytes.size() - eol - 1)
        return false;
    const QString path = QUrl::fromPercentEncoding(fields[3]);
    if (path.isEmpty())
        return false;
    doc->encoding = encoding;
    // The caret is limited to 0..size, so a bad value cannot point past the text.
    doc->caret = long(qBound(0LL, caret, size));
    doc->path = path;
    doc->text = bytes.mid(eol + 1);
    return true;
}

bool Read(const QString& path, RecoveredDocument* doc, QString* error)
{
    QString why;
    struct stat st;
    // lstat does not follow the link, so a link is reported as one; when lstat fails, the bounded
    // read supplies the reason.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        why = TranslatedUiString(2278, "a link");
    } else {
        const BoundedReadResult in = ReadRegularFile(path, kMaxBytes);
        if (!in.ok)
            why = ReadFailureText(in);
        else if (!Decode(in.data, doc))
            why = TranslatedUiString(2279, "not a complete copy");
    }
    if (error)
        *error = why;
    // Success means no reason was recorded.
    return why.isEmpty();
}

} // namespace recoverycopy
