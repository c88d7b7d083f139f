#pragma once
// Typing aids of a text view: indentation of new lines and closing braces,
// completion lists from api files and from the document's words, call tips
// for functions listed in api files, closing XML/HTML tags, and brace
// highlighting and matching.
//
// The settings come from the view's `aids` record, which ApplyLanguage fills;
// CTypingAids only reads them. It listens to the view's character-added,
// UI-update and call-tip-click notifications itself, so the view needs no
// code of its own for them. Interface thread only.
#include <QObject>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CTextView;

// The lines of one set of api files, searched by prefix. Each line is one
// entry (spaces included); two sorted copies (byte-wise and ignoring ASCII
// case) are made on first use and kept. Immutable once built, so views share
// one instance.
class ApiList {
public:
    ApiList() = default;
    // Splits text into entries at CR and LF; empty lines are dropped.
    explicit ApiList(std::string text);
    ApiList(const ApiList&) = delete;
    ApiList& operator=(const ApiList&) = delete;

    bool Empty() const { return entries.empty(); }
    size_t Size() const { return entries.size(); }

    // The part of an entry that is compared with a prefix: up to the first
    // separator (when non-zero and present), else up to the first "(", else
    // the whole entry; trailing white space dropped.
    static std::string_view Cut(std::string_view entry, char separator);

    // Entries starting with prefix (ASCII case ignored when ignoreCase), in
    // sorted order; with exactLength only those whose cut length equals the
    // prefix's length. Binary search, then a walk over the matches.
    std::vector<std::string_view> Matches(std::string_view prefix, bool ignoreCase, char separator,
                                          bool exactLength) const;
    // The cut words of Matches joined by single spaces; empty when none.
    std::string Search(std::string_view prefix, bool ignoreCase, char separator, bool exactLength) const;

private:
    const std::vector<std::string_view>& Sorted(bool ignoreCase) const;

    std::string buffer;
    std::vector<std::string_view> entries;
    mutable std::vector<std::string_view> sortedExact, sortedNoCase;
    mutable bool exactReady = false, noCaseReady = false;
};

// Api files loaded once per distinct "api." value and shared by every view
// that uses it (the files are read again only when the value changes).
namespace apistore {
// The list for a ";"-separated value of file names, each relative to
// directory. Missing files are skipped; an empty value or files holding
// nothing give an empty list (never null).
std::shared_ptr<const ApiList> Get(const std::string& directory, const std::string& value);
// Reads the files without the cache (benchmarks, tests).
std::shared_ptr<const ApiList> Load(const std::string& directory, const std::string& value);
// Forgets every cached list (tests).
void Clear();
}

class CTypingAids : public QObject {
    Q_OBJECT
public:
    // Indentation states of a line.
    enum IndentState { IndentNone = 0, IndentBlockStart = 1, IndentBlockEnd = 2, IndentKeywordStart = 3 };

    // Attaches to view (which owns this object) and connects its notifications.
    explicit CTypingAids(CTextView* view);

    // Commands: Show Calltip, Auto Complete, Complete Word, Match Brace and
    // Select to Brace. Other ids return false.
    bool OnCommand(int id);
    static bool HandlesCommand(int id);

    // Each typed character (SCN_CHARADDED), each UI update (SCN_UPDATEUI) and
    // a click on a call tip's arrows (1 up, 2 down).
    void OnCharAdded(int ch);
    void OnUpdateUi();
    void OnCallTipClick(int position);

    void ShowCallTip();
    void ShowApiCompletion();
    // single: offer only when exactly one longer word starts with the root.
    void ShowWordCompletion(bool single);
    void MatchBrace(bool select);

    int BlockIndentation(long line) const;
    IndentState LineIndentState(long line) const;
    // Sets a line's indentation (negative amounts are ignored) and moves the
    // selection ends with the text.
    void SetLineIndentation(long line, int indent);

    // The api list in use, loaded for the view's current "api." value.
    const ApiList& Apis();

    // What is shown: the call tip's text and highlighted range, the brace
    // pair highlighted last (-1 when none).
    const std::string& CallTipText() const { return callTipDefinition; }
    std::pair<size_t, size_t> CallTipHighlight() const { return callTipHighlight; }
    std::pair<long, long> HighlightedBraces() const { return {lastBrace, lastPartner}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleXmlClose(int ch);
    // The partner of the brace at pos within a window of bytes around it;
    // -1 when there is none, kPartnerFar when the window ended first.
    static constexpr long kPartnerFar = -2;
    long BraceMatchNear(long pos) const;
    void MaintainIndentation(int ch);
    void AutomaticIndentation(int ch);
    void FillCallTip(long pos);
    void UpdateCallTipHighlight();
    // The caret's line from its start to the caret.
    std::string LineToCaret(long* column = nullptr) const;

    CTextView* view;
    std::shared_ptr<const ApiList> apis;
    std::string apisValue;
    bool apisLoaded = false;

    // Call-tip state.
    std::string callTipWord;
    long callTipWordStart = 0;   // column of the word on its line
    long callTipLine = -1;
    long callTipPosition = 0;    // where the walk ended (before the word's "(")
    int callTipOverloads = 0;
    int callTipIndex = 0;
    std::string callTipDefinition;
    std::pair<size_t, size_t> callTipHighlight{0, 0};
    int braceCount = 0;
    bool singleWordList = false;

    // Last brace highlight sent, so an unchanged pair is not sent again.
    long lastBrace = -2, lastPartner = -2;
};
