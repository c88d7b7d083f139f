#pragma once
// Embedded TrueType fonts for the PDF writer.
//
// PdfFontSet finds, for every character of a document, a glyph in an
// installed TrueType font: the face fontconfig matches for the export family
// ("Courier", "Helvetica", "Times") and the style's weight and slant when it
// has one, otherwise the first font of fontconfig's sorted fallback list that
// has. Every face that shows a glyph becomes one font resource of the PDF:
// a Type0 font with Identity-H encoding over a CIDFontType2 whose program is
// a subset of the face (HarfBuzz's subsetter, glyph ids kept), with its
// widths and a ToUnicode map.
//
// CIDs are handed out per resource in order of first use, one per distinct
// character, and a CIDToGIDMap stream maps them to glyphs. A character thus
// always copies out as itself, even when several characters share one glyph
// (replacement marks, characters drawn as control pictures).
//
// Fonts are read from disk and checked before use: a file that is not a
// TrueType font, whose tables reach past its end, that lacks a table the PDF
// program needs, or whose glyph fails to load is skipped (and named in
// Rejected()), never trusted. Only outline TrueType fonts are used: PDF
// readers draw neither colour bitmaps nor, in a CIDFontType2, CFF outlines.
//
// Not thread-safe; one set per export, used on one thread.
#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace exportdetail {

struct PdfGlyph {
    int resource = -1;   // index of the font resource; -1 when no font could show anything
    uint16_t cid = 0;
    int width = 0;       // advance in thousandths of the font size
    bool fakeBold = false;    // the style is bold but the face is not: draw with a stroke
    bool fakeItalic = false;  // the style is italic but the face is upright: slant the text
};

class PdfFontSet {
public:
    // family: the export font family; it is handed to fontconfig as it is,
    // so its aliases pick the closest installed face.
    explicit PdfFontSet(const std::string& family);
    ~PdfFontSet();
    PdfFontSet(const PdfFontSet&) = delete;
    PdfFontSet& operator=(const PdfFontSet&) = delete;

    // False when no usable TrueType font is installed at all.
    bool Usable();

    // The glyph that shows code point cp in font index style (bit 1 bold,
    // bit 2 italic). Control characters show as control pictures, format
    // characters no font has as zero-width blanks, and anything else no
    // font has as a replacement mark (U+FFFD, else "?", else the missing
    // glyph). The reference stays valid until the next call.
    const PdfGlyph& Glyph(uint32_t cp, int style);

    int Resources() const;
    // Writes the objects of font resource i with writeObject (content in,
    // object number out; numbers are consecutive) and returns the number of
    // the Type0 font object. False in ok when the subset could not be made:
    // the font is then written without its program (readers substitute one).
    int WriteResource(int i, const std::function<int(const std::string&)>& writeObject, bool& ok);

    // Characters no installed font could show (each distinct one counted once).
    int Uncovered() const { return uncovered; }
    uint32_t FirstUncovered() const { return firstUncovered; }
    // Font files that were skipped as damaged, with the reason.
    const QStringList& Rejected() const { return rejected; }
    // PostScript names of the faces used so far.
    std::vector<std::string> FaceNames() const;

private:
    struct Face;
    struct Resource;
    struct Candidate;
    Face* LoadFace(const Candidate& c);
    bool FaceShows(Face* face, uint32_t cp, uint32_t& gid, int& width);
    const std::vector<Candidate>& Candidates(int style);
    Face* Primary(int style);
    PdfGlyph Resolve(uint32_t cp, int style);
    PdfGlyph Place(Face* face, uint32_t cp, uint32_t gid, int width, int style, uint32_t unicode);

    std::string family;
    struct Impl;
    std::unique_ptr<Impl> d;
    int uncovered = 0;
    uint32_t firstUncovered = 0;
    QStringList rejected;
};

// Replaces the installed fonts with the fonts of these folders for the rest
// of the process (an empty list: no fonts at all). For tests, which must not
// depend on what the machine has installed.
void SetPdfFontFoldersForTesting(const QStringList& folders);
// Back to the system's fontconfig setup.
void ResetPdfFontFolders();

// The file of the face fontconfig matches for a family name ("" when none).
std::string PdfFontFileFor(const std::string& family);

// The family name of the first outline font, in fontconfig's order for
// 'family', that has every character of 'chars'; failing that the one that
// has most of them; "" when no font has any. For outputs that name fonts
// rather than embed them (XeLaTeX/LuaLaTeX).
std::string FontFamilyCovering(const std::string& family, const std::vector<uint32_t>& chars);

// zlib ("FlateDecode") compression of a stream's data.
std::string Deflate(const char* data, size_t size);

// A stream object's content ("<<...>>\nstream\n...\nendstream\n"): the data
// deflated, with 'entries' (e.g. "/Length1 1234") added to its dictionary.
// Should zlib fail, the data goes in as it is rather than as an empty
// stream that would lose it.
std::string FlateStream(const std::string& data, const std::string& entries = std::string());

} // namespace exportdetail
