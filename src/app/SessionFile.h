#pragma once
// The session file's content without the windows: parsing the XML text into
// the list of files with their positions and bookmarks. Kept apart from the
// module so the parser can be exercised on its own (tests, fuzzing).
#include <QByteArray>
#include <QList>
#include <QString>

struct SessionEntry {
    QString path;
    // Positions; kMissing where the attribute is missing (the reader then
    // keeps the value of the previous file it opened).
    static constexpr int kMissing = -2147483647 - 1;
    int firstVisibleLine = kMissing, xOffset = kMissing, startPos = kMissing, endPos = kMissing;
    QList<int> marks;   // bookmarked lines, as written (not yet checked)
};

struct SessionData {
    int index = -1;     // "index": the active one among the file entries
    // Every "file" element in order, also those without a path (the index
    // counts them); such entries have an empty path.
    QList<SessionEntry> entries;
};

namespace sessionfile {

// Session files are small; anything far larger is not one of ours.
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
// TinyXML parses recursively: deeper nesting is refused before it parses.
constexpr int kMaxDepth = 64;

// Parses a session file's text. False with the reason for text that is not a
// session (malformed, nested too deep, another root element); the reason is
// empty for a well-formed file that simply holds no session.
bool Parse(const QByteArray& bytes, SessionData* out, QString* error = nullptr);

} // namespace sessionfile
