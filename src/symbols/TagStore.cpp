/*
 * Fills and reads back the compact tag columns. Every tag goes through Append, which extends the
 * name buffer and the parallel arrays and interns the scope. InternScope and FindScope share an
 * open-addressing table whose slots Slot finds by linear probing.
 */
#include "symbols/TagStore.h"

#include <QByteArray>
#include <QHashFunctions>
#include "platform/CodePage.h"

namespace {

bool IsAscii(std::string_view bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

size_t HashBytes(std::string_view bytes)
{
    return qHashBits(bytes.data(), bytes.size(), 0);
}

template <typename T>
void ShrinkVector(std::vector<T>& v)
{
    if (v.capacity() > v.size())
        v.shrink_to_fit();
}

} // namespace

void TagStore::ReceiveTag(const TagRecord& tag)
{
    // ASCII bytes are already valid UTF-8, so only an ANSI store with a non-ASCII name or scope
    // pays for conversion.
    if (!ansi || (IsAscii(tag.name) && IsAscii(tag.scope))) {
        Append(tag.kind, tag.name, tag.scope, tag.line);
        return;
    }
    const QByteArray name = cp::AnsiToQString(QByteArray(tag.name.data(), qsizetype(tag.name.size()))).toUtf8();
    const QByteArray scope =
        cp::AnsiToQString(QByteArray(tag.scope.data(), qsizetype(tag.scope.size()))).toUtf8();
    Append(tag.kind, std::string_view(name.constData(), size_t(name.size())),
           std::string_view(scope.constData(), size_t(scope.size())), tag.line);
}

void TagStore::Add(int kind, const QString& name, const QString& scope, int line)
{
    const QByteArray n = name.toUtf8(), s = scope.toUtf8();
    Append(kind, std::string_view(n.constData(), size_t(n.size())), std::string_view(s.constData(), size_t(s.size())),
           line);
}

void TagStore::Append(int kind, std::string_view name, std::string_view scope, int line)
{
    names.append(name.data(), name.size());
    nameEnds.push_back(uint32_t(names.size()));
    // Out-of-range kinds become KindUnknown, so every stored value fits in uint8_t and indexes
    // TagKind.
    kinds.push_back(uint8_t(kind >= 0 && kind < TagKindCount ? kind : KindUnknown));
    lines.push_back(line);
    scopeIds.push_back(scope.empty() ? -1 : InternScope(scope));
}

size_t TagStore::Slot(std::string_view scope) const
{
    // The table size is a power of two (64, then doubled), so the mask replaces a modulo.
    // InternScope keeps the table at most half full, so probing always meets a -1 slot and ends.
    const size_t mask = scopeTable.size() - 1;
    size_t i = HashBytes(scope) & mask;
    while (scopeTable[i] >= 0 && ScopeBytes(scopeTable[i]) != scope)
        i = (i + 1) & mask;
    return i;
}

int TagStore::FindScope(std::string_view scope) const
{
    if (scopeTable.empty())
        return -1;
    // The probe ends on either the matching number or an empty slot holding -1.
    return scopeTable[Slot(scope)];
}

int TagStore::InternScope(std::string_view scope)
{
    if (scopeTable.empty())
        scopeTable.assign(64, -1);
    size_t slot = Slot(scope);
    if (scopeTable[slot] >= 0)
        return scopeTable[slot];
    scopes.append(scope.data(), scope.size());
    scopeEnds.push_back(uint32_t(scopes.size()));
    const int id = int(scopeEnds.size()) - 1;
    scopeTable[slot] = id;
    // Grows once more than half full: the 33rd scope in 64 slots (66 > 64) doubles the table to
    // 128. Every number is then reinserted, because slots depend on the mask.
    if (scopeEnds.size() * 2 > scopeTable.size()) {
        std::vector<int32_t> old;
        old.swap(scopeTable);
        scopeTable.assign(old.size() * 2, -1);
        for (int32_t s : old) {
            if (s >= 0)
                scopeTable[Slot(ScopeBytes(s))] = s;
        }
    }
    return id;
}

void TagStore::Shrink()
{
    if (names.capacity() > names.size())
        names.shrink_to_fit();
    if (scopes.capacity() > scopes.size())
        scopes.shrink_to_fit();
    ShrinkVector(nameEnds);
    ShrinkVector(kinds);
    ShrinkVector(lines);
    ShrinkVector(scopeIds);
    ShrinkVector(scopeEnds);
}

size_t TagStore::MemoryBytes() const
{
    return names.capacity() + scopes.capacity() + nameEnds.capacity() * 4 + kinds.capacity() + lines.capacity() * 4 +
           scopeIds.capacity() * 4 + scopeEnds.capacity() * 4 + scopeTable.capacity() * 4;
}
