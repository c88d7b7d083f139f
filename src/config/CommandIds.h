#pragma once
// Numeric identifiers of every command. Menus, accelerators, toolbar buttons,
// the key map and the translation files all address commands by these values.
namespace cmd {
enum CommandId : int {
    // File
    FileNew = 100,
    FileOpen = 101,
    OpenSelectedFile = 102,
    FileClose = 103,
    FileCloseOther = 104,
    FileCloseAll = 105,
    FileSave = 106,
    FileSaveAs = 107,
    FileSaveAll = 108,
    FileReload = 109,
    SessionLoad = 110,
    SessionSave = 111,
    ExportHtml = 112,
    ExportRtf = 113,
    ExportPdf = 114,
    ExportTex = 115,
    FileExit = 116,
    FilePrint = 117,          // accepted by the view, does nothing
    RecentFirst = 57616,      // recent files 57616-57631
    RecentLast = 57631,
    PrintSetupIgnored = 57606,

    // Edit
    EditUndo = 200,
    EditRedo = 201,
    EditCut = 202,
    EditCopy = 203,
    EditPaste = 204,
    EditDelete = 205,
    EditSelectAll = 206,
    EditCopyAsRtf = 207,
    EditSwapClipboard = 208,
    EditCutLine = 209,
    EditCopyLine = 210,
    EditDuplicate = 211,
    EditDeleteLine = 212,
    EditMoveLineUp = 213,
    EditMoveLineDown = 214,
    EditSplitLines = 215,
    EditJoinLines = 216,
    EditDeleteEmptyLines = 217,
    EditTrimTrailingSpace = 218,
    EditLowercase = 219,
    EditUppercase = 220,
    EditTabsToSpaces = 221,
    EditSpacesToTabs = 222,
    InsertTemplate = 223,
    AddTemplate = 224,
    BlockComment = 225,
    BoxComment = 226,
    StreamComment = 227,
    ShowCalltip = 228,
    AutoComplete = 229,
    CompleteWord = 230,
    CopyFileName = 231,
    CopyFilePath = 232,
    CopyFullFilePath = 233,
    EditIndent = 234,
    EditOutdent = 235,

    // View
    ViewMenuBar = 300,
    ViewToolBar = 301,
    ViewStatusBar = 302,
    ViewHideTitle = 303,
    ViewFullScreen = 304,
    ViewSyntaxHighlight = 305,
    ViewWordWrap = 306,
    ViewLineNumbers = 307,
    ViewWhiteSpace = 308,
    ViewLineEnds = 309,
    ViewIndentGuides = 310,
    ViewZoomIn = 311,
    ViewZoomOut = 312,
    ViewZoomDefault = 313,
    FoldToggle = 314,
    FoldCollapseAll = 315,
    FoldExpandAll = 316,
    FoldCollapseLevel1 = 320,  // 320-327: collapse level 1-8
    FoldCollapseLevel8 = 327,
    FoldExpandLevel1 = 330,    // 330-337: expand level 1-8
    FoldExpandLevel8 = 337,
    SetFont = 338,

    // Search
    SearchFind = 400,
    SearchReplace = 401,
    SearchFindNext = 402,
    SearchFindPrev = 403,
    SearchFindNextWord = 404,
    SearchFindPrevWord = 405,
    SearchFindInFiles = 406,
    SearchGoTo = 407,
    SearchSymbol = 408,
    SearchMsdn = 409,
    MatchBrace = 410,
    SelectToBrace = 411,
    AddMark = 412,
    ClearAllMarks = 413,
    BookmarkToggle = 414,
    BookmarkClearAll = 415,
    BookmarkNext = 416,
    BookmarkPrev = 417,
    // Language servers (Search and Tool menus)
    GoToDefinition = 430,
    GoToDeclaration = 431,
    FindReferences = 432,
    ShowHover = 433,
    CompleteFromServer = 434,
    NextProblem = 435,
    PreviousProblem = 436,
    ShowProblems = 437,
    RenameSymbol = 438,
    FormatDocument = 439,
    FormatSelection = 440,
    // Version-control change markers
    ChangeNext = 450,
    ChangePrevious = 451,
    ChangeShowCommitted = 452,
    ChangeRevert = 453,

    // Document
    UseTabs = 500,
    EncodingAnsi = 501,
    EncodingUtf16BE = 502,
    EncodingUtf16LE = 503,
    EncodingUtf8Bom = 504,
    EncodingUtf8 = 505,
    LineEndCrLf = 506,
    LineEndLf = 507,
    LineEndCr = 508,
    ReadOnly = 509,
    ClearReadOnlyAttribute = 510,

    // Tool
    ToolFirst = 600,           // external tools 600-679
    ToolLast = 679,
    LocateFile = 680,
    SwitchCommandDirectory = 681,
    MonitorClipboard = 682,
    FileProperties = 683,
    OpenByDefaultApp = 684,
    OpenLanguageConfig = 685,
    OpenContainingFolder = 686,
    Options = 687,
    OptionsPageFirst = 688,    // 688-693: Options dialog at a given page
    OptionsFontColor = 690,
    OptionsPageLast = 693,
    NextError = 694,           // places named by a tool's output
    PreviousError = 695,

    // Language
    LanguageHex = 700,
    LanguageFirst = 701,       // 701 + index of the language table
    LanguageLast = 781,

    // Window
    WindowNext = 800,
    WindowPrev = 801,
    AlwaysOnTop = 802,
    TogglePanel = 803,
    PaneFile = 804,
    PaneTemplate = 805,
    PaneSymbol = 806,
    PaneCommand = 807,
    PaneFind1 = 808,
    PaneFind2 = 809,
    WindowCascade = 810,
    WindowTileHorizontal = 811,
    WindowTileVertical = 812,
    WindowArrangeIcons = 813,

    // Help
    HelpContents = 820,
    HelpHomePage = 821,
    HelpCheckUpdate = 822,
    HelpFeedback = 823,
    HelpDonate = 824,
    HelpAbout = 825,
    FontPresetFirst = 826,     // 826-835: font presets 1-10
    FontPresetLast = 835,
    WindowDocFirst = 837,      // 837-937: open documents of the Window menu
    WindowDocLast = 937,

    // File pane: the options dialog at the Favorite and File Window pages
    OptionsFavorites = 691,
    OptionsFileWindow = 693,

    // Symbol pane context menu
    SymbolByType = 1000,
    SymbolByName = 1001,
    SymbolByLine = 1002,
    SymbolCollapseAll = 1003,
    SymbolExpandAll = 1004,

    // Template pane context menu
    TemplateAdd = 1000,
    TemplateEdit = 1001,
    TemplateDelete = 1002,
    TemplateGroupAdd = 1003,
    TemplateGroupDelete = 1004,

    // The options dialog at the Key page
    OptionsKey = 689,

    // The options dialog at the Tool and Document pages
    OptionsTool = 688,
    OptionsDocument = 692,
};
} // namespace cmd
