#include "symbols/SymbolLayout.h"

#include <QHash>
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

// Root items in line or name order: a stable sort gives exactly the order
// of inserting each tag after the last root item that is not greater.
SymbolLayout BuildFlat(const std::vector<Tag>& tags, bool byName)
{
    SymbolLayout layout;
    layout.nodes.reserve(tags.size());
    for (const Tag& tag : tags)
        AddTagNode(layout, tag, ScopedLabel(tag));
    layout.roots.resize(layout.nodes.size());
    for (size_t i = 0; i < layout.roots.size(); ++i)
        layout.roots[i] = int(i);
    const std::vector<SymbolNode>& nodes = layout.nodes;
    if (byName) {
        std::stable_sort(layout.roots.begin(), layout.roots.end(), [&nodes](int a, int b) {
            return nodes[size_t(a)].label.compare(nodes[size_t(b)].label, Qt::CaseInsensitive) < 0;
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
SymbolLayout BuildByType(const std::vector<Tag>& tags)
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
    QHash<QString, int> firstWithLabel;  // root label -> first root item with it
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
        const QString& label = layout.nodes[size_t(node)].label;
        auto it = firstWithLabel.find(label);
        if (it == firstWithLabel.end())
            firstWithLabel.insert(label, node);
        else if (keys[size_t(node)] < keys[size_t(it.value())])
            it.value() = node;
    };

    for (const Tag& tag : tags) {
        const int kind = (tag.kind >= 0 && tag.kind < TagKindCount) ? tag.kind : KindUnknown;
        if (tag.scope.isEmpty()) {
            AddTagNode(layout, tag, tag.name);
            placeRoot(int(layout.nodes.size()) - 1, kind, true);
            continue;
        }
        int parent = firstWithLabel.value(tag.scope, -1);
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

SymbolLayout BuildSymbolLayout(const std::vector<Tag>& tags, int grouping)
{
    SymbolLayout layout = grouping == GroupByType ? BuildByType(tags) : BuildFlat(tags, grouping == GroupByName);
    for (size_t r = 0; r < layout.roots.size(); ++r)
        layout.nodes[size_t(layout.roots[r])].row = int(r);
    return layout;
}
