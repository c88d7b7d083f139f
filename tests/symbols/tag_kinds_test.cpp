// Kind letters per lexer, the kind table and the forced ctags languages.
#include <gtest/gtest.h>
#include <set>
#include "symbols/SymbolIcons.h"
#include "symbols/TagKinds.h"

// KindForLetter reads the letter from the named lexer's table, so one letter can mean different
// kinds: 'p' is a prototype for cpp, a namespace for java and a procedure for pascal. An unlisted
// lexer name, including "" and "Java" (the match is case-sensitive), falls back to a table in
// which 'p' is a prototype and 'x' a variable. Letters missing from the chosen table, digits and
// bytes above 0x7F give KindUnknown.
TEST(TagKinds, LettersMapThroughTheLexersTables)
{
    struct Case {
        const char* lexer;
        char letter;
        int kind;
    } cases[] = {
        {"cpp", 'p', KindPrototype},   {"java", 'p', KindNamespace}, {"java", 'm', KindMethod},
        {"cpp", 'm', KindMember},      {"python", 'f', KindFunction}, {"", 'x', KindVariable},
        {"cpp", 'F', KindFilename},    {"ruby", 'F', KindSingleton},  {"sql", 'T', KindTrigger},
        {"sql", 'P', KindModule},      {"csharp", 'E', KindEvent},    {"vhdl", 'o', KindArchitecture},
        {"verilog", 'n', KindNet},     {"perl", 's', KindFunction},   {"pascal", 'p', KindProcedure},
        {"vb", 'k', KindConstant},
        // letters a table does not list, and bytes that are not letters
        {"cpp", 'z', KindUnknown},     {"cpp", 'E', KindUnknown},     {"java", 'd', KindUnknown},
        {"cpp", '1', KindUnknown},     {"cpp", '\xe9', KindUnknown},
        // the comparison is exact: "Java" is not "java"
        {"Java", 'p', KindPrototype},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KindForLetter(c.lexer, c.letter), c.kind) << c.lexer << " " << c.letter;
}

TEST(TagKinds, EveryKindHasANameAndAnImage)
{
    std::set<std::string> names;
    // Each of the TagKindCount entries must have an image index in [0, kSymbolImageCount) whose
    // image loads. The set of names must end up holding 42 distinct entries.
    for (int k = 0; k < TagKindCount; ++k) {
        names.insert(TagKind[k].name);
        EXPECT_GE(TagKind[k].image, 0);
        EXPECT_LT(TagKind[k].image, kSymbolImageCount);
        EXPECT_FALSE(SymbolImage(TagKind[k].image).isNull()) << k;
    }
    EXPECT_EQ(names.size(), size_t(42));
    EXPECT_STREQ(TagKind[KindProcess].name, "process");
    EXPECT_EQ(TagKind[KindTypedef].image, 16);
}

TEST(TagKinds, ForcedLanguages)
{
    // Only certain lexer names map to a ctags language, and case must match exactly. An empty
    // result, as for "sql" or "CPP", means no language is forced.
    EXPECT_EQ(CtagsLanguage("cpp"), "C++");
    EXPECT_EQ(CtagsLanguage("makefile"), "Make");
    EXPECT_EQ(CtagsLanguage("plsql"), "SQL");
    EXPECT_EQ(CtagsLanguage("bash"), "Sh");   // the shell lexer's name here
    EXPECT_EQ(CtagsLanguage("sql"), "");
    EXPECT_EQ(CtagsLanguage("CPP"), "");
}

TEST(TagKinds, FilterUsesBothMasks)
{
    // Kinds below 32 are tested in mask1 and the rest in mask2 at bit kind minus 32. TagKindCount
    // lies past every kind and is rejected.
    KindFilter f;
    f.mask1 = 1u << KindFunction;
    f.mask2 = 1u << (KindProcess - 32);
    EXPECT_TRUE(f.Accepts(KindFunction));
    EXPECT_FALSE(f.Accepts(KindClass));
    EXPECT_TRUE(f.Accepts(KindProcess));
    EXPECT_FALSE(f.Accepts(KindField));
    EXPECT_FALSE(f.Accepts(TagKindCount));
}
