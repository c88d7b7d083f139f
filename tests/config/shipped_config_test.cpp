// The configuration shipped in data/properties: every file parses, every
// language resolves to a real lexer, and the well-known files pick the right
// language.
#include <gtest/gtest.h>

#include <Qsci/qsciscintillabase.h>
#include <QDir>
#include <QFile>
#include <set>

#include "config/LanguageConfig.h"

namespace {

// SV_SOURCE_DIR comes from the build, and every test here reads the shipped files from this
// folder.
const std::string kPropertiesDir = std::string(SV_SOURCE_DIR) + "/data/properties";

struct Shipped : ::testing::Test {
    static LanguageConfig& Config()
    {
        // These are function-local statics, so the files load once, on the first call. Every later
        // test shares the same configuration and must only read it.
        static LanguageConfig cfg;
        static bool loaded = cfg.Load(kPropertiesDir);
        // This is checked on every call, so each test that uses the configuration reports a failed
        // load.
        EXPECT_TRUE(loaded);
        return cfg;
    }
};

int IndexOf(const LanguageConfig& cfg, const std::string& name)
{
    for (int i = 0; i < cfg.LanguageCount(); ++i)
        if (cfg.Language(i).name == name)
            return i;
    return -1;
}

} // namespace

TEST_F(Shipped, EveryFileIsImportedAndFitsTheReadBuffer)
{
    LanguageConfig& cfg = Config();
    // importedFiles holds full paths and leaves unused slots empty, so only the base names of
    // filled slots are gathered.
    std::set<std::string> imported;
    for (const std::string& f : cfg.importedFiles)
        if (!f.empty())
            imported.insert(QFileInfo(QString::fromStdString(f)).fileName().toStdString());
    const QStringList files = QDir(QString::fromStdString(kPropertiesDir)).entryList({"*.properties"}, QDir::Files);
    for (const QString& f : files) {
        // LoadFile reads at most 60000 bytes of a file and drops the rest, so a shipped file of
        // that size would silently lose its last keys.
        EXPECT_LT(QFileInfo(QDir(QString::fromStdString(kPropertiesDir)), f).size(), 60000) << f.toStdString();
        // The dark scheme's file is read into a set of its own, not imported.
        if (f == "dark.properties")
            EXPECT_GT(cfg.darkProps.Size(), 0u);
        else if (f != "root.properties")
            EXPECT_TRUE(imported.count(f.toStdString())) << f.toStdString() << " is never imported";
    }
}

TEST_F(Shipped, EveryLanguageHasPatternsAndALexerThatResolves)
{
    LanguageConfig& cfg = Config();
    EXPECT_GE(cfg.LanguageCount(), 40);
    // Text must come first because LanguageForFile answers 0 for any file that no pattern matches.
    EXPECT_EQ(cfg.Language(0).name, "Text");
    QsciScintillaBase sci;
    std::set<std::string> names;
    for (int i = 0; i < cfg.LanguageCount(); ++i) {
        const LanguageEntry& e = cfg.Language(i);
        // insert gives false in second when the name is already in the set, which marks a
        // duplicate.
        EXPECT_TRUE(names.insert(e.name).second) << "duplicate " << e.name;
        EXPECT_FALSE(e.patterns.empty()) << e.name;
        // The fallback entry must stay without a lexer, and the remaining checks apply only to the
        // later entries.
        if (i == 0) {
            EXPECT_EQ(e.lexer, "");
            continue;
        }
        ASSERT_FALSE(e.lexer.empty()) << e.name;
        sci.SendScintilla(QsciScintillaBase::SCI_SETLEXERLANGUAGE, 0UL, e.lexer.c_str());
        // Scintilla answers 1, its null lexer, when the name given to SCI_SETLEXERLANGUAGE is not
        // one it knows.
        EXPECT_NE(sci.SendScintilla(QsciScintillaBase::SCI_GETLEXER), 1L) << e.name << " lexer " << e.lexer;
        // Every language with a lexer colours something: it has styles of its own.
        EXPECT_FALSE(cfg.props.LookupExpanded("style." + e.lexer + ".1").empty() &&
                     cfg.props.LookupExpanded("style." + e.lexer + ".2").empty()) << e.name;
        // Its own patterns pick it (no earlier language claims them).
        const std::string first = e.patterns.substr(0, e.patterns.find(';'));
        // A pattern with a leading "*" gets a stem, so "*.py" becomes "sample.py", while a full
        // name such as "Makefile" is used as it stands.
        const std::string sample = first[0] == '*' ? "sample" + first.substr(1) : first;
        // LanguageForFile returns the earliest matching entry, so this fails when an earlier
        // language also claims the same pattern.
        EXPECT_EQ(cfg.LanguageForFile(sample), i) << e.name << " " << sample;
    }
}

TEST_F(Shipped, MenuListsEveryLanguageNamedInTheFiles)
{
    // A language whose "file.patterns." key is misspelt would silently vanish.
    LanguageConfig& cfg = Config();
    // An empty file name still expands the "$(...)" references inside the menu text, giving the
    // same list the table is built from.
    const std::string menu = cfg.props.LookupByFileExpanded("menu.language", "");
    std::vector<std::string> named;
    size_t from = 0;
    for (int field = 0;; ++field) {
        const size_t bar = menu.find('|', from);
        if (bar == std::string::npos)
            break;
        // Even fields are names and odd fields are patterns, and a name starting with "#" is
        // hidden. For "Text|*.txt|#Old|x|" only "Text" is kept.
        if (field % 2 == 0 && menu[from] != '#')
            named.push_back(menu.substr(from, bar - from));
        from = bar + 1;
    }
    const auto items = cfg.BuildLanguageMenu();
    // BuildLanguageMenu leaves out entries whose patterns resolve to nothing, so equal sizes show
    // that every named language found its patterns.
    ASSERT_EQ(items.size(), named.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].text, named[i]);
        EXPECT_EQ(items[i].id, 701 + static_cast<int>(i));
    }
}

TEST_F(Shipped, WellKnownFiles)
{
    LanguageConfig& cfg = Config();
    struct Case { const char* file; const char* language; const char* lexer; };
    // Files that no pattern claims, such as "README" or "/etc/environment", fall back to entry 0,
    // Text, whose lexer is empty.
    const Case cases[] = {
        {"MAIN.C", "C / C++", "cpp"},      {"x/widget.hpp", "C / C++", "cpp"},
        {"app.py", "Python", "python"},     {"index.html", "HTML / PHP", "hypertext"},
        {"page.php", "HTML / PHP", "hypertext"}, {"README.md", "Markdown", "markdown"},
        {"Makefile", "Makefile", "makefile"}, {"CMakeLists.txt", "CMake", "cmake"},
        {"pom.xml", "XML", "xml"},          {"run.sh", "Shell", "bash"},
        {"notes.txt", "Text", ""},          {"README", "Text", ""},
        {"main.rs", "Rust", "rust"},        {"app.ts", "TypeScript", "cpp"},
        // Shell start-up files and build scripts without a ".sh" suffix.
        {"/etc/bash.bashrc", "Shell", "bash"}, {"/home/u/.profile", "Shell", "bash"},
        {".bash_aliases", "Shell", "bash"}, {"PKGBUILD", "Shell", "bash"},
        {"/etc/skel/.bashrc", "Shell", "bash"}, {"root.bashrc", "Shell", "bash"},
        {".bash_logout", "Shell", "bash"},  {".zprofile", "Shell", "bash"},
        {"/etc/profile", "Shell", "bash"},  {"/etc/environment", "Text", ""},
        {"kernel.c", "C / C++", "cpp"},     {"kernel.h", "C / C++", "cpp"},
    };
    for (const Case& c : cases) {
        const int i = cfg.LanguageForFile(c.file);
        EXPECT_EQ(cfg.Language(i).name, c.language) << c.file;
        EXPECT_EQ(cfg.Language(i).lexer, c.lexer) << c.file;
    }
    EXPECT_GE(IndexOf(cfg, "JSON"), 0);
}

TEST_F(Shipped, PerFileKeysAndExportDefaults)
{
    LanguageConfig& cfg = Config();
    const PropSetFile& p = cfg.props;
    // The spaces around the word make it match a whole entry of the space-separated keyword list,
    // not part of a longer word.
    EXPECT_NE(p.LookupByFileExpanded("keywords.", "a.cpp").find(" class "), std::string::npos);
    // C has its own words; the language's first pattern (documents without
    // a name) answers with the C++ ones.
    EXPECT_EQ(p.LookupByFileExpanded("keywords.", "a.c").find(" class "), std::string::npos);
    EXPECT_NE(p.LookupByFileExpanded("keywords.", "a.c").find(" struct "), std::string::npos);
    // A document without a name is looked up by its language's first pattern. Since "*" matches
    // any text, "*.cpp" picks the "*.cpp" keys.
    EXPECT_NE(p.LookupByFileExpanded("keywords.", "*.cpp").find(" class "), std::string::npos);
    EXPECT_EQ(p.LookupInt("lexer.cpp.track.preprocessor", -1), 0);
    EXPECT_NE(p.LookupByFileExpanded("keywords.", "a.py").find("lambda"), std::string::npos);
    // No "$(" may remain, which shows that every reference in the Python words was resolved.
    EXPECT_EQ(p.LookupByFileExpanded("keywords.", "a.py").find("$("), std::string::npos);
    EXPECT_EQ(p.LookupByFileExpanded("api.", "a.c"), "c.api");
    EXPECT_EQ(p.Lookup("comment.block.cpp"), "//");
    EXPECT_EQ(p.Lookup("comment.block.python"), "#");
    EXPECT_EQ(p.LookupInt("export.html.wysiwyg", -1), 1);
    EXPECT_EQ(p.LookupInt("export.rtf.tabsize", -1), 0);
    EXPECT_EQ(p.LookupExpanded("export.pdf.font"), "Helvetica");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(kPropertiesDir + "/c.api")));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(kPropertiesDir + "/python.api")));
    // Style values expand completely.
    for (const auto& kv : p.Entries())
        if (kv.first.rfind("style.", 0) == 0)
            EXPECT_EQ(p.LookupExpanded(kv.first).find("$("), std::string::npos) << kv.first;
}
