#pragma once
// Numbers and built-in texts of the version-control module's strings in the
// string table (2300-2329; 2310 is Find in Files' count of skipped entries).
namespace vcs::str {
enum : int {
    AddedLine = 2300,
    ChangedLines = 2301,
    DeletedBelow = 2302,
    BareRepository = 2303,
    BrokenRepository = 2304,
    UnreadableVersion = 2305,
    VersionTooLarge = 2306,
    NoChangeAtCaret = 2307,
    BranchTip = 2308,
    NotInVersion = 2309,
    PageTitle = 2311,
    PageMarkers = 2312,
    PageCompareWith = 2313,
    PageCompareHead = 2314,
    PageCompareIndex = 2315,
    PageGitIgnore = 2316,
};
inline constexpr const char* PageTitleText = "Version Control";
inline constexpr const char* PageMarkersText = "Show &change markers for files in a Git work tree";
inline constexpr const char* PageCompareWithText = "Compare &with:";
inline constexpr const char* PageCompareHeadText = "The last commit (HEAD)";
inline constexpr const char* PageCompareIndexText = "The staged version (index)";
inline constexpr const char* PageGitIgnoreText =
    "Find in Files and the File pane leave out what .&gitignore files name (inside a work tree)";
} // namespace vcs::str
