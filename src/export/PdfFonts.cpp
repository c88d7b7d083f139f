/*
 * Finds fonts through fontconfig, loads TrueType faces with FreeType, and turns them into embedded
 * PDF fonts. CurrentConfig picks the test setup or the system one, and PdfFontFileFor and
 * FontFamilyCovering answer one-off queries through it. A PdfFontSet serves one family in four
 * styles, indexed by bit 0 for bold and bit 1 for italic. Glyph maps each character to a face,
 * falling back across fontconfig's ordered candidates, and gives it a CID in that face's Resource.
 * Once layout is done, WriteResource is called for each index below Resources() and writes the
 * subset program, CIDToGIDMap, ToUnicode CMap, descriptor and font dictionaries through the
 * caller's writeObject.
 */
#include "export/PdfFonts.h"

#include <QChar>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>
#include "export/ExportCommon.h"

namespace exportdetail {

namespace {

// The fontconfig setup the tests install; null means the system's.
FcConfig* g_testConfig = nullptr;
// Separate from g_testConfig, so a test setup always wins over the system configuration once
// installed, until ResetPdfFontFolders clears it.
bool g_testConfigSet = false;

FcConfig* CurrentConfig()
{
    if (g_testConfigSet)
        return g_testConfig;
    // FcInit runs once per process; if it fails, every lookup gets a null config and returns empty
    // results.
    static const bool initialised = FcInit() == FcTrue;
    return initialised ? FcConfigGetCurrent() : nullptr;
}

// Largest font file read into memory (whole CJK collections run to ~30 MB).
constexpr qint64 kMaxFontFile = 256LL * 1024 * 1024;

// Reads a big-endian 32-bit value; any read past either end gives 0, which CheckSfnt treats as a
// missing tag or zero length instead of reading outside the buffer.
uint32_t U32(const QByteArray& d, qint64 at)
{
    if (at < 0 || at + 4 > d.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(d.constData() + at);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t U16(const QByteArray& d, qint64 at)
{
    if (at < 0 || at + 2 > d.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(d.constData() + at);
    return uint16_t(p[0] << 8 | p[1]);
}

// Packs four characters big-endian, matching how U32 reads an sfnt tag, so Tag('t','t','c','f')
// equals the first word of a collection file.
constexpr uint32_t Tag(char a, char b, char c, char e)
{
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(e);
}

enum class SfntCheck { Ok, NotTrueType, Damaged };

// Checks the table directory of face 'index' of an sfnt file (or
// collection): every table must lie inside the file, and the tables a
// TrueType program in a PDF needs must be there. CFF-flavoured fonts are
// not damaged, just of no use here.
SfntCheck CheckSfnt(const QByteArray& data, int index, QString& why)
{
    qint64 base = 0;
    if (data.size() < 12) {
        why = QStringLiteral("too short for a font file");
        return SfntCheck::Damaged;
    }
    // In a collection, the header holds a count at byte 8 and one 32-bit face offset per face from
    // byte 12; base becomes the chosen face's own table directory.
    if (U32(data, 0) == Tag('t', 't', 'c', 'f')) {
        const uint32_t count = U32(data, 8);
        if (index < 0 || uint32_t(index) >= count || 12 + 4 * qint64(index) + 4 > data.size()) {
            why = QStringLiteral("collection has no face %1").arg(index);
            return SfntCheck::Damaged;
        }
        base = U32(data, 12 + 4 * qint64(index));
    } else if (index != 0) {
        why = QStringLiteral("not a collection");
        return SfntCheck::Damaged;
    }
    const uint32_t version = U32(data, base);
    // CFF outlines are reported without a reason, so LoadFace skips them quietly instead of
    // listing them as rejected.
    if (version == Tag('O', 'T', 'T', 'O'))
        return SfntCheck::NotTrueType;
    if (version != 0x00010000u && version != Tag('t', 'r', 'u', 'e')) {
        why = QStringLiteral("not a TrueType font");
        // A zero version, which includes bytes that could not be read, counts as damage; any other
        // unknown version only as a different format.
        return version == 0 ? SfntCheck::Damaged : SfntCheck::NotTrueType;
    }
    const int tables = U16(data, base + 4);
    // Each table record is 16 bytes after a 12-byte header: tag at +0, offset at +8, length at
    // +12.
    if (base + 12 + 16 * qint64(tables) > data.size()) {
        why = QStringLiteral("table directory cut off");
        return SfntCheck::Damaged;
    }
    const uint32_t needed[] = {Tag('c', 'm', 'a', 'p'), Tag('g', 'l', 'y', 'f'), Tag('h', 'e', 'a', 'd'),
                               Tag('h', 'h', 'e', 'a'), Tag('h', 'm', 't', 'x'), Tag('l', 'o', 'c', 'a'),
                               Tag('m', 'a', 'x', 'p')};
    int found = 0;
    for (int t = 0; t < tables; ++t) {
        const qint64 record = base + 12 + 16 * qint64(t);
        const uint32_t tag = U32(data, record);
        const qint64 offset = U32(data, record + 8);
        const qint64 length = U32(data, record + 12);
        // Offset and length are widened to 64 bits first, so their sum cannot wrap before the
        // comparison with the file size.
        if (offset + length > data.size()) {
            why = QStringLiteral("table %1 reaches past the end of the file")
                      .arg(QString::fromLatin1(QByteArray(data.constData() + record, 4)));
            return SfntCheck::Damaged;
        }
        for (uint32_t n : needed)
            if (tag == n)
                ++found;
    }
    if (found < int(sizeof needed / sizeof needed[0])) {
        why = QStringLiteral("a table TrueType outlines need is missing");
        return SfntCheck::Damaged;
    }
    return SfntCheck::Ok;
}

// A PDF name: bytes outside the printable range and the delimiters as #xx.
std::string PdfName(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        // Example: "My Font" becomes "My#20Font"; an empty result becomes "Font" so the name is
        // never blank.
        if (c <= 0x20 || c >= 0x7F || std::strchr("()<>[]{}/%#", c))
            out += Fmt("#%02X", c);
        else
            out += char(c);
    }
    return out.empty() ? std::string("Font") : out;
}

std::string Hex4(uint32_t v)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4)
        s[size_t(i)] = digits[v & 15];
    return s;
}

// A code point as UTF-16BE hex digits (a surrogate pair beyond the BMP).
std::string Utf16Hex(uint32_t cp)
{
    // Example: U+1F600 minus 0x10000 is 0xF600, giving high 0xD800+0x3D and low 0xDC00+0x200, so
    // "D83DDE00".
    if (cp < 0x10000)
        return Hex4(cp);
    cp -= 0x10000;
    return Hex4(0xD800 + (cp >> 10)) + Hex4(0xDC00 + (cp & 0x3FF));
}

} // namespace

std::string Deflate(const char* data, size_t size)
{
    // compressBound gives the most compress2 can write; bound is then reduced to the real size. An
    // empty string signals failure to the caller.
    uLongf bound = compressBound(uLong(size));
    std::string out(bound, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&out[0]), &bound, reinterpret_cast<const Bytef*>(data), uLong(size), 6)
        != Z_OK)
        return std::string();
    out.resize(bound);
    return out;
}

std::string FlateStream(const std::string& data, const std::string& entries)
{
    const std::string packed = Deflate(data.data(), data.size());
    // Without compression the raw bytes go in unfiltered and Length counts them; entries is
    // inserted into the stream dictionary either way.
    if (packed.empty())
        return Fmt("<</Length %d", int(data.size())) + entries + ">>\nstream\n" + data + "\nendstream\n";
    return Fmt("<</Length %d", int(packed.size())) + entries + "/Filter/FlateDecode>>\nstream\n" + packed
         + "\nendstream\n";
}

void SetPdfFontFoldersForTesting(const QStringList& folders)
{
    // Any earlier test configuration is destroyed first, so repeated calls do not leak it.
    ResetPdfFontFolders();
    g_testConfig = FcConfigCreate();
    // A cache folder of its own, so fontconfig neither complains that it
    // cannot write one nor touches the user's.
    static QTemporaryDir cache;
    const QByteArray conf = "<?xml version=\"1.0\"?><fontconfig><cachedir>" + cache.path().toHtmlEscaped().toUtf8()
                          + "</cachedir></fontconfig>";
    // The XML only sets the cache folder; the fonts come solely from the folders added below, not
    // the system's.
    FcConfigParseAndLoadFromMemory(g_testConfig, reinterpret_cast<const FcChar8*>(conf.constData()), FcFalse);
    for (const QString& folder : folders)
        FcConfigAppFontAddDir(g_testConfig, reinterpret_cast<const FcChar8*>(folder.toUtf8().constData()));
    g_testConfigSet = true;
}

void ResetPdfFontFolders()
{
    if (g_testConfig)
        FcConfigDestroy(g_testConfig);
    g_testConfig = nullptr;
    g_testConfigSet = false;
}

std::string PdfFontFileFor(const std::string& family)
{
    FcConfig* config = CurrentConfig();
    if (!config)
        return std::string();
    // The family string is parsed as a fontconfig name, so it may also carry properties such as
    // ":bold".
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern)
        return std::string();
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string file;
    FcChar8* value = nullptr;
    // FC_FILE is a path into fontconfig's pattern; it is copied into a std::string before the
    // pattern is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
        file = reinterpret_cast<const char*>(value);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

std::string FontFamilyCovering(const std::string& family, const std::vector<uint32_t>& chars)
{
    FcConfig* config = CurrentConfig();
    if (!config || chars.empty())
        return std::string();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    // FcFontSort returns fonts in order of preference; as only a strictly higher count replaces
    // best, the most preferred font wins a tie.
    FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    std::string best;
    size_t bestCount = 0;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcCharSet* charset = nullptr;
        FcChar8* name = nullptr;
        FcBool flag = FcFalse;
        // Bitmap and colour fonts are skipped, as they cannot be drawn in the exporter's output.
        if (FcPatternGetBool(font, FC_OUTLINE, 0, &flag) == FcResultMatch && !flag)
            continue;
        if (FcPatternGetBool(font, FC_COLOR, 0, &flag) == FcResultMatch && flag)
            continue;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch
            || FcPatternGetString(font, FC_FAMILY, 0, &name) != FcResultMatch)
            continue;
        size_t count = 0;
        for (uint32_t cp : chars)
            count += FcCharSetHasChar(charset, cp) ? 1 : 0;
        // Example: for three characters, a font covering two is kept until one covering all three
        // appears, which ends the search; an empty string means no font covers any.
        if (count > bestCount) {
            best = reinterpret_cast<const char*>(name);
            bestCount = count;
            if (count == chars.size())
                break;
        }
    }
    if (set)
        FcFontSetDestroy(set);
    return best;
}

// ---------------------------------------------------------------------------

struct PdfFontSet::Candidate {
    // One font fontconfig offers for a style, in its sort order; the charset lets Resolve skip
    // faces lacking a character without loading them.
    std::string file;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcCharSet* charset = nullptr;  // owned (reference taken)
};

struct PdfFontSet::Face {
    std::string file;
    int index = 0;
    // FreeType and HarfBuzz both point into this buffer rather than copying it, so it must stay
    // alive and unchanged as long as ft does.
    QByteArray data;  // the whole file: FreeType and HarfBuzz read from it
    FT_Face ft = nullptr;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    int upem = 1000;
    std::string psName;
    // Index into Impl::resources, or -1 until the first glyph of this face is placed.
    int resource = -1;
    bool glyphErrorNoted = false;
};

struct PdfFontSet::Resource {
    Face* face = nullptr;
    // The vectors below are parallel: entry k describes CID k, and cidOf points into them.
    std::unordered_map<uint32_t, uint16_t> cidOf;  // character -> CID
    // Per CID (index 0 is CID 0, the missing glyph).
    std::vector<uint32_t> gid{0};
    std::vector<uint32_t> unicode{0};
    std::vector<int> width{0};
};

struct PdfFontSet::Impl {
    FcConfig* config = nullptr;
    FT_Library library = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Face>> faces;  // by "index:file"; null = unusable
    // Each array of four is indexed by style (bit 0 bold, bit 1 italic); candidate lists and
    // primaries are filled lazily on first use.
    bool candidatesBuilt[4] = {};
    std::vector<Candidate> candidates[4];
    bool primaryFound[4] = {};
    Face* primary[4] = {};
    // Characters below 128 are cached in a flat table, others in the map; both keep the references
    // Glyph returns valid.
    std::array<PdfGlyph, 128> ascii[4];
    bool asciiSet[4][128] = {};
    std::unordered_map<uint32_t, PdfGlyph> others[4];
    std::vector<Resource> resources;

    ~Impl()
    {
        // Frees the charset references each Candidate took with FcCharSetCopy.
        for (auto& list : candidates)
            for (Candidate& c : list)
                if (c.charset)
                    FcCharSetDestroy(c.charset);
        // Faces are closed before the library they were opened from.
        for (auto& entry : faces)
            if (entry.second && entry.second->ft)
                FT_Done_Face(entry.second->ft);
        if (library)
            FT_Done_FreeType(library);
    }
};

PdfFontSet::PdfFontSet(const std::string& family) : family(family), d(std::make_unique<Impl>())
{
    d->config = CurrentConfig();
    // A failed FreeType start leaves library null, so LoadFace returns nothing and Usable reports
    // false.
    if (FT_Init_FreeType(&d->library) != 0)
        d->library = nullptr;
}

PdfFontSet::~PdfFontSet() = default;

const std::vector<PdfFontSet::Candidate>& PdfFontSet::Candidates(int style)
{
    std::vector<Candidate>& list = d->candidates[style];
    if (d->candidatesBuilt[style])
        return list;
    // Marked built before any check, so a missing config or empty sort is not retried on every
    // call.
    d->candidatesBuilt[style] = true;
    if (!d->config)
        return list;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Bold asks for FC_WEIGHT_BOLD and italic for FC_SLANT_ITALIC; fontconfig still returns the
    // whole sorted set, nearest first.
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & 1) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (style & 2) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(d->config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcFontSet* set = FcFontSort(d->config, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!set)
        return list;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* file = nullptr;
        FcChar8* format = nullptr;
        FcBool flag = FcFalse;
        int index = 0;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        // The upper 16 bits of FC_INDEX number a named instance; the lower bits are the face index
        // within a collection.
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        // Named instances of variable fonts share one program: its outlines
        // are the default instance's, so the instance would not look right.
        if (index >> 16 != 0)
            continue;
        // Only TrueType-format fonts are kept; a font with no format entry is still let through.
        if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch
            && std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0)
            continue;
        if (FcPatternGetBool(font, FC_OUTLINE, 0, &flag) == FcResultMatch && !flag)
            continue;
        if (FcPatternGetBool(font, FC_COLOR, 0, &flag) == FcResultMatch && flag)
            continue;
        if (FcPatternGetBool(font, FC_VARIABLE, 0, &flag) == FcResultMatch && flag)
            continue;
        Candidate c;
        c.file = reinterpret_cast<const char*>(file);
        c.index = index;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &c.weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &c.slant);
        FcCharSet* charset = nullptr;
        // The charset in the sorted set belongs to that set, so a reference is taken before
        // FcFontSetDestroy below.
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch && charset)
            c.charset = FcCharSetCopy(charset);
        list.push_back(std::move(c));
    }
    FcFontSetDestroy(set);
    return list;
}

PdfFontSet::Face* PdfFontSet::LoadFace(const Candidate& c)
{
    // The same face may appear in several styles' lists; the key makes it load once and be shared.
    const std::string key = std::to_string(c.index) + ":" + c.file;
    auto found = d->faces.find(key);
    if (found != d->faces.end())
        return found->second.get();
    // The empty slot is stored before any check, so a face that fails stays cached as null and is
    // never retried.
    std::unique_ptr<Face>& slot = d->faces[key];
    if (!d->library)
        return nullptr;
    const QString path = QString::fromUtf8(c.file.c_str());
    QFile file(path);
    QString why;
    // Records file name and reason in rejected for the user, then yields null from LoadFace.
    auto reject = [&](const QString& reason) {
        rejected << QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), reason);
        return nullptr;
    };
    if (!file.open(QIODevice::ReadOnly))
        return reject(file.errorString());
    if (file.size() > kMaxFontFile)
        return reject(QStringLiteral("file too large"));
    auto face = std::make_unique<Face>();
    face->data = file.readAll();
    if (face->data.size() != file.size())
        return reject(QStringLiteral("could not be read"));
    switch (CheckSfnt(face->data, c.index, why)) {
    case SfntCheck::Ok: break;
    case SfntCheck::NotTrueType: return nullptr;
    case SfntCheck::Damaged: return reject(why);
    }
    if (FT_New_Memory_Face(d->library, reinterpret_cast<const FT_Byte*>(face->data.constData()),
                           FT_Long(face->data.size()), c.index, &face->ft) != 0) {
        face->ft = nullptr;
        return reject(QStringLiteral("FreeType cannot open it"));
    }
    // The size range of units_per_EM keeps the width scaling from dividing by zero or small
    // numbers.
    if (FT_Select_Charmap(face->ft, FT_ENCODING_UNICODE) != 0 || !FT_IS_SFNT(face->ft)
        || face->ft->units_per_EM < 16 || face->ft->units_per_EM > 16384) {
        FT_Done_Face(face->ft);
        return reject(QStringLiteral("no Unicode character map"));
    }
    face->file = c.file;
    face->index = c.index;
    face->weight = c.weight;
    face->slant = c.slant;
    face->upem = face->ft->units_per_EM;
    const char* ps = FT_Get_Postscript_Name(face->ft);
    if (ps && *ps)
        face->psName = ps;
    else
        face->psName = QFileInfo(path).completeBaseName().toStdString();
    slot = std::move(face);
    return slot.get();
}

bool PdfFontSet::FaceShows(Face* face, uint32_t cp, uint32_t& gid, int& width)
{
    // Glyph 0 is the font's missing glyph, so a zero index means the face does not have the
    // character.
    gid = FT_Get_Char_Index(face->ft, cp);
    if (gid == 0)
        return false;
    // Loaded unscaled, so horiAdvance is in font units; outlines are needed because only they are
    // embedded.
    const FT_Error error = FT_Load_Glyph(face->ft, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP
                                                            | FT_LOAD_IGNORE_TRANSFORM);
    if (error != 0 || face->ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        // Only the first failing glyph per face is reported, to keep rejected short.
        if (!face->glyphErrorNoted) {
            face->glyphErrorNoted = true;
            rejected << QStringLiteral("%1: glyph %2 does not load")
                            .arg(QFileInfo(QString::fromUtf8(face->file.c_str())).fileName())
                            .arg(gid);
        }
        return false;
    }
    const long advance = face->ft->glyph->metrics.horiAdvance;
    // Scales to thousandths of an em, rounded: advance 1229 in a 2048-unit face gives
    // (1229000+1024)/2048 = 600.
    width = int((advance * 1000 + face->upem / 2) / face->upem);
    // A result out of range falls back to a full em.
    if (width < 0 || width > 100000)
        width = 1000;
    return true;
}

PdfFontSet::Face* PdfFontSet::Primary(int style)
{
    if (d->primaryFound[style])
        return d->primary[style];
    d->primaryFound[style] = true;
    // The first candidate that loads wins, in fontconfig's order.
    for (const Candidate& c : Candidates(style))
        if (Face* face = LoadFace(c)) {
            d->primary[style] = face;
            break;
        }
    // A style without a face of its own borrows the plain one (and is then
    // drawn bold or slanted by the page).
    if (!d->primary[style] && style != 0)
        d->primary[style] = Primary(0);
    return d->primary[style];
}

bool PdfFontSet::Usable()
{
    return Primary(0) != nullptr;
}

PdfGlyph PdfFontSet::Place(Face* face, uint32_t cp, uint32_t gid, int width, int style, uint32_t unicode)
{
    // A face gets its resource on first use, so faces whose glyphs are never placed never reach
    // the PDF.
    if (face->resource < 0) {
        face->resource = int(d->resources.size());
        d->resources.emplace_back();
        d->resources.back().face = face;
    }
    Resource& r = d->resources[size_t(face->resource)];
    PdfGlyph g;
    g.resource = face->resource;
    g.width = width;
    // Fake bold applies when bold was asked but the face is lighter than demibold; fake italic
    // when italic was asked but the face is upright.
    g.fakeBold = (style & 1) && face->weight < FC_WEIGHT_DEMIBOLD;
    g.fakeItalic = (style & 2) && face->slant == FC_SLANT_ROMAN;
    // Repeated characters reuse their CID and the width stored when first placed, so the width
    // passed in is then ignored.
    auto found = r.cidOf.find(cp);
    if (found != r.cidOf.end()) {
        g.cid = found->second;
        g.width = r.width[g.cid];
        return g;
    }
    // CIDs are 16-bit; once the resource is full, further characters draw as CID 0 with no
    // advance.
    if (r.gid.size() >= 0xFFFF) {
        g.cid = 0;  // all CIDs taken: the missing glyph
        g.width = 0;
        return g;
    }
    g.cid = uint16_t(r.gid.size());
    r.gid.push_back(gid);
    r.unicode.push_back(unicode);
    r.width.push_back(width);
    r.cidOf.emplace(cp, g.cid);
    return g;
}

PdfGlyph PdfFontSet::Resolve(uint32_t cp, int style)
{
    // What is drawn and what copying the text gives: control characters
    // become their pictures (U+2400 + c, U+2421 for DEL), C1 controls and
    // code points that are not characters a replacement mark.
    uint32_t shown = cp;
    // Example: a tab (0x09) shows as U+2409 and a DEL as U+2421, while cp itself stays the cache
    // key.
    if (cp < 0x20)
        shown = 0x2400 + cp;
    else if (cp == 0x7F)
        shown = 0x2421;
    else if ((cp >= 0x80 && cp <= 0x9F) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        shown = 0xFFFD;

    Face* primary = Primary(style);
    if (!primary)
        return PdfGlyph();
    uint32_t gid = 0;
    int width = 0;
    // Tries the primary face first, then each candidate that lists the character; gid and width
    // are set by the FaceShows call that succeeds.
    auto find = [&](uint32_t what) -> Face* {
        if (FaceShows(primary, what, gid, width))
            return primary;
        for (const Candidate& c : Candidates(style)) {
            if (c.charset && !FcCharSetHasChar(c.charset, what))
                continue;
            Face* face = LoadFace(c);
            if (face && face != primary && FaceShows(face, what, gid, width))
                return face;
        }
        return nullptr;
    };
    if (Face* face = find(shown))
        return Place(face, cp, gid, width, style, shown);

    // Invisible format characters (direction marks, zero-width spaces) that
    // no font draws take no room rather than showing a mark.
    if (QChar::category(char32_t(shown)) == QChar::Other_Format && FaceShows(primary, ' ', gid, width))
        return Place(primary, cp, gid, 0, style, shown);

    // Only the first character no font covers is kept, with uncovered counting all such
    // characters.
    if (uncovered++ == 0)
        firstUncovered = cp;
    // Fallback order: the replacement mark in any face, then the primary's "?", then an empty
    // box-less slot of half the widest advance.
    if (shown != 0xFFFD)
        if (Face* face = find(0xFFFD))
            return Place(face, cp, gid, width, style, shown);
    if (FaceShows(primary, '?', gid, width))
        return Place(primary, cp, gid, width, style, shown);
    // Example: max advance 1200 in a 2000-unit face gives 1200*1000/2000/2 = 300.
    width = primary->ft->max_advance_width > 0
                ? int(long(primary->ft->max_advance_width) * 1000 / primary->upem) / 2 : 500;
    return Place(primary, cp, 0, width, style, shown);
}

const PdfGlyph& PdfFontSet::Glyph(uint32_t cp, int style)
{
    // Only the two style bits count, so any other bits in style share the same four caches.
    style &= 3;
    if (cp < 128) {
        if (!d->asciiSet[style][cp]) {
            d->ascii[style][cp] = Resolve(cp, style);
            d->asciiSet[style][cp] = true;
        }
        return d->ascii[style][cp];
    }
    // Lookups beyond ASCII resolve once per character and style; the reference stays valid as the
    // map grows.
    auto found = d->others[style].find(cp);
    if (found != d->others[style].end())
        return found->second;
    PdfGlyph g = Resolve(cp, style);
    return d->others[style].emplace(cp, g).first->second;
}

// Resource numbers run from 0 to this count minus 1, in the order faces were first used; these are
// the values WriteResource accepts.
int PdfFontSet::Resources() const
{
    return int(d->resources.size());
}

std::vector<std::string> PdfFontSet::FaceNames() const
{
    std::vector<std::string> names;
    for (const Resource& r : d->resources)
        names.push_back(r.face->psName);
    return names;
}

// Returns the object number of the Type0 font; writeObject must return the number of each object
// it writes, as the later objects refer to it. ok reports whether the program was embedded.
int PdfFontSet::WriteResource(int i, const std::function<int(const std::string&)>& writeObject, bool& ok)
{
    const Resource& r = d->resources[size_t(i)];
    Face* face = r.face;
    FT_Face ft = face->ft;
    // Converts font units to the thousandths of an em PDF font metrics use.
    auto scale = [&](long v) { return long(v * 1000 / face->upem); };

    // The subset program: the glyphs in use (and the missing glyph), glyph
    // ids kept so the CIDToGIDMap can name them as the font does; layout
    // tables and hinting are dropped, as the page places every glyph itself.
    std::string program;
    {
        // Read-only with no destroy callback: HarfBuzz reads face->data in place without taking
        // ownership.
        hb_blob_t* blob = hb_blob_create(face->data.constData(), unsigned(face->data.size()),
                                         HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        hb_face_t* hbFace = hb_face_create(blob, unsigned(face->index));
        hb_subset_input_t* input = hb_subset_input_create_or_fail();
        if (input) {
            hb_set_t* glyphs = hb_subset_input_glyph_set(input);
            // Glyph 0 is kept so the missing glyph stays drawable as CID 0.
            hb_set_add(glyphs, 0);
            for (uint32_t gid : r.gid)
                hb_set_add(glyphs, gid);
            hb_set_clear(hb_subset_input_set(input, HB_SUBSET_SETS_LAYOUT_FEATURE_TAG));
            hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
            for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "DSIG", "hdmx",
                                    "LTSH", "VDMX", "gasp"})
                hb_set_add(drop, hb_tag_from_string(tag, 4));
            // RETAIN_GIDS keeps every glyph at its original index, which the CIDToGIDMap below
            // relies on.
            hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING
                                                 | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
            if (hb_face_t* subset = hb_subset_or_fail(hbFace, input)) {
                hb_blob_t* out = hb_face_reference_blob(subset);
                unsigned length = 0;
                const char* bytes = hb_blob_get_data(out, &length);
                // Output of 12 bytes or less cannot hold even an sfnt header and is treated as a
                // failed subset.
                if (bytes && length > 12)
                    program.assign(bytes, length);
                hb_blob_destroy(out);
                hb_face_destroy(subset);
            }
            hb_subset_input_destroy(input);
        }
        hb_face_destroy(hbFace);
        hb_blob_destroy(blob);
    }
    // Without a program the font is still written, but the descriptor carries no FontFile2 and the
    // viewer must supply its own.
    ok = !program.empty();

    // Subset tag: six capitals from a hash of the face and its glyphs, so
    // different subsets of one face get different names.
    uint32_t hash = 2166136261u;
    auto mix = [&](uint32_t v) { hash = (hash ^ v) * 16777619u; };
    for (char c : face->psName)
        mix(uint8_t(c));
    for (uint32_t gid : r.gid)
        mix(gid);
    std::string name;
    // Six base-26 digits, least significant first, as capitals, prefixed to the name with "+".
    for (int k = 0; k < 6; ++k, hash /= 26)
        name += char('A' + hash % 26);
    name = PdfName(name + "+" + face->psName);

    int fontFile = 0;
    if (ok) {
        fontFile = writeObject(FlateStream(program, Fmt("/Length1 %d", int(program.size()))));
    }

    std::string map;
    map.reserve(r.gid.size() * 2);
    // Two bytes per CID, big-endian, starting at CID 0, giving the glyph id in the retained-id
    // program.
    for (uint32_t gid : r.gid) {
        map += char(gid >> 8 & 0xFF);
        map += char(gid & 0xFF);
    }
    const int cidToGid = writeObject(FlateStream(map));

    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Entries from CID 1 in blocks of at most 100: with CIDs 1 to 250 the blocks are 1-100,
    // 101-200 and 201-250.
    for (size_t first = 1; first < r.unicode.size(); first += 100) {
        const size_t last = std::min(r.unicode.size(), first + 100);
        cmap += Fmt("%d beginbfchar\n", int(last - first));
        for (size_t cid = first; cid < last; ++cid)
            cmap += "<" + Hex4(uint32_t(cid)) + "> <" + Utf16Hex(r.unicode[cid]) + ">\n";
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    const int toUnicode = writeObject(FlateStream(cmap));

    int capHeight = 0;
    // OS/2 tables from version 2 carry sCapHeight; otherwise, or when it is not positive, the
    // ascender stands in.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)))
        if (os2->version >= 2 && os2->version != 0xFFFF)
            capHeight = int(scale(os2->sCapHeight));
    if (capHeight <= 0)
        capHeight = int(scale(ft->ascender));
    long italicAngle = 0;
    if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST)))
        italicAngle = long(post->italicAngle) / 65536;
    // Symbolic (4): the glyphs are outside the standard Latin set; fixed
    // pitch (1) and italic (64) as the face says.
    int flags = 4;
    if (FT_IS_FIXED_WIDTH(ft))
        flags |= 1;
    if (face->slant != FC_SLANT_ROMAN)
        flags |= 64;
    std::string descriptor =
        Fmt("<</Type/FontDescriptor/FontName/%s/Flags %d/FontBBox[%ld %ld %ld %ld]/ItalicAngle %ld"
            "/Ascent %ld/Descent %ld/CapHeight %d/StemV %d",
            name.c_str(), flags, scale(ft->bbox.xMin), scale(ft->bbox.yMin), scale(ft->bbox.xMax),
            scale(ft->bbox.yMax), italicAngle, scale(ft->ascender), scale(ft->descender), capHeight,
            face->weight >= FC_WEIGHT_DEMIBOLD ? 140 : 80);
    if (fontFile)
        descriptor += Fmt("/FontFile2 %d 0 R", fontFile);
    descriptor += ">>\n";
    const int fontDescriptor = writeObject(descriptor);

    // A single run from CID 1, a line break after every 16 widths; CID 0 is not listed and takes
    // DW.
    std::string widths = "[1[";
    for (size_t cid = 1; cid < r.width.size(); ++cid) {
        widths += Fmt("%d", r.width[cid]);
        widths += cid % 16 == 0 ? '\n' : ' ';
    }
    widths += "]]";
    const int cidFont = writeObject(
        Fmt("<</Type/Font/Subtype/CIDFontType2/BaseFont/%s\n"
            "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>\n"
            "/FontDescriptor %d 0 R/CIDToGIDMap %d 0 R/DW 1000\n/W",
            name.c_str(), fontDescriptor, cidToGid)
        + widths + ">>\n");
    return writeObject(Fmt("<</Type/Font/Subtype/Type0/BaseFont/%s/Encoding/Identity-H\n"
                           "/DescendantFonts[%d 0 R]/ToUnicode %d 0 R>>\n",
                           name.c_str(), cidFont, toUnicode));
}

} // namespace exportdetail
