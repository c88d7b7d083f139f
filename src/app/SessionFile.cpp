/*
 * Turns a session file's bytes into a SessionData. Size and nesting depth are checked on the raw
 * bytes before TinyXML builds a tree. The root must be a Scrivlet element, and its first session
 * child gives the active index and, for each file element in order, the path, four positions and
 * the bookmarked lines. Every refusal goes through Refuse, so on failure out keeps the defaults it
 * was reset to at the start.
 */
#include "app/SessionFile.h"

#include "config/StringTable.h"
#include "platform/BoundedRead.h"
#include "platform/CodePage.h"

#include <string>
#include <tinyxml.h>

namespace {

// Paths are written as UTF-8 and the session element says so; files
// without the attribute are read in the ANSI code page as before.
const char* const kPathsAttribute = "paths";
const char* const kUtf8 = "utf-8";

// Gives missing both when the attribute is absent and when its text is not a number, so
// index="abc" yields -1 just as a missing index does.
int IntAttribute(const TiXmlElement* e, const char* name, int missing)
{
    int value = 0;
    return e->QueryIntAttribute(name, &value) == TIXML_SUCCESS ? value : missing;
}

// Writes the reason only through a non-null error, so each refusal in Parse is a single return.
bool Refuse(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

namespace sessionfile {

bool Parse(const QByteArray& bytes, SessionData* out, QString* error)
{
    *out = SessionData();
    if (error)
        error->clear();
    // Checked first, so an oversized buffer is neither scanned for depth nor parsed.
    if (bytes.size() > kMaxBytes)
        return Refuse(error, TranslatedUiString(2275, "too large"));
    QString depthError;
    // The depth scan runs before TinyXML's recursive parser could descend once per nesting level;
    // the scan's own message is kept, and a generic one is used when it gives none.
    if (!XmlDepthWithin(bytes, kMaxDepth, &depthError))
        return Refuse(error, depthError.isEmpty() ? TranslatedUiString(2276, "nested too deeply") : depthError);
    TiXmlDocument doc;
    // TinyXML reads up to the first zero byte.
    doc.Parse(bytes.constData());
    if (doc.Error())
        return Refuse(error, QString::fromUtf8(doc.ErrorDesc()));
    const TiXmlElement* root = doc.RootElement();
    if (!root || std::string(root->Value()) != "Scrivlet")
        return Refuse(error, TranslatedUiString(2277, "not a session file"));
    const TiXmlElement* session = root->FirstChildElement("session");
    // A Scrivlet file without a session element is well-formed but holds nothing: false with an
    // empty reason, which callers can tell apart from malformed text.
    if (!session)
        return Refuse(error, QString());
    // The index is not checked against the number of entries here.
    out->index = IntAttribute(session, "index", -1);
    const char* encoding = session->Attribute(kPathsAttribute);
    // Only the exact value utf-8 selects UTF-8; any other value, or none, reads the paths in the
    // ANSI code page.
    const bool utf8 = encoding && std::string(encoding) == kUtf8;
    for (const TiXmlElement* file = session->FirstChildElement("file"); file;
         file = file->NextSiblingElement("file")) {
        SessionEntry entry;
        // Only a text node as the first child gives a path; otherwise the path stays empty but the
        // entry is still added, so the index keeps counting it.
        const TiXmlNode* child = file->FirstChild();
        if (const TiXmlText* text = child ? child->ToText() : nullptr) {
            const QByteArray raw(text->Value());
            entry.path = utf8 ? QString::fromUtf8(raw) : cp::AnsiToQString(raw);
        }
        // Absent positions stay kMissing, so the reader can tell them apart from a real zero.
        entry.firstVisibleLine = IntAttribute(file, "firstVisibleLine", SessionEntry::kMissing);
        entry.xOffset = IntAttribute(file, "xOffset", SessionEntry::kMissing);
        entry.startPos = IntAttribute(file, "startPos", SessionEntry::kMissing);
        entry.endPos = IntAttribute(file, "endPos", SessionEntry::kMissing);
        for (const TiXmlElement* mark = file->FirstChildElement("Mark"); mark;
             mark = mark->NextSiblingElement("Mark")) {
            // Negative or missing lines are dropped; other line numbers are kept without checking
            // them against the document.
            const int line = IntAttribute(mark, "line", -1);
            if (line >= 0)
                entry.marks << line;
        }
        out->entries << entry;
    }
    return true;
}

} // namespace sessionfile
