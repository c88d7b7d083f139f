#pragma once
// Reading files the program did not just create: settings, translations, key
// maps, properties, api lists. Any of them may have been replaced by a FIFO
// (opening or reading it waits for a writer forever), a device (/dev/zero
// never ends), a folder, or a file far larger than its kind ever is. These
// readers refuse all of those without blocking and with a size cap, so that
// a planted file can neither stop a start nor freeze the window.
//
// The error texts are English, for logs and diagnostics; what the user reads
// is worded from `failure` and its details (config/ErrorText.h).
#include <QByteArray>
#include <QString>

// Why a read was refused.
enum class ReadFailure {
    None,
    BadName,      // empty, or holds a NUL
    System,       // `err` is the system's error number
    NotRegular,   // `kind` is the file's type bits (S_IFDIR, S_IFIFO, ...)
    TooLarge,     // more than `limit` bytes
};

struct BoundedReadResult {
    bool ok = false;
    QByteArray data;
    QString error;
    ReadFailure failure = ReadFailure::None;
    int err = 0;
    unsigned kind = 0;
    qint64 limit = 0;
};

// Reads a regular file (links followed) opened O_RDONLY|O_NONBLOCK|O_NOCTTY|O_CLOEXEC;
// refuses FIFOs, devices, sockets, folders, and files larger than maxBytes (error says why).
BoundedReadResult ReadRegularFile(const QString& path, qint64 maxBytes);

// The same checks, but a file larger than maxBytes is not refused: its first
// maxBytes bytes are returned (readers whose format defines a read limit).
BoundedReadResult ReadRegularFileHead(const QString& path, qint64 maxBytes);

// True when `path` names a regular file (links followed). Checked without
// opening it, so nothing blocks; for handing a path to a library that opens
// the file itself (SQLite). `error` says why not.
bool IsRegularFile(const QString& path, QString* error = nullptr);

// True when the XML nests no deeper than maxDepth (comments, CDATA, PIs, quoted attributes understood).
//
// Iterative and linear in the size of the text. The markup is read the way
// TinyXML reads it (so the count never falls short of the depth TinyXML
// would recurse to): "<!--" to "-->", "<![CDATA[" to "]]>", the "<?xml"
// declaration with its quoted values, any other "<!" or "<?" to the first
// ">", quoted and unquoted attribute values. Text is read both byte by byte
// and as UTF-8 (a lead byte swallows the bytes after it), and the deeper of
// the two readings counts. Only nesting is judged: malformed XML that stays
// shallow passes, for the parser to reject.
bool XmlDepthWithin(const QByteArray& xml, int maxDepth, QString* error = nullptr);
