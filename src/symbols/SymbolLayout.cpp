#include "symbols/SymbolLayout.h"

#include <algorithm>
#include <climits>

namespace {

QString ScopedLabel(const Tag& tag)
{
    return tag.scope.isEmpty() ? tag.name : tag.scope + QStringLiteral("::") + tag.name;
}

void AddTagNode(SymbolLayout& layout, const Tag& tag, const QString& label)
{
    SymbolNode node;
    node.label = label;
    node.kind = tag.kind;
    node.image = TagKind[(tag.kind >= 0 && tag.kind < TagKindCount) ? tag.kind : 0].image;
    node.line = tag.line;
    layout.nodes.push_back(std::move(node));
}

// The first root item with a label, by label: open addressing over node
// indexes, so no allocation per entry (a QHash of this size costs far more).
class LabelIndex {
public:
    LabelIndex(const std::vector<SymbolNode>& nodes, size_t expected) : nodes(nodes)
    {
        size_t size = 64;
        while (size < expected * 2)
            size <<= 1;
        table.assign(size, -1);
    }
    // The slot holding `label`'s node, or the empty slot where it belongs.
    int& Slot(const QString& label)
    {
        size_t mask = table.size() - 1;
        size_t i = qHash(label, 0) & mask;
        while (table[i] >= 0 && nodes[size_t(table[i])].label != label)
            i = (i + 1) & mask;
        return table[i];
    }
    void Added()
    {
        if (++count * 2 > table.size()) {
            std::vector<int> old;
            old.swap(table);
            table.assign(old.size() * 2, -1);
            for (int n : old) {
                if (n >= 0)
                    Slot(nodes[size_t(n)].label) = n;
            }
        }
    }

private:
    const std::vector<SymbolNode>& nodes;
    std::vector<int> table;
    size_t count = 0;
};

bool Stop(const std::function<bool()>& cancelled, size_t i)
{
    return cancelled && (i & 4095) == 0 && cancelled();
}

// Root items in line or name order: a stable sort gives exactly the order
// of inserting each tag after the last root item that is not greater.
SymbolLayout BuildFlat(const std::vector<Tag>& tags, bool byName, const std::function<bool()>& cancelled)
{
    SymbolLayout layout;
    layout.nodes.reserve(tags.size());
    for (const Tag& tag : tags) {
        if (Stop(cancelled, layout.nodes.size()))
            return SymbolLayout();
        AddTagNode(layout, tag, ScopedLabel(tag));
    }
    layout.roots.resize(layout.nodes.size());
    for (size_t i = 0; i < layout.roots.size(); ++i)
        layout.roots[i] = int(i);
    const std::vector<SymbolNode>& nodes = layout.nodes;
    if (byName) {
        // Case folded once per label rather than in every comparison.
        std::vector<QString> folded(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            folded[i] = nodes[i].label.toCaseFolded();
        if (cancelled && cancelled())
            return SymbolLayout();
        std::stable_sort(layout.roots.begin(), layout.roots.end(), [&folded](int a, int b) {
            return folded[size_t(a)] < folded[size_t(b)];
        });
    } else {
        std::stable_sort(layout.roots.begin(), layout.roots.end(),
                         [&nodes](int a, int b) { return nodes[size_t(a)].line < nodes[size_t(b)].line; });
    }
    return layout;
}

// By type. Root items only ever go to the end or directly after the first
// root item of a kind, so the final order is a sequence of blocks: an item
// that went to the end, followed (when it is the first of its kind) by the
// items later put directly after it, latest first. Each root item gets a
// key (block, order) that compares like its final position, which answers
// "which of these comes first" without walking the list.
SymbolLayout BuildByType(const std::vector<Tag>& tags, const std::function<bool()>& cancelled)
{
    SymbolLayout layout;
    layout.nodes.reserve(tags.size());
    struct Key {
        int block;
        long long order;
        bool operator<(const Key& o) const { return block != o.block ? block < o.block : order < o.order; }
    };
    std::vector<Key> keys;  // by node index; roots only
    int firstOfKind[TagKindCount];
    std::fill(std::begin(firstOfKind), std::end(firstOfKind), -1);
    LabelIndex firstWithLabel(layout.nodes, tags.size());  // root label -> first root item with it
    int blocks = 0;
    long long arrival = 0;

    auto placeRoot = [&](int node, int kind, bool isTagItem) {
        keys.resize(layout.nodes.size());
        const int anchor = (kind >= 0 && kind < TagKindCount) ? firstOfKind[kind] : -1;
        if (anchor < 0) {
            keys[size_t(node)] = Key{blocks++, LLONG_MIN};
            if (isTagItem && kind >= 0 && kind < TagKindCount)
                firstOfKind[kind] = node;
        } else {
            keys[size_t(node)] = Key{keys[size_t(anchor)].block, -(++arrival)};
        }
        layout.roots.push_back(node);
        int& first = firstWithLabel.Slot(layout.nodes[size_t(node)].label);
        if (first < 0) {
            first = node;
            firstWithLabel.Added();
        } else if (keys[size_t(node)] < keys[size_t(first)]) {
            first = node;
        }
    };

    size_t done = 0;
    for (const Tag& tag : tags) {
        if (Stop(cancelled, done++))
            return SymbolLayout();
        const int kind = (tag.kind >= 0 && tag.kind < TagKindCount) ? tag.kind : KindUnknown;
        if (tag.scope.isEmpty()) {
            AddTagNode(layout, tag, tag.name);
            placeRoot(int(layout.nodes.size()) - 1, kind, true);
            continue;
        }
        int parent = firstWithLabel.Slot(tag.scope);
        if (parent < 0) {
            SymbolNode scope;
            scope.label = tag.scope;
            scope.kind = -1;
            scope.image = TagKind[tag.scope.startsWith(QLatin1Char('_')) ? KindStructure : KindClass].image;
            scope.line = -1;
            layout.nodes.push_back(std::move(scope));
            parent = int(layout.nodes.size()) - 1;
            placeRoot(parent, kind, false);
        }
        AddTagNode(layout, tag, tag.name);
        const int child = int(layout.nodes.size()) - 1;
        SymbolNode& p = layout.nodes[size_t(parent)];
        layout.nodes[size_t(child)].parent = parent;
        layout.nodes[size_t(child)].row = int(p.children.size());
        p.children.push_back(child);
    }

    std::sort(layout.roots.begin(), layout.roots.end(),
              [&keys](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    return layout;
}

} // namespace

SymbolLayout BuildSymbolLayout(const std::vector<Tag>& tags, int grouping, const std::function<bool()>& cancelled)
{
    SymbolLayout layout = grouping == GroupByType ? BuildByType(tags, cancelled)
                                                  : BuildFlat(tags, grouping == GroupByName, cancelled);
    for (size_t r = 0; r < layout.roots.size(); ++r)
        layout.nodes[size_t(layout.roots[r])].row = int(r);
    for (const Tag& tag : tags)
        layout.anonymous.Note(tag.name, tag.kind);
    return layout;
}
