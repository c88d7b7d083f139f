#pragma once
// The tags of one ctags run, kept compactly: a symbol tree of a 10 MB C
// file holds about 185,000 of them, so nothing here is per-tag objects.
//
// Names sit end to end in one UTF-8 buffer with one end offset per tag;
// scopes are interned (each distinct scope once, tags hold its number);
// kinds and lines are plain arrays. About 13 bytes per tag plus the name.
// Texts are turned into QStrings only when a row is shown.
//
// Names are kept as UTF-8 whatever the document's encoding: ANSI bytes are
// converted when a tag arrives, so equal names always have equal bytes.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "symbols/TagReader.h"

class TagStore : public ITagSink {
public:
    explicit TagStore(bool ansi = false) : ansi(ansi) {}

    // ITagSink: appends the tag.
    void ReceiveTag(const TagRecord& tag) override;
    // Appends a tag from texts (tests, the dialog's rows).
    void Add(int kind, const QString& name, const QString& scope, int line);
    // Gives back the slack left by growing; called when a run has ended.
    void Shrink();

    size_t Size() const { return kinds.size(); }
    bool Empty() const { return kinds.empty(); }
    int Kind(size_t i) const { return kinds[i]; }
    int Line(size_t i) const { return lines[i]; }
    std::string_view NameBytes(size_t i) const
    {
        const uint32_t start = i ? nameEnds[i - 1] : 0;
        return std::string_view(names.data() + start, nameEnds[i] - start);
    }
    QString Name(size_t i) const { return Text(NameBytes(i)); }
    // The tag's scope number; -1 without a scope.
    int ScopeId(size_t i) const { return scopeIds[i]; }
    size_t ScopeCount() const { return scopeEnds.size(); }
    std::string_view ScopeBytes(int id) const
    {
        if (id < 0)
            return std::string_view();
        const uint32_t start = id ? scopeEnds[size_t(id) - 1] : 0;
        return std::string_view(scopes.data() + start, scopeEnds[size_t(id)] - start);
    }
    QString Scope(size_t i) const { return Text(ScopeBytes(scopeIds[i])); }
    // The scope number of `bytes`; -1 when no tag has that scope.
    int FindScope(std::string_view bytes) const;

    // Bytes held (capacity, not size): what the store costs.
    size_t MemoryBytes() const;

    static QString Text(std::string_view utf8)
    {
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    }

private:
    void Append(int kind, std::string_view name, std::string_view scope, int line);
    int InternScope(std::string_view scope);
    size_t Slot(std::string_view scope) const;

    bool ansi;
    std::string names;
    std::vector<uint32_t> nameEnds;
    std::vector<uint8_t> kinds;
    std::vector<int32_t> lines;
    std::vector<int32_t> scopeIds;
    std::string scopes;
    std::vector<uint32_t> scopeEnds;
    std::vector<int32_t> scopeTable;  // open addressing over scope numbers; -1 empty
};
