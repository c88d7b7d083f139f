/*
 * Maps ctags' one-letter kind codes and lexer names to the program's tag kinds and ctags
 * languages. KindForLetter picks a lexer's pair of letter lists through TablesFor, then scans the
 * lower-case or upper-case list with Lookup. Any lexer not named in kTables falls through to the
 * shared default pair. CtagsLanguage scans its own name table, and all the data here is constant.
 */
#include "symbols/TagKinds.h"

#include <cstring>

// Entries follow the order of TagKindIndex, so TagKind[KindClass] is {"class", 4}; a new kind
// needs its entry at the same position. Several kinds share one image number: function, procedure,
// method, event and process all give 2.
const TagKindEntry TagKind[TagKindCount] = {
    {"unknown", 1},   {"function", 2},   {"procedure", 2},  {"class", 4},      {"macro", 5},
    {"enum", 6},      {"filename", 0},   {"enumname", 3},   {"member", 7},     {"prototype", 8},
    {"structure", 9}, {"typedef", 16},   {"union", 9},      {"variable", 11},  {"namespace", 17},
    {"method", 2},    {"event", 2},      {"interface", 4},  {"property", 11},  {"program", 4},
    {"constant", 15}, {"label", 15},     {"singleton", 10}, {"mixin", 10},     {"module", 6},
    {"net", 12},      {"port", 13},      {"register", 14},  {"task", 10},      {"cursor", 9},
    {"record", 9},    {"subtype", 9},    {"trigger", 9},    {"set", 9},        {"field", 11},
    {"table", 9},     {"attribute", 10}, {"component", 4},  {"package", 6},    {"entity", 9},
    {"architecture", 9}, {"process", 2},
};

namespace {

// Lookup stops at the first pair whose letter is 0, so any entry placed after that sentinel is
// never seen.
struct LetterKind {
    char letter;
    int kind;
};

// One lexer's pair of tables: lower-case letters, then the others. Each list
// ends with {0, 0}.
struct LetterTables {
    const char* lexer;  // null: the table for every other lexer
    const LetterKind* lower;
    const LetterKind* upper;
};

// The same letter means different kinds per lexer: here 'f' is member and 'm' is method, while the
// default list gives 'f' function and 'm' member.
const LetterKind kCsharpLower[] = {{'c', KindClass}, {'d', KindMacro}, {'e', KindEnum}, {'f', KindMember},
                                   {'g', KindEnumname}, {'i', KindInterface}, {'l', KindVariable},
                                   {'m', KindMethod}, {'n', KindNamespace}, {'p', KindProperty},
                                   {'s', KindStructure}, {'t', KindTypedef}, {0, 0}};
const LetterKind kCsharpUpper[] = {{'E', KindEvent}, {'F', KindFilename}, {0, 0}};
const LetterKind kJavaLower[] = {{'c', KindClass}, {'f', KindMember}, {'i', KindInterface}, {'l', KindVariable},
                                 {'m', KindMethod}, {'p', KindNamespace}, {0, 0}};
const LetterKind kPascalLower[] = {{'f', KindFunction}, {'p', KindProcedure}, {0, 0}};
const LetterKind kPerlLower[] = {{'c', KindConstant}, {'l', KindLabel}, {'s', KindFunction}, {0, 0}};
const LetterKind kRubyLower[] = {{'c', KindClass}, {'f', KindMethod}, {'m', KindMixin}, {0, 0}};
const LetterKind kRubyUpper[] = {{'F', KindSingleton}, {0, 0}};
// Both 'l' and 'v' give KindVariable, and the upper-case letters in kSqlUpper name kinds unrelated
// to their lower-case twins ('p' procedure, 'P' module).
const LetterKind kSqlLower[] = {{'c', KindCursor}, {'d', KindPrototype}, {'f', KindFunction}, {'l', KindVariable},
                                {'p', KindProcedure}, {'r', KindRecord}, {'s', KindSubtype}, {'t', KindTable},
                                {'v', KindVariable}, {0, 0}};
const LetterKind kSqlUpper[] = {{'F', KindField}, {'L', KindLabel}, {'P', KindModule}, {'T', KindTrigger}, {0, 0}};
const LetterKind kVbLower[] = {{'c', KindClass}, {'d', KindField}, {'f', KindFunction}, {'k', KindConstant},
                               {'m', KindModule}, {'s', KindProcedure}, {0, 0}};
const LetterKind kVerilogLower[] = {{'c', KindConstant}, {'e', KindEvent}, {'f', KindFunction}, {'m', KindModule},
                                    {'n', KindNet}, {'p', KindPort}, {'r', KindRegister}, {'t', KindTask}, {0, 0}};
const LetterKind kVhdlLower[] = {{'a', KindAttribute}, {'c', KindConstant}, {'f', KindFunction}, {'k', KindComponent},
                                 {'l', KindPackage}, {'m', KindProcess}, {'n', KindEntity}, {'o', KindArchitecture},
                                 {'p', KindProcedure}, {'s', KindNet}, {'t', KindTypedef}, {'u', KindPort},
                                 {'v', KindVariable}, {0, 0}};
const LetterKind kDefaultLower[] = {{'c', KindClass}, {'d', KindMacro}, {'e', KindEnum}, {'f', KindFunction},
                                    {'g', KindEnumname}, {'l', KindVariable}, {'m', KindMember},
                                    {'n', KindNamespace}, {'p', KindPrototype}, {'s', KindStructure},
                                    {'t', KindTypedef}, {'u', KindUnion}, {'v', KindVariable},
                                    {'x', KindVariable}, {0, 0}};
// Upper-case list for every lexer without its own: only 'F' is known, giving KindFilename.
const LetterKind kFilenameUpper[] = {{'F', KindFilename}, {0, 0}};

// Searched in order by TablesFor. The entry with a null lexer matches any name, so it must stay
// last or it would hide the entries after it.
const LetterTables kTables[] = {
    {"csharp", kCsharpLower, kCsharpUpper},  {"java", kJavaLower, kFilenameUpper},
    {"pascal", kPascalLower, kFilenameUpper}, {"perl", kPerlLower, kFilenameUpper},
    {"ruby", kRubyLower, kRubyUpper},        {"sql", kSqlLower, kSqlUpper},
    {"vb", kVbLower, kFilenameUpper},        {"verilog", kVerilogLower, kFilenameUpper},
    {"vhdl", kVhdlLower, kFilenameUpper},    {nullptr, kDefaultLower, kFilenameUpper},
};

// Exact, case-sensitive match: "cpp" or "Java" find no named entry and get the default lists.
const LetterTables& TablesFor(const std::string& lexer)
{
    for (const LetterTables& t : kTables) {
        if (!t.lexer || lexer == t.lexer)
            return t;
    }
    return kTables[sizeof(kTables) / sizeof(kTables[0]) - 1];
}

// Linear scan in which the first match wins; the sentinel's zero letter is what ends the loop.
int Lookup(const LetterKind* table, char letter)
{
    for (; table->letter; ++table) {
        if (table->letter == letter)
            return table->kind;
    }
    return KindUnknown;
}

// Lexer name -> ctags language. The first block is the language table of the
// design; the second names the same languages by the lexer names Scintilla
// uses on this platform ("bash" for shell scripts, "asm" for assembler).
const char* const kLanguages[][2] = {
    {"cpp", "C++"},         {"csharp", "C#"},      {"assembler", "Asm"}, {"cobol", "Cobol"},
    {"eiffel", "Eiffel"},   {"erlang", "Erlang"},  {"fortran", "Fortran"}, {"java", "Java"},
    {"javascript", "JavaScript"}, {"web", "PHP"},  {"php", "PHP"},       {"phpscript", "PHP"},
    {"lisp", "Lisp"},       {"lua", "Lua"},        {"makefile", "Make"}, {"pascal", "Pascal"},
    {"perl", "Perl"},       {"python", "Python"},  {"plsql", "SQL"},     {"ruby", "Ruby"},
    {"shell", "Sh"},        {"tcl", "Tcl"},        {"verilog", "Verilog"}, {"vim", "Vim"},
    {"yacc", "YACC"},       {"vhdl", "Vhdl"},
    {"bash", "Sh"},         {"asm", "Asm"},
};

} // namespace

// Only ASCII a-z and A-Z reach the lists; digits, punctuation and bytes above 0x7F give
// KindUnknown. Example: lexer "ruby" with 'F' reads kRubyUpper and gives KindSingleton, while
// lexer "cpp" with 'F' reads kFilenameUpper and gives KindFilename.
int KindForLetter(const std::string& lexer, char letter)
{
    const LetterTables& t = TablesFor(lexer);
    if (letter >= 'a' && letter <= 'z')
        return Lookup(t.lower, letter);
    if (letter >= 'A' && letter <= 'Z')
        return Lookup(t.upper, letter);
    return KindUnknown;
}

// The first exact match wins. "web", "php" and "phpscript" all give "PHP", and "shell" and "bash"
// both give "Sh"; an empty or unlisted lexer gives an empty string.
std::string CtagsLanguage(const std::string& lexer)
{
    for (const auto& pair : kLanguages) {
        if (lexer == pair[0])
            return pair[1];
    }
    return std::string();
}
