/*
 * Tests for AppSettings, which reads scrivlet.ini from the folder given to its constructor (or
 * from the program folder when built with none), corrects hand-edited values as it reads them, and
 * writes changes back through its write methods and Set. Each test writes a settings file into a
 * fresh QTemporaryDir with WriteIni, builds AppSettings on that folder, and often builds a second
 * instance on the same folder to see what actually reached the file. Several tests change
 * process-wide state (locale variables, the process code page, the program folder override) and
 * put it back at the end so later tests start from the same state.
 */
#include <gtest/gtest.h>

#include "config/AppSettings.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Replaces scrivlet.ini in the folder with exactly the given bytes, since opening WriteOnly
// truncates, and returns its full path for tests that read the raw file.
QString WriteIni(const QTemporaryDir& dir, const QByteArray& content)
{
    QFile f(dir.filePath("scrivlet.ini"));
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return f.fileName();
}

// With no settings file, every field holds its built-in default and the side folders sit below the
// folder given to the constructor.
TEST(AppSettings, DefaultsWithoutFile)
{
    QTemporaryDir dir;
    AppSettings s(dir.path());
    EXPECT_EQ(s.settingsPath, dir.path() + "/scrivlet.ini");
    EXPECT_EQ(s.editorMask, 0u);
    EXPECT_EQ(s.tabSize, 4);
    EXPECT_EQ(s.indentSize, 4);
    EXPECT_EQ(s.lineEdgePos, 90);
    EXPECT_EQ(s.lineEdgeColor, 16767738u);
    EXPECT_EQ(s.highlightColor, 16777215u);
    EXPECT_EQ(s.templateBack, 16777215u);
    EXPECT_EQ(s.find2Fore, 0u);
    EXPECT_EQ(s.updateInterval, 3);
    // The default encoding depends on the locale: 4 (UTF-8 without mark) on a UTF-8 system, 0
    // otherwise.
    EXPECT_EQ(s.defaultEncoding, s.utf8System ? 4 : 0);
    EXPECT_TRUE(s.findText.isEmpty());
    EXPECT_EQ(s.Directory(AppSettings::PropertiesDir), dir.path() + "/properties");
    EXPECT_EQ(s.Directory(AppSettings::LanguageDir), dir.path() + "/language");
    EXPECT_EQ(s.Directory(AppSettings::ProgramDir), dir.path());
    // Reading never creates the file.
    EXPECT_FALSE(QFile::exists(s.settingsPath));
}

TEST(AppSettings, StoredValuesAreClampedOnRead)
{
    // Each case names exactly one target field through a member pointer, the int one or the byte
    // one, and leaves the other null. The TabSize cases expect what an 8-bit value gives: 264 -
    // 256 = 8 is kept, while 256 becomes 0 and falls back to 4.
    struct Case {
        const char* section; const char* key; int stored;
        int AppSettings::*intField; uint8_t AppSettings::*byteField; int expected;
    } cases[] = {
        {"EDITOR", "TabSize", 256, nullptr, &AppSettings::tabSize, 4},
        {"EDITOR", "TabSize", 264, nullptr, &AppSettings::tabSize, 8},
        {"EDITOR", "IndentSize", 0, nullptr, &AppSettings::indentSize, 4},
        {"EDITOR", "IndentSize", 3, nullptr, &AppSettings::indentSize, 3},
        {"EDITOR", "LineEdgePos", 0, &AppSettings::lineEdgePos, nullptr, 90},
        {"EDITOR", "LineEdgePos", 301, &AppSettings::lineEdgePos, nullptr, 90},
        {"EDITOR", "LineEdgePos", 300, &AppSettings::lineEdgePos, nullptr, 300},
        {"EDITOR", "LineEdgePos", -5, &AppSettings::lineEdgePos, nullptr, 90},
        {"EDITOR", "LineTransparent", 150, nullptr, &AppSettings::lineTransparent, 100},
        {"EDITOR", "LineTransparent", 60, nullptr, &AppSettings::lineTransparent, 60},
        {"UPDATE", "UpdateInterval", 0, nullptr, &AppSettings::updateInterval, 3},
        {"UPDATE", "UpdateInterval", 31, nullptr, &AppSettings::updateInterval, 3},
        {"UPDATE", "UpdateInterval", 30, nullptr, &AppSettings::updateInterval, 30},
        {"UPDATE", "UpdateInterval", -1, nullptr, &AppSettings::updateInterval, 3},
        {"EDITOR", "DefaultEncoding", 5, &AppSettings::defaultEncoding, nullptr, 0},
        {"EDITOR", "DefaultEncoding", 4, &AppSettings::defaultEncoding, nullptr, 4},
        {"EDITOR", "DefaultEncoding", -1, &AppSettings::defaultEncoding, nullptr, 0},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QString path = WriteIni(dir, QByteArray("[") + c.section + "]\n" + c.key + "=" +
                                         QByteArray::number(c.stored) + "\n");
        AppSettings s(dir.path());
        // A byte field is promoted to int here, so both kinds compare against the same expected
        // value.
        int got = c.intField ? s.*c.intField : s.*c.byteField;
        EXPECT_EQ(got, c.expected) << c.key << "=" << c.stored;
        // The correction is never written back.
        EXPECT_EQ(IniFile(path).ReadInt(c.section, c.key, -99), c.stored);
    }
}

// 536870912 is 1 << 29, the bit that selects the black list. ReloadFilePaneList re-reads the list
// after the bit is cleared, so the white list then replaces the black one.
TEST(AppSettings, Bit29SelectsTheFilePaneList)
{
    QTemporaryDir dir;
    WriteIni(dir, "[EDITOR]\nEditorMask=536870912\n[FILEVIEW]\nWhiteList=.c;.h\nBlackList=.exe;.o\n");
    AppSettings s(dir.path());
    EXPECT_TRUE(s.Mask(mask::FilePaneBlackList));
    EXPECT_EQ(s.filePaneExtensions, ".exe;.o");
    s.SetMask(mask::FilePaneBlackList, false);
    s.ReloadFilePaneList();
    EXPECT_EQ(s.filePaneExtensions, ".c;.h");
}

TEST(AppSettings, SearchTextsAndExitKeys)
{
    QTemporaryDir dir;
    // A 300-character find text comes back cut to 255 characters. -1073741824 is the signed 32-bit
    // form of 0xC0000000, so bits 30 and 31 must survive being read as a signed number.
    QString path = WriteIni(dir, "[SEARCH]\nFindText=" + QByteArray(300, 'f') +
                                     "\nSearchMask=5\n[EDITOR]\nEditorMask=-1073741824\n");
    AppSettings s(dir.path());
    EXPECT_EQ(s.findText, QString(255, 'f'));
    EXPECT_EQ(s.searchFlags, 5u);
    // Bits 30 and 31 survive the round trip.
    EXPECT_EQ(s.editorMask, 0xC0000000u);

    // Another instance writes meanwhile; the exit-time keys overwrite it.
    IniFile(path).WriteString("SEARCH", "FindText", "other");
    // The value set in memory wins over the value another instance wrote to the file. The spaces
    // around the needle must be stored and read back untouched.
    s.findText = " needle ";
    s.replaceText = "repl";
    s.searchFlags = 9;
    s.SetMask(mask::WordWrap, true);
    s.SaveSearch();
    AppSettings again(dir.path());
    EXPECT_EQ(again.findText, " needle ");
    EXPECT_EQ(again.replaceText, "repl");
    EXPECT_EQ(again.searchFlags, 9u);
    EXPECT_EQ(again.editorMask, 0xC0000000u | mask::WordWrap);
    // EditorMask is stored as a signed decimal, so a word with bit 31 set is written as a negative
    // number.
    EXPECT_EQ(IniFile(path).ReadString("EDITOR", "EditorMask"), QString::number(int(again.editorMask)));
}

// A FILTER line without "=" comes back whole through ReadSection. ReadInt and ReadString match
// sections and keys whatever their case, and a missing key returns the given default. A second
// instance sees the writes, so they reach the file at once.
TEST(AppSettings, GeneralReadWriteAndFilterSection)
{
    QTemporaryDir dir;
    WriteIni(dir, "[FILTER]\nText|*.txt\n");
    AppSettings s(dir.path());
    QStringList lines;
    ASSERT_TRUE(s.ReadSection("FILTER", lines));
    EXPECT_EQ(lines, QStringList{"Text|*.txt"});

    EXPECT_TRUE(s.WriteInt("UISTATE", "MainTabSize", 250));
    EXPECT_TRUE(s.WriteString("USER", "USER", "Ann"));
    EXPECT_EQ(s.ReadInt("uistate", "maintabsize", 210), 250);
    EXPECT_EQ(s.ReadString("USER", "COMPANY", "YourCompany"), "YourCompany");
    AppSettings other(dir.path());
    EXPECT_EQ(other.ReadString("user", "user"), "Ann");
}

// Stored colours keep red in the low byte: 255 is red, 65280 (0xFF00) is green and 16711680
// (0xFF0000) is blue. RefFromColor turns a QColor back into that form. ApplyPaneColours rebuilds
// the brushes, and only when passed true does it emit paneColoursChanged. The counter is static so
// that the lambda can reach it without capturing anything.
TEST(AppSettings, PaneColoursBecomeBrushes)
{
    QTemporaryDir dir;
    WriteIni(dir, "[EDITOR]\nTemplateBack=255\nFind1Back=65280\nFind2Back=16711680\n");
    AppSettings s(dir.path());
    EXPECT_EQ(s.templateBrush.color(), QColor(255, 0, 0));
    EXPECT_EQ(s.find1Brush.color(), QColor(0, 255, 0));
    EXPECT_EQ(s.find2Brush.color(), QColor(0, 0, 255));

    static int repaints = 0;
    QObject::connect(&s, &AppSettings::paneColoursChanged, [] { ++repaints; });
    s.find1Back = AppSettings::RefFromColor(QColor(1, 2, 3));
    s.ApplyPaneColours(false);
    EXPECT_EQ(repaints, 0);
    s.ApplyPaneColours(true);
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(s.find1Brush.color(), QColor(1, 2, 3));
}

// On a UTF-8 locale with no code page named, new documents are UTF-8
// without mark unless the settings choose otherwise.
TEST(AppSettings, Utf8LocaleMakesNewDocumentsUtf8)
{
    // Building AppSettings sets the process code page (see CodePageKeyOverridesTheLocale), so the
    // code page is saved along with the locale variables and restored afterwards.
    const QByteArray saved[3] = {qgetenv("LC_ALL"), qgetenv("LC_CTYPE"), qgetenv("LANG")};
    const int savedCodePage = cp::ProcessCodePage();
    struct Case {
        const char* lcAll; const char* lang; const char* ini; bool utf8System; int defaultEncoding;
    } cases[] = {
        {"", "en_US.UTF-8", "", true, 4},
        {"", "de_DE.utf8", "", true, 4},
        {"", "C.UTF-8", "DefaultEncoding=0\n", true, 0},   // the user's choice stands
        {"", "C.UTF-8", "CodePage=1251\n", false, 0},      // a legacy code page is named
        {"", "C.UTF-8", "CodePage=99999\n", true, 4},      // an unknown one is ignored
        {"", "en_US.ISO-8859-1", "", false, 0},
        {"", "", "", false, 0},                           // no locale: ASCII
        {"C", "en_US.UTF-8", "", false, 0},               // LC_ALL wins
        {"ru_RU.UTF-8", "C", "DefaultEncoding=3\n", true, 3},
    };
    // LC_CTYPE is cleared in every case so that only LC_ALL and LANG decide the locale. The cases
    // show that a set LC_ALL wins over LANG.
    for (const Case& c : cases) {
        qputenv("LC_ALL", c.lcAll);
        qunsetenv("LC_CTYPE");
        qputenv("LANG", c.lang);
        QTemporaryDir dir;
        WriteIni(dir, QByteArray("[EDITOR]\n") + c.ini);
        AppSettings s(dir.path());
        EXPECT_EQ(s.utf8System, c.utf8System) << c.lcAll << " " << c.lang << " " << c.ini;
        EXPECT_EQ(s.defaultEncoding, c.defaultEncoding) << c.lcAll << " " << c.lang << " " << c.ini;
    }
    const char* names[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (int i = 0; i < 3; ++i) {
        // isNull tells an unset variable from one set to an empty value, so each variable is
        // restored to the state it was in before the test.
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
    cp::SetProcessCodePage(savedCodePage);
}

TEST(AppSettings, CodePageKeyOverridesTheLocale)
{
    const int before = cp::ProcessCodePage();
    // An unknown or zero CodePage leaves the process code page as it was. Here that is the 932 set
    // by the case before, so the order of the cases matters.
    struct Case { const char* value; int expected; } cases[] = {
        {"1251", 1251}, {"932", 932}, {"12345", 932} /* unknown: ignored */, {"0", 932},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        WriteIni(dir, QByteArray("[EDITOR]\nCodePage=") + c.value + "\n");
        AppSettings s(dir.path());
        EXPECT_EQ(s.codePage, c.expected) << c.value;
        EXPECT_EQ(cp::ProcessCodePage(), c.expected) << c.value;
    }
    cp::SetProcessCodePage(before);
}

} // namespace

namespace {

// The first run starts from the shipped defaults; a settings file that
// already exists (even an empty one) is left exactly as it is.
TEST(AppSettings, FirstRunSeedsFromShippedDefaults)
{
    // The shipped defaults are copied into a temporary folder that stands in as the program
    // folder, so the default-constructed AppSettings below reads its settings from there.
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(QStringLiteral(SV_SOURCE_DIR "/data/scrivlet.default.ini"),
                            dir.filePath("scrivlet.default.ini")));
    paths::OverrideProgramDir(dir.path());
    {
        AppSettings fresh;
        EXPECT_TRUE(fresh.Mask(mask::SyntaxHighlight));
        EXPECT_TRUE(fresh.Mask(mask::LineNumbers));
        EXPECT_EQ(fresh.defaultEncoding, 4);  // new documents are UTF-8 without mark
        // A double click in the file pane opens text in the editor and hands
        // documents, pictures and archives to their own programs.
        EXPECT_TRUE(fresh.Mask(mask::FilePaneBlackList));
        EXPECT_TRUE(fresh.filePaneExtensions.contains(QStringLiteral("*.pdf")));
        QStringList filters;
        EXPECT_TRUE(fresh.ReadSection("FILTER", filters));
        // Seeding writes scrivlet.ini, so the next start reads that file rather than the defaults.
        EXPECT_TRUE(QFile::exists(dir.filePath("scrivlet.ini")));
        // Font schemes to choose from, on a font every system has: the
        // pale green the editor is known for, a light and a dark one.
        EXPECT_EQ(fresh.Get(setting::FontCurSel), 1);
        QStringList schemes;
        // Preset slots run from 1 to kFontPresets, and empty slots are skipped.
        for (int n = 1; n <= setting::kFontPresets; ++n)
            if (!fresh.ReadString("FONT", QString::number(n)).isEmpty())
                schemes << fresh.ReadString("FONT", QString::number(n));
        ASSERT_GE(schemes.size(), 3);
        for (const QString& scheme : schemes)
            EXPECT_TRUE(scheme.startsWith("font:Monospace,")) << scheme.toStdString();
        EXPECT_TRUE(schemes.filter("back:#1E1E1E").size() == 1) << "a dark scheme";
    }
    // An empty file counts as existing: nothing is seeded, editorMask stays 0, and the file keeps
    // a size of 0.
    WriteIni(dir, "");
    {
        AppSettings existing;
        EXPECT_EQ(existing.editorMask, 0u);
        EXPECT_EQ(QFile(dir.filePath("scrivlet.ini")).size(), 0);
    }
    // Passing an empty path ends the override, so later tests use the real program folder again.
    paths::OverrideProgramDir(QString());
}

} // namespace

namespace {

// Declared keys: hand-edited values the declaration corrects, and writes
// that store what the next start reads unchanged.
TEST(AppSettings, DeclaredKeysNormaliseOnReadAndWrite)
{
    // Each case gives a hand-written value and what the declaration turns it into. For example,
    // MruSize 1 reads as 2, 900 as 16 and 9 as 9, while HighLightColor above 0xFFFFFF or below 0
    // reads as 0xFFFFFF.
    const struct { const setting::IntSetting* key; int stored; int read; } cases[] = {
        {&setting::MruSize, 1, 2},          {&setting::MruSize, 900, 16},      {&setting::MruSize, 9, 9},
        {&setting::FontCurSel, 0, 1},       {&setting::FontCurSel, 11, 1},     {&setting::HighLightColor, -1, 0xFFFFFF},
        {&setting::HighLightColor, 0x1000000, 0xFFFFFF}, {&setting::LastUpdate, -4, 0},
        {&setting::FilePaneViewMode, 9, 3}, {&setting::TabSize, 264, 8},       {&setting::LineTransparent, 356, 100},
        {&setting::EncodeTypeIndex, -1, 0}, {&setting::FindInFilesMaxKiB, 0, 1024}, {&setting::MainTabSize, -5, 210},
        {&setting::WindowShowCmd, 1000, 1}, {&setting::WindowLeft, 1 << 20, 0},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        WriteIni(dir, QByteArray("[") + c.key->section + "]\n" + c.key->key + "=" + QByteArray::number(c.stored) + "\n");
        AppSettings s(dir.path());
        EXPECT_EQ(s.Get(*c.key), c.read) << c.key->key << "=" << c.stored;
        // What a write stores is what the next start uses.
        s.Set(*c.key, c.stored);
        // Set is passed the raw stored value, but the file then holds the corrected one, read here
        // without the declaration through ReadInt.
        EXPECT_EQ(AppSettings(dir.path()).ReadInt(c.key->section, c.key->key, -99), c.read) << c.key->key;
    }
    QTemporaryDir dir;
    AppSettings s(dir.path());
    // The field in memory is corrected the same way as on reading: 256 becomes 4.
    s.Set(setting::TabSize, 256);
    EXPECT_EQ(s.tabSize, 4) << "the field in memory follows the write";
    s.Set(setting::LineEdgePos, 120);
    EXPECT_EQ(s.lineEdgePos, 120);
    EXPECT_EQ(s.Get(setting::UserName), "YourName");
}

// Outside a batch, every write emits settingsChanged at once. While a SettingsBatch exists,
// changes are gathered and announced as one SettingChanges when it is destroyed.
TEST(AppSettings, ChangesAreAnnouncedOncePerBatchWithTheMaskBitsThatMoved)
{
    QTemporaryDir dir;
    AppSettings s(dir.path());
    QList<SettingChanges> heard;
    QObject::connect(&s, &AppSettings::settingsChanged, [&](const SettingChanges& c) { heard.append(c); });

    s.Set(setting::TabSize, 8);
    ASSERT_EQ(heard.size(), 1) << "outside a batch every write is announced";
    EXPECT_TRUE(heard[0].Has(setting::TabSize));
    EXPECT_FALSE(heard[0].Has(setting::IndentSize));

    heard.clear();
    {
        const SettingsBatch batch(s);
        s.SetMask(mask::WordWrap, true);
        s.SetMask(mask::MinimiseToTray, true);
        s.SaveOptions();
        // The MinimiseToTray bit ends the batch as it started, yet it is still reported, because
        // the gathered changes record each bit that changed during the batch.
        s.SetMask(mask::MinimiseToTray, false);   // back as it was saved
        s.SaveOptions();
        s.Set(setting::IndentSize, 2);
        s.WriteSection("FILTER", {"Text|*.txt"});
        s.WriteString("font", "3", "font:Mono");
        EXPECT_TRUE(heard.isEmpty());
    }
    ASSERT_EQ(heard.size(), 1);
    const SettingChanges& c = heard[0];
    EXPECT_TRUE(c.HasMask(mask::WordWrap));
    EXPECT_TRUE(c.HasMask(mask::MinimiseToTray)) << "it changed within the batch";
    EXPECT_FALSE(c.HasMask(mask::LineNumbers));
    EXPECT_TRUE(c.Has(setting::IndentSize));
    EXPECT_TRUE(c.HasSection("FILTER"));
    EXPECT_TRUE(c.HasKey("FONT", "3")) << "sections and keys match whatever their case";
    EXPECT_FALSE(c.HasSection("FAVORITE"));

    heard.clear();
    // Saving an unchanged mask still emits one announcement, but its maskBits are 0.
    s.SaveOptions();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].maskBits, 0u) << "saving an unchanged word moves no bit";
}

} // namespace
