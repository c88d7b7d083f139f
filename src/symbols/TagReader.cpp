/*
 * Turns the text ctags writes into TagRecords and builds its command line. Feed splits arbitrary
 * pieces of output into lines, keeping an unfinished tail in remainder until its line end arrives.
 * It passes each whole line to ParseLine, which cuts out the name, address and extension fields,
 * applies the kind filter and the tag and byte limits, and hands accepted records to the sink.
 * Once limitReached is set, neither method delivers anything more.
 */
#include "symbols/TagReader.h"

#include <cstring>

TagLineParser::TagLineParser(ITagSink& sink, std::string lexer, KindFilter filter, DocumentWindow* document)
    : sink(sink), lexer(std::move(lexer)), filter(filter), document(document)
{
}

void TagLineParser::SetLimits(size_t tags, size_t bytes)
{
    maxTags = tags;
    maxBytes = bytes;
}

void TagLineParser::Feed(const char* data, size_t length)
{
    if (limitReached)
        return;
    const char* p = data;
    const char* end = data + length;
    // A CR that ended the previous piece and an LF that starts this one are
    // one line end.
    if (lastWasCr && p < end && *p == '\n')
        ++p;
    // Cleared here and set again only when this piece ends right after a CR. For example, pieces
    // "a\r" then "\nb" give the line "a" and no empty line between.
    lastWasCr = false;
    while (p < end && !limitReached) {
        const char* eol = p;
        while (eol < end && *eol != '\n' && *eol != '\r')
            ++eol;
        if (eol == end) {
            // Unfinished line: keep it for the next piece, unless it is
            // already longer than any line we keep.
            if (!skippingLongLine) {
                // Only a line waiting across pieces is capped. A 600 KiB tail plus a 500 KiB piece
                // with no line end exceeds 1 MiB, so it is dropped and counted once as malformed,
                // and the rest of that line is skipped up to its end.
                if (remainder.size() + size_t(end - p) > kMaxLine) {
                    remainder.clear();
                    remainder.shrink_to_fit();
                    skippingLongLine = true;
                    ++malformed;
                } else {
                    remainder.append(p, size_t(end - p));
                }
            }
            return;
        }
        if (skippingLongLine) {
            // This is the end of a skipped line: its last part is dropped unparsed, and the next
            // line is read normally.
            skippingLongLine = false;
        } else if (!remainder.empty()) {
            remainder.append(p, size_t(eol - p));
            if (!ParseLine(remainder))
                ++malformed;
            remainder.clear();
        } else if (!ParseLine(std::string_view(p, size_t(eol - p)))) {
            ++malformed;
        }
        // A CR as the piece's last byte cannot see whether an LF follows, so lastWasCr carries
        // that question into the next Feed.
        if (*eol == '\r') {
            if (eol + 1 < end) {
                if (eol[1] == '\n')
                    ++eol;
            } else {
                lastWasCr = true;
            }
        }
        p = eol + 1;
    }
}

bool TagLineParser::ParseLine(std::string_view line)
{
    if (line.empty() || line[0] == '!')
        return true;

    const size_t nameEnd = line.find('\t');
    if (nameEnd == std::string_view::npos || nameEnd == 0)
        return false;
    const size_t fileEnd = line.find('\t', nameEnd + 1);
    if (fileEnd == std::string_view::npos)
        return false;

    TagRecord tag;
    tag.document = document;
    tag.name = line.substr(0, nameEnd);

    const size_t address = fileEnd + 1;
    size_t fields;  // start of the extension fields, or npos when none
    if (line.compare(address, 2, "/^") == 0) {
        // A search pattern ends at the unescaped "/" before ';"'; "$" before
        // it anchors the line end. A pattern may hold "$" and ";" itself,
        // and ctags cuts long patterns off without the "$".
        size_t close = line.find("/;\"", address + 2);
        // A candidate counts only when a tab or the line end follows its quote, so the same three
        // bytes inside the pattern are passed over. In /^a/;"b$/;"<tab>f the first candidate is
        // followed by 'b' and skipped; the second is taken, and the pattern becomes a/;"b.
        while (close != std::string_view::npos && close + 3 < line.size() && line[close + 3] != '\t')
            close = line.find("/;\"", close + 1);
        if (close == std::string_view::npos)
            return false;
        size_t patternEnd = close;
        if (patternEnd > address + 2 && line[patternEnd - 1] == '$')
            --patternEnd;
        tag.pattern = line.substr(address + 2, patternEnd - (address + 2));
        fields = close + 3;
    } else {
        const size_t semi = line.find(';', address);
        if (semi == std::string_view::npos)
            return false;
        fields = semi + 1;
        if (fields < line.size() && line[fields] == '"')
            ++fields;
    }

    // Runs of tabs are skipped, so every field reached is non-empty and field[0] is in range. For
    // colonless kind letters the last one wins, and the same holds among class, struct and union
    // fields.
    while (fields < line.size()) {
        if (line[fields] == '\t') {
            ++fields;
            continue;
        }
        size_t fieldEnd = line.find('\t', fields);
        if (fieldEnd == std::string_view::npos)
            fieldEnd = line.size();
        const std::string_view field = line.substr(fields, fieldEnd - fields);
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos) {
            tag.kind = KindForLetter(lexer, field[0]);
        } else {
            const std::string_view key = field.substr(0, colon);
            const std::string_view value = field.substr(colon + 1);
            if (key == "line") {
                long n = 0;
                for (char c : value) {
                    if (c < '0' || c > '9')
                        break;
                    n = n * 10 + (c - '0');
                    // Clamps at the largest 32-bit int so the cast stays positive. Digits stop at
                    // the first other byte, so "line:12a" gives 12 and "line:" gives 0.
                    if (n > 0x7FFFFFFF) {
                        n = 0x7FFFFFFF;
                        break;
                    }
                }
                tag.line = int(n);
            } else if (key == "class" || key == "struct" || key == "union") {
                tag.scope = value;
            }
        }
        fields = fieldEnd;
    }

    // Only accepted kinds count toward the limits. The byte test uses a subtraction, which cannot
    // overflow since deliveredBytes never exceeds maxBytes. Example: with maxBytes 100 and
    // deliveredBytes 90, an 11-byte tag is refused and sets limitReached, yet the line still
    // returns true and is not counted as malformed.
    if (filter.Accepts(tag.kind)) {
        const size_t bytes = tag.name.size() + tag.scope.size();
        if (limitReached || delivered >= maxTags || bytes > maxBytes - deliveredBytes) {
            limitReached = true;
            return true;
        }
        ++delivered;
        deliveredBytes += bytes;
        sink.ReceiveTag(tag);
    }
    return true;
}

QStringList TaggerArguments(const QString& path, const std::string& lexer)
{
    QStringList args;
    // The extension is looked for in the file name only: a dot in a folder
    // name does not give a file without extension one.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // "Makefile" and "notes.TMP2" force the language; "main.c" and ".bashrc" do not, since a
    // leading dot still counts as an extension.
    const bool forced = dot < 0 || name.mid(dot, 4).compare(QLatin1String(".tmp"), Qt::CaseInsensitive) == 0;
    if (forced) {
        const std::string language = CtagsLanguage(lexer);
        if (!language.empty())
            args << QStringLiteral("--language-force=") + QString::fromStdString(language);
    }
    args << QStringLiteral("-n") << QStringLiteral("--fields=fkns") << QStringLiteral("-f") << QStringLiteral("-")
         << path;
    return args;
}
