/*
 * Supplies the helpers the exporters share: property lookups that fall back when no property set
 * is attached, printf-style and locale-independent number formatting, colour and integer parsing,
 * font-name mapping, a buffered writer, and a chunked reader of styled text. A writer typically
 * calls ColouriseAll so styles are final, then reads text and styles through StyledReader in a
 * mode chosen by FileBytesMode. It puts the resulting bytes into an Output and ends with Finish,
 * which commits through QSaveFile or leaves the bytes in memory. ParseExportStyle and
 * ExportStyleLookup turn "style.*.N" and "style.<lexer>.N" properties into one ExportStyle, with
 * the lexer-specific entry layered over the generic one.
 */
#include "export/ExportCommon.h"

#include <QFileInfo>
#include <QSaveFile>
#include <Qsci/qsciscintillabase.h>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include "config/PropSetFile.h"
#include "config/StyleSpec.h"
#include "platform/CodePage.h"
#include "platform/SciWrap.h"

namespace exportdetail {

// Each of the three lookups answers the default, or an empty string, when the source carries no
// property set, so writers can run without settings.
int PropInt(const ExportSource& src, const char* key, int def)
{
    return src.props ? src.props->LookupInt(key, def) : def;
}

std::string PropExpanded(const ExportSource& src, const char* key)
{
    return src.props ? src.props->LookupExpanded(key) : std::string();
}

std::string PropPlain(const ExportSource& src, const char* key)
{
    return src.props ? src.props->Lookup(key) : std::string();
}

// Formats into a 512-byte stack buffer first. vsnprintf returns the full length needed, so a
// longer result (say 600 characters) is formatted a second time into a string of n+1 bytes, and
// the trailing terminator is then cut off. A negative return, which is an encoding error, yields
// an empty string.
std::string Fmt(const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0)
        return std::string();
    if (size_t(n) < sizeof small)
        return std::string(small, size_t(n));
    std::string big(size_t(n) + 1, '\0');
    // The first call consumed the argument list, so it is started again before the second call.
    va_start(args, format);
    std::vsnprintf(&big[0], big.size(), format, args);
    va_end(args);
    big.resize(size_t(n));
    return big;
}

std::string Fixed1(double value)
{
    // The application runs under the user's locale (Qt calls setlocale), so
    // format under the C locale to keep "." as the decimal point.
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    // uselocale changes only the calling thread's locale, and the previous locale is restored
    // before returning. The C locale object is created once and kept for the life of the process.
    locale_t previous = uselocale(cLocale);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    uselocale(previous);
    return text;
}

// Anything that is not a hexadecimal digit reads as 0 instead of failing.
static int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// Example: for "#1A2B3C" at index 1, '1' and 'A' give 1*16+10 = 26. Positions past the end read as
// 0, so "#1" at index 1 gives 16.
int HexPair(const std::string& colour, size_t index)
{
    int hi = index < colour.size() ? HexDigit(colour[index]) : 0;
    int lo = index + 1 < colour.size() ? HexDigit(colour[index + 1]) : 0;
    return hi * 16 + lo;
}

// Example: "  -12px" gives -12 and "abc" gives 0. The value is clamped to 0x7FFFFFFF after each
// digit, so a long run of digits cannot overflow; negated, the clamp gives -2147483647.
int LeadingInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i++] - '0');
        if (v > 0x7FFFFFFF)
            v = 0x7FFFFFFF;
    }
    return int(negative ? -v : v);
}

std::string OutputFontFace(const std::string& face)
{
    return PlatformFontFace(face);
}

// The checks use the mapped name, which is why the exact "Monospace" and "Sans Serif" tests come
// first. Other fixed-width faces are recognised by substring in an ASCII-lowercased copy, so
// "DejaVu Sans Mono" or "Consolas" give "monospace".
std::string GenericFontFamily(const std::string& face)
{
    const std::string mapped = PlatformFontFace(face);
    if (mapped == "Monospace")
        return "monospace";
    if (mapped == "Sans Serif")
        return "sans-serif";
    std::string lower = mapped;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    for (const char* fixed : {"mono", "courier", "consol", "typewriter"})
        if (lower.find(fixed) != std::string::npos)
            return "monospace";
    return std::string();
}

// ANSI documents get the name in the process ANSI code page, so the title matches the body bytes;
// other documents get UTF-8.
QByteArray TitleBytes(const ExportSource& src, bool fullPath)
{
    QString name = fullPath ? src.documentPath : QFileInfo(src.documentPath).fileName();
    return src.ansi ? cp::QStringToAnsi(name) : name.toUtf8();
}

// ---------------------------------------------------------------------------
// Output

Output::~Output() = default;

// An empty path or a failed open leaves no file, so a later Finish returns false. QSaveFile writes
// to a temporary file that replaces the target only on commit.
bool Output::Open(const QString& path)
{
    if (path.isEmpty())
        return false;
    file = std::make_unique<QSaveFile>(path);
    // Where no temporary file can be created beside the target, write the
    // target itself rather than fail.
    file->setDirectWriteFallback(true);
    if (!file->open(QIODevice::WriteOnly)) {
        file.reset();
        return false;
    }
    return true;
}

// Once this flag is set, Flush appends to the in-memory array instead of any opened file, and
// Finish reports success without committing anything.
void Output::OpenMemory()
{
    toMemory = true;
}

// After the first short write, later data is dropped but still counted in written. Offset
// therefore keeps advancing, and the failure shows up in Finish.
void Output::Flush()
{
    if (buffer.empty())
        return;
    if (toMemory) {
        memory.append(buffer.data(), qsizetype(buffer.size()));
    } else if (!failed && file) {
        if (file->write(buffer.data(), qint64(buffer.size())) != qint64(buffer.size()))
            failed = true;
    }
    written += qint64(buffer.size());
    buffer.clear();
}

// On a failed write, cancelWriting makes the following commit discard the temporary file and
// return false, which leaves any existing target untouched. The file object is released on every
// file path, so a second call finds no file and returns false unless output goes to memory.
bool Output::Finish()
{
    Flush();
    if (toMemory)
        return true;
    if (!file)
        return false;
    if (failed) {
        file->cancelWriting();
        file->commit();
        file.reset();
        return false;
    }
    bool ok = file->commit();
    file.reset();
    return ok;
}

// ---------------------------------------------------------------------------
// StyledReader

namespace {
// Positions read per SCI_GETSTYLEDTEXT call; the reader holds about this much text plus the unread
// look-ahead.
constexpr long kChunk = 1 << 16;

// windows-1252 characters 0x80-0x9F; 0 where the code page has none.
const uint16_t kWinAnsiHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

} // namespace

// Code points U+00A0 to U+00FF have the same value as their byte. Other code points are looked up
// among the 32 entries for bytes 0x80-0x9F, and the zero holes are skipped so they never match.
char WinAnsiByte(uint32_t cp)
{
    if (cp >= 0xA0 && cp <= 0xFF)
        return char(cp);
    for (int i = 0; i < 32; ++i)
        if (kWinAnsiHigh[i] && kWinAnsiHigh[i] == cp)
            return char(0x80 + i);
    return '?';
}

// A negative start is raised to 0, and an end before the start is set to the start, so a reversed
// range reads as empty.
StyledReader::StyledReader(QsciScintillaBase* view, long start, long end, Mode mode)
    : view(view), pos(start), end(end), mode(mode)
{
    if (pos < 0)
        pos = 0;
    if (this->end < pos)
        this->end = pos;
}

// Reads chunks until the unit at index+k is buffered, or returns false once the range is
// exhausted. Bytes before index are dropped before each read, so memory stays at about one chunk
// plus the look-ahead.
bool StyledReader::Fill(size_t k)
{
    while (index + k >= bytes.size()) {
        if (pos >= end)
            return false;
        // Drop what has been consumed, keep the look-ahead.
        if (index > 0) {
            bytes.erase(bytes.begin(), bytes.begin() + long(index));
            styles.erase(styles.begin(), styles.begin() + long(index));
            index = 0;
        }
        long n = std::min(kChunk, end - pos);
        // SCI_GETSTYLEDTEXT writes a text byte and a style byte for each position and then two
        // zero bytes, hence 2n+2.
        chunk.assign(size_t(n) * 2 + 2, 0);
        view->SendScintilla(QsciScintillaBase::SCI_GETSTYLEDTEXT, pos, pos + n, chunk.data());
        long consumed = n;
        // Raw mode splits the interleaved pairs straight into bytes and styles.
        if (mode == Raw) {
            size_t base = bytes.size();
            bytes.resize(base + size_t(n));
            styles.resize(base + size_t(n));
            for (long i = 0; i < n; ++i) {
                bytes[base + size_t(i)] = static_cast<unsigned char>(chunk[size_t(2 * i)]);
                styles[base + size_t(i)] = static_cast<unsigned char>(chunk[size_t(2 * i + 1)]);
            }
        } else {
            // Convert may stop before a character that the chunk boundary cuts. pos moves only by
            // what was consumed, so the cut bytes are fetched again with the next chunk. Example:
            // with n = 65536 and a three-byte lead at the last position, consumed is 65535.
            Convert(chunk.data(), n, pos + n >= end, consumed);
        }
        pos += consumed;
    }
    return true;
}

// Results are cached by code point, so each distinct character is converted once. A reader calls
// Encode only in ToAnsi or ToWinAnsi mode and AnsiCharacter only in FromAnsi mode, so their two
// key schemes never share one map.
const std::string& StyledReader::Encode(uint32_t codePoint, const char* utf8, int length)
{
    auto found = cache.find(codePoint);
    if (found != cache.end())
        return found->second;
    std::string out;
    if (mode == ToWinAnsi) {
        out.assign(1, WinAnsiByte(codePoint));
    } else {
        QByteArray a = cp::Utf8ToAnsi(QByteArray(utf8, length));
        out.assign(a.constData(), size_t(a.size()));
        // An empty conversion result becomes "?" so every character yields some output.
        if (out.empty())
            out = "?";
    }
    return cache.emplace(codePoint, out).first->second;
}

// A lead byte that converts alone to exactly one code point takes one byte. Otherwise, when a next
// byte exists, the pair is tried under the key lead<<8|trail, which lies in 0x8000-0xFFFF and
// cannot meet the single-byte keys lead|0x10000. A pair that fails gives U+FFFD with used left at
// 1, so the trail byte is then examined on its own. Failed conversions are cached as empty
// strings.
const std::string& StyledReader::AnsiCharacter(int lead, int trail, int& used)
{
    // One code point decoded from the whole of 'utf8', else nothing.
    auto single = [](const QByteArray& utf8) {
        uint32_t cp = 0;
        auto at = [&](int k) { return k < utf8.size() ? static_cast<unsigned char>(utf8[k]) : 0; };
        // The conversion must decode as one UTF-8 sequence covering all of its bytes, and that
        // sequence must not itself be U+FFFD.
        return !utf8.isEmpty() && DecodeUtf8(at(0), at, cp) == utf8.size() && cp != 0xFFFD;
    };
    used = 1;
    auto found = cache.find(uint32_t(lead) | 0x10000u);
    if (found == cache.end()) {
        QByteArray alone = cp::AnsiToUtf8(QByteArray(1, char(lead)));
        found = cache.emplace(uint32_t(lead) | 0x10000u,
                              single(alone) ? std::string(alone.constData(), size_t(alone.size())) : std::string())
                    .first;
    }
    // A byte that converts alone, or one that fails at the end of the range, ends the lookup here.
    if (!found->second.empty() || trail < 0)
        return found->second.empty() ? Replacement() : found->second;
    const uint32_t key = uint32_t(lead) << 8 | uint32_t(trail);
    auto pair = cache.find(key);
    if (pair == cache.end()) {
        QByteArray both = cp::AnsiToUtf8(QByteArray(1, char(lead)) + char(trail));
        pair = cache.emplace(key, single(both) ? std::string(both.constData(), size_t(both.size())) : std::string())
                   .first;
    }
    if (pair->second.empty())
        return Replacement();
    used = 2;
    return pair->second;
}

const std::string& StyledReader::Replacement()
{
    static const std::string mark = "\xEF\xBF\xBD";
    return mark;
}

// Bytes below 0x80 pass through in every mode. Each produced byte gets the style of the first
// input byte of its character. Breaking out of the loop leaves a partial character for the next
// chunk, and consumed reports how many positions were used.
void StyledReader::Convert(const char* styled, long count, bool atEnd, long& consumed)
{
    long i = 0;
    char seq[4];
    while (i < count) {
        unsigned char lead = static_cast<unsigned char>(styled[2 * i]);
        unsigned char style = static_cast<unsigned char>(styled[2 * i + 1]);
        if (lead < 0x80) {
            bytes.push_back(lead);
            styles.push_back(style);
            ++i;
            continue;
        }
        if (mode == FromAnsi) {
            // A byte of its own, or a lead byte with the byte after it in a
            // double-byte code page (a lead byte alone is not a character).
            if (i + 1 >= count && !atEnd)
                break;
            // At the end of the range a lead byte has no trail, which is passed as -1.
            const int trail = i + 1 < count ? static_cast<unsigned char>(styled[2 * (i + 1)]) : -1;
            int used = 1;
            const std::string& utf8 = AnsiCharacter(lead, trail, used);
            for (char b : utf8) {
                bytes.push_back(static_cast<unsigned char>(b));
                styles.push_back(style);
            }
            i += used;
            continue;
        }
        // The sequence length follows from the lead byte: 0xC2-0xDF give 2, 0xE0-0xEF give 3 and
        // 0xF0-0xF4 give 4. 0x80-0xC1 and 0xF5-0xFF give 0, since they never start a valid
        // sequence.
        int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? (lead <= 0xEF ? 3 : 0)
                   : lead >= 0xC2 ? 2 : 0;
        if (length > 0 && i + length > count && !atEnd)
            break;  // the character continues in the next chunk
        // At the end of the range a truncated sequence counts as invalid rather than being waited
        // for.
        bool valid = length > 0 && i + length <= count;
        uint32_t cp = 0;
        if (valid) {
            // Example: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = U+00E9.
            cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
            seq[0] = char(lead);
            for (int j = 1; j < length && valid; ++j) {
                unsigned char b = static_cast<unsigned char>(styled[2 * (i + j)]);
                if ((b & 0xC0) != 0x80)
                    valid = false;
                seq[j] = char(b);
                cp = (cp << 6) | (b & 0x3F);
            }
            // Over-long forms, surrogates and values past U+10FFFF are not UTF-8.
            if (valid && ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
                          || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
                valid = false;
        }
        if (!valid) {
            // Not UTF-8: a stray byte shows as "?" (U+FFFD when UTF-8 is kept).
            const char* replacement = mode == ValidUtf8 ? "\xEF\xBF\xBD" : "?";
            for (const char* r = replacement; *r; ++r) {
                bytes.push_back(static_cast<unsigned char>(*r));
                styles.push_back(style);
            }
            // Only the lead byte is skipped, so each following continuation byte is then judged,
            // and replaced, on its own.
            ++i;
            continue;
        }
        if (mode == ValidUtf8) {
            for (int j = 0; j < length; ++j) {
                bytes.push_back(static_cast<unsigned char>(seq[j]));
                styles.push_back(style);
            }
            i += length;
            continue;
        }
        // Only ToAnsi and ToWinAnsi reach this point; they write the cached conversion of the code
        // point.
        for (char b : Encode(cp, seq, length)) {
            bytes.push_back(static_cast<unsigned char>(b));
            styles.push_back(style);
        }
        i += length;
    }
    consumed = i;
    if (consumed == 0)
        consumed = count;  // cannot happen with a chunk longer than 4 bytes
}

StyledReader::Mode FileBytesMode(const ExportSource& src)
{
    // 65001 is the code page value Scintilla uses for UTF-8. Only an ANSI-flagged document held as
    // UTF-8 is converted back; in every other case the stored bytes are kept.
    bool heldAsUtf8 = sci::Send(src.view, QsciScintillaBase::SCI_GETCODEPAGE) == 65001;
    return src.ansi && heldAsUtf8 ? StyledReader::ToAnsi : StyledReader::Raw;
}

void ColouriseAll(QsciScintillaBase* view)
{
    // An end of -1 styles up to the document end, so readers see final styles.
    sci::Send(view, QsciScintillaBase::SCI_COLOURISE, 0, -1);
}

long DocumentLength(QsciScintillaBase* view)
{
    return sci::Send(view, QsciScintillaBase::SCI_GETLENGTH);
}

} // namespace exportdetail

// ---------------------------------------------------------------------------
// Style lookup

bool ParseExportStyle(const std::string& text, ExportStyle& style)
{
    // Parses comma-separated items of the form name or name:value and changes only the fields an
    // item names, so a second call layers over the first. Example: "fore:#FF0000,bold" sets fore
    // and bold and leaves italic unset. Returns true when at least one known item appears; an
    // empty text returns false without looping.
    bool any = false;
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        std::string item = text.substr(start, comma - start);
        start = comma + 1;
        size_t colon = item.find(':');
        std::string name = item.substr(0, colon);
        std::string value = colon == std::string::npos ? std::string() : item.substr(colon + 1);
        bool known = true;
        if (name == "italics") { style.italic = true; style.hasItalic = true; }
        else if (name == "notitalics") { style.italic = false; style.hasItalic = true; }
        else if (name == "bold") { style.bold = true; style.hasBold = true; }
        else if (name == "notbold") { style.bold = false; style.hasBold = true; }
        else if (name == "font") {
            // Commas separate items, so a font value writes them as '|', and they are turned back
            // here.
            for (char& c : value)
                if (c == '|')
                    c = ',';
            style.font = value;
        }
        else if (name == "fore") { style.fore = value; style.hasFore = true; }
        else if (name == "back") { style.back = value; style.hasBack = true; }
        else if (name == "size") style.size = exportdetail::LeadingInt(value);
        else if (name == "eolfilled" || name == "noteolfilled" || name == "underlined"
                 || name == "notunderlined" || name == "case" || name == "visible"
                 || name == "notvisible" || name == "changeable" || name == "notchangeable")
            ;  // attributes the exporters do not show
        else
            known = false;
        any = any || known;
        // The last item ends at the text end. A trailing comma yields one empty, unknown item, and
        // the loop then stops.
        if (comma >= text.size())
            break;
    }
    return any;
}

ExportStyle ExportStyleLookup(const ExportSource& src, int n)
{
    ExportStyle style;
    // The generic entry is parsed first and the lexer's entry second, so the lexer's values win.
    // specified is true when either entry had a known item.
    std::string all = exportdetail::PropExpanded(src, exportdetail::Fmt("style.*.%0d", n).c_str());
    std::string own = exportdetail::PropExpanded(
        src, exportdetail::Fmt("style.%s.%0d", src.lexerName.c_str(), n).c_str());
    bool a = ParseExportStyle(all, style);
    bool b = ParseExportStyle(own, style);
    style.specified = a || b;
    return style;
}
