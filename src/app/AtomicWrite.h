#pragma once
#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Replaces a file of the program's own (session, recovery copy) whole or not
// at all: a crash while writing keeps the previous file.
inline bool WriteAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
