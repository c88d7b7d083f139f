/*
 * Loads a properties directory and derives the language list from it. Three property sets are
 * chained: darkProps falls back to props, which falls back to baseSet and its platform names. Load
 * clears and refills all three, then rebuilds the table from "menu.language" as name|extension
 * pairs. ByFileKeys resolves each pair to file patterns and a lexer, gathering the keys of the set
 * chain once. LanguageForFile matches a file's base name against each language's pattern list with
 * a case-insensitive glob. BuildLanguageMenu numbers the languages from kFirstMenuId.
 */
#include "config/LanguageConfig.h"

LanguageConfig* g_languageConfig = nullptr;

namespace {

// Command ids 701 to 781 are reserved for the Language menu.
constexpr int kMaxLanguages = 81;

// Only ASCII letters are folded, so bytes of other characters must match exactly.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// "*" any run, "?" one byte, ASCII case ignored. Iterative with a single
// backtrack point, so it is linear-ish on any input.
bool GlobMatch(const char* p, size_t pl, const char* s, size_t sl)
{
    // starP and starS record the last "*" seen and the text position it has been tried against;
    // npos means no star yet.
    size_t pi = 0, si = 0, starP = std::string::npos, starS = 0;
    while (si < sl) {
        if (pi < pl && (p[pi] == '?' || (p[pi] != '*' && LowerAscii(p[pi]) == LowerAscii(s[si])))) {
            ++pi;
            ++si;
        } else if (pi < pl && p[pi] == '*') {
            starP = pi++;
            starS = si;
        } else if (starP != std::string::npos) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "abc*" matches "abc".
    while (pi < pl && p[pi] == '*')
        ++pi;
    return pi == pl;
}

// LookupByFileExpanded(prefix, name) of one set chain for many names. The
// keys under prefix are gathered once, in the order LookupByFile tries them
// (each set's keys in ascending order, then its base set's), with a "$(name)"
// in a key expanded and its pattern list split once instead of once per name.
// A value that itself refers to "$(...)" is looked up the ordinary way.
class ByFileKeys {
public:
    ByFileKeys(const PropSetFile& top, const std::string& prefix) : top(top), prefix(prefix)
    {
        const PropSetFile* set = &top;
        // The walk stops after 64 sets, so a chain of base sets that loops still ends.
        for (int depth = 0; set && depth < 64; ++depth, set = set->baseSet) {
            const auto& entries = set->Entries();
            // Keys are in ascending order, so all keys starting with the prefix sit together from
            // lower_bound onward.
            for (auto it = entries.lower_bound(prefix);
                 it != entries.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
                std::string remainder = it->first.substr(prefix.size());
                // A remainder of "$(name)" is replaced by the expanded value of name, and anything
                // after the ")" is dropped.
                if (remainder.compare(0, 2, "$(") == 0) {
                    const size_t close = remainder.find(')');
                    if (close != std::string::npos)
                        remainder = top.LookupExpanded(remainder.substr(2, close - 2));
                }
                Key key;
                // A key equal to the prefix itself matches every file name.
                key.answersAll = it->first.size() == prefix.size();
                key.value = &it->second;
                size_t from = 0;
                // Splits on ';', keeping empty pieces, so "*.c;*.h" gives two patterns.
                for (;;) {
                    const size_t sep = remainder.find(';', from);
                    key.patterns.push_back(remainder.substr(from, sep == std::string::npos ? std::string::npos : sep - from));
                    if (sep == std::string::npos)
                        break;
                    from = sep + 1;
                }
                keys.push_back(std::move(key));
            }
        }
    }

    std::string LookupExpanded(const std::string& fileName) const
    {
        // The first matching key in gathered order wins, as in LookupByFile.
        for (const Key& key : keys) {
            bool match = key.answersAll;
            for (size_t i = 0; !match && i < key.patterns.size(); ++i)
                match = PropSetFile::MatchFilePattern(key.patterns[i], fileName);
            if (match) {
                // A value holding "$(" goes through the full lookup so its references are
                // expanded.
                if (key.value->find("$(") != std::string::npos)
                    return top.LookupByFileExpanded(prefix, fileName);
                return *key.value;
            }
        }
        return std::string();
    }

private:
    struct Key {
        std::vector<std::string> patterns;
        bool answersAll = false;       // the key is the prefix itself
        // Points into a set's entries, so it stays valid only while those sets are unchanged.
        const std::string* value = nullptr;
    };
    const PropSetFile& top;
    std::string prefix;
    std::vector<Key> keys;
};

} // namespace

LanguageConfig::LanguageConfig()
{
    props.baseSet = &baseSet;
    darkProps.baseSet = &props;
}

bool LanguageConfig::Load(const std::string& directory)
{
    baseSet.ClearAll();
    baseSet.baseSet = nullptr;
    // Platform names for "if" lines: this is a Unix desktop; PLAT_WIN is absent.
    baseSet.Assign("PLAT_GTK", "1");
    baseSet.Assign("PLAT_UNIX", "1");
    props.baseSet = &baseSet;
    // Import slots are emptied before LoadFile records the files the root file imports.
    for (std::string& slot : importedFiles)
        slot.clear();
    props.ClearAll();

    propertiesDirectory = directory;
    // Trailing slashes are stripped but a lone "/" is kept, so "conf//" becomes "conf". An empty
    // directory means the current one: the files are named bare and "." is passed.
    while (propertiesDirectory.size() > 1 && propertiesDirectory.back() == '/')
        propertiesDirectory.pop_back();
    const std::string root = propertiesDirectory.empty() ? std::string("root.properties")
                                                          : propertiesDirectory + "/root.properties";
    const bool read = props.LoadFile(root, propertiesDirectory.empty() ? std::string(".") : propertiesDirectory,
                                     &importedFiles);
    // The dark set is reloaded over the fresh props. Its load result is ignored, so only
    // root.properties decides the return value.
    darkProps.ClearAll();
    darkProps.baseSet = &props;
    darkProps.LoadFile(propertiesDirectory.empty() ? std::string("dark.properties")
                                                   : propertiesDirectory + "/dark.properties",
                       propertiesDirectory.empty() ? std::string(".") : propertiesDirectory);
    BuildLanguageTable();
    return read;
}

void LanguageConfig::BuildLanguageTable()
{
    languages.clear();
    // Looked up with an empty file name, so only keys that match every name apply.
    const std::string menu = props.LookupByFileExpanded("menu.language", "");

    // Every language looks up its patterns and its lexer: the keys are
    // gathered once for all of them.
    const ByFileKeys patternKeys(props, "file.patterns.");
    const ByFileKeys lexerKeys(props, "lexer.");
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        // Splits on '|', so "C|c|Python|py|" gives the fields C, c, Python and py, paired in
        // order.
        const size_t bar = menu.find('|', from);
        if (bar == std::string::npos)
            break;  // text after the last "|" is an unpaired field
        fields.push_back(menu.substr(from, bar - from));
        from = bar + 1;
    }
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        const std::string& name = fields[i];
        const std::string& extension = fields[i + 1];
        // A name starting with '#' leaves its pair out of the table.
        if (!name.empty() && name[0] == '#')
            continue;
        std::string patterns;
        // An extension starting with '*' is already a pattern list. Otherwise it is matched as a
        // file name against the "file.patterns." keys.
        if (!extension.empty() && extension[0] == '*')
            patterns = extension;
        else
            patterns = patternKeys.LookupExpanded(extension);
        if (patterns.empty())
            continue;
        // The cap keeps the menu ids within the reserved range, and languages without patterns do
        // not count toward it.
        if (static_cast<int>(languages.size()) >= kMaxLanguages)
            break;
        LanguageEntry entry;
        entry.name = name;
        entry.patterns = patterns;
        // The lexer is found by the first pattern used as a file name, so "*.c;*.h" looks up with
        // "*.c".
        entry.lexer = lexerKeys.LookupExpanded(patterns.substr(0, patterns.find(';')));
        languages.push_back(std::move(entry));
    }
}

const LanguageEntry& LanguageConfig::Language(int index) const
{
    // Out-of-range indexes get a shared empty entry instead of failing.
    if (index < 0 || index >= LanguageCount())
        return emptyEntry;
    return languages[static_cast<size_t>(index)];
}

bool LanguageConfig::MatchSpecList(const std::string& specList, const std::string& name)
{
    size_t from = 0;
    for (;;) {
        const size_t sep = specList.find(';', from);
        const size_t end = sep == std::string::npos ? specList.size() : sep;
        // Empty pieces are skipped, so an empty list or ";;" matches nothing.
        if (end > from && GlobMatch(specList.data() + from, end - from, name.data(), name.size()))
            return true;
        if (sep == std::string::npos)
            return false;
        from = sep + 1;
    }
}

int LanguageConfig::LanguageForFile(const std::string& path) const
{
    const size_t slash = path.rfind('/');
    // Only the base name is matched, so directory names never affect the choice.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (size_t i = 0; i < languages.size(); ++i)
        if (MatchSpecList(languages[i].patterns, name))
            return static_cast<int>(i);
    // Returns 0 both when no language matches and when the first one does.
    return 0;
}

std::vector<LanguageMenuItem> LanguageConfig::BuildLanguageMenu() const
{
    std::vector<LanguageMenuItem> items;
    items.reserve(languages.size());
    for (size_t i = 0; i < languages.size(); ++i)
        items.push_back({kFirstMenuId + static_cast<int>(i), languages[i].name});
    return items;
}
