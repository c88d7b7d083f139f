/*
 * Builds a SymbolLayout from a TagStore and answers label, image and size questions about its
 * nodes. BuildSymbolLayout stores the store and grouping, then has LayoutBuilder fill the roots;
 * by type it also fills the scope nodes, children, childStart and parentRow. When the work is
 * cancelled, an empty layout is returned. After a successful build, every tag name is checked for
 * the "__anon" prefix so that shown labels can be made readable. Labels are never stored:
 * LabelBytes views the scope and name bytes the store returns, and Label, LabelIs and LabelLess
 * read through it.
 */
#include "symbols/SymbolLayout.h"

#include <algorithm>
#include <climits>
#include <QByteArray>
#include <QHashFunctions>
#include <cstring>

namespace {

// Asks the callback only when the low 12 bits of i are zero (i = 0, 4096, 8192, …), which keeps
// its cost small. An empty function never stops the work.
bool Stop(const std::function<bool()>& cancelled, size_t i)
{
    return cancelled && (i & 4095) == 0 && cancelled();
}

// A flat label ("scope::name" or "name") read byte by byte without being
// put together.
struct LabelBytes {
    // At most three views: the scope, "::" and the name. They point into bytes returned by the
    // store and are never copied.
    std::string_view parts[3];
    int count = 0;

    LabelBytes(const TagStore& store, size_t tag)
    {
        const std::string_view scope = store.ScopeBytes(store.ScopeId(tag));
        // An empty scope gives "name" alone, never "::name".
        if (!scope.empty()) {
            parts[count++] = scope;
            parts[count++] = std::string_view("::", 2);
        }
        parts[count++] = store.NameBytes(tag);
    }
    size_t Size() const
    {
        size_t n = 0;
        for (int i = 0; i < count; ++i)
            n += parts[i].size();
        return n;
    }
    QString ToString() const
    {
        QByteArray all;
        all.reserve(qsizetype(Size()));
        for (int i = 0; i < count; ++i)
            all.append(parts[i].data(), qsizetype(parts[i].size()));
        return QString::fromUtf8(all);
    }
};

// Whether label a sorts before label b ignoring case, as comparing their
// case-folded texts does. ASCII is compared in place; a label with other
// characters before the first difference is compared as folded text.
bool LabelLess(const TagStore& store, size_t a, size_t b)
{
    const LabelBytes la(store, a), lb(store, b);
    int pa = 0, pb = 0;
    size_t ia = 0, ib = 0;
    for (;;) {
        // Steps past finished parts before each byte is read. A part of size zero is skipped the
        // same way.
        while (pa < la.count && ia == la.parts[pa].size()) {
            ++pa;
            ia = 0;
        }
        while (pb < lb.count && ib == lb.parts[pb].size()) {
            ++pb;
            ib = 0;
        }
        const bool endA = pa == la.count, endB = pb == lb.count;
        // A label that ends first is a prefix of the other and sorts first: "ab" before "abc".
        // Equal labels return false, so stable_sort keeps their arrival order.
        if (endA || endB)
            return endA && !endB;
        const unsigned char ca = static_cast<unsigned char>(la.parts[pa][ia]);
        const unsigned char cb = static_cast<unsigned char>(lb.parts[pb][ib]);
        // Every earlier byte matched ignoring ASCII case, so comparing the whole folded texts
        // decides the same way from here.
        if (ca >= 0x80 || cb >= 0x80)
            return la.ToString().toCaseFolded() < lb.ToString().toCaseFolded();
        // Folds only ASCII capitals, for example 'A' (65) to 'a' (97).
        const unsigned char fa = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
        const unsigned char fb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
        if (fa != fb)
            return fa < fb;
        ++ia;
        ++ib;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Building

class LayoutBuilder {
public:
    static bool Flat(SymbolLayout& layout, bool byName, const std::function<bool()>& cancelled)
    {
        const TagStore& store = *layout.store;
        // Each tag is one root and no scope nodes are made. childStart stays empty, so ChildCount
        // gives 0 and ParentRow gives -1.
        layout.roots.resize(store.Size());
        for (size_t i = 0; i < layout.roots.size(); ++i)
            layout.roots[i] = int32_t(i);
        // Cancellation is checked once, before the sort, because the sort itself cannot be
        // interrupted.
        if (cancelled && cancelled())
            return false;
        // A stable sort gives exactly the order of inserting each tag after
        // the last root item that is not greater.
        if (byName) {
            std::stable_sort(layout.roots.begin(), layout.roots.end(),
                             [&store](int32_t a, int32_t b) { return LabelLess(store, size_t(a), size_t(b)); });
        } else {
            // Tags on equal lines keep their store order.
            std::stable_sort(layout.roots.begin(), layout.roots.end(), [&store](int32_t a, int32_t b) {
                return store.Line(size_t(a)) < store.Line(size_t(b));
            });
        }
        return true;
    }

    // By type. Root items only ever go to the end or directly after the
    // first root item of a kind, so the final order is a sequence of blocks:
    // an item that went to the end, followed (when it is the first of its
    // kind) by the items later put directly after it, latest first. Each
    // root item gets a key (block, order) that compares like its final
    // position, which answers "which of these comes first" without walking
    // the list.
    static bool ByType(SymbolLayout& layout, const std::function<bool()>& cancelled)
    {
        const TagStore& store = *layout.store;
        const size_t tags = store.Size();
        struct Key {
            int block;
            long long order;
            bool operator<(const Key& o) const { return block != o.block ? block < o.block : order < o.order; }
        };
        // Indexed by node number. placeRoot grows it as scope nodes beyond the tag count are
        // added.
        std::vector<Key> keys(tags);             // by node; roots only
        std::vector<int32_t> parentOf(tags, -1);  // by tag; scope nodes are always roots
        int firstOfKind[TagKindCount];
        std::fill(std::begin(firstOfKind), std::end(firstOfKind), -1);
        int blocks = 0;
        long long arrival = 0;

        // The first root item with a label, by label: open addressing over
        // node numbers, the labels read from the store.
        auto rootLabel = [&](int node) {
            return size_t(node) < tags ? store.NameBytes(size_t(node))
                                       : store.ScopeBytes(layout.scopeOfNode[size_t(node) - tags]);
        };
        // The table size is a power of two, at least 64 and at least twice the tag count, so
        // masking works as a modulo. For 100 tags: 64, then 128, then 256.
        std::vector<int32_t> table(64, -1);
        while (table.size() < tags * 2)
            table.resize(table.size() * 2, -1);
        size_t used = 0;
        // Linear probing. Returns a reference to the slot holding `label`, or to the empty (-1)
        // slot where it would go.
        auto slot = [&](std::string_view label) -> int32_t& {
            const size_t mask = table.size() - 1;
            size_t i = qHashBits(label.data(), label.size(), 0) & mask;
            while (table[i] >= 0 && rootLabel(table[i]) != label)
                i = (i + 1) & mask;
            return table[i];
        };

        auto placeRoot = [&](int node, int kind, bool isTagItem) {
            if (size_t(node) >= keys.size())
                keys.resize(size_t(node) + 1);
            const int anchor = firstOfKind[kind];
            // The first root of a kind opens a new block with order LLONG_MIN, so it precedes
            // everything later put after it. A scope node opens a block but does not become the
            // kind's anchor, so the next tag of that kind opens a block of its own.
            if (anchor < 0) {
                keys[size_t(node)] = Key{blocks++, LLONG_MIN};
                if (isTagItem)
                    firstOfKind[kind] = node;
            } else {
                // Later items share the anchor's block with order -arrival. Arrivals 1, 2 and 3
                // get orders -1, -2 and -3 and are shown 3, 2, 1 after the anchor.
                keys[size_t(node)] = Key{keys[size_t(anchor)].block, -(++arrival)};
            }
            layout.roots.push_back(node);
            // If the label is already known, the entry keeps whichever node comes first in the
            // final order, found by comparing keys.
            int32_t& first = slot(rootLabel(node));
            if (first < 0) {
                first = node;
                // Keeps the table at most half full by rehashing every entry into a table of
                // double the size.
                if (++used * 2 > table.size()) {
                    std::vector<int32_t> old;
                    old.swap(table);
                    table.assign(old.size() * 2, -1);
                    for (int32_t n : old) {
                        if (n >= 0)
                            slot(rootLabel(n)) = n;
                    }
                }
            } else if (keys[size_t(node)] < keys[size_t(first)]) {
                first = node;
            }
        };

        for (size_t i = 0; i < tags; ++i) {
            if (Stop(cancelled, i))
                return false;
            const int kind = store.Kind(i);
            const int scope = store.ScopeId(i);
            if (scope < 0) {
                placeRoot(int(i), kind, true);
                continue;
            }
            // The parent is the first root labelled with the scope. This may be a tag root whose
            // name equals the scope, or an existing scope node.
            int parent = slot(store.ScopeBytes(scope));
            if (parent < 0) {
                // A new scope node gets the number tags + its index in scopeOfNode, and is placed
                // like an unscoped tag of the member's kind.
                parent = int(tags + layout.scopeOfNode.size());
                layout.scopeOfNode.push_back(scope);
                placeRoot(parent, kind, false);
            }
            parentOf[i] = parent;
        }
        table = std::vector<int32_t>();

        // Keys are unique (each block has one LLONG_MIN anchor and distinct -arrival orders), so
        // an unstable sort gives a single order.
        std::sort(layout.roots.begin(), layout.roots.end(),
                  [&keys](int32_t a, int32_t b) { return keys[size_t(a)] < keys[size_t(b)]; });
        keys = std::vector<Key>();
        if (cancelled && cancelled())
            return false;

        // Children grouped by their root's row, in arrival order.
        const size_t nodes = layout.NodeCount();
        std::vector<int32_t> rowOf(nodes, -1);
        for (size_t r = 0; r < layout.roots.size(); ++r)
            rowOf[size_t(layout.roots[r])] = int32_t(r);
        // Counting sort: count the children per row into slot row + 1, then turn the counts into
        // offsets. Child counts 2 and 1 give [0,2,1], then [0,2,3].
        layout.childStart.assign(layout.roots.size() + 1, 0);
        layout.parentRow.assign(nodes, -1);
        size_t childCount = 0;
        for (size_t i = 0; i < tags; ++i) {
            if (parentOf[i] >= 0) {
                const int32_t row = rowOf[size_t(parentOf[i])];
                // Only tags get a parent row. Scope nodes are always roots and keep -1.
                layout.parentRow[i] = row;
                ++layout.childStart[size_t(row) + 1];
                ++childCount;
            }
        }
        for (size_t r = 0; r < layout.roots.size(); ++r)
            layout.childStart[r + 1] += layout.childStart[r];
        layout.children.resize(childCount);
        // One write cursor per row. Walking the tags in store order keeps each row's children in
        // arrival order.
        std::vector<uint32_t> next(layout.childStart.begin(), layout.childStart.end() - 1);
        for (size_t i = 0; i < tags; ++i) {
            if (parentOf[i] >= 0)
                layout.children[next[size_t(layout.parentRow[i])]++] = int32_t(i);
        }
        return true;
    }
};

SymbolLayout BuildSymbolLayout(std::shared_ptr<const TagStore> store, int grouping,
                               const std::function<bool()>& cancelled)
{
    SymbolLayout layout;
    // A null store gives a default, empty layout.
    if (!store)
        return layout;
    layout.store = std::move(store);
    layout.grouping = grouping;
    layout.tagCount = layout.store->Size();
    const bool ok = grouping == GroupByType ? LayoutBuilder::ByType(layout, cancelled)
                                            : LayoutBuilder::Flat(layout, grouping == GroupByName, cancelled);
    // A fresh layout drops the partial results and the store reference.
    if (!ok)
        return SymbolLayout();
    const TagStore& s = *layout.store;
    for (size_t i = 0; i < s.Size(); ++i) {
        const std::string_view name = s.NameBytes(i);
        // The raw byte prefix check avoids making a QString for every tag; only anonymous names
        // are converted.
        if (name.size() >= 6 && std::memcmp(name.data(), "__anon", 6) == 0)
            layout.anonymous.Note(s.Name(i), s.Kind(i));
    }
    return layout;
}

// ---------------------------------------------------------------------------
// Reading

QString SymbolLayout::Label(int node) const
{
    // A scope node shows its scope text. By type, a tag shows only its name; otherwise it shows
    // "scope::name".
    if (IsScope(node))
        return TagStore::Text(store->ScopeBytes(scopeOfNode[size_t(node) - tagCount]));
    if (grouping == GroupByType)
        return store->Name(size_t(node));
    return LabelBytes(*store, size_t(node)).ToString();
}

bool SymbolLayout::LabelIs(int node, std::string_view utf8) const
{
    if (IsScope(node))
        return store->ScopeBytes(scopeOfNode[size_t(node) - tagCount]) == utf8;
    if (grouping == GroupByType)
        return store->NameBytes(size_t(node)) == utf8;
    const LabelBytes label(*store, size_t(node));
    // The size check first means no part can reach past the end of utf8. "A::f" is matched as "A",
    // "::" and "f" against consecutive substrings.
    if (label.Size() != utf8.size())
        return false;
    size_t at = 0;
    for (int i = 0; i < label.count; ++i) {
        if (utf8.substr(at, label.parts[i].size()) != label.parts[i])
            return false;
        at += label.parts[i].size();
    }
    return true;
}

int SymbolLayout::Image(int node) const
{
    if (IsScope(node)) {
        const std::string_view scope = store->ScopeBytes(scopeOfNode[size_t(node) - tagCount]);
        // A scope starting with "_" gets the structure image; any other scope, empty included,
        // gets the class image.
        return TagKind[!scope.empty() && scope[0] == '_' ? KindStructure : KindClass].image;
    }
    return TagKind[Kind(node)].image;
}

size_t SymbolLayout::MemoryBytes() const
{
    // All five vectors hold 4-byte elements, so capacity times 4 gives their bytes. The store and
    // the anonymous names are not counted.
    return (roots.capacity() + children.capacity() + childStart.capacity() + parentRow.capacity() +
            scopeOfNode.capacity()) *
           4;
}
