// The language side of CTextView: lexer, keyword lists, lexer options, styles,
// tabs and indentation, view settings, fold markers, indicators, and the
// typing-aid settings that later keystrokes consult.
#include "config/CommandIds.h"
#include "editor/TextView.h"

#include <QApplication>
#include <QPalette>
#include <QString>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "config/AppSettings.h"
#include "config/LanguageConfig.h"
#include "config/StyleSpec.h"
#include "editor/ColourScheme.h"
#include "editor/TypingAids.h"

namespace {

using Sci = QsciScintillaBase;

// Lexer options handed to Scintilla on every language change, as plain values.
const char* const kLexerOptions[] = {
    "asp.default.language", "fold", "fold.at.else", "fold.comment", "fold.comment.yaml",
    "fold.compact", "fold.directive", "fold.html", "fold.html.preprocessor", "fold.perl.package",
    "fold.perl.pod", "fold.preprocessor", "fold.quotes.python", "fold.sql.only.begin",
    "fold.verilog.flags", "html.tags.case.sensitive", "lexer.caml.magic", "lexer.cpp.allow.dollars",
    "lexer.cpp.track.preprocessor",
    "lexer.d.fold.at.else", "lexer.metapost.comment.process", "lexer.metapost.interface.default",
    "lexer.sql.backticks.identifier", "lexer.tex.auto.if", "lexer.tex.comment.process",
    "lexer.tex.interface.default", "lexer.tex.use.keywords", "nsis.ignorecase", "nsis.uservars",
    "ps.level", "ps.tokenize", "sql.backslash.escapes", "styling.within.preprocessor",
    "tab.timmy.whinge.level",
};

const char* const kDefaultStyle = "font:fixedsys,back:#CCE8CF";

// The properties every lookup goes to: the global main set, or an empty set
// when no configuration was loaded (tests, early start-up).
const PropSetFile& Props()
{
    static PropSetFile empty;
    return g_languageConfig ? g_languageConfig->props : empty;
}

const LanguageEntry& Entry(int index)
{
    static LanguageEntry none;
    return g_languageConfig ? g_languageConfig->Language(index) : none;
}

uint32_t EditorMask() { return Settings().editorMask; }

// Perceived lightness (0 to 255) of a Scintilla colour.
int Luma(uint32_t colour)
{
    return (int(colour & 0xFF) * 299 + int((colour >> 8) & 0xFF) * 587 + int((colour >> 16) & 0xFF) * 114) / 1000;
}

// A default style on a dark background selects the dark colour set, so
// every preset (and a background picked on the Font page) gets lexer,
// margin and marker colours readable on it.
bool IsDarkStyle(const std::string& style)
{
    return colourscheme::IsDark(style);
}

// The set the scheme's colours are looked up in: the dark set read over the
// main one while the default style is dark, else the main set.
const PropSetFile& SchemeProps(bool dark)
{
    if (dark && g_languageConfig && g_languageConfig->darkProps.Size() > 0)
        return g_languageConfig->darkProps;
    return Props();
}

// The default style without its colours: what the main set, and so the
// exporters, see while a dark scheme is shown. Exports keep the light
// colours (paper, and a PDF page, has no dark background) in the user's
// font and size.
std::string WithoutColours(const std::string& style)
{
    std::string out;
    size_t from = 0;
    while (from <= style.size()) {
        size_t comma = style.find(',', from);
        if (comma == std::string::npos)
            comma = style.size();
        const std::string item = style.substr(from, comma - from);
        const std::string name = item.substr(0, item.find(':'));
        if (name != "fore" && name != "back" && !item.empty())
            out += (out.empty() ? "" : ",") + item;
        from = comma + 1;
    }
    return out;
}

int TabSizeSetting()
{
    const int v = Settings().tabSize;
    return v == 0 ? 4 : v;
}

int IndentSizeSetting()
{
    const int v = Settings().indentSize;
    return v == 0 ? 4 : v;
}

uint32_t ToSciColour(const QColor& c)
{
    return static_cast<uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

std::string Format(const char* pattern, const std::string& name, int n)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, name.c_str(), n);
    return buffer;
}

CTextView::StyledWordList ReadStyledWordList(const std::string& value)
{
    CTextView::StyledWordList list;
    list.styleNumber = PropSetFile::LeadingInt(value);
    const size_t space = value.find(' ');
    if (space != std::string::npos)
        list.words = value.substr(space + 1);
    return list;
}

// The call-tip value of a key written with "*": the lexer's own key first,
// then the key as written, then the default.
std::string CallTipValue(const std::string& keyWithStar, const std::string& lexer, const std::string& def)
{
    const PropSetFile& props = Props();
    std::string key = keyWithStar;
    const size_t star = key.find('*');
    if (star != std::string::npos) {
        key.replace(star, 1, lexer);
        std::string v = props.LookupExpanded(key);
        if (!v.empty())
            return v;
    }
    std::string v = props.LookupExpanded(keyWithStar);
    return v.empty() ? def : v;
}

// Margin 0 follows the line count while it is shown.
void UpdateLineNumberMargin(CTextView* view)
{
    view->SetLineNumberMarginWidth();
}

void ExpandAllLines(CTextView* view)
{
    const long lines = view->Send(Sci::SCI_GETLINECOUNT);
    if (lines > 0)
        view->Send(Sci::SCI_SHOWLINES, 0, lines - 1);
    view->Send(Sci::SCI_FOLDALL, Sci::SC_FOLDACTION_EXPAND);
}

void ApplyStyle(CTextView* view, int n, const StyleSpec& s, int characterSet)
{
    if (s.hasItalic) view->Send(Sci::SCI_STYLESETITALIC, n, s.italic);
    if (s.hasBold) view->Send(Sci::SCI_STYLESETBOLD, n, s.bold);
    if (s.hasFont) view->SendStr(Sci::SCI_STYLESETFONT, n, PlatformFontFace(s.font).c_str());
    if (s.hasFore) view->Send(Sci::SCI_STYLESETFORE, n, s.fore);
    if (s.hasBack) view->Send(Sci::SCI_STYLESETBACK, n, s.back);
    if (s.hasSize) view->Send(Sci::SCI_STYLESETSIZE, n, s.size);
    if (s.hasEolFilled) view->Send(Sci::SCI_STYLESETEOLFILLED, n, s.eolFilled);
    if (s.hasUnderlined) view->Send(Sci::SCI_STYLESETUNDERLINE, n, s.underlined);
    if (s.hasCase) view->Send(Sci::SCI_STYLESETCASE, n, s.caseMode);
    if (s.hasVisible) view->Send(Sci::SCI_STYLESETVISIBLE, n, s.visible);
    if (s.hasChangeable) view->Send(Sci::SCI_STYLESETCHANGEABLE, n, s.changeable);
    view->Send(Sci::SCI_STYLESETCHARACTERSET, n, characterSet);
}

void SetFoldMarker(CTextView* view, int marker, int symbol, uint32_t fore, uint32_t back)
{
    view->Send(Sci::SCI_MARKERDEFINE, marker, symbol);
    view->Send(Sci::SCI_MARKERSETFORE, marker, fore);
    view->Send(Sci::SCI_MARKERSETBACK, marker, back);
}

void SetFoldSymbolShapes(CTextView* view, int kind)
{
    enum { End = 25, OpenMid = 26, MidTail = 27, Tail = 28, Sub = 29, Folder = 30, Open = 31 };
    switch (kind) {
    case 0:
        SetFoldMarker(view, Open, Sci::SC_MARK_BOXMINUS, 0xFFFFFF, 0x808080);
        SetFoldMarker(view, Folder, Sci::SC_MARK_BOXPLUS, 0xFFFFFF, 0x808080);
        SetFoldMarker(view, Sub, Sci::SC_MARK_VLINE, 0xFFFFFF, 0x808080);
        SetFoldMarker(view, Tail, Sci::SC_MARK_LCORNER, 0xFFFFFF, 0x808080);
        SetFoldMarker(view, End, Sci::SC_MARK_BOXPLUSCONNECTED, 0xFFFFFF, 0x808080);
        SetFoldMarker(view, OpenMid, Sci::SC_MARK_BOXMINUSCONNECTED, 0xFFFFFF, 0x808080);
        SetFoldMarker(view, MidTail, Sci::SC_MARK_TCORNER, 0xFFFFFF, 0x808080);
        break;
    case 1:
        SetFoldMarker(view, Open, Sci::SC_MARK_CIRCLEMINUS, 0xFFFFFF, 0x404040);
        SetFoldMarker(view, Folder, Sci::SC_MARK_CIRCLEPLUS, 0xFFFFFF, 0x404040);
        SetFoldMarker(view, Sub, Sci::SC_MARK_VLINE, 0xFFFFFF, 0x404040);
        SetFoldMarker(view, Tail, Sci::SC_MARK_LCORNERCURVE, 0xFFFFFF, 0x404040);
        SetFoldMarker(view, End, Sci::SC_MARK_CIRCLEPLUSCONNECTED, 0xFFFFFF, 0x404040);
        SetFoldMarker(view, OpenMid, Sci::SC_MARK_CIRCLEMINUSCONNECTED, 0xFFFFFF, 0x404040);
        SetFoldMarker(view, MidTail, Sci::SC_MARK_TCORNERCURVE, 0xFFFFFF, 0x404040);
        break;
    case 2:
        SetFoldMarker(view, Open, Sci::SC_MARK_MINUS, 0xFFFFFF, 0x000000);
        SetFoldMarker(view, Folder, Sci::SC_MARK_PLUS, 0xFFFFFF, 0x000000);
        SetFoldMarker(view, Sub, Sci::SC_MARK_EMPTY, 0xFFFFFF, 0x000000);
        SetFoldMarker(view, Tail, Sci::SC_MARK_EMPTY, 0xFFFFFF, 0x000000);
        SetFoldMarker(view, End, Sci::SC_MARK_EMPTY, 0xFFFFFF, 0x000000);
        SetFoldMarker(view, OpenMid, Sci::SC_MARK_EMPTY, 0xFFFFFF, 0x000000);
        SetFoldMarker(view, MidTail, Sci::SC_MARK_EMPTY, 0xFFFFFF, 0x000000);
        break;
    default:
        SetFoldMarker(view, Open, Sci::SC_MARK_ARROWDOWN, 0x000000, 0x000000);
        SetFoldMarker(view, Folder, Sci::SC_MARK_ARROW, 0x000000, 0x000000);
        SetFoldMarker(view, Sub, Sci::SC_MARK_EMPTY, 0x000000, 0x000000);
        SetFoldMarker(view, Tail, Sci::SC_MARK_EMPTY, 0x000000, 0x000000);
        SetFoldMarker(view, End, Sci::SC_MARK_EMPTY, 0xFFFFFF, 0x000000);
        SetFoldMarker(view, OpenMid, Sci::SC_MARK_EMPTY, 0xFFFFFF, 0x000000);
        SetFoldMarker(view, MidTail, Sci::SC_MARK_EMPTY, 0xFFFFFF, 0x000000);
        break;
    }
}

// The fold markers' colours: the fixed ones of each marker kind, unless the
// scheme names its own ("fold.symbols.fore" fills the boxes and circles,
// "fold.symbols.back" draws their outlines and signs).
void SetFoldSymbols(CTextView* view, int kind, const PropSetFile& scheme)
{
    enum { End = 25, OpenMid = 26, MidTail = 27, Tail = 28, Sub = 29, Folder = 30, Open = 31 };
    SetFoldSymbolShapes(view, kind);
    uint32_t fore = 0, back = 0;
    const bool hasFore = ParseColour(scheme.Lookup("fold.symbols.fore"), fore);
    const bool hasBack = ParseColour(scheme.Lookup("fold.symbols.back"), back);
    for (int marker = End; marker <= Open; ++marker) {
        if (hasFore)
            view->Send(Sci::SCI_MARKERSETFORE, marker, fore);
        if (hasBack)
            view->Send(Sci::SCI_MARKERSETBACK, marker, back);
    }
}

// A colour key sent as (1, colour) when set, (0, 0) when empty.
void SendOptionalColour(CTextView* view, unsigned int msg, const std::string& value)
{
    uint32_t colour = 0;
    if (ParseColour(value, colour))
        view->Send(msg, 1, colour);
    else
        view->Send(msg, 0, 0);
}

// A colour the scheme may name: its own when set, else the fallback.
uint32_t SchemeColour(const PropSetFile& scheme, const char* key, uint32_t fallback)
{
    uint32_t colour = 0;
    return ParseColour(scheme.Lookup(key), colour) ? colour : fallback;
}

// A colour from the options on a dark scheme: a light one would put light
// text on a light band, so the dark set's own colour stands in for it.
uint32_t ReadableOnScheme(uint32_t chosen, const PropSetFile& scheme, bool dark, const char* key)
{
    return dark && Luma(chosen) >= 128 ? SchemeColour(scheme, key, chosen) : chosen;
}

// Everything drawn in the scheme's colours outside the styles: fold margin
// and markers, white space, the caret, the current line and edge colours,
// the indicators' fills, selection and the call tip's highlighted parameter.
// Sent by every restyle, so switching presets recolours them at once and
// switching back restores them exactly.
void ApplySchemeColours(CTextView* view, const PropSetFile& scheme, bool dark)
{
    const PropSetFile& props = Props();
    SendOptionalColour(view, Sci::SCI_SETFOLDMARGINCOLOUR, scheme.Lookup("fold.margin.colour"));
    SendOptionalColour(view, Sci::SCI_SETFOLDMARGINHICOLOUR, scheme.Lookup("fold.margin.highlight.colour"));
    SendOptionalColour(view, Sci::SCI_SETWHITESPACEFORE, scheme.Lookup("whitespace.fore"));
    SendOptionalColour(view, Sci::SCI_SETWHITESPACEBACK, scheme.Lookup("whitespace.back"));
    SetFoldSymbols(view, props.LookupInt("fold.symbols", 0), scheme);
    // The caret stays visible: white on a dark default background, black otherwise.
    view->Send(Sci::SCI_SETCARETFORE, dark ? 0xFFFFFF : 0x000000);
    view->Send(Sci::SCI_INDICSETFORE, CTextView::SmartIndicator, SchemeColour(scheme, "indicator.smart.colour", 0x00FFFF));
    view->Send(Sci::SCI_INDICSETFORE, CTextView::MarkIndicator, SchemeColour(scheme, "indicator.mark.colour", 0x0000FF));
    const QPalette palette = QApplication::palette(view);
    view->Send(Sci::SCI_SETSELFORE, 1, SchemeColour(scheme, "selection.fore",
                                                    ToSciColour(palette.color(QPalette::Active, QPalette::HighlightedText))));
    view->Send(Sci::SCI_SETSELBACK, 1, SchemeColour(scheme, "selection.back",
                                                    ToSciColour(palette.color(QPalette::Active, QPalette::Highlight))));
    view->Send(Sci::SCI_CALLTIPSETFOREHLT, SchemeColour(scheme, "calltip.highlight.colour", 0xC00000));
    // Only the colours: the edge's column and mode may come from the
    // document's own settings and stay as they are.
    const uint32_t editorMask = EditorMask();
    if (editorMask & mask::HighlightCurrentLine)
        view->Send(Sci::SCI_SETCARETLINEBACK, ReadableOnScheme(Settings().highlightColor, scheme, dark, "caret.line.back"));
    if (editorMask & mask::LongLineEdge)
        view->Send(Sci::SCI_SETEDGECOLOUR, ReadableOnScheme(Settings().lineEdgeColor, scheme, dark, "edge.colour"));
}

} // namespace

std::string CTextView::DefaultStyleString()
{
    std::string value;
    const int current = Settings().Get(setting::FontCurSel);
    value = Settings().ReadString(QString::fromLatin1(setting::FontSection), QString::number(current)).toStdString();
    // A hand-edited size past the largest the Font page offers is read as
    // that one (a later item overrides an earlier one).
    if (ParseStyle(value).size > setting::kFontPresetSizeMax)
        value += ",size:" + std::to_string(setting::kFontPresetSizeMax);
    return value.empty() ? std::string(kDefaultStyle) : value;
}

void CTextView::SetStyles(const std::string& lexerName)
{
    const std::string defaultStyle = DefaultStyleString();
    const bool dark = IsDarkStyle(defaultStyle);
    const PropSetFile& props = SchemeProps(dark);
    Send(Sci::SCI_STYLERESETDEFAULT);
    StyleSpec base = ParseStyle(defaultStyle);
    // A dark background picked without a text colour would leave black text
    // on it: the dark set's default text colour stands in.
    if (dark && !base.hasFore) {
        base.fore = colourscheme::TextColour(base);
        base.hasFore = true;
    }
    ApplyStyle(this, Sci::STYLE_DEFAULT, base, styleCharacterSet);
    if (g_languageConfig) {
        // The main set keeps the light colours for the exporters; the dark
        // set sees the whole default style.
        g_languageConfig->props.Assign("style.*.32", dark ? WithoutColours(defaultStyle) : defaultStyle);
        g_languageConfig->darkProps.Assign("style.*.32", defaultStyle);
    }

    ApplyStyle(this, Sci::STYLE_DEFAULT, ParseStyle(props.LookupByFileExpanded(Format("style.%s.%d", lexerName, 32), "")),
               styleCharacterSet);
    Send(Sci::SCI_STYLECLEARALL);
    for (int n = 0; n < 256; ++n)
        if (n != Sci::STYLE_DEFAULT)
            ApplyStyle(this, n, ParseStyle(props.LookupExpanded(Format("style.%s.%d", "*", n))), styleCharacterSet);
    for (int n = 0; n < 256; ++n)
        if (n != Sci::STYLE_DEFAULT)
            ApplyStyle(this, n, ParseStyle(props.LookupExpanded(Format("style.%s.%d", lexerName, n))), styleCharacterSet);
    ApplySchemeColours(this, props, dark);
}

void CTextView::ApplyLanguage(int index, const char* fileName)
{
    const PropSetFile& props = Props();
    const LanguageEntry& entry = Entry(index);
    const uint32_t editorMask = EditorMask();

    // 1. Current language and the names keys are matched against.
    languageIndex = index;
    std::string lookupName;
    if (fileName) {
        lookupName = fileName;
    } else {
        lookupName = entry.patterns.substr(0, entry.patterns.find(';'));
        if (lookupName.size() > 63)
            lookupName.resize(63);
    }
    const std::string& lexerName = entry.lexer;

    // 2. Lexer and keyword lists.
    if (SyntaxHighlight()) {
        SendStr(Sci::SCI_SETLEXERLANGUAGE, 0, lexerName.c_str());
        Send(Sci::SCI_SETSTYLEBITS, 7);
        lexerNumber = static_cast<int>(Send(Sci::SCI_GETLEXER));
        SendStr(Sci::SCI_SETKEYWORDS, 0, props.LookupByFileExpanded("keywords.", lookupName).c_str());
        for (int k = 1; k <= 8; ++k) {
            const std::string key = "keywords" + std::to_string(k + 1) + ".";
            SendStr(Sci::SCI_SETKEYWORDS, k, props.LookupByFileExpanded(key, lookupName).c_str());
        }
    }

    // 3. Api files for completion and call tips: read once per list of files
    // and shared by every view using it.
    const std::string api = props.LookupByFileExpanded("api.", lookupName);
    if (api != aids.apiValue) {
        aids.apiValue = api;
        if (typingAids)
            typingAids->Apis();
    }

    // 4. Tabs and indentation.
    languageLookup = lookupName;
    ApplyTabSettings(props, lookupName, editorMask);

    // 5.
    Send(Sci::SCI_CALLTIPUSESTYLE, 32);

    // 6. Indentation rules for the typing aids.
    aids.indentOpening = props.LookupInt("indent.opening", 0) != 0;
    aids.indentClosing = props.LookupInt("indent.closing", 0) != 0;
    aids.indentMaintain = PropSetFile::LeadingInt(props.LookupByFileExpanded("indent.maintain.", lookupName)) != 0;
    aids.statementLookback = PropSetFile::LeadingInt(props.LookupByFileExpanded("statement.lookback.", lookupName));
    aids.statementIndent = ReadStyledWordList(props.LookupByFileExpanded("statement.indent.", lookupName));
    aids.statementEnd = ReadStyledWordList(props.LookupByFileExpanded("statement.end.", lookupName));
    aids.blockStart = ReadStyledWordList(props.LookupByFileExpanded("block.start.", lookupName));
    aids.blockEnd = ReadStyledWordList(props.LookupByFileExpanded("block.end.", lookupName));

    // 7. Lexer options, plain values.
    for (const char* name : kLexerOptions)
        Send(Sci::SCI_SETPROPERTY, reinterpret_cast<uintptr_t>(name),
             reinterpret_cast<intptr_t>(props.Lookup(name).c_str()));

    // 8. View settings, styles and markers.
    styleCharacterSet = props.LookupInt("character.set", Sci::SC_CHARSET_DEFAULT);
    // Colours come from the scheme's set (the dark one over the main one
    // while the default style is dark).
    const bool dark = IsDarkStyle(DefaultStyleString());
    const PropSetFile& scheme = SchemeProps(dark);
    Send(Sci::SCI_SETCARETFORE, dark ? 0xFFFFFF : 0x000000);
    Send(Sci::SCI_SETMOUSEDWELLTIME, props.LookupInt("dwell.period", 10000000));
    ApplyCaretLineAndEdge(editorMask);
    SendOptionalColour(this, Sci::SCI_SETFOLDMARGINCOLOUR, scheme.Lookup("fold.margin.colour"));
    SendOptionalColour(this, Sci::SCI_SETFOLDMARGINHICOLOUR, scheme.Lookup("fold.margin.highlight.colour"));
    Send(Sci::SCI_SETBUFFEREDDRAW, props.LookupInt("buffered.draw", 1));
    Send(Sci::SCI_SETTWOPHASEDRAW, props.LookupInt("two.phase.draw", 1));
    Send(Sci::SCI_SETLAYOUTCACHE, props.LookupInt("cache.layout", 1));
    SendOptionalColour(this, Sci::SCI_SETWHITESPACEFORE, scheme.Lookup("whitespace.fore"));
    SendOptionalColour(this, Sci::SCI_SETWHITESPACEBACK, scheme.Lookup("whitespace.back"));
    SetStyles(lexerName);
    Send(Sci::SCI_SETPRINTMAGNIFICATION, props.LookupInt("print.magnification", 0));
    Send(Sci::SCI_SETPRINTCOLOURMODE, props.LookupInt("print.colour.mode", 0));
    Send(Sci::SCI_SETMARGINLEFT, 0, props.LookupInt("blank.margin.left", 1));
    Send(Sci::SCI_SETMARGINRIGHT, 0, props.LookupInt("blank.margin.right", 1));
    Send(Sci::SCI_SETFOLDFLAGS, props.LookupInt("fold.flags", 0));
    Send(Sci::SCI_SETMODEVENTMASK, Sci::SC_MOD_CHANGEFOLD);
    Send(Sci::SCI_SETMARGINTYPEN, 2, Sci::SC_MARGIN_SYMBOL);
    Send(Sci::SCI_SETMARGINWIDTHN, 1, 12);
    Send(Sci::SCI_SETMARGINWIDTHN, 2, 12);
    Send(Sci::SCI_SETMARGINMASKN, 2, static_cast<intptr_t>(Sci::SC_MASK_FOLDERS));
    Send(Sci::SCI_SETMARGINSENSITIVEN, 2, 1);
    SetFoldSymbols(this, props.LookupInt("fold.symbols", 0), scheme);
    Send(Sci::SCI_SETSCROLLWIDTHTRACKING, 1);
    Send(Sci::SCI_SETSCROLLWIDTH, 1);
    Send(Sci::SCI_SETENDATLASTLINE, props.LookupInt("end.at.last.line", 1));
    Send(Sci::SCI_SETCARETSTICKY, props.LookupInt("caret.sticky", 0));
    Send(Sci::SCI_MARKERSETFORE, 1, 0x000000);
    Send(Sci::SCI_MARKERSETBACK, 1, 0xFFFF00);
    Send(Sci::SCI_MARKERDEFINE, 1, Sci::SC_MARK_CIRCLE);
    Send(Sci::SCI_SETMARGINSENSITIVEN, 1, 1);

    // 9. Typing aids: indentation, braces, call tips, completion, word characters.
    aids.indentAutomatic = props.LookupInt("indent.automatic", 0) != 0;
    aids.braceStyle = props.LookupInt(Format("braces.%s.style", lexerName, 0), 0);
    aids.callTipIgnoreCase = CallTipValue("calltip.*.ignorecase", lexerName, "") == "1";
    aids.callTipWordCharacters = CallTipValue("calltip.*.word.characters", lexerName,
                                              "_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    aids.callTipParametersStart = CallTipValue("calltip.*.parameters.start", lexerName, "(");
    aids.callTipParametersEnd = CallTipValue("calltip.*.parameters.end", lexerName, ")");
    aids.callTipParametersSeparators = CallTipValue("calltip.*.parameters.separators", lexerName, ",;");
    aids.callTipEndDefinition = CallTipValue("calltip.*.end.definition", lexerName, "");
    aids.autoCompleteStartCharacters = props.LookupExpanded(Format("autocomplete.%s.start.characters", lexerName, 0));
    if (aids.autoCompleteStartCharacters.empty())
        aids.autoCompleteStartCharacters = props.LookupExpanded("autocomplete.*.start.characters");
    aids.autoCompleteFillups = props.LookupExpanded(Format("autocomplete.%s.fillups", lexerName, 0));
    if (aids.autoCompleteFillups.empty())
        aids.autoCompleteFillups = props.LookupExpanded("autocomplete.*.fillups");
    SendStr(Sci::SCI_AUTOCSETFILLUPS, 0, aids.autoCompleteFillups.c_str());
    aids.autoCompleteIgnoreCase = props.LookupByFileExpanded("autocomplete.*.ignorecase", "") == "1";
    const std::string lexerIgnoreCase = props.LookupByFileExpanded(Format("autocomplete.%s.ignorecase", lexerName, 0), "");
    if (!lexerIgnoreCase.empty())
        aids.autoCompleteIgnoreCase = lexerIgnoreCase == "1";
    Send(Sci::SCI_AUTOCSETIGNORECASE, aids.autoCompleteIgnoreCase);
    aids.autoCompleteChooseSingle = props.LookupInt("autocomplete.choose.single", 0);
    Send(Sci::SCI_AUTOCSETCHOOSESINGLE, aids.autoCompleteChooseSingle);
    Send(Sci::SCI_AUTOCSETCANCELATSTART, 0);
    Send(Sci::SCI_AUTOCSETDROPRESTOFWORD, 0);
    Send(Sci::SCI_SETCHARSDEFAULT);
    const std::string wordChars = props.LookupByFileExpanded("word.characters.", lookupName);
    if (!wordChars.empty()) {
        SendStr(Sci::SCI_SETWORDCHARS, 0, wordChars.c_str());
        aids.wordCharacters = wordChars;
    } else {
        aids.wordCharacters = "_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    }

    // 10. Indicators (smart highlight 29, marks 31) and selection colours.
    for (int indicator : {26, 27, 28, 29, 31}) {
        Send(Sci::SCI_INDICSETSTYLE, indicator, Sci::INDIC_ROUNDBOX);
        Send(Sci::SCI_INDICSETALPHA, indicator, 100);
        Send(Sci::SCI_INDICSETUNDER, indicator, 1);
    }
    // Their colours, and the selection's, went out with the styles (step 8).

    // 11. Without highlighting the whole text shows in the default style.
    if (!SyntaxHighlight()) {
        Send(Sci::SCI_SETLEXER, 0);
        Send(Sci::SCI_STYLECLEARALL);
    }
    emit languageChanged();
}

// The tab and indentation settings: the options' widths and characters, or
// the language's properties when the options leave them to the language.
void CTextView::ApplyTabSettings(const PropSetFile& props, const std::string& lookupName, uint32_t editorMask)
{
    const int tabMode = static_cast<int>((editorMask & mask::IndentCharsMask) >> mask::IndentCharsShift);
    if (tabMode != 0) {
        Send(Sci::SCI_SETUSETABS, tabMode != 1);
        Send(Sci::SCI_SETTABWIDTH, TabSizeSetting());
        Send(Sci::SCI_SETINDENT, IndentSizeSetting());
    } else {
        int useTabs = props.LookupInt("use.tabs", 1);
        const std::string perFile = props.LookupByFileExpanded("use.tabs.", lookupName);
        if (!perFile.empty())
            useTabs = PropSetFile::LeadingInt(perFile);
        Send(Sci::SCI_SETUSETABS, useTabs != 0);
        const std::string tabSize = props.LookupByFileExpanded("tab.size.", lookupName);
        if (!tabSize.empty())
            Send(Sci::SCI_SETTABWIDTH, PropSetFile::LeadingInt(tabSize));
        else if (TabSizeSetting() != 0)
            Send(Sci::SCI_SETTABWIDTH, TabSizeSetting());
        int indent = IndentSizeSetting();
        const std::string indentSize = props.LookupByFileExpanded("indent.size.", lookupName);
        if (!indentSize.empty())
            indent = PropSetFile::LeadingInt(indentSize);
        Send(Sci::SCI_SETINDENT, indent);
    }

}

// The current-line highlight and the long-line edge, from the options.
void CTextView::ApplyCaretLineAndEdge(uint32_t editorMask)
{
    const bool dark = IsDarkStyle(DefaultStyleString());
    const PropSetFile& scheme = SchemeProps(dark);
    auto readable = [&](uint32_t chosen, const char* key) { return ReadableOnScheme(chosen, scheme, dark, key); };
    if (editorMask & mask::HighlightCurrentLine) {
        Send(Sci::SCI_SETCARETLINEVISIBLE, 1);
        Send(Sci::SCI_SETCARETLINEBACK, readable(Settings().highlightColor, "caret.line.back"));
        int alpha = 256;
        if (editorMask & mask::CurrentLineTranslucent) {
            alpha = Settings().lineTransparent;
            if (alpha > 100)
                alpha = 100;
        }
        Send(Sci::SCI_SETCARETLINEBACKALPHA, alpha);
        Send(Sci::SCI_SETCARETLINEVISIBLEALWAYS, 1);
    } else {
        Send(Sci::SCI_SETCARETLINEVISIBLE, 0);
    }
    if (editorMask & mask::LongLineEdge) {
        int pos = Settings().lineEdgePos;
        if (pos <= 0 || pos > 300)
            pos = 90;
        Send(Sci::SCI_SETEDGECOLUMN, pos);
        Send(Sci::SCI_SETEDGEMODE, (editorMask & mask::EdgeAsLine) ? 1 : 2);
        Send(Sci::SCI_SETEDGECOLOUR, readable(Settings().lineEdgeColor, "edge.colour"));
    } else {
        Send(Sci::SCI_SETEDGEMODE, 0);
    }
}

void CTextView::ApplyEditorSettings()
{
    const bool hadSyntax = SyntaxHighlight();
    ApplyViewFlags();
    if (SyntaxHighlight() != hadSyntax) {
        // Highlighting on or off: the lexer is chosen again.
        ReapplyLanguage(languageIndex);
        return;
    }
    const uint32_t editorMask = EditorMask();
    ApplyTabSettings(Props(), languageLookup, editorMask);
    ApplyCaretLineAndEdge(editorMask);
    // The document's tree overrides the options' indentation and edge, and
    // the file's own indentation counts unless the options name one.
    editorconfig::Apply(*this, editorConfig, QString(), false);
    indentdetect::Apply(*this, detectedIndent, editorConfig);
    UpdateLineNumberMargin(this);
    viewport()->update();
}

void CTextView::ReapplyLanguage(int index)
{
    ExpandAllLines(this);
    Send(Sci::SCI_CLEARDOCUMENTSTYLE);
    ApplyLanguage(index, nullptr);
    // The document's tree overrides the language's indentation and edge.
    editorconfig::Apply(*this, editorConfig, QString(), false);
    indentdetect::Apply(*this, detectedIndent, editorConfig);
    UpdateLineNumberMargin(this);
    Send(Sci::SCI_COLOURISE, 0, -1);
    viewport()->update();
}

void CTextView::RestyleView()
{
    SetStyles(Entry(languageIndex).lexer);
    UpdateLineNumberMargin(this);
    Send(Sci::SCI_COLOURISE, 0, -1);
    viewport()->update();
}

void CTextView::SelectLanguage(int index)
{
    // Only languages of the table (or language 0 of an empty one); an id
    // past the table, e.g. from a key binding, changes nothing.
    const int count = g_languageConfig ? g_languageConfig->LanguageCount() : 0;
    if (index < 0 || (index >= count && !(count == 0 && index == 0)))
        return;
    if (index == languageIndex)
        return;
    ReapplyLanguage(index);
}

bool CTextView::OnLanguageCommand(int id)
{
    if (id == cmd::ViewSyntaxHighlight) {  // Syntax Highlight
        viewFlags ^= 2u;
        if (SyntaxHighlight()) {
            ReapplyLanguage(languageIndex);
        } else {
            Send(Sci::SCI_SETLEXER, 0);
            ExpandAllLines(this);
            Send(Sci::SCI_CLEARDOCUMENTSTYLE);
            Send(Sci::SCI_COLOURISE, 0, -1);
            Send(Sci::SCI_STYLECLEARALL);
        }
        return true;
    }
    if (id == cmd::UseTabs) {  // Use Tabs
        Send(Sci::SCI_SETUSETABS, Send(Sci::SCI_GETUSETABS) == 0);
        return true;
    }
    if (id >= LanguageConfig::kFirstMenuId && id <= cmd::LanguageLast) {
        SelectLanguage(id - LanguageConfig::kFirstMenuId);
        return true;
    }
    return false;
}
