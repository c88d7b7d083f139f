#pragma once
// Every key of the settings file that the program reads with a default, in
// one place: its section, key, default and the range a stored value must
// fall in. AppSettings::Get and Set go through these declarations, so a
// default or a clamp is written once, here, and a hand-edited file with an
// out-of-range value is corrected the same way wherever the key is read.
//
// Integer values are read with the platform's integer read (text that does
// not start with digits reads as 0) and then normalised as declared; a
// normalised value is never written back by a read.

namespace setting {

struct IntSetting {
    // What a value outside [low, high] becomes.
    enum OutOfRange { ToDefault, ToNearest };

    const char* section;
    const char* key;
    int def;
    int low;
    int high;
    OutOfRange outOfRange = ToDefault;
    // Only the low byte is kept before the range is checked (one-byte
    // widths: 264 keeps 8, 256 keeps 0 and so reads as the default).
    bool lowByte = false;

    constexpr int Normalize(int stored) const
    {
        const int v = lowByte ? (stored & 0xFF) : stored;
        if (v >= low && v <= high)
            return v;
        if (outOfRange == ToDefault)
            return def;
        return v < low ? low : high;
    }
    constexpr bool InRange(int v) const { return v >= low && v <= high; }
};

struct TextSetting {
    const char* section;
    const char* key;
    const char* def;
    // Longest value kept in memory, characters; 0: the platform's limit.
    int maxChars = 0;
};

constexpr int kIntMin = -2147483647 - 1;
constexpr int kIntMax = 2147483647;
// Colours are 0x00BBGGRR; anything with bits above the blue byte is not a colour.
constexpr int kColourMax = 0xFFFFFF;

// ---- EDITOR ---------------------------------------------------------------
inline constexpr IntSetting EditorMask{"EDITOR", "EditorMask", 0, kIntMin, kIntMax};
inline constexpr IntSetting TabSize{"EDITOR", "TabSize", 4, 1, 255, IntSetting::ToDefault, true};
inline constexpr IntSetting IndentSize{"EDITOR", "IndentSize", 4, 1, 255, IntSetting::ToDefault, true};
inline constexpr IntSetting LineTransparent{"EDITOR", "LineTransparent", 0, 0, 100, IntSetting::ToNearest, true};
inline constexpr IntSetting LineEdgePos{"EDITOR", "LineEdgePos", 90, 1, 300};
inline constexpr IntSetting DefaultEncoding{"EDITOR", "DefaultEncoding", 0, 0, 4};
inline constexpr IntSetting MruSize{"EDITOR", "MRUSize", 12, 2, 16, IntSetting::ToNearest};
inline constexpr IntSetting HighLightColor{"EDITOR", "HighLightColor", 16777215, 0, kColourMax};
inline constexpr IntSetting LineEdgeColor{"EDITOR", "LineEdgeColor", 16767738, 0, kColourMax};
inline constexpr IntSetting TemplateFore{"EDITOR", "TemplateFore", 0, 0, kColourMax};
inline constexpr IntSetting TemplateBack{"EDITOR", "TemplateBack", 16777215, 0, kColourMax};
inline constexpr IntSetting SymbolFore{"EDITOR", "SymbolFore", 0, 0, kColourMax};
inline constexpr IntSetting SymbolBack{"EDITOR", "SymbolBack", 16777215, 0, kColourMax};
inline constexpr IntSetting Find1Fore{"EDITOR", "Find1Fore", 0, 0, kColourMax};
inline constexpr IntSetting Find1Back{"EDITOR", "Find1Back", 16777215, 0, kColourMax};
inline constexpr IntSetting Find2Fore{"EDITOR", "Find2Fore", 0, 0, kColourMax};
inline constexpr IntSetting Find2Back{"EDITOR", "Find2Back", 16777215, 0, kColourMax};
// The 8-bit code page named by the settings; 0 or an unsupported one: the locale's.
inline constexpr IntSetting CodePage{"EDITOR", "CodePage", 0, 0, 65535, IntSetting::ToDefault};
// Follow .editorconfig files, and keep recovery copies of unsaved text
// (any value but 0 is on).
inline constexpr IntSetting EditorConfig{"EDITOR", "EditorConfig", 1, kIntMin, kIntMax};
inline constexpr IntSetting RecoverUnsaved{"EDITOR", "RecoverUnsaved", 1, kIntMin, kIntMax};
inline constexpr TextSetting DefaultScheme{"EDITOR", "DefaultScheme", ""};
// Files over 50 MiB that look like text: 0 ask whether to open them as text,
// 1 always as text, 2 always in the hex view (binary files always are).
inline constexpr IntSetting LargeTextFiles{"EDITOR", "LargeTextFiles", 0, 0, 2, IntSetting::ToDefault};
// Documents larger than this many MiB open without syntax highlighting (and
// with no style bytes, so their memory stays near their size).
inline constexpr IntSetting HighlightLimitMB{"EDITOR", "HighlightLimitMB", 50, 1, 1024, IntSetting::ToNearest};
inline constexpr TextSetting Mui{"EDITOR", "MUI", ""};

// ---- SEARCH ---------------------------------------------------------------
// Default: search forward (findflag::Forward) and nothing else.
inline constexpr IntSetting SearchMask{"SEARCH", "SearchMask", 0x0008, kIntMin, kIntMax};
inline constexpr TextSetting FindText{"SEARCH", "FindText", "", 255};
inline constexpr TextSetting ReplaceText{"SEARCH", "ReplaceText", "", 255};
// Find in Files skips files larger than this many KiB (default 1 MiB).
inline constexpr IntSetting FindInFilesMaxKiB{"SEARCH", "FindInFilesMaxKiB", 1024, 1, 2097151};

// ---- UPDATE ---------------------------------------------------------------
inline constexpr IntSetting LastUpdate{"UPDATE", "LastUpdate", 0, 0, kIntMax};
inline constexpr IntSetting UpdateInterval{"UPDATE", "UpdateInterval", 3, 1, 30};

// ---- FONT -----------------------------------------------------------------
inline constexpr IntSetting FontCurSel{"FONT", "CurSel", 1, 1, 10};
constexpr int kFontPresets = 10;   // keys "1" to "10"
// A preset's point size, the "size:N" item of its style text: 0 means none
// given; a larger stored size is read as this one.
constexpr int kFontPresetSizeMax = 72;

// ---- UISTATE: the frame's layout -------------------------------------------
// Pane groups: size across the dock, side (0 left, 1 top, 2 right, 3 bottom,
// 4 wherever it is, 5 hidden) and active pane.
inline constexpr IntSetting MainTabSize{"UISTATE", "MainTabSize", 210, 28, 16384};
inline constexpr IntSetting FindTabSize{"UISTATE", "FindTabSize", 120, 28, 16384};
inline constexpr IntSetting MainTabState{"UISTATE", "MainTabState", 0, 0, 5};
inline constexpr IntSetting FindTabState{"UISTATE", "FindTabState", 5, 0, 5};
inline constexpr IntSetting MainTabActive{"UISTATE", "MainTabActive", 0, 0, 2};
inline constexpr IntSetting FindTabActive{"UISTATE", "FindTabActive", 0, 0, 2};
// The window's normal rectangle (right and bottom exclusive); all 0: none
// stored. Show state 3: maximised.
inline constexpr IntSetting WindowLeft{"UISTATE", "left", 0, -32768, 32767};
inline constexpr IntSetting WindowTop{"UISTATE", "top", 0, -32768, 32767};
inline constexpr IntSetting WindowRight{"UISTATE", "right", 0, -32768, 32767};
inline constexpr IntSetting WindowBottom{"UISTATE", "bottom", 0, -32768, 32767};
inline constexpr IntSetting WindowShowCmd{"UISTATE", "showCmd", 1, 0, 11};

// ---- USER -----------------------------------------------------------------
inline constexpr TextSetting UserName{"USER", "USER", "YourName"};
inline constexpr TextSetting UserCompany{"USER", "COMPANY", "YourCompany"};
inline constexpr TextSetting UserEmail{"USER", "EMAIL", "YourEmail"};
inline constexpr IntSetting EncodeTypeIndex{"USER", "EncodeTypeIndex", 0, 0, 4};
inline constexpr TextSetting FilePanePath{"USER", "path", ""};
inline constexpr TextSetting FilePaneFilter{"USER", "Filter", "*.*"};
inline constexpr IntSetting FilePaneViewMode{"USER", "ViewMode", 3, 1, 4};
inline constexpr IntSetting FilePaneViewFlags{"USER", "ViewFlags", 4, kIntMin, kIntMax};

// ---- FILEVIEW -------------------------------------------------------------
inline constexpr TextSetting WhiteList{"FILEVIEW", "WhiteList", ""};
inline constexpr TextSetting BlackList{"FILEVIEW", "BlackList", ""};

// ---- VCS: change markers and .gitignore ----------------------------------
// Markers in the margin for documents inside a Git work tree.
inline constexpr IntSetting ChangeMarkers{"VCS", "ChangeMarkers", 1, 0, 1};
// 0: compare with HEAD; 1: with the index (the staged version).
inline constexpr IntSetting CompareWithIndex{"VCS", "CompareWithIndex", 0, 0, 1};
inline constexpr IntSetting ChangeAddedColor{"VCS", "AddedColor", 0x30B030, 0, kColourMax};
inline constexpr IntSetting ChangeModifiedColor{"VCS", "ModifiedColor", 0xE09030, 0, kColourMax};
inline constexpr IntSetting ChangeDeletedColor{"VCS", "DeletedColor", 0x2020D0, 0, kColourMax};
// Find in Files and the File pane leave out what .gitignore files name
// (inside a work tree only).
inline constexpr IntSetting HonourGitIgnore{"VCS", "HonourGitIgnore", 1, 0, 1};

// Sections written as a whole.
inline constexpr const char* FilterSection = "FILTER";
inline constexpr const char* FontSection = "FONT";
inline constexpr const char* FavoriteSection = "FAVORITE";

} // namespace setting
