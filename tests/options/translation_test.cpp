/*
 * Exercises the translation reader mui::Translation and the functions that install a translation
 * at start. A shared sample with a menu group, a dialog group and a string group, including
 * escapes and malformed entries, is either loaded directly or written into a temporary language
 * folder with another language id. The tests then check lookups, how texts are applied to menus
 * and dialogs by position, command id and object name, the encoding table, the rejection of
 * broken, damaged or deeply nested input, and how the language is read from a file's beginning.
 * The InstalledTranslation fixture gives each of its tests fresh settings and uninstalls the
 * translation afterwards.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "config/AppSettings.h"
#include "in_child.h"
#include "config/StringTable.h"
#include "options/Translation.h"
#include "platform/CodePage.h"

namespace {

// Menu 0 item 1 stands for the menu-bar entry at position 1, and its child item 2 for the submenu
// at index 2 of that popup; ids 100 and 209 are command ids. The "bad" id in menu 4 and the
// strings without an id or with "x1" are the malformed entries the reader must skip. Dialog 8 has
// no name attribute, while dialog 9 has one.
const QByteArray kSample = R"(<?xml version="1.0" encoding="utf-8"?>
<Scrivlet>
 <mui langid="1031">
  <menugroup>
   <menu id="0">
    <item id="1" name="&amp;Bearbeiten">
     <item id="100" name="&amp;Neu"/>
     <item id="2" name="Zeile">
      <item id="209" name="Zeile ausschneiden"/>
     </item>
    </item>
   </menu>
   <menu id="4">
    <item id="202" name="Ausschneiden"/>
    <item id="bad" name="kaputt"/>
   </menu>
  </menugroup>
  <dialoggroup>
   <dialog id="0"><item id="1" name="OK!"/><item id="2" name="Abbrechen"/></dialog>
   <dialog id="8"><item id="100" name="&amp;Anwenden"/></dialog>
   <dialog id="9" name="Symbol suchen"><item id="120" name="Zwei\nZeilen"/></dialog>
  </dialoggroup>
  <stringgroup>
   <item id="1067" name="Neustart nötig"/>
   <item id="1045" name="a\xb\\c\td"/>
   <item name="ohne id"/>
   <item id="x1" name="kaputte id"/>
  </stringgroup>
 </mui>
</Scrivlet>
)";

TEST(Translation, ReadsGroupsEscapesAndSkipsMalformedEntries)
{
    mui::Translation t;
    ASSERT_TRUE(t.LoadText(kSample));
    EXPECT_EQ(t.LanguageId(), 1031);
    // The code page comes from the utf-8 declaration on the sample's first line.
    EXPECT_EQ(t.CodePage(), 65001);
    EXPECT_EQ(t.String(1067), QString::fromUtf8("Neustart nötig"));
    // \x keeps both characters, \\ gives one backslash, \t a tab.
    EXPECT_EQ(t.String(1045), QStringLiteral("a\\xb\\c\td"));
    // found starts true, so the check proves the lookup clears it for an id the file does not
    // have.
    bool found = true;
    t.String(1046, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(t.DialogTitle(9), QStringLiteral("Symbol suchen"));
    // Dialog 8 has no name attribute, so it has no title.
    EXPECT_TRUE(t.DialogTitle(8).isEmpty());
}

TEST(Translation, EncodingTable)
{
    // Names match regardless of case; an unknown name, a near miss such as windows-1259 and the
    // empty name each give 0.
    const struct { const char* name; int cp; } cases[] = {
        {"windows-1250", 1250}, {"WINDOWS-1258", 1258}, {"windows-1259", 0}, {"big5", 950},
        {"GB2312", 936}, {"shift_jis", 932}, {"euc-kr", 51949}, {"tis-620", 874},
        {"iso-8859-8", 28598}, {"utf-8", 65001}, {"latin1", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mui::CodePageForEncoding(QString::fromLatin1(c.name)), c.cp) << c.name;
}

TEST(Translation, CodePageFromDeclarationOrSystem)
{
    // The process code page is saved and set to 1252 so that the undeclared file below is read
    // with a known code page; it is restored before the next load, which declares its own
    // encoding.
    const int saved = cp::ProcessCodePage();
    cp::SetProcessCodePage(1252);
    mui::Translation t;
    // No declaration: the system code page reads the bytes.
    ASSERT_TRUE(t.LoadText("<Scrivlet><mui><stringgroup><item id=\"1\" name=\"caf\xe9\"/></stringgroup></mui></Scrivlet>"));
    EXPECT_EQ(t.CodePage(), 1252);
    EXPECT_EQ(t.String(1), QString::fromUtf8("café"));
    cp::SetProcessCodePage(saved);
    ASSERT_TRUE(t.LoadText("<?xml version=\"1.0\" encoding=\"gb2312\"?><Scrivlet><mui><stringgroup>"
                           "<item id=\"1\" name=\"\xd6\xd0\xce\xc4\"/></stringgroup></mui></Scrivlet>"));
    EXPECT_EQ(t.CodePage(), 936);
    EXPECT_EQ(t.String(1), QString::fromUtf8("中文"));
    // A name that is not valid in its code page gives an empty text.
    ASSERT_TRUE(t.LoadText("<?xml version=\"1.0\" encoding=\"utf-8\"?><Scrivlet><mui><stringgroup>"
                           "<item id=\"1\" name=\"bad\xff\"/></stringgroup></mui></Scrivlet>"));
    // found starts false: the entry exists and is reported as found, but its text decodes to
    // empty.
    bool found = false;
    EXPECT_TRUE(t.String(1, &found).isEmpty());
    EXPECT_TRUE(found);
}

TEST(Translation, RejectsWrongRootAndBrokenXml)
{
    mui::Translation t;
    // Covers empty input, an unclosed root, a wrong root, a root without mui, an unclosed mui and
    // an unterminated attribute. The same object is reused, so each failure must also leave it
    // unloaded.
    for (const char* text : {"", "<Scrivlet>", "<Other><mui/></Other>", "<Scrivlet/>", "<Scrivlet><mui>",
                             "\xef\xbb\xbf<Scrivlet><mui id=\"</Scrivlet>"}) {
        EXPECT_FALSE(t.LoadText(text)) << text;
        EXPECT_FALSE(t.IsLoaded());
    }
}

TEST(Translation, SurvivesRandomDamage)
{
    // Flipped, cut and repeated bytes of a real file: the reader either
    // takes the file or rejects it, and lookups stay safe.
    QRandomGenerator rng(21);
    for (int round = 0; round < 400; ++round) {
        QByteArray data = kSample;
        // One to eight edits per round, each one overwriting a byte, cutting the data at a
        // position, or inserting a copy of up to 39 bytes taken from that same position.
        const int edits = 1 + rng.bounded(8);
        for (int e = 0; e < edits; ++e) {
            const int pos = rng.bounded(data.size());
            switch (rng.bounded(3)) {
            case 0: data[pos] = char(rng.bounded(256)); break;
            case 1: data.truncate(pos); break;
            default: data.insert(pos, data.mid(pos, rng.bounded(40))); break;
            }
            // Stops once nothing is left, since the next position would be drawn from an empty
            // range.
            if (data.isEmpty())
                break;
        }
        mui::Translation t;
        // Results are ignored: the check is that loading, and applying whatever did load, does not
        // crash.
        if (t.LoadText(data)) {
            t.String(1067);
            QMenuBar bar;
            bar.addMenu("a")->addAction("b");
            t.TranslateMenuBar(&bar);
            QDialog d;
            t.TranslateDialog(&d, 9);
        }
    }
}

TEST(Translation, MainMenuByPositionAndCommand)
{
    mui::Translation t;
    ASSERT_TRUE(t.LoadText(kSample));
    // Entry 0 "&File" has no item in the sample, while entry 1 "&Edit" matches item 1. In the Edit
    // popup, index 0 is command 300, 1 a separator, 2 the Line submenu and 3 command 100.
    QMenuBar bar;
    QMenu* file = bar.addMenu("&File");
    QMenu* edit = bar.addMenu("&Edit");
    edit->addAction("x")->setData(300);
    edit->addSeparator();
    QMenu* line = edit->addMenu("&Line");
    line->addAction("Cut &Line")->setData(209);
    edit->addAction("&New")->setData(100);
    file->addAction("&New")->setData(100);
    t.TranslateMenuBar(&bar);
    EXPECT_EQ(bar.actions()[0]->text(), "&File");
    EXPECT_EQ(bar.actions()[1]->text(), "&Bearbeiten");
    EXPECT_EQ(bar.actions()[1]->menu(), edit) << "the popup is kept";
    // Command 100 is found under entry 1 whatever its index, while the separator still counts
    // toward the index 2 that matches the submenu.
    EXPECT_EQ(edit->actions()[3]->text(), "&Neu");
    EXPECT_EQ(file->actions()[0]->text(), "&New") << "only the popup under entry 1";
    EXPECT_EQ(line->menuAction()->text(), "Zeile");
    EXPECT_EQ(line->actions()[0]->text(), "Zeile ausschneiden");

    QMenu popup;
    popup.addAction("Cu&t")->setData(202);
    // Menu 4 is matched by command only; its entry with id "bad" is ignored.
    t.TranslateMenu(&popup, 4);
    EXPECT_EQ(popup.actions()[0]->text(), "Ausschneiden");
}

TEST(Translation, DialogWithoutNameKeepsTitleButTranslatesControls)
{
    mui::Translation t;
    ASSERT_TRUE(t.LoadText(kSample));
    QDialog d;
    d.setWindowTitle("Options");
    // Object names carry the control ids: 1 and 2 are standard buttons whose texts come from
    // dialog 0, and 100 belongs to dialog 8.
    auto* ok = new QPushButton("OK", &d);
    ok->setObjectName("1");
    auto* cancel = new QPushButton("Cancel", &d);
    cancel->setObjectName("2");
    auto* apply = new QPushButton("Apply", &d);
    apply->setObjectName("100");
    auto* label = new QLabel("keep", &d);
    label->setObjectName("1");
    t.TranslateDialog(&d, 8);
    EXPECT_EQ(d.windowTitle(), "Options");
    EXPECT_EQ(ok->text(), "OK!");
    EXPECT_EQ(cancel->text(), "Abbrechen");
    EXPECT_EQ(apply->text(), "&Anwenden");
    EXPECT_EQ(label->text(), "keep") << "standard ids rename buttons only";

    // Dialog 9 has a name, so the title changes, and the \n escape in its item becomes a real
    // newline.
    QDialog other;
    auto* edit = new QLabel("x", &other);
    edit->setObjectName("120");
    t.TranslateDialog(&other, 9);
    EXPECT_EQ(other.windowTitle(), "Symbol suchen");
    EXPECT_EQ(edit->text(), "Zwei\nZeilen");
}

// Each test gets a temporary folder with an empty language subfolder and its own settings stored
// there; SetUp makes the subfolder before the settings are created.
class InstalledTranslation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("language"));
        settings = std::make_unique<AppSettings>(dir.path());
        scoped = std::make_unique<ScopedSettings>(*settings);
    }
    // Uninstalls the translation so that its strings do not reach the built-in lookups of the next
    // test.
    void TearDown() override { mui::Uninstall(); }
    void Write(const QString& name, const QByteArray& langid)
    {
        QFile f(dir.filePath("language/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Copies the sample with its language id replaced, so the written files differ only in
        // language.
        f.write(QByteArray(kSample).replace("1031", langid));
    }
    QTemporaryDir dir;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ScopedSettings> scoped;
};

TEST_F(InstalledTranslation, ChoosesFileBySystemLanguageAndRemembersIt)
{
    // aaa.xml is listed first but has another language; .hidden.xml matches too, yet the
    // remembered name must be match.xml, so hidden files are not candidates.
    Write("aaa.xml", "9999");
    Write("match.xml", QByteArray::number(mui::SystemLanguageId()));
    Write(".hidden.xml", QByteArray::number(mui::SystemLanguageId()));
    EXPECT_TRUE(mui::InstallFromSettings());
    EXPECT_EQ(settings->ReadString("EDITOR", "MUI"), "match.xml");
    EXPECT_EQ(LoadUiString(str::NeedRestart), QString::fromUtf8("Neustart nötig"));
    // The sample has no text for this id, so a non-empty result shows that ids the translation
    // lacks fall back to the built-in text.
    EXPECT_EQ(LoadUiString(str::FileDoesNotExist).isEmpty(), false);
}

TEST_F(InstalledTranslation, NoMatchingFileKeepsBuiltInTextsAndSettingEmpty)
{
    // Only a file with another language exists, so nothing is installed and the setting is not
    // written.
    Write("other.xml", "9999");
    EXPECT_FALSE(mui::InstallFromSettings());
    EXPECT_TRUE(settings->ReadString("EDITOR", "MUI").isEmpty());
    EXPECT_EQ(LoadUiString(str::NeedRestart), "Need restart scrivlet");
}

TEST_F(InstalledTranslation, NamedFileMissingOrBrokenFallsBack)
{
    // A name with no file, a file that does not parse, a path out of the language folder and
    // "Default" each leave the built-in texts. broken.xml is rewritten on every round, so it is
    // present whatever name is set.
    for (const char* name : {"missing.xml", "broken.xml", "../escape.xml", "Default"}) {
        QFile f(dir.filePath("language/broken.xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<Scrivlet><mui>");
        f.close();
        settings->WriteString("EDITOR", "MUI", name);
        EXPECT_FALSE(mui::InstallFromSettings()) << name;
        EXPECT_EQ(LoadUiString(str::NeedRestart), "Need restart scrivlet");
    }
}

// Translations nested deep (through comments or attribute values that hide
// the nesting from a naive count) are refused without parsing: the parser
// recurses once per level and would overflow the stack.
TEST(Translation, DeepNestingIsRefused)
{
    const QByteArray head = "<Scrivlet><mui langid=\"1031\"><stringgroup>";
    for (const QByteArray& piece : {QByteArray("<a x=\"/>\">"), QByteArray("<a><!-- </a> -->")}) {
        // 300000 levels, where each piece hides its nesting from a count that looks only for "/>"
        // or "</a>".
        const QByteArray xml = head + piece.repeated(300000);
        // The load runs through testutil::InChild with a limit of 20, and the lambda reports true
        // only when the load is refused.
        EXPECT_TRUE(testutil::InChild([&] { return !mui::Translation().LoadText(xml); }, 20)) << piece.constData();
    }
    // The shallow sample still loads.
    EXPECT_TRUE(mui::Translation().LoadText(kSample));
}

TEST(Translation, LanguageFromTheBeginningOfTheFile)
{
    // head is the start of a file, known says whether that start decides the language, and id is
    // the expected result. The sample's first 120 bytes already hold the mui tag. A comment and
    // declaration before the root, another attribute before langid, and spaces around "=" or
    // inside the value still decide it, while a wrong root or a root without a language decides it
    // as 0.
    struct Case { QByteArray head; bool known; int id; } cases[] = {
        {kSample, true, 1031},
        {kSample.left(120), true, 1031},
        {"<?xml version=\"1.0\"?>\n<!-- note <x> --><Scrivlet>\n <mui id='7' langid = ' 2052 '>", true, 2052},
        {"<Other><mui langid=\"1031\">", true, 0},
        {"<Scrivlet/>", true, 0},
        {"<Scrivlet></Scrivlet>", true, 0},
        {"<Scrivlet><mui>", true, 0},
        // Undecided: the whole file is parsed instead.
        {"<Scrivlet><other/><mui langid=\"1031\">", false, 0},
        {"<Scrivlet><mui langid=\"&#49;031\">", false, 0},
        {"<Scrivlet><mui langid=\"10", false, 0},
        {"<?xml version=\"1.0\"", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        // known starts at the opposite of the expected value, so each case proves that it is
        // written.
        bool known = !c.known;
        EXPECT_EQ(mui::HeaderLanguageId(c.head, &known), c.id) << c.head.constData();
        EXPECT_EQ(known, c.known) << c.head.constData();
    }
}

// Whatever sits in the language folder, the start goes on: a deep file that
// is not the chosen language, a FIFO or a link to /dev/zero as the chosen
// file, a FIFO among the files listed for the automatic choice.
TEST_F(InstalledTranslation, PlantedFilesDoNotStopTheStart)
{
    const QByteArray system = QByteArray::number(mui::SystemLanguageId());
    {
        // The deep file names language 9999 at its start, which is not the system language.
        QFile deep(dir.filePath("language/deep.xml"));
        ASSERT_TRUE(deep.open(QIODevice::WriteOnly));
        deep.write("<Scrivlet><mui langid=\"9999\">" + QByteArray("<a x=\"/>\">").repeated(300000));
    }
    const QByteArray fifo = QFile::encodeName(dir.filePath("language/fifo.xml"));
    // A FIFO and a link to /dev/zero would block, or never end, if opened and read as plain files.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(dir.filePath("language/zero.xml")).constData()), 0);
    Write("zz.xml", system);

    // Automatic choice: every listed file is looked at; the matching one wins.
    EXPECT_TRUE(testutil::InChild([&] {
        // The matching file must win and be remembered even though the planted files sit in the
        // same folder.
        return mui::InstallFromSettings() && settings->ReadString("EDITOR", "MUI") == "zz.xml";
    }, 20));
    // A chosen file that cannot be read leaves the built-in texts.
    for (const char* name : {"fifo.xml", "zero.xml", "deep.xml"}) {
        settings->WriteString("EDITOR", "MUI", name);
        EXPECT_TRUE(testutil::InChild([&] { return !mui::InstallFromSettings(); }, 20)) << name;
    }
}

} // namespace
