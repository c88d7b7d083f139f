// Typing aids of a text view: indentation, completion, call tips, XML closing
// tags and braces.
#include "editor/TypingAids.h"

#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "config/CommandIds.h"
#include "config/LanguageConfig.h"
#include "editor/TextView.h"
#include "platform/BoundedRead.h"

namespace {

using Sci = QsciScintillaBase;

constexpr int kLexerPython = 2;   // SCLEX_PYTHON
constexpr int kLexerHtml = 4;     // SCLEX_HTML
constexpr int kLexerXml = 5;      // SCLEX_XML
constexpr int kPythonOperator = 10;
constexpr int kMaxLineParts = 20;
// Bytes around the caret that the automatic word offer and the brace
// highlight look at in large documents.
constexpr long kAutomaticWordWindow = 1L << 20;
constexpr long kBraceWindow = 64L << 10;
const char kBraces[] = "{[()]}";

// Returns the loaded configuration's properties, or a static empty set while no configuration is
// loaded, so the lookups below do not depend on the global pointer being set.
const PropSetFile& Props()
{
    static PropSetFile empty;
    return g_languageConfig ? g_languageConfig->props : empty;
}

// True when the typed character (a code point) is one byte of set.
bool InSet(const std::string& set, int ch)
{
    // Only code points 1 to 255 can match, because the set holds single bytes; a typed character
    // of 256 or more, or zero, is reported as not in the set.
    return ch > 0 && ch < 256 && set.find(static_cast<char>(ch)) != std::string::npos;
}

// Overload for bytes read from the line or the definition; the zero byte is treated as outside
// every set.
bool InSet(const std::string& set, char ch) { return ch != 0 && set.find(ch) != std::string::npos; }

// ASCII-only lowering: bytes 128 and up, such as the parts of UTF-8 sequences, pass through
// unchanged.
inline unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Compares the first n bytes of a with b (b shorter or equal), byte-wise or
// ignoring ASCII case; a shorter a compares by its length.
int ComparePrefix(std::string_view a, std::string_view b, bool ignoreCase)
{
    // Only the shared length is compared. For example, a = "printf" and b = "print" give 0,
    // because five bytes are equal, while a = "pri" against b = "print" gives -1 through the
    // length check below.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (ignoreCase) {
            x = Lower(x);
            y = Lower(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() < b.size())
        return -1;
    return 0;
}

// Strict ordering that ignores ASCII case, so "Abc" and "abc" are equivalent. stable_sort then
// keeps such entries in their file order.
bool LessNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = Lower(static_cast<unsigned char>(a[i])), y = Lower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

// A StyledWordList matches a piece of text: a list of words (when it starts
// with a letter) must hold the piece exactly; otherwise its first character
// must occur in the piece.
bool WordListMatches(const CTextView::StyledWordList& list, const std::string& piece)
{
    // Example: words "if else while" with piece "else" matches at the second word, and "els" does
    // not. A list "{" (not starting with a letter) matches any piece containing '{', such as "){".
    const std::string& words = list.words;
    if (words.empty())
        return false;
    if (std::isalpha(static_cast<unsigned char>(words[0]))) {
        size_t from = 0;
        // The last word ends at the string's end, after which from becomes size + 1 and the loop
        // stops.
        while (from <= words.size()) {
            size_t sp = words.find(' ', from);
            if (sp == std::string::npos)
                sp = words.size();
            if (words.compare(from, sp - from, piece) == 0 && sp - from == piece.size())
                return true;
            from = sp + 1;
        }
        return false;
    }
    return piece.find(words[0]) != std::string::npos;
}

// A one-character list such as "{" or "}" is reacted to by AutomaticIndentation as soon as that
// character is typed; longer lists are matched as words.
bool IsSingleChar(const CTextView::StyledWordList& list) { return list.words.size() == 1; }

// The c > 0 test matters because strchr also finds the terminating zero, which would otherwise
// make byte 0 count as a brace.
bool IsBrace(long c) { return c > 0 && c < 128 && std::strchr(kBraces, static_cast<int>(c)); }

// The lexer styles lazily; the indentation rules read the styles of lines
// it may not have reached yet.
void EnsureStyled(CTextView* view, long end)
{
    // Styles are valid only up to SCI_GETENDSTYLED. Colourising from there up to end makes the
    // style bytes read next reflect the current text.
    const long styled = view->Send(Sci::SCI_GETENDSTYLED);
    if (styled < end)
        view->Send(Sci::SCI_COLOURISE, styled, end);
}

// The indentation step; 0 from the component means "the tab width" (as
// EditorConfig's "indent_size = tab" sets it).
int IndentSize(const CTextView* view)
{
    // Example: with an indent of 0 and a tab width of 8, one level is 8 columns.
    const int indent = static_cast<int>(view->Send(Sci::SCI_GETINDENT));
    return indent > 0 ? indent : static_cast<int>(view->Send(Sci::SCI_GETTABWIDTH));
}

int StyleMask(const CTextView* view)
{
    // Only the low style bits hold the style number. For example, 5 bits give a mask of 31; any
    // other count keeps the whole byte.
    const int bits = static_cast<int>(view->Send(Sci::SCI_GETSTYLEBITS));
    return (bits > 0 && bits < 8) ? (1 << bits) - 1 : 0xFF;
}

} // namespace

// ---------------------------------------------------------------------------
// ApiList

ApiList::ApiList(std::string text) : buffer(std::move(text))
{
    // Splits the owned buffer into non-empty lines. Each entry is a view into buffer, so buffer
    // must stay unmodified for as long as the entries are used.
    const char* p = buffer.data();
    const size_t n = buffer.size();
    size_t start = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (i == n || p[i] == '\r' || p[i] == '\n') {
            // A "\r\n" pair leaves a zero-length span between its two bytes, and that span is
            // skipped here. For example, "a\r\nb" yields exactly "a" and "b".
            if (i > start)
                entries.emplace_back(p + start, i - start);
            start = i + 1;
        }
    }
}

// Gives the name part of an API line: up to the separator, else up to '(', else the whole line.
// For example, "printf (fmt, ...)" with separator '(' gives "printf" once the trailing blank is
// dropped.
std::string_view ApiList::Cut(std::string_view entry, char separator)
{
    size_t end = std::string_view::npos;
    if (separator)
        end = entry.find(separator);
    if (end == std::string_view::npos)
        end = entry.find('(');
    if (end == std::string_view::npos)
        end = entry.size();
    while (end > 0 && (entry[end - 1] == ' ' || entry[end - 1] == '\t'))
        --end;
    return entry.substr(0, end);
}

// Each case mode is sorted once, on first use, and then cached in the members guarded by the ready
// flags; later calls return the cached copy.
const std::vector<std::string_view>& ApiList::Sorted(bool ignoreCase) const
{
    if (ignoreCase) {
        if (!noCaseReady) {
            sortedNoCase = entries;
            std::stable_sort(sortedNoCase.begin(), sortedNoCase.end(), LessNoCase);
            noCaseReady = true;
        }
        return sortedNoCase;
    }
    if (!exactReady) {
        sortedExact = entries;
        std::sort(sortedExact.begin(), sortedExact.end());
        exactReady = true;
    }
    return sortedExact;
}

std::vector<std::string_view> ApiList::Matches(std::string_view prefix, bool ignoreCase, char separator,
                                               bool exactLength) const
{
    std::vector<std::string_view> found;
    if (entries.empty())
        return found;
    const std::vector<std::string_view>& list = Sorted(ignoreCase);
    // Entries starting with the prefix are adjacent in the sorted list: find
    // the first by binary search and walk forward over the rest.
    auto first = std::lower_bound(list.begin(), list.end(), prefix, [ignoreCase](std::string_view e, std::string_view p) {
        // The entry is cut to the prefix length before comparing, so every entry starting with the
        // prefix compares equal to it. lower_bound therefore lands on the first such entry; for
        // prefix "pr", "open" sorts before and "print" does not.
        return ComparePrefix(e.substr(0, std::min(e.size(), p.size())), p, ignoreCase) < 0;
    });
    for (auto it = first; it != list.end(); ++it) {
        // The sorted list is left at the first entry that no longer starts with the prefix,
        // because no later entry can.
        if (it->size() < prefix.size() || ComparePrefix(it->substr(0, prefix.size()), prefix, ignoreCase) != 0)
            break;
        // Used for call tips. With prefix "print", "print(x)" is kept, but "printf(x)" is skipped
        // because its name is six bytes long.
        if (exactLength && Cut(*it, separator).size() != prefix.size())
            continue;
        found.push_back(*it);
    }
    return found;
}

std::string ApiList::Search(std::string_view prefix, bool ignoreCase, char separator, bool exactLength) const
{
    // Names are joined with single spaces, the form SCI_AUTOCSHOW takes. Overloads repeat a name,
    // and the caller removes those repeats.
    std::string words;
    for (std::string_view entry : Matches(prefix, ignoreCase, separator, exactLength)) {
        if (!words.empty())
            words += ' ';
        words += Cut(entry, separator);
    }
    return words;
}

// ---------------------------------------------------------------------------
// Api store

namespace apistore {
namespace {
// The largest api files in use are a few megabytes.
constexpr qint64 kMaxApiFileBytes = 64 * 1024 * 1024;

std::map<std::string, std::shared_ptr<const ApiList>>& Cache()
{
    // Process-wide cache shared by all views, keyed by directory and value. Entries stay until
    // Clear.
    static std::map<std::string, std::shared_ptr<const ApiList>> cache;
    return cache;
}
} // namespace

std::shared_ptr<const ApiList> Load(const std::string& directory, const std::string& value)
{
    // The files are read one after another into one buffer, without a
    // separator: a file without a final line end joins its last line to the
    // next file's first.
    std::vector<std::string> names;
    // The value is split at ';' and empty names are dropped. For example, "a.api;;b.api" yields
    // two files.
    size_t from = 0;
    while (from <= value.size()) {
        size_t sep = value.find(';', from);
        if (sep == std::string::npos)
            sep = value.size();
        if (sep > from)
            names.push_back(value.substr(from, sep - from));
        from = sep + 1;
    }
    std::string text;
    for (const std::string& name : names) {
        // Regular files only, opened without blocking, each of bounded size:
        // a FIFO or a device named in "api." must not freeze the window.
        const std::string path = directory.empty() ? name : directory + "/" + name;
        // An empty directory leaves the name as given.
        const BoundedReadResult read = ReadRegularFile(QFile::decodeName(path.c_str()), kMaxApiFileBytes);
        // A file that the bounded read refuses is skipped, and the remaining files still load.
        if (!read.ok)
            continue;
        text.append(read.data.constData(), size_t(read.data.size()));
    }
    return std::make_shared<const ApiList>(std::move(text));
}

std::shared_ptr<const ApiList> Get(const std::string& directory, const std::string& value)
{
    auto& cache = Cache();
    // The '\n' keeps the two parts apart. Without it, directory "a" with value "bc" and directory
    // "ab" with value "c" would share one key.
    const std::string key = directory + '\n' + value;
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    // An empty value caches an empty list without reading anything.
    auto list = value.empty() ? std::make_shared<const ApiList>() : Load(directory, value);
    cache.emplace(key, list);
    return list;
}

// Lists already handed to views stay alive through their shared pointers. A view fetches again
// only when its own value differs from the one it remembered.
void Clear() { Cache().clear(); }
} // namespace apistore

// ---------------------------------------------------------------------------
// CTypingAids

CTypingAids::CTypingAids(CTextView* v) : QObject(v), view(v)
{
    // Typed characters drive indentation, tips and completion; UI updates drive the brace
    // highlight; clicks on the tip's arrows cycle through the overloads.
    connect(view, &QsciScintillaBase::SCN_CHARADDED, this, &CTypingAids::OnCharAdded);
    connect(view, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { OnUpdateUi(); });
    connect(view, &QsciScintillaBase::SCN_CALLTIPCLICK, this, &CTypingAids::OnCallTipClick);
    // The highlighted parameter in blue on the tip's own colours.
    view->Send(Sci::SCI_CALLTIPSETFOREHLT, 0xC00000);
    // Ctrl with the keypad's Enter completes the word like Ctrl+Return.
    view->installEventFilter(this);
}

bool CTypingAids::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key_Enter is the keypad key. Consuming the event keeps it from also inserting a line
        // end.
        if (key->key() == Qt::Key_Enter && (key->modifiers() & Qt::ControlModifier)) {
            OnCommand(cmd::CompleteWord);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool CTypingAids::HandlesCommand(int id)
{
    // Must name exactly the ids that OnCommand's switch handles.
    return id == cmd::ShowCalltip || id == cmd::AutoComplete || id == cmd::CompleteWord || id == cmd::MatchBrace
        || id == cmd::SelectToBrace;
}

bool CTypingAids::OnCommand(int id)
{
    switch (id) {
    case cmd::ShowCalltip:
        // Starts as if one opening bracket had been typed, so the closing bracket that matches it
        // brings the count to 0 and cancels the tip.
        braceCount = 1;
        ShowCallTip();
        return true;
    case cmd::AutoComplete: ShowApiCompletion(); return true;
    case cmd::CompleteWord:
        // A command-invoked list is a full list, not the automatic single-word offer that
        // OnCharAdded refreshes on each key.
        singleWordList = false;
        ShowWordCompletion(false);
        return true;
    case cmd::MatchBrace: MatchBrace(false); return true;
    case cmd::SelectToBrace: MatchBrace(true); return true;
    default: return false;
    }
}

const ApiList& CTypingAids::Apis()
{
    // The view keeps the "api." value ApplyLanguage read; the lists behind it
    // are shared by every view through the store.
    const std::string& value = view->Aids().apiValue;
    // The list is fetched again only when the view's value changed since the last call; otherwise
    // the held pointer is reused.
    if (!apisLoaded || value != apisValue) {
        apisValue = value;
        apisLoaded = true;
        apis = apistore::Get(g_languageConfig ? g_languageConfig->propertiesDirectory : std::string(), value);
    }
    return *apis;
}

std::string CTypingAids::LineToCaret(long* column) const
{
    const long caret = view->Send(Sci::SCI_GETCURRENTPOS);
    const long start = view->Send(Sci::SCI_POSITIONFROMLINE, view->Send(Sci::SCI_LINEFROMPOSITION, caret));
    // column receives the caret's byte offset from the line start, which is also the length of the
    // returned text.
    if (column)
        *column = caret - start;
    return view->TextRange(start, caret).toStdString();
}

void CTypingAids::OnCharAdded(int ch)
{
    const long selStart = view->Send(Sci::SCI_GETSELECTIONSTART), selEnd = view->Send(Sci::SCI_GETSELECTIONEND);
    // Nothing is done while text is selected, or when the selection sits at the very start of the
    // document.
    if (selStart != selEnd || selStart == 0)
        return;
    const auto& aids = view->Aids();
    // Three cases: a call tip is showing, a completion list is showing, or neither is.
    if (view->Send(Sci::SCI_CALLTIPACTIVE)) {
        if (InSet(aids.callTipParametersEnd, ch)) {
            // braceCount tracks nesting. For example, after "f(g(" it is 2; the first ")" makes it
            // 1 and re-shows f's tip, and the second ")" makes it 0 and closes the tip.
            --braceCount;
            if (braceCount < 1)
                view->Send(Sci::SCI_CALLTIPCANCEL);
            else
                ShowCallTip();
        } else if (InSet(aids.callTipParametersStart, ch)) {
            ++braceCount;
            ShowCallTip();
        } else {
            UpdateCallTipHighlight();
        }
    } else if (view->Send(Sci::SCI_AUTOCACTIVE)) {
        if (InSet(aids.callTipParametersStart, ch)) {
            ++braceCount;
            ShowCallTip();
        } else if (InSet(aids.callTipParametersEnd, ch)) {
            // While a list is up, a closing bracket only keeps the count in step with the text.
            --braceCount;
        } else if (!InSet(aids.wordCharacters, ch)) {
            // The list is still up while a tag is finished ("<ul" then ">"
            // with the tag names listed): the tag is closed all the same.
            view->Send(Sci::SCI_AUTOCCANCEL);
            if (!HandleXmlClose(ch) && InSet(aids.autoCompleteStartCharacters, ch))
                ShowApiCompletion();
        } else if (singleWordList) {
            // Redone on each word character so the single-word offer follows the growing root.
            ShowWordCompletion(true);
        }
    } else if (HandleXmlClose(ch)) {
        // After a tag was closed for this character, no indentation or completion step runs for
        // it.
        return;
    } else if (InSet(aids.callTipParametersStart, ch)) {
        braceCount = 1;
        ShowCallTip();
    } else {
        singleWordList = false;
        // Maintained indentation takes precedence when both settings are on.
        if (aids.indentMaintain)
            MaintainIndentation(ch);
        else if (aids.indentAutomatic)
            AutomaticIndentation(ch);
        if (InSet(aids.autoCompleteStartCharacters, ch)) {
            ShowApiCompletion();
        } else if (Props().LookupInt("autocompleteword.automatic", 0) && InSet(aids.wordCharacters, ch)) {
            ShowWordCompletion(true);
            // The single-word mode stays set only if a list actually appeared.
            singleWordList = view->Send(Sci::SCI_AUTOCACTIVE) != 0;
        }
    }
}

// The innermost element still open at the end of text: tags are followed
// from the start, closing tags end the elements they name (and any left
// open inside them), comments, declarations, processing instructions,
// empty elements and (in HTML) void elements open nothing.
static std::string InnermostOpenTag(const QByteArray& text, bool html)
{
    // HTML elements that never have a closing tag.
    static const char* const kVoid[] = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                        "link", "meta", "param", "source", "track", "wbr"};
    std::vector<std::string> open;
    const int n = text.size();
    // Example: "<ul><li>a<br></li><li>" pushes ul and li, skips br as void, pops li at "</li>",
    // pushes li again, and returns "li".
    int i = text.indexOf('<');
    while (i >= 0 && i < n) {
        // A comment is skipped as a whole; an unterminated comment ends the scan.
        if (text.mid(i, 4) == "<!--") {
            const int end = text.indexOf("-->", i + 4);
            if (end < 0)
                break;
            i = text.indexOf('<', end + 3);
            continue;
        }
        // A closing tag's name starts after "</"; an opening tag's name starts after "<".
        const bool closing = i + 1 < n && text[i + 1] == '/';
        int p = i + (closing ? 2 : 1);
        std::string name;
        // Names are letters, digits and ":_-.". "<!DOCTYPE" and "<?xml" therefore give an empty
        // name and open nothing.
        while (p < n && (std::isalnum(static_cast<unsigned char>(text[p])) || std::strchr(":_-.", text[p]))) {
            name += text[p];
            ++p;
        }
        const int end = text.indexOf('>', p);
        if (end < 0)
            break;
        if (!name.empty()) {
            auto same = [&](const std::string& a) {
                // HTML names compare ignoring case, so "</UL>" closes "<ul>"; XML names must match
                // exactly.
                return html ? QByteArray::fromStdString(a).toLower() == QByteArray::fromStdString(name).toLower() : a == name;
            };
            if (closing) {
                // Pops the most recent element with this name together with everything opened
                // after it. A closing tag with no open match changes nothing.
                for (size_t k = open.size(); k-- > 0;)
                    if (same(open[k])) {
                        open.resize(k);
                        break;
                    }
            } else if (text[end - 1] != '/') {
                // Reached only when the tag does not end in "/>", so "<br/>" opens nothing in
                // either language.
                const QByteArray lower = QByteArray::fromStdString(name).toLower();
                const bool isVoid = html && std::any_of(std::begin(kVoid), std::end(kVoid),
                                                        [&](const char* v) { return lower == v; });
                if (!isVoid)
                    open.push_back(name);
            }
        }
        i = text.indexOf('<', end + 1);
    }
    // An empty result means nothing is open, and the caller then inserts nothing.
    return open.empty() ? std::string() : open.back();
}

bool CTypingAids::HandleXmlClose(int ch)
{
    // Acts only in the HTML and XML lexers and only for '>' or '/'.
    if ((ch != '>' && ch != '/') || (view->LexerNumber() != kLexerHtml && view->LexerNumber() != kLexerXml))
        return false;
    // The feature is off when the property is unset or "0".
    const std::string setting = Props().LookupExpanded("xml.auto.close.tags");
    if (setting.empty() || setting == "0")
        return false;
    const long caret = view->Send(Sci::SCI_GETCURRENTPOS);
    if (ch == '/') {
        // "</" typed: the name of the innermost open element follows.
        if (caret < 2 || view->Send(Sci::SCI_GETCHARAT, caret - 2) != '<')
            return false;
        // Only the last 64 KiB before "</" is read, so an element opened earlier than that is not
        // seen.
        const long from = std::max(0L, caret - 65536);
        // The scanned text stops before the "</" just typed.
        const std::string name = InnermostOpenTag(view->TextRange(from, caret - 2), view->LexerNumber() == kLexerHtml);
        if (name.empty())
            return false;
        const std::string rest = name + ">";
        // The name and '>' go in after the typed "</". For example, "<a><b>x</" becomes
        // "<a><b>x</b>".
        view->SendStr(Sci::SCI_REPLACESEL, 0, rest.c_str());
        return true;
    }
    // For '>', up to 511 bytes before the caret are enough to find the tag's '<'.
    const long from = std::max(0L, caret - 511);
    if (caret - from < 3)
        return false;
    const QByteArray before = view->TextRange(from, caret);
    const int n = before.size();
    // A '>' preceded by '/' ends an empty element, so nothing is added.
    if (n < 3 || before[n - 1] != '>' || before[n - 2] == '/')
        return false;
    // Walks back from just before the '>'. Meeting another '>' first means this '>' does not end a
    // tag that starts within the read text.
    int p = n - 2;
    while (p > 0 && before[p] != '<' && before[p] != '>')
        --p;
    if (before[p] != '<')
        return false;
    std::string name;
    // The name ends at the first other character. For example, "<a href='x'>" gives "a", while
    // "</b>" gives an empty name because '/' stops it at once.
    for (int i = p + 1; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(before[i]);
        if (!std::isalnum(c) && !std::strchr(":_-.", c))
            break;
        name += static_cast<char>(c);
    }
    if (name.empty())
        return false;
    const std::string closing = "</" + name + ">";
    // One undo step removes the inserted closing tag.
    view->Send(Sci::SCI_BEGINUNDOACTION);
    view->SendStr(Sci::SCI_REPLACESEL, 0, closing.c_str());
    // Puts the caret back between the tags: "<b>|</b>".
    view->Send(Sci::SCI_SETSEL, caret, caret);
    view->Send(Sci::SCI_ENDUNDOACTION);
    return true;
}

// ---------------------------------------------------------------------------
// Indentation

void CTypingAids::SetLineIndentation(long line, int indent)
{
    // A negative indent ignores the call; this happens, for example, when one level is subtracted
    // at column 0.
    if (indent < 0 || line < 0)
        return;
    // The selection is saved and shifted by hand so the caret keeps its place relative to the text
    // after the indentation change.
    long selStart = view->Send(Sci::SCI_GETSELECTIONSTART), selEnd = view->Send(Sci::SCI_GETSELECTIONEND);
    const long before = view->Send(Sci::SCI_GETLINEINDENTPOSITION, line);
    view->Send(Sci::SCI_SETLINEINDENTATION, line, indent);
    const long after = view->Send(Sci::SCI_GETLINEINDENTPOSITION, line);
    const long diff = after - before;
    // Positions at or after the old indent end move by diff. When shrinking, positions inside the
    // removed white space clamp to the new indent end. Example: indent 8 becomes 4 (diff -4); a
    // caret at column 6 moves to column 4, and one at column 10 moves to column 6.
    auto adjust = [&](long& p) {
        if (diff > 0) {
            if (p >= before)
                p += diff;
        } else if (diff < 0 && p >= after) {
            p = p >= before ? p + diff : after;
        }
    };
    adjust(selStart);
    adjust(selEnd);
    view->Send(Sci::SCI_SETSEL, selStart, selEnd);
}

CTypingAids::IndentState CTypingAids::LineIndentState(long line) const
{
    const auto& aids = view->Aids();
    const long start = view->Send(Sci::SCI_POSITIONFROMLINE, line);
    const long end = view->Send(Sci::SCI_GETLINEENDPOSITION, line);
    // An empty line has no state.
    if (start < 0 || end <= start)
        return IndentNone;
    EnsureStyled(view, end);
    const int mask = StyleMask(view);
    // Characters and styles of the line in one call.
    std::string styled(static_cast<size_t>(2 * (end - start) + 2), '\0');
    // SCI_GETSTYLEDTEXT writes each character followed by its style byte, plus two zero bytes at
    // the end, hence 2 * length + 2.
    view->SendScintilla(Sci::SCI_GETSTYLEDTEXT, static_cast<unsigned long>(start), end, &styled[0]);

    // Runs of consecutive characters in one style, at most kMaxLineParts.
    auto parts = [&](int style) {
        // For example, in "if (x) {" with "if" in the keyword style, the runs of that style are
        // just ["if"].
        std::vector<std::string> runs;
        std::string run;
        for (long i = 0; i < end - start && static_cast<int>(runs.size()) < kMaxLineParts; ++i) {
            const int s = static_cast<unsigned char>(styled[static_cast<size_t>(2 * i + 1)]) & mask;
            if (s == style) {
                run += styled[static_cast<size_t>(2 * i)];
            } else if (!run.empty()) {
                runs.push_back(run);
                run.clear();
            }
        }
        // At most kMaxLineParts runs are collected, which bounds the work on long lines.
        if (!run.empty() && static_cast<int>(runs.size()) < kMaxLineParts)
            runs.push_back(run);
        return runs;
    };

    // Later checks override earlier ones: a keyword start, then a statement end clearing it, then
    // braces. In "} else {", the run "}" gives a block end, but the later run "{" makes it a block
    // start.
    IndentState state = IndentNone;
    if (!aids.statementIndent.words.empty())
        for (const std::string& w : parts(aids.statementIndent.styleNumber))
            if (WordListMatches(aids.statementIndent, w))
                state = IndentKeywordStart;
    if (!aids.statementEnd.words.empty())
        for (const std::string& w : parts(aids.statementEnd.styleNumber))
            if (WordListMatches(aids.statementEnd, w))
                state = IndentNone;
    // Braces override keywords.
    if (!aids.blockEnd.words.empty() || !aids.blockStart.words.empty())
        for (const std::string& w : parts(aids.blockEnd.styleNumber)) {
            // Both brace lists are matched against runs in the block-end style.
            if (WordListMatches(aids.blockEnd, w))
                state = IndentBlockEnd;
            if (WordListMatches(aids.blockStart, w))
                state = IndentBlockStart;
        }
    return state;
}

int CTypingAids::BlockIndentation(long line) const
{
    if (line < 0)
        return 0;
    const auto& aids = view->Aids();
    const int indentSize = IndentSize(view);
    int indentBlock = static_cast<int>(view->Send(Sci::SCI_GETLINEINDENTATION, line));
    // Without any indentation words, the line's own indentation is the answer.
    if (aids.statementIndent.words.empty() && aids.blockStart.words.empty() && aids.blockEnd.words.empty())
        return indentBlock;
    // statementLookback limits how far up the search goes for a line that sets a state.
    const long minLine = std::max(0L, line - aids.statementLookback);
    long look = line;
    IndentState state = IndentNone;
    // The nearest line at or above that has a state decides, and its indentation becomes the base.
    while (look >= minLine) {
        state = LineIndentState(look);
        if (state != IndentNone)
            break;
        --look;
    }
    if (state != IndentNone)
        indentBlock = static_cast<int>(view->Send(Sci::SCI_GETLINEINDENTATION, look));
    // With indentOpening the braces sit at the inner level already, so no level is added after
    // them.
    if (state == IndentBlockStart && !aids.indentOpening)
        indentBlock += indentSize;
    if (state == IndentBlockEnd) {
        if (aids.indentClosing)
            indentBlock -= indentSize;
        indentBlock = std::max(indentBlock, 0);
    }
    // A keyword start adds a level only on the line itself. For example, "    if (x)" with size 4
    // gives 8 for the next line but not for lines further down.
    if (state == IndentKeywordStart && look == line)
        indentBlock += indentSize;
    return indentBlock;
}

void CTypingAids::MaintainIndentation(int ch)
{
    const int eolMode = static_cast<int>(view->Send(Sci::SCI_GETEOLMODE));
    // Acts only on the character that ends a line: '\r' in CR mode, otherwise '\n', which is the
    // last character of a CRLF pair.
    if (!((eolMode == Sci::SC_EOL_CR && ch == '\r') || (eolMode != Sci::SC_EOL_CR && ch == '\n')))
        return;
    const long line = view->Send(Sci::SCI_LINEFROMPOSITION, view->Send(Sci::SCI_GETCURRENTPOS));
    long above = line - 1;
    // With automatic indentation also on, empty lines are skipped and the last non-empty line's
    // indentation is copied. A line holding only blanks is not empty here.
    if (view->Aids().indentAutomatic)
        while (above >= 0
               && view->Send(Sci::SCI_GETLINEENDPOSITION, above) == view->Send(Sci::SCI_POSITIONFROMLINE, above))
            --above;
    if (above < 0)
        return;
    // A zero indentation leaves the new line as it is.
    const int indent = static_cast<int>(view->Send(Sci::SCI_GETLINEINDENTATION, above));
    if (indent > 0)
        SetLineIndentation(line, indent);
}

void CTypingAids::AutomaticIndentation(int ch)
{
    const auto& aids = view->Aids();
    const long selStart = view->Send(Sci::SCI_GETSELECTIONSTART);
    const long line = view->Send(Sci::SCI_LINEFROMPOSITION, selStart);
    const long lineStart = view->Send(Sci::SCI_POSITIONFROMLINE, line);
    const int indentSize = IndentSize(view);
    // selStart - 1 is the character just typed, so it is excluded from the white-space check.
    auto blankBeforeCaret = [&] {
        // Everything before the typed character is white space.
        for (long p = lineStart; p < selStart - 1; ++p) {
            const char c = static_cast<char>(view->Send(Sci::SCI_GETCHARAT, p));
            if (c != ' ' && c != '\t')
                return false;
        }
        return true;
    };

    // Example: previous line "if (a) {" at column 0 gives block indentation 4; typing "}" first on
    // the next line moves it back to 0.
    if (IsSingleChar(aids.blockEnd) && ch == static_cast<unsigned char>(aids.blockEnd.words[0])) {
        if (!aids.indentClosing && blankBeforeCaret())
            SetLineIndentation(line, BlockIndentation(line - 1) - indentSize);
    } else if (!IsSingleChar(aids.blockEnd) && !aids.blockEnd.words.empty() && ch == ' ') {
        // Word block ends are handled when the line is finished.
    } else if (IsSingleChar(aids.blockStart) && ch == static_cast<unsigned char>(aids.blockStart.words[0])) {
        // A brace on its own line after a keyword line ("if (x)" then "{")
        // goes back to the keyword's indentation.
        if (!aids.indentOpening && LineIndentState(line - 1) == IndentKeywordStart && blankBeforeCaret())
            SetLineIndentation(line, BlockIndentation(line - 1) - indentSize);
    } else if ((ch == '\r' || ch == '\n') && selStart == lineStart) {
        // Handles a newline typed with the caret now at the start of the new line. A word block
        // end on the line just finished moves that line back first.
        if (!aids.indentClosing && !IsSingleChar(aids.blockEnd) && !aids.blockEnd.words.empty() && line >= 1) {
            // A line finished with a block-end word ("end") moves back one level.
            const long prevStart = view->Send(Sci::SCI_POSITIONFROMLINE, line - 1);
            const long prevEnd = view->Send(Sci::SCI_GETLINEENDPOSITION, line - 1);
            EnsureStyled(view, prevEnd);
            std::string run;
            bool inRun = false;
            // Only the first run in the block-end style on the finished line is gathered.
            for (long p = prevStart; p < prevEnd; ++p) {
                const bool styled = (view->Send(Sci::SCI_GETSTYLEAT, p) & StyleMask(view)) == aids.blockEnd.styleNumber;
                if (styled) {
                    run += static_cast<char>(view->Send(Sci::SCI_GETCHARAT, p));
                    inRun = true;
                } else if (inRun) {
                    break;
                }
            }
            // Example: "end" finishing a line is re-indented one level less than the block
            // computed from the line before it.
            if (!run.empty() && WordListMatches(aids.blockEnd, run))
                SetLineIndentation(line - 1, BlockIndentation(line - 2) - indentSize);
        }
        // The new line takes the block indentation worked out from the line above.
        SetLineIndentation(line, BlockIndentation(line - 1));
    }
}

// ---------------------------------------------------------------------------
// Call tips and completion

void CTypingAids::ShowCallTip()
{
    const auto& aids = view->Aids();
    long current = 0;
    const std::string line = LineToCaret(&current);
    long pos = view->Send(Sci::SCI_GETCURRENTPOS);
    // Walk left to the nearest unmatched parameter start, over nested
    // brackets, then over white space; again while what precedes is not a
    // word (for example "f (g) (" or a cast).
    do {
        // depth counts closing brackets passed, so a nested "(b)" in "foo(a, (b), " is stepped
        // over, and the walk stops at the "(" after foo.
        int depth = 0;
        while (current > 0) {
            const char c = line[current - 1];
            if (InSet(aids.callTipParametersStart, c)) {
                if (depth == 0)
                    break;
                --depth;
            } else if (InSet(aids.callTipParametersEnd, c)) {
                ++depth;
            }
            --current;
            --pos;
        }
        if (current <= 0)
            return;
        // Steps over the parameter start itself, so current points just after the word that
        // precedes it.
        --current;
        --pos;
        // Blanks between the name and the bracket are allowed, as in "foo (".
        while (current > 0 && (line[current - 1] == ' ' || line[current - 1] == '\t')) {
            --current;
            --pos;
        }
    } while (current > 0 && !InSet(aids.callTipWordCharacters, line[current - 1]));
    // Reaching the line start means there is no function name on this line.
    if (current <= 0)
        return;
    // The word is gathered leftward over call-tip word characters; pos has been moved in step and
    // ends at the word's end in the document.
    long start = current - 1;
    while (start > 0 && InSet(aids.callTipWordCharacters, line[start - 1]))
        --start;
    callTipWord = line.substr(static_cast<size_t>(start), static_cast<size_t>(current - start));
    callTipWordStart = start;
    // The tip's line is recorded so that argument counting happens only while the caret stays on
    // it.
    callTipLine = view->Send(Sci::SCI_LINEFROMPOSITION, view->Send(Sci::SCI_GETCURRENTPOS));
    // A new tip starts at the first overload.
    callTipIndex = 0;
    FillCallTip(pos);
}

void CTypingAids::FillCallTip(long pos)
{
    const auto& aids = view->Aids();
    // A pos of 0 comes from arrow clicks and keeps the earlier anchor.
    if (pos > 0)
        callTipPosition = pos;
    const ApiList& list = Apis();
    if (list.Empty() || callTipWord.empty())
        return;
    std::vector<std::string_view> overloads;
    // Each parameter start character is tried as the name separator in turn, and the first one
    // that finds names of exactly this length wins.
    for (char sep : aids.callTipParametersStart) {
        overloads = list.Matches(callTipWord, aids.callTipIgnoreCase, sep, true);
        if (!overloads.empty())
            break;
    }
    if (overloads.empty())
        return;
    callTipOverloads = static_cast<int>(overloads.size());
    // Keeps the index within the current overload count.
    callTipIndex = std::clamp(callTipIndex, 0, callTipOverloads - 1);
    std::string def(overloads[static_cast<size_t>(callTipIndex)]);
    const bool several = callTipOverloads > 1;
    // "\001" and "\002" are Scintilla's up and down arrows in a tip; clicking them reports
    // positions 1 and 2 to OnCallTipClick.
    if (several)
        def.insert(0, "\001");
    const std::string& endDef = aids.callTipEndDefinition;
    // The end-of-definition text splits the tip. For example, with endDef ")", "\001f(a) desc"
    // becomes "\001f(a)\n\002 desc", with the down arrow starting the second line.
    if (!endDef.empty()) {
        const size_t at = def.find(endDef);
        if (at != std::string::npos && at > 1) {
            const size_t after = at + endDef.size();
            if (after < def.size())
                def.insert(after, several ? "\n\002" : "\n");
            else if (several)
                def += "\n\002";
        }
    } else if (several) {
        // Without that text, both arrows lead the tip: "\001\002f(a)".
        def.insert(1, "\002");
    }
    callTipDefinition = def;
    // The tip is anchored at the word's start: the stored word-end position minus the word length,
    // floored at 0.
    view->SendStr(Sci::SCI_CALLTIPSHOW, static_cast<uintptr_t>(std::max(0L, callTipPosition - long(callTipWord.size()))),
                  callTipDefinition.c_str());
    UpdateCallTipHighlight();
}

void CTypingAids::OnCallTipClick(int position)
{
    // Position 1 is the up arrow and 2 the down arrow; clicks elsewhere, or beyond the first or
    // last overload, change nothing.
    if (position == 1 && callTipIndex > 0)
        --callTipIndex;
    else if (position == 2 && callTipIndex + 1 < callTipOverloads)
        ++callTipIndex;
    else
        return;
    FillCallTip(0);
}

void CTypingAids::UpdateCallTipHighlight()
{
    const auto& aids = view->Aids();
    long current = 0;
    const std::string line = LineToCaret(&current);
    const long caretLine = view->Send(Sci::SCI_LINEFROMPOSITION, view->Send(Sci::SCI_GETCURRENTPOS));
    // Separators typed since the word count the current argument; with the caret on another line
    // the first parameter is highlighted.
    int separators = 0;
    // Only depth-1 separators count. For example, "f(a, g(b, c), " gives 2, because the commas
    // inside g are at depth 2.
    if (caretLine == callTipLine) {
        int depth = 0;
        for (long i = std::max(0L, callTipWordStart); i < current; ++i) {
            const char c = line[static_cast<size_t>(i)];
            if (InSet(aids.callTipParametersStart, c))
                ++depth;
            else if (InSet(aids.callTipParametersEnd, c) && depth > 0)
                --depth;
            else if (depth == 1 && InSet(aids.callTipParametersSeparators, c))
                ++separators;
        }
    }
    const std::string& def = callTipDefinition;
    // In the definition, the search starts after the first parameter start, then skips as many
    // separators as were counted.
    size_t start = 0;
    while (start < def.size() && !InSet(aids.callTipParametersStart, def[start]))
        ++start;
    if (start < def.size())
        ++start;
    // Example: def "f(int a, int b)" with one separator starts after the ',', giving the range "
    // int b" up to ')'.
    while (start < def.size() && separators > 0) {
        if (InSet(aids.callTipParametersSeparators, def[start]))
            --separators;
        // More arguments typed than the definition lists: stay on the last.
        if (InSet(aids.callTipParametersEnd, def[start]))
            separators = 0;
        else
            ++start;
    }
    if (start < def.size() && InSet(aids.callTipParametersSeparators, def[start]))
        ++start;
    // The highlight runs up to the next separator or parameter end.
    size_t end = start;
    while (end < def.size() && !InSet(aids.callTipParametersSeparators, def[end])
           && !InSet(aids.callTipParametersEnd, def[end]))
        ++end;
    // Stored before being sent, so the range stays known to this object.
    callTipHighlight = {start, end};
    view->Send(Sci::SCI_CALLTIPSETHLT, start, static_cast<intptr_t>(end));
}

void CTypingAids::ShowApiCompletion()
{
    const auto& aids = view->Aids();
    long current = 0;
    const std::string line = LineToCaret(&current);
    // The root takes in start characters as well. For example, in "x = str." with '.' as a start
    // character, the root is "str.", so names like "str.upper" are found.
    long start = current;
    while (start > 0
           && (InSet(aids.callTipWordCharacters, line[start - 1]) || InSet(aids.autoCompleteStartCharacters, line[start - 1])))
        --start;
    const std::string root = line.substr(static_cast<size_t>(start));
    const ApiList& list = Apis();
    if (list.Empty())
        return;
    std::string words;
    // As with call tips, each parameter start character is tried as the separator until one of
    // them yields names.
    for (char sep : aids.callTipParametersStart) {
        words = list.Search(root, aids.autoCompleteIgnoreCase, sep, false);
        if (!words.empty())
            break;
    }
    // With no start characters, '(' alone ends the names, through Cut's fallback.
    if (aids.callTipParametersStart.empty())
        words = list.Search(root, aids.autoCompleteIgnoreCase, 0, false);
    if (words.empty())
        return;
    // Overloads give the same word several times in a row.
    std::string unique;
    // Repeats are adjacent because the source list is sorted. For example, "print print printf"
    // becomes "print printf".
    std::string_view last;
    size_t from = 0;
    while (from <= words.size()) {
        size_t sp = words.find(' ', from);
        if (sp == std::string::npos)
            sp = words.size();
        const std::string_view w(words.data() + from, sp - from);
        // Only consecutive repeats are removed; equal words further apart would both stay.
        if (w != last) {
            if (!unique.empty())
                unique += ' ';
            unique.append(w.data(), w.size());
            last = w;
        }
        from = sp + 1;
    }
    // The first argument tells Scintilla how many typed bytes the chosen word replaces.
    view->SendStr(Sci::SCI_AUTOCSHOW, root.size(), unique.c_str());
}

void CTypingAids::ShowWordCompletion(bool single)
{
    const auto& aids = view->Aids();
    long current = 0;
    const std::string line = LineToCaret(&current);
    long start = current;
    while (start > 0 && InSet(aids.wordCharacters, line[start - 1]))
        --start;
    // No word characters directly before the caret means no root, and no list is shown.
    if (start == current)
        return;
    const std::string root = line.substr(static_cast<size_t>(start));
    // A number such as "42" is not completed.
    if (std::all_of(root.begin(), root.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;

    // The text is read where the component keeps it. Typing in a large
    // document must stay quick, so the automatic offer looks at the part
    // around the caret there; Complete Word always searches everything.
    const long length = view->TextLength();
    const long caret = view->Send(Sci::SCI_GETCURRENTPOS);
    const long rootPos = caret - long(root.size());
    // Example: a 3 MiB document with the caret at 2.9 MiB gives lo = 2.4 MiB and hi = 3 MiB; the
    // window is cut at the document's end, not shifted.
    long lo = 0, hi = length;
    if (single && length > kAutomaticWordWindow) {
        lo = std::max(0L, caret - kAutomaticWordWindow / 2);
        hi = std::min(length, lo + kAutomaticWordWindow);
    }
    const bool ignoreCase = aids.autoCompleteIgnoreCase;
    // The lowered copy serves the case-insensitive search.
    std::string lowerRoot = root;
    for (char& c : lowerRoot)
        c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
    // The transparent std::less<> lets views of the document be looked up without building a
    // string first.
    std::set<std::string, std::less<>> seen;
    std::vector<std::string> words;
    size_t longest = 0;
    // Collects the longer words starting with the root in one part of the
    // text; false once a single-word offer is ruled out.
    auto scan = [&](std::string_view all, long partStart) {
        // Case-insensitive search compares each lowered byte against the lowered root, first byte
        // first.
        auto findRoot = [&](size_t i) -> size_t {
            if (!ignoreCase)
                return all.find(root, i);
            const unsigned char first = static_cast<unsigned char>(lowerRoot[0]);
            for (; i + root.size() <= all.size(); ++i) {
                if (Lower(static_cast<unsigned char>(all[i])) != first)
                    continue;
                size_t k = 1;
                while (k < root.size()
                       && Lower(static_cast<unsigned char>(all[i + k])) == static_cast<unsigned char>(lowerRoot[k]))
                    ++k;
                if (k == root.size())
                    return i;
            }
            return std::string_view::npos;
        };
        size_t from = 0;
        while (from < all.size()) {
            const size_t hit = findRoot(from);
            if (hit == std::string_view::npos)
                break;
            from = hit + 1;
            // Only at word starts, and not the root being typed.
            if ((hit > 0 && InSet(aids.wordCharacters, all[hit - 1])) || long(hit) + partStart == rootPos)
                continue;
            // The hit is extended to the end of the word it starts.
            size_t end = hit + root.size();
            while (end < all.size() && InSet(aids.wordCharacters, all[end]))
                ++end;
            from = end;
            // Only words longer than the root are offered.
            if (end - hit <= root.size())
                continue;
            const std::string_view word = all.substr(hit, end - hit);
            if (seen.find(word) != seen.end())
                continue;
            seen.emplace(word);
            longest = std::max(longest, word.size());
            words.emplace_back(word);
            // In single mode, a second distinct candidate stops the scan at once, because only a
            // unique completion is offered automatically.
            if (single && words.size() > 1)
                return false;
        }
        return true;
    };
    auto part = [&](long from, long to) {
        if (to <= from)
            return std::string_view();
        // The pointer addresses the document's own storage and is used at once, before any edit
        // can change it.
        const char* p = reinterpret_cast<const char*>(view->Send(Sci::SCI_GETRANGEPOINTER, from, to - from));
        return p ? std::string_view(p, static_cast<size_t>(to - from)) : std::string_view();
    };
    // Reading across the component's gap (at the caret while typing) would
    // move half the window in memory on every key, so the automatic offer
    // reads the two sides apart; only a word running across the gap is then
    // not seen.
    const long gap = view->Send(Sci::SCI_GETGAPPOSITION);
    // With the gap inside the window, the two sides are scanned apart, and the second scan is
    // skipped once the first has ruled out a single word.
    if (single && gap > lo && gap < hi) {
        if (scan(part(lo, gap), lo))
            scan(part(gap, hi), gap);
    } else {
        scan(part(lo, hi), lo);
    }
    // Several candidates in single mode leave any open list untouched.
    if (single && words.size() > 1)
        return;
    // No candidates closes any open list.
    if (words.empty() || (single && longest <= root.size())) {
        view->Send(Sci::SCI_AUTOCCANCEL);
        return;
    }
    // The sort follows the same case rule used to find the words.
    if (aids.autoCompleteIgnoreCase)
        std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
    else
        std::sort(words.begin(), words.end());
    std::string list;
    for (const std::string& w : words) {
        if (!list.empty())
            list += ' ';
        list += w;
    }
    view->SendStr(Sci::SCI_AUTOCSHOW, root.size(), list.c_str());
}

// ---------------------------------------------------------------------------
// Braces

void CTypingAids::OnUpdateUi()
{
    const long caret = view->Send(Sci::SCI_GETCURRENTPOS);
    const long length = view->TextLength();
    long brace = -1;
    // A brace just before the caret takes precedence over one just after it.
    if (caret > 0 && IsBrace(view->Send(Sci::SCI_GETCHARAT, caret - 1)))
        brace = caret - 1;
    else if (caret < length && IsBrace(view->Send(Sci::SCI_GETCHARAT, caret)))
        brace = caret;
    long partner = brace >= 0 ? BraceMatchNear(brace) : -1;
    // kPartnerFar means the search window ended before the document did.
    if (partner == kPartnerFar) {
        // The partner may lie far away: claim neither a match nor a fault.
        brace = partner = -1;
    }
    // Nothing is sent when neither the brace nor its partner changed since the last update.
    if (brace == lastBrace && partner == lastPartner)
        return;
    lastBrace = brace;
    lastPartner = partner;
    // A brace with no partner anywhere in the text is shown as unmatched, without a guide.
    if (brace >= 0 && partner < 0) {
        view->Send(Sci::SCI_BRACEBADLIGHT, brace);
        view->Send(Sci::SCI_SETHIGHLIGHTGUIDE, 0);
        return;
    }
    // With brace at -1 this clears the highlight.
    view->Send(Sci::SCI_BRACEHIGHLIGHT, brace, partner);
    const long first = brace >= 0 ? std::min(brace, partner) : -1;
    // The indentation guide is placed at the column of the earlier of the two braces.
    view->Send(Sci::SCI_SETHIGHLIGHTGUIDE, first >= 0 ? view->Send(Sci::SCI_GETCOLUMN, first) : 0);
}

long CTypingAids::BraceMatchNear(long pos) const
{
    const char c = static_cast<char>(view->Send(Sci::SCI_GETCHARAT, pos));
    // The zero-byte test is needed because strchr also finds the terminating zero.
    const char* at = std::strchr(kBraces, c);
    if (!c || !at)
        return -1;
    // kBraces is "{[()]}": a brace's partner sits at the mirrored place.
    const size_t index = static_cast<size_t>(at - kBraces);
    // sizeof counts the terminator (7), so for '(' at index 2 the partner index is 7 - 2 - 2 = 3,
    // which is ')'.
    const char partnerChar = kBraces[sizeof kBraces - 2 - index];
    // The first three characters are opening braces, so their partner lies forward.
    const bool forward = index < 3;
    const long length = view->TextLength();
    const long endStyled = view->Send(Sci::SCI_GETENDSTYLED);
    const int style = static_cast<int>(view->Send(Sci::SCI_GETSTYLEAT, pos)) & 0xFF;
    // The search covers at most kBraceWindow bytes on the partner's side.
    const long lo = forward ? pos + 1 : std::max(0L, pos - kBraceWindow);
    const long hi = forward ? std::min(length, pos + 1 + kBraceWindow) : pos;
    if (hi <= lo)
        return -1;
    // Characters and styles of the window in one call.
    std::string styled(static_cast<size_t>(2 * (hi - lo) + 2), '\0');
    view->SendScintilla(Sci::SCI_GETSTYLEDTEXT, static_cast<unsigned long>(lo), hi, &styled[0]);
    // The same rule as the component's own matching: only braces in the
    // style of this one count (any brace where the lexer has not been yet).
    int depth = 1;
    // depth starts at 1 for the brace itself; the same brace raises it, the partner lowers it, and
    // a partner at 0 is the match.
    for (long i = forward ? 0 : hi - lo - 1; forward ? i < hi - lo : i >= 0; i += forward ? 1 : -1) {
        const char ch = styled[static_cast<size_t>(2 * i)];
        if (ch != c && ch != partnerChar)
            continue;
        const long p = lo + i;
        // The style check applies only where styling has been done.
        if (p < endStyled && static_cast<unsigned char>(styled[static_cast<size_t>(2 * i + 1)]) != style)
            continue;
        // The counting follows the order of the walk, forward or backward.
        depth += ch == c ? 1 : -1;
        if (depth == 0)
            return p;
    }
    // A search that reached the document's edge has truly failed (-1); otherwise the partner may
    // lie beyond the window.
    const bool wholeText = forward ? hi == length : lo == 0;
    return wholeText ? -1 : kPartnerFar;
}

void CTypingAids::MatchBrace(bool select)
{
    const long caret = view->Send(Sci::SCI_GETCURRENTPOS);
    const long length = view->TextLength();
    const int braceStyle = view->Aids().braceStyle;
    const int mask = StyleMask(view);
    const bool python = view->LexerNumber() == kLexerPython;
    long brace = -1;
    bool colon = false;
    bool after = true;  // the brace is before the caret
    // Returns 1 for a brace in the configured style (any style when braceStyle is 0), 2 for a
    // Python colon in operator style, and 0 otherwise.
    auto test = [&](long p) {
        const char c = static_cast<char>(view->Send(Sci::SCI_GETCHARAT, p));
        const int style = static_cast<int>(view->Send(Sci::SCI_GETSTYLEAT, p)) & mask;
        if (IsBrace(c) && (braceStyle == 0 || style == braceStyle))
            return 1;
        if (python && c == ':' && style == kPythonOperator)
            return 2;
        return 0;
    };
    // Only whole characters: a brace byte inside a multi-byte character is not one.
    if (caret > 0 && view->Send(Sci::SCI_POSITIONBEFORE, caret) == caret - 1) {
        // A brace before the caret is preferred over one after it.
        if (const int kind = test(caret - 1)) {
            brace = caret - 1;
            colon = kind == 2;
        }
    }
    if (brace < 0 && caret < length && view->Send(Sci::SCI_POSITIONAFTER, caret) == caret + 1) {
        if (const int kind = test(caret)) {
            brace = caret;
            colon = kind == 2;
            after = false;
        }
    }
    if (brace < 0)
        return;
    long partner;
    if (colon) {
        const long line = view->Send(Sci::SCI_LINEFROMPOSITION, brace);
        // For a Python colon, the partner is the end of the last line of the fold under the
        // colon's line.
        const long last = view->Send(Sci::SCI_GETLASTCHILD, line, -1);
        partner = view->Send(Sci::SCI_GETLINEENDPOSITION, last);
    } else {
        // Other braces use the component's own matching.
        partner = view->Send(Sci::SCI_BRACEMATCH, brace);
    }
    if (partner < 0)
        return;
    // inside is true when the caret is on the inner side of the brace. With "(abc)" and the caret
    // after "(", this selects "abc"; with the caret before "(", it takes "(abc)" whole.
    const bool inside = partner > brace ? after : !after;
    if (inside) {
        if (partner > brace)
            ++brace;
        else
            ++partner;
    } else {
        if (partner > brace)
            ++partner;
        else
            ++brace;
    }
    // The partner's line is made visible, unfolding it if needed.
    view->Send(Sci::SCI_ENSUREVISIBLEENFORCEPOLICY, view->Send(Sci::SCI_LINEFROMPOSITION, partner));
    // Selects from brace to partner, or else moves the caret to the partner.
    if (select)
        view->Send(Sci::SCI_SETSEL, brace, partner);
    else
        view->Send(Sci::SCI_SETSEL, partner, partner);
}
