#pragma once
// The one process-wide settings object: reads "scrivlet.ini" in the program
// directory, keeps the values the whole program consults, and offers the
// read/write operations every other module uses to store its own keys.
#include <QBrush>
#include <QColor>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "config/SettingKeys.h"

class IniFile;

// Bits of the option word "EditorMask" (bit 0 is the lowest).
namespace mask {
enum : uint32_t {
    AllowMultipleInstances = 1u << 0,
    MaximiseNewDocuments   = 1u << 1,
    ShowFullPath           = 1u << 2,
    StartWithBlankDocument = 1u << 3,
    TabsAtBottom           = 1u << 4,
    TabStripHidden         = 1u << 5,
    DoubleClickAreaShift   = 6,        // bits 6-7: 0 open dialog, 1 new document, 2 nothing
    DoubleClickAreaMask    = 3u << 6,
    CloseFindAfterFind     = 1u << 8,
    SyntaxHighlight        = 1u << 9,
    WordWrap               = 1u << 10,
    LineNumbers            = 1u << 11,
    ShowWhiteSpace         = 1u << 12,
    ShowLineEnds           = 1u << 13,
    IndentGuides           = 1u << 14,
    HighlightCurrentLine   = 1u << 15,
    LongLineEdge           = 1u << 16,
    EdgeAsLine             = 1u << 17,
    IndentCharsShift       = 18,       // bits 18-19: 0 properties, 1 spaces, 2 tabs
    IndentCharsMask        = 3u << 18,
    CurrentLineTranslucent = 1u << 20,
    AutoUpdate             = 1u << 21,
    DoubleClickTabCloses   = 1u << 22,
    NoTabDrag              = 1u << 23,
    MinimiseToTray         = 1u << 24,
    DontRememberFiles      = 1u << 25,
    SaveToFilePaneFolder   = 1u << 26,
    DoubleClickTabStripNew = 1u << 27,
    MdiButtonsInMenuBar    = 1u << 28,
    FilePaneBlackList      = 1u << 29,
};
}

// Bits of the search option word "SearchMask" (SEARCH section). The values
// are stored in the settings file and keep these positions.
namespace findflag {
enum : uint32_t {
    WholeWord          = 0x0001,
    MatchCase          = 0x0002,
    RegularExpression  = 0x0004,
    Forward            = 0x0008,   // clear: search backward (up)
    AllowEscapes       = 0x0010,   // expand backslash escapes in find and replace text
    Wrap               = 0x0020,   // wrap at the end (or start) of the document
    SelectedMatch      = 0x0040,   // the last find-next of the active view selected a match
    IncludeSubfolders  = 0x0080,
    RangeSelection     = 0x0100,   // replace range "Selection"
    RangeAllOpen       = 0x0200,   // replace range "All open file" (neither bit: "Current file")
    Pane2              = 0x0400,   // results go to "Find Result 2" (clear: pane 1)
    ClassicRegex       = 0x0800,   // regular expressions in the editing component's old syntax
};
}

// Options and texts of the Find, Replace and Find in Files dialogs: one
// record shared by all of them and by the find commands. flags, findText and
// replaceText are saved (SaveSearch); the rest lives for the session.
// Interface thread only: a Find in Files search works on its own copy of the
// texts and flags, and the counters are updated as its results arrive.
struct FindOptions {
    static constexpr int kMaxText = 255;       // find and replace texts, characters
    static constexpr int kMaxPathText = 259;   // filter and folder, characters

    uint32_t flags = findflag::Forward;   // the first search goes down
    QString findText;
    QString replaceText;
    int occurrences = 0;    // matches of the last (or running) Find in Files
    int files = 0;          // files with at least one match in it
    QString fileFilter;     // "Find type" of Find in Files
    QString folder;         // "Folder" of Find in Files

    bool Has(uint32_t bit) const { return (flags & bit) != 0; }
    void Set(uint32_t bit, bool on) { if (on) flags |= bit; else flags &= ~bit; }
};

// What one announcement of settingsChanged covers: the keys written (as
// "SECTION/key", whole sections as "SECTION/") and the EditorMask bits that
// differ from the value saved before.
struct SettingChanges {
    QSet<QString> keys;
    QSet<QString> sections;
    uint32_t maskBits = 0;

    bool Has(const setting::IntSetting& s) const { return HasKey(s.section, s.key); }
    bool Has(const setting::TextSetting& s) const { return HasKey(s.section, s.key); }
    bool HasKey(const char* section, const char* key) const;
    // Any key of the section, or the section as a whole, was written.
    bool HasSection(const char* section) const;
    bool HasMask(uint32_t bits) const { return (maskBits & bits) != 0; }
    bool IsEmpty() const { return keys.isEmpty() && sections.isEmpty() && maskBits == 0; }
    void Merge(const SettingChanges& other);
};

class AppSettings : public QObject {
    Q_OBJECT
public:
    enum DirectoryKind { ProgramDir, PropertiesDir, LanguageDir };

    // Loads everything from the settings file. The program directory is
    // found by the platform layer unless given (tests pass their own).
    AppSettings();
    explicit AppSettings(const QString& programDirectory);
    // Defaults only, no file: reads give the defaults, writes do nothing.
    struct InMemory {};
    explicit AppSettings(InMemory);
    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // A declared key (config/SettingKeys.h): the stored value normalised as
    // declared, or the default.
    int Get(const setting::IntSetting& s) const;
    QString Get(const setting::TextSetting& s) const;
    // Writes a declared key and updates the value kept in memory. The value
    // written is the normalised one, so the file never holds what the next
    // start would correct. Announced through settingsChanged.
    bool Set(const setting::IntSetting& s, int value);
    bool Set(const setting::TextSetting& s, const QString& value);

    QString ReadString(const QString& section, const QString& key, const QString& def = QString()) const;
    int ReadInt(const QString& section, const QString& key, int def) const;
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInt(const QString& section, const QString& key, int value);
    // Raw lines of a section (lines without "=" included), empty when absent.
    bool ReadSection(const QString& section, QStringList& lines) const;
    bool WriteSection(const QString& section, const QStringList& lines);
    // Removes a key (for example a freed favourite number).
    bool DeleteKey(const QString& section, const QString& key);
    QString Directory(DirectoryKind kind) const;
    QString SettingsFilePath() const { return settingsPath; }

    // Writes "EditorMask"; the bits that changed since the last save are
    // announced through settingsChanged.
    void SaveOptions();
    void SaveSearch();
    // Recreates the pane background brushes; with repaint, asks the frame to repaint.
    void ApplyPaneColours(bool repaint);

    // Reloads the file pane's extension list from "BlackList" or "WhiteList"
    // as EditorMask bit 29 now says (the option page calls it after the bit changes).
    void ReloadFilePaneList();
    // Name of the key the extension list lives in under the current bit 29.
    QString FilePaneListKey() const;

    // 0x00BBGGRR colour value <-> QColor.
    static QColor ColorFromRef(uint32_t ref);
    static uint32_t RefFromColor(const QColor& c);

    bool Mask(uint32_t bit) const { return (editorMask & bit) != 0; }
    void SetMask(uint32_t bit, bool on) { if (on) editorMask |= bit; else editorMask &= ~bit; }

    // --- in-memory fields -------------------------------------------------
    int codePage = 1252;
    // The locale's character set is UTF-8 and no "CodePage" is named: text
    // without a byte above 127 is detected as UTF-8 without mark, and new
    // documents default to it (a missing "DefaultEncoding" reads as 4).
    bool utf8System = false;
    QString programDirectory;
    QString settingsPath;
    // The search dialogs' record; the three names below are the same saved
    // fields under their older names.
    FindOptions findOptions;
    uint32_t& searchFlags = findOptions.flags;
    QString& findText = findOptions.findText;
    QString& replaceText = findOptions.replaceText;
    // Colours are 0x00BBGGRR.
    uint32_t templateFore = 0, templateBack = 0xFFFFFF;
    uint32_t symbolFore = 0, symbolBack = 0xFFFFFF;
    uint32_t find1Fore = 0, find1Back = 0xFFFFFF;
    uint32_t find2Fore = 0, find2Back = 0xFFFFFF;
    uint32_t highlightColor = 0xFFFFFF;
    uint32_t lineEdgeColor = 16767738;
    int lineEdgePos = 90;
    uint8_t tabSize = 4;
    uint8_t indentSize = 4;
    uint8_t lineTransparent = 0;
    QString defaultScheme;
    int defaultEncoding = 0;
    QString filePaneExtensions;
    uint8_t updateInterval = 3;
    int lastUpdate = 0;
    QString muiName;
    uint32_t editorMask = 0;
    // Where shipped data (properties, language) is read from; the program
    // directory in portable use and in tests.
    QString dataDirectory;
    // Solid brushes of TemplateBack, Find1Back and Find2Back (ApplyPaneColours).
    QBrush templateBrush, find1Brush, find2Brush;

    // Writes inside a batch are announced once, when the outermost batch
    // ends (the options dialog's Apply is one batch).
    void BeginBatch();
    void EndBatch();

signals:
    // ApplyPaneColours(true) made new pane colours: panes repaint.
    void paneColoursChanged();
    // Settings were written: by an options Apply (once for all its pages),
    // a toggle, a dialog. Listeners take up what concerns them at once.
    void settingsChanged(const SettingChanges& changes);

private:
    void Load();
    void Cache(const setting::IntSetting& s, int value);
    void Cache(const setting::TextSetting& s, const QString& value);
    void Note(const QString& section, const QString& key);
    void Announce(const SettingChanges& changes);
    int batchDepth = 0;
    SettingChanges pending;
    uint32_t savedMask = 0;
    void SeedFromDefaults();
    IniFile* ini = nullptr;
    bool inMemory = false;
};

// The process-wide settings. Never null: before the program installs its
// instance (and in tests that install none) this is an in-memory object with
// every default, whose writes go nowhere.
AppSettings& Settings();

// Installs `settings` as the process-wide instance for its lifetime and puts
// the previous one back afterwards. main() and tests use it.
class ScopedSettings {
public:
    explicit ScopedSettings(AppSettings& settings);
    ~ScopedSettings();
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

private:
    AppSettings* previous;
};

// Groups the writes of a scope into one settingsChanged.
class SettingsBatch {
public:
    explicit SettingsBatch(AppSettings& settings) : settings(settings) { settings.BeginBatch(); }
    ~SettingsBatch() { settings.EndBatch(); }
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

private:
    AppSettings& settings;
};

// The installed instance or null (for code that must know whether the real
// settings are loaded). Prefer Settings().
extern AppSettings* g_settings;
