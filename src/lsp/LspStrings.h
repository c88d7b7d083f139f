#pragma once
// Numbers of the language-server module's texts in the string table.
namespace lsp::str {
enum : int {
    PaneTitle = 1400,          // "Language Server"
    Problems = 1401,           // "Problems"
    References = 1402,         // "References"
    ColumnFile = 1403,
    ColumnLine = 1404,
    ColumnMessage = 1405,
    ColumnText = 1406,
    ServerGaveUp = 1407,       // "The language server %s stopped %d times in a minute; it is not restarted."
    ServerRestarting = 1408,   // "The language server %s stopped; restarting it."
    NoDefinition = 1409,
    NoReferences = 1410,
    RenameTitle = 1411,
    RenameLabel = 1412,
    RenameDone = 1413,         // "Renamed in %d files."
    RenameFailed = 1414,       // "Rename failed: %s"
    NoProblems = 1415,
    PageTitle = 1416,          // "Language Servers"
    PagePatterns = 1417,
    PageCommand = 1418,
    PageStatus = 1419,
    PageNotInstalled = 1420,
    PageNote = 1421,
    NoServer = 1422,           // "No language server for this document."
    Waiting = 1423,            // "Asking the language server..."
    RenameSkipped = 1424,      // "Not changed (the file changed meanwhile or could not be written): %s"
    MoreRows = 1425,           // "%s (first %d of %d)"
    MenuGoToDefinition = 1426,
    MenuGoToDeclaration = 1427,
    MenuFindReferences = 1428,
    MenuShowHover = 1429,
    MenuComplete = 1430,
    MenuRename = 1431,
    MenuFormatDocument = 1432,
    MenuFormatSelection = 1433,
    MenuNextProblem = 1434,
    MenuPreviousProblem = 1435,
    MenuShowProblems = 1436,
    SubmenuTitle = 1437,       // "Language Server"
    PageColours = 1438,        // "Colours of the marks in the text"
    PageErrorColour = 1439,
    PageWarningColour = 1440,
    PageInformationColour = 1441,
};
}
