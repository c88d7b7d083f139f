#pragma once
// Reading ctags output: the record handed to a sink for each tag, the sink
// interface, the incremental line parser and the ctags command line.
//
// ctags is started as
//   ctags [--language-force=LANG] -n --fields=fkns -f - PATH
// and writes one tag per line:
//   NAME <tab> FILE <tab> ADDRESS;" <tab> FIELD <tab> FIELD ...
// where ADDRESS is a line number or a /^pattern$/ search, and each FIELD is a
// kind letter or key:value ("line:42", "class:Widget", "file:").
#include <QString>
#include <QStringList>
#include <cstddef>
#include <string>
#include <string_view>
#include "symbols/TagKinds.h"

class DocumentWindow;

// One tag. The views point into the parser's buffer and are valid only during
// the sink call; bytes are the file's own (the document's encoding).
struct TagRecord {
    int kind = KindUnknown;         // TagKindIndex
    std::string_view name;
    std::string_view scope;         // last "class", "struct" or "union" field; empty: none
    std::string_view pattern;       // search pattern without "/^" and "$"; empty: a line address
    int line = 0;                   // "line" field, 1-based; 0 when absent
    DocumentWindow* document = nullptr;
};

class ITagSink {
public:
    virtual ~ITagSink() = default;
    // Called once per accepted tag line, in output order.
    virtual void ReceiveTag(const TagRecord& tag) = 0;
};

// Turns ctags output, fed in arbitrary pieces, into TagRecords. A line may be
// split across pieces: the unfinished end of one piece waits for the next.
// Lines end at LF, CR or CR LF. The unfinished end left when the output ends
// is never delivered (the line may have been cut off).
class TagLineParser {
public:
    // Longest line kept while waiting for its end; a longer one is dropped up
    // to its line end, so a run never holds more than this much of a line.
    static constexpr size_t kMaxLine = 1 << 20;
    // Most tags and most bytes of names and scopes delivered by one parser:
    // a tagger that never stops writing cannot fill the memory. Far above
    // what a real source file gives (a 10 MB C file: about 185,000 tags).
    static constexpr size_t kMaxTags = 500000;
    static constexpr size_t kMaxTagBytes = size_t(32) << 20;

    TagLineParser(ITagSink& sink, std::string lexer, KindFilter filter = KindFilter(),
                  DocumentWindow* document = nullptr);

    // Parses complete lines; nothing more once the limit is reached.
    void Feed(const char* data, size_t length);
    // Replaces kMaxTags / kMaxTagBytes (tests use small ones).
    void SetLimits(size_t tags, size_t bytes);
    // A tag was refused because the limit was reached: the output goes on
    // past what is delivered.
    bool LimitReached() const { return limitReached; }
    // Parses one complete line (without its line end). False when the line
    // is neither a tag nor a "!" header: it had no file or address field, or
    // an unterminated pattern. Such a line is skipped.
    bool ParseLine(std::string_view line);

    size_t Delivered() const { return delivered; }
    size_t Malformed() const { return malformed; }
    // Bytes of an unfinished line waiting for its end.
    size_t Pending() const { return remainder.size(); }

private:
    ITagSink& sink;
    std::string lexer;
    KindFilter filter;
    DocumentWindow* document;
    std::string remainder;
    bool skippingLongLine = false;
    bool lastWasCr = false;
    size_t delivered = 0;
    size_t malformed = 0;
    size_t maxTags = kMaxTags;
    size_t maxBytes = kMaxTagBytes;
    size_t deliveredBytes = 0;
    bool limitReached = false;
};

// The ctags arguments for a document file and its lexer name: the language is
// forced when the file name has no extension, or an extension beginning with
// ".tmp" (any case), and the lexer has a ctags language.
QStringList TaggerArguments(const QString& path, const std::string& lexer);
