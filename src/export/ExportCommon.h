#pragma once
// Internals shared by the writers: settings access, the buffered output file,
// and the chunked reader of styled text.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "export/Export.h"

class QIODevice;
#include <QSaveFile>
class QsciScintillaBase;

namespace exportdetail {

// Settings of the main properties set with their built-in defaults.
int PropInt(const ExportSource& src, const char* key, int def);
std::string PropExpanded(const ExportSource& src, const char* key);
std::string PropPlain(const ExportSource& src, const char* key);

// printf-style formatting into a std::string (integers and texts only).
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Fixed notation with one decimal and a "." whatever the process locale.
std::string Fixed1(double value);
// Value of the hexadecimal pair at characters index, index+1 of a "#RRGGBB"
// text; a missing or non-hexadecimal digit counts as 0.
int HexPair(const std::string& colour, size_t index);
// Leading integer: optional blanks, optional sign, digits; 0 otherwise.
int LeadingInt(const std::string& text);

// Font name as the output names it: the mapping the views apply to style
// fonts ("fixedsys", "Courier New" -> "Monospace"), so an export shows the
// fonts the editor shows instead of names no reader knows.
std::string OutputFontFace(const std::string& face);
// The generic family that stands in when a reader lacks the face:
// "monospace" for fixed-width faces, "sans-serif" for the GUI face, "" when
// nothing is known about it.
std::string GenericFontFamily(const std::string& face);

// Code point and length of the UTF-8 sequence whose lead byte is 'lead' and
// whose following bytes are next(1), next(2), ...; length 0 when the bytes
// are not a well-formed sequence.
template <typename NextByte>
int DecodeUtf8(int lead, NextByte next, uint32_t& codePoint)
{
    const int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    if (length == 0)
        return 0;
    uint32_t cp = uint32_t(lead) & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (int i = 1; i < length; ++i) {
        const int b = next(i);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | uint32_t(b & 0x3F);
    }
    if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
        || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    codePoint = cp;
    return length;
}

// Title text of the HTML and LaTeX outputs: the document's file name (or
// full path), in the bytes the document's own text uses.
QByteArray TitleBytes(const ExportSource& src, bool fullPath);

// A buffered output file. In text mode every line feed is stored as CR LF.
// Writes go through QSaveFile, so a failed export never leaves a truncated
// file in place of an existing one; every write error is reported by Finish.
class Output {
public:
    explicit Output(bool textMode) : textMode(textMode) {}
    ~Output();
    bool Open(const QString& path);
    void OpenMemory();

    void Put(char c)
    {
        if (c == '\n' && textMode)
            buffer.push_back('\r');
        buffer.push_back(c);
        if (buffer.size() >= kFlushSize)
            Flush();
    }
    void Put(const char* s) { while (*s) Put(*s++); }
    void Put(const std::string& s) { for (char c : s) Put(c); }
    void Put(const QByteArray& s) { for (char c : s) Put(c); }
    // Bytes written so far, line-end translation included.
    qint64 Offset() const { return written + static_cast<qint64>(buffer.size()); }
    // Flushes and commits; false when anything failed.
    bool Finish();
    QByteArray TakeMemory() { return memory; }

private:
    static constexpr size_t kFlushSize = 1 << 16;
    void Flush();
    bool textMode;
    std::string buffer;
    qint64 written = 0;
    bool failed = false;
    bool toMemory = false;
    QByteArray memory;
    std::unique_ptr<QSaveFile> file;
};

// Reads the styled text of [start, end) in chunks with SCI_GETSTYLEDTEXT and
// serves it unit by unit with one unit of look-ahead, keeping only a chunk in
// memory. Optionally converts UTF-8 held by the component into an 8-bit code
// page on the way (each character gets the style of its first byte).
class StyledReader {
public:
    enum Mode {
        Raw,        // bytes as the component holds them
        ToAnsi,     // UTF-8 -> process ANSI code page ("?" for what it cannot hold)
        ToWinAnsi,  // UTF-8 -> windows-1252 ("?" for what it cannot hold)
        ValidUtf8,  // UTF-8 kept; bytes that are not UTF-8 become U+FFFD
        FromAnsi,   // process ANSI code page (single or double byte) -> UTF-8;
                    // bytes the code page does not define become U+FFFD
    };
    StyledReader(QsciScintillaBase* view, long start, long end, Mode mode);

    // True while a unit is available at offset k from the current one.
    bool Has(size_t k = 0)
    {
        return index + k < bytes.size() || Fill(k);
    }
    // Byte / style at offset k; 0 past the end (what the component answers
    // for positions past the document end).
    int Byte(size_t k = 0) { return Has(k) ? bytes[index + k] : 0; }
    int Style(size_t k = 0) { return Has(k) ? styles[index + k] : 0; }
    void Next() { ++index; }

private:
    bool Fill(size_t k);
    void Convert(const char* styled, long count, bool atEnd, long& consumed);
    const std::string& Encode(uint32_t codePoint, const char* utf8, int length);
    // UTF-8 of the ANSI character at lead (trail: the byte after it, -1 at
    // the end); used tells whether it took one byte or two.
    const std::string& AnsiCharacter(int lead, int trail, int& used);
    static const std::string& Replacement();

    QsciScintillaBase* view;
    long pos, end;
    Mode mode;
    std::vector<unsigned char> bytes, styles;
    size_t index = 0;
    std::vector<char> chunk;
    std::unordered_map<uint32_t, std::string> cache;
};

// The windows-1252 byte of a code point from U+00A0 up, or of the
// characters 0x80-0x9F stand for; "?" when windows-1252 has none.
char WinAnsiByte(uint32_t cp);

// Reader mode that makes the output hold what the file would hold.
StyledReader::Mode FileBytesMode(const ExportSource& src);

// Colours the whole document so every position has its final style.
void ColouriseAll(QsciScintillaBase* view);
long DocumentLength(QsciScintillaBase* view);

} // namespace exportdetail
