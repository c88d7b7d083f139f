/*
 * Checks that ExpandMacros replaces $(NAME) references with values taken from a MacroContext, and
 * that MacroValue computes each file macro on its own. Each test builds a context through Doc,
 * which fixes the document path, line and clock so every date and file value is predictable. It
 * then compares the expanded text with expected strings. The cases cover the UPPER and LOWER
 * wrappers, unknown or malformed references left as typed, values that themselves contain
 * reference syntax, contexts without a document or line, and user values read from whichever
 * AppSettings a ScopedSettings makes current.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "config/AppSettings.h"
#include "templates/Macros.h"

namespace {

// Marks both the document and the line as present and fixes the clock, so derived values stay
// constant: day 9 gives DAY "9" and DAY_02 "09", hour 8 gives HOUR_02 "08". The line defaults to
// 7.
MacroContext Doc(const QString& path, long line = 7)
{
    MacroContext c;
    c.hasDocument = true;
    c.path = path;
    c.hasLine = true;
    c.line = line;
    c.now = QDateTime(QDate(2026, 12, 9), QTime(8, 5, 3));
    return c;
}

// One input and its expected expansion, both kept as UTF-8 literals and converted with
// QString::fromUtf8 only at comparison.
struct Case {
    const char* text;
    const char* expected;
};

TEST(ExpandMacros, DateAndFileValuesInEveryCaseForm)
{
    const MacroContext c = Doc(QStringLiteral("/src/Main.CPP"));
    // FILE_EXT keeps the stored case "CPP", and only the LOWER wrapper turns it into "cpp". UPPER
    // on LINE leaves the number unchanged, and a macro repeated without a gap expands twice.
    const Case cases[] = {
        {"$(YEAR)-$(MONTH)-$(MONTH_02)-$(DAY)-$(DAY_02)", "2026-12-12-9-09"},
        {"$(HOUR) $(HOUR_02) $(MINUTE)", "8 08 5"},
        {"$(DATE) $(DATENAME)", "2026-12-09 Dec-09-2026"},
        {"$(MONTHNAME) $(UPPER(MONTHNAME)) $(LOWER(MONTHNAME))", "Dec DEC dec"},
        {"$(FILE)|$(FILENAME)|$(FILE_PATH)|$(FILE_BASE)|$(FILE_EXT)", "/src/Main.CPP|Main.CPP|/src|Main|CPP"},
        {"$(LOWER(FILE_EXT)) $(UPPER(FILE_BASE))", "cpp MAIN"},
        {"line $(LINE), $(UPPER(LINE))", "line 7, 7"},
        {"$(YEAR)$(YEAR)", "20262026"},
    };
    // All cases share one assertion, so the streamed input text names the failing row in the gtest
    // message.
    for (const Case& k : cases)
        EXPECT_EQ(ExpandMacros(QString::fromUtf8(k.text), c), QString::fromUtf8(k.expected)) << k.text;
}

TEST(ExpandMacros, MalformedAndUnknownReferencesStayAsTyped)
{
    const MacroContext c = Doc(QStringLiteral("/a/b.txt"));
    // Built to exactly 256 characters, the length that must no longer count as a reference.
    const QString longName(256, QLatin1Char('A'));
    // Unknown names, other letter case, unclosed parentheses and shell-like text must pass through
    // untouched, while a valid reference in the same string still expands.
    const Case cases[] = {
        {"a $(FOO) b $(YEAR)", "a $(FOO) b 2026"},
        {"$(year) $(Year)", "$(year) $(Year)"},
        {"x $(YEAR", "x $(YEAR"},
        {"$( $(YEAR)", "$( 2026"},               // the first name runs to the first ")" and is unknown; the second is found
        {"$(UPPER(FOO)) $(DAY)", "$(UPPER(FOO)) 9"},
        {"$(UPPER(YEAR)x", "2026x"},             // a missing second ")" swallows nothing
        {"cost: 100% $(", "cost: 100% $("},
        {"$(dirname \"$0\") $(DAY_02)", "$(dirname \"$0\") 09"},
        {"", ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ExpandMacros(QString::fromUtf8(k.text), c), QString::fromUtf8(k.expected)) << k.text;
    // A name of 256 characters is no reference; one below the limit is looked up.
    EXPECT_EQ(ExpandMacros(QStringLiteral("$(") + longName + QStringLiteral(") $(YEAR)"), c),
              QStringLiteral("$(") + longName + QStringLiteral(") 2026"));
}

// The path itself holds $(YEAR); FILE_PATH must return it literally, so text inserted for one
// reference is not scanned for further references.
TEST(ExpandMacros, ValuesAreNotExpandedAgain)
{
    const MacroContext c = Doc(QStringLiteral("/tmp/$(YEAR)/f"));
    EXPECT_EQ(ExpandMacros(QStringLiteral("$(FILE_PATH)"), c), QStringLiteral("/tmp/$(YEAR)"));
}

TEST(MacroValue, FileMacrosOfAwkwardPaths)
{
    // Each row gives a path with its expected FILENAME, FILE_BASE, FILE_PATH and FILE_EXT. The
    // first row shows that the extension starts after the last dot of the whole path:
    // "/old.src/readme" gives "src/readme". A leading dot leaves the base empty, a double
    // extension keeps all but the last part in the base, and "<new>", which has no slash, gives
    // empty values for all four.
    struct PathCase {
        const char* path;
        const char* name, *base, *folder, *ext;
    } cases[] = {
        {"/old.src/readme", "readme", "readme", "/old.src", "src/readme"},
        {"/x/archive.tar.gz", "archive.tar.gz", "archive.tar", "/x", "gz"},
        {"/x/.bashrc", ".bashrc", "", "/x", "bashrc"},
        {"/x/caf\xc3\xa9 \xe2\x86\x92.md", "caf\xc3\xa9 \xe2\x86\x92.md", "caf\xc3\xa9 \xe2\x86\x92", "/x", "md"},
        {"<new>", "", "", "", ""},
    };
    for (const PathCase& k : cases) {
        const MacroContext c = Doc(QString::fromUtf8(k.path));
        // The result is dereferenced without a check, so every row relies on file macros existing
        // once hasDocument is set.
        EXPECT_EQ(*MacroValue(QStringLiteral("FILE"), CaseMode::AsIs, c), QString::fromUtf8(k.path));
        EXPECT_EQ(*MacroValue(QStringLiteral("FILENAME"), CaseMode::AsIs, c), QString::fromUtf8(k.name)) << k.path;
        EXPECT_EQ(*MacroValue(QStringLiteral("FILE_BASE"), CaseMode::AsIs, c), QString::fromUtf8(k.base)) << k.path;
        EXPECT_EQ(*MacroValue(QStringLiteral("FILE_PATH"), CaseMode::AsIs, c), QString::fromUtf8(k.folder)) << k.path;
        EXPECT_EQ(*MacroValue(QStringLiteral("FILE_EXT"), CaseMode::AsIs, c), QString::fromUtf8(k.ext)) << k.path;
    }
}

TEST(MacroValue, WithoutDocumentFileAndLineMacrosAreUnknown)
{
    // A default context has no document, so FILE, FILE_EXT and LINE stay as typed, while date
    // macros still expand from now: month 1 gives MONTH_02 "01".
    MacroContext none;
    none.now = QDateTime(QDate(2026, 1, 2), QTime(0, 0));
    EXPECT_EQ(ExpandMacros(QStringLiteral("$(FILE) $(FILE_EXT) $(LINE) $(MONTH_02)"), none),
              QStringLiteral("$(FILE) $(FILE_EXT) $(LINE) 01"));
    // A document without a text view (hex) has file macros but no line.
    MacroContext hex = Doc(QStringLiteral("/a/b.bin"));
    hex.hasLine = false;
    EXPECT_EQ(ExpandMacros(QStringLiteral("$(FILENAME):$(LINE)"), hex), QStringLiteral("b.bin:$(LINE)"));
}

TEST(MacroValue, UserValuesComeFromSettingsAndKeepTheirCase)
{
    const MacroContext c = Doc(QStringLiteral("/a/b"));
    {
        // An in-memory AppSettings with nothing written yields the default USER, EMAIL and COMPANY
        // texts. The ScopedSettings ends at the closing brace, so the file-backed settings below
        // take over afterwards.
        AppSettings defaults{AppSettings::InMemory{}};
        ScopedSettings use(defaults);
        EXPECT_EQ(ExpandMacros(QStringLiteral("$(USER) $(EMAIL) $(COMPANY)"), c),
                  QStringLiteral("YourName YourEmail YourCompany"));
    }
    QTemporaryDir dir;
    // File-backed settings in a temporary folder; the values below are written under the USER
    // section.
    AppSettings settings(dir.path());
    ScopedSettings use(settings);
    settings.WriteString(QStringLiteral("USER"), QStringLiteral("USER"), QStringLiteral("Zoë Ng"));
    settings.WriteString(QStringLiteral("USER"), QStringLiteral("EMAIL"), QStringLiteral("Zoe@Example.org"));
    // UPPER and LOWER leave user values in their stored case, unlike file and date values.
    EXPECT_EQ(ExpandMacros(QStringLiteral("$(UPPER(USER)) <$(LOWER(EMAIL))>"), c),
              QStringLiteral("Zoë Ng <Zoe@Example.org>"));
    // Read at each expansion: a change shows at once.
    settings.WriteString(QStringLiteral("USER"), QStringLiteral("USER"), QStringLiteral("Al"));
    EXPECT_EQ(ExpandMacros(QStringLiteral("$(USER)"), c), QStringLiteral("Al"));
}

} // namespace
