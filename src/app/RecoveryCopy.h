#pragma once
// One recovery copy as a file: a header line
//   SCRIVLET-RECOVERY 1 <encoding> <caret> <byte count> <path, percent-encoded>
// followed by the document's text as UTF-8. Kept apart from the module so
// the reader can be exercised on its own (tests, fuzzing).
#include <QByteArray>
#include <QString>

struct RecoveredDocument {
    QString path;       // "<new>" for an untitled document
    int encoding = 0;
    long caret = 0;
    QByteArray text;    // UTF-8, as the view holds it
};

namespace recoverycopy {

// A copy holds one document; anything larger is not one of ours.
constexpr qint64 kMaxBytes = qint64(1) << 30;

QByteArray Encode(const RecoveredDocument& doc);
// False for anything that is not a complete copy (truncated, garbage).
bool Decode(const QByteArray& bytes, RecoveredDocument* doc);
// Reads one copy: a regular file only (no FIFO, device, socket or folder,
// and no link: copies are never links), of bounded size. False with the
// reason otherwise.
bool Read(const QString& path, RecoveredDocument* doc, QString* error = nullptr);

} // namespace recoverycopy
