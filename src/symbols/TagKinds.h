#pragma once
// Tag kinds: the 42 kinds a symbol can have, the image each shows with, the
// per-lexer tables that turn ctags' one-letter kinds into kind indexes, the
// ctags language forced for a lexer, and the kind filter.
#include <cstdint>
#include <string>

enum TagKindIndex : int {
    KindUnknown = 0, KindFunction, KindProcedure, KindClass, KindMacro, KindEnum, KindFilename,
    KindEnumname, KindMember, KindPrototype, KindStructure, KindTypedef, KindUnion, KindVariable,
    KindNamespace, KindMethod, KindEvent, KindInterface, KindProperty, KindProgram, KindConstant,
    KindLabel, KindSingleton, KindMixin, KindModule, KindNet, KindPort, KindRegister, KindTask,
    KindCursor, KindRecord, KindSubtype, KindTrigger, KindSet, KindField, KindTable, KindAttribute,
    KindComponent, KindPackage, KindEntity, KindArchitecture, KindProcess,
    TagKindCount
};

struct TagKindEntry {
    const char* name;  // "function", "class", ...
    int image;         // index into the symbol image list (SymbolIcons.h)
};

// Indexed by TagKindIndex.
extern const TagKindEntry TagKind[TagKindCount];

// The kind index ctags' kind letter stands for in a document whose lexer is
// `lexer`: lower-case letters through the lexer's first table, every other
// byte through its second; letters a table does not list, and bytes that are
// not letters, give KindUnknown.
int KindForLetter(const std::string& lexer, char letter);

// The ctags language name forced for a lexer ("cpp" -> "C++"); empty when
// the lexer has none (ctags then picks the language itself).
std::string CtagsLanguage(const std::string& lexer);

// Which kinds are delivered: bit i of mask1 for kinds 0-31, bit i-32 of
// mask2 for the rest.
struct KindFilter {
    uint32_t mask1 = 0xFFFFFFFFu;
    uint32_t mask2 = 0xFFFFFFFFu;
    bool Accepts(int kind) const
    {
        if (kind < 0 || kind >= TagKindCount)
            return false;
        return kind < 32 ? (mask1 >> kind) & 1u : (mask2 >> (kind - 32)) & 1u;
    }
};
