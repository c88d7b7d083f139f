#pragma once
// The shape of a symbol tree: which tags are root items, in what order, and
// which hang below a scope. Computed from the tags of one run (a TagStore)
// without any widget, then shown by CTagsTreeCtrl's model in one go.
//
// By line: root items in line order, equal lines in arrival order. By name:
// root items ordered by label ignoring case, equal labels in arrival order.
// In both the label is "scope::name" for a scoped tag.
//
// By type (label = the name alone): a tag without scope goes directly after
// the first root item of its kind, or at the end when there is none (so
// within a kind the first tag stays first and later ones follow it in
// reverse arrival order). A scoped tag becomes the last child of the first
// root item whose label is its scope; when there is none, a scope node is
// made first, placed like an unscoped tag of the tag's kind, showing the
// "structure" image for a scope beginning with "_" and "class" otherwise.
// Only root items have children.
//
// Nodes are numbers: node i < TagCount() is tag i of the store, the others
// are scope nodes. The layout holds a few integers per node and no texts;
// labels are made from the store when asked for.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include "symbols/SymbolNames.h"
#include "symbols/TagStore.h"

enum SymbolGrouping : int { GroupByType = 0, GroupByName = 1, GroupByLine = 2 };

class SymbolLayout {
public:
    SymbolLayout() = default;

    int Grouping() const { return grouping; }
    const TagStore* Store() const { return store.get(); }
    size_t TagCount() const { return tagCount; }
    size_t NodeCount() const { return tagCount + scopeOfNode.size(); }
    bool Empty() const { return roots.empty(); }

    // Root items in display order.
    size_t RootCount() const { return roots.size(); }
    int Root(size_t row) const { return roots[row]; }
    // Children of the root item in `rootRow`, in order.
    int ChildCount(size_t rootRow) const
    {
        return childStart.empty() ? 0 : int(childStart[rootRow + 1] - childStart[rootRow]);
    }
    int Child(size_t rootRow, int i) const { return children[childStart[rootRow] + size_t(i)]; }
    // The row of a node's parent; -1 for a root item.
    int ParentRow(int node) const { return parentRow.empty() ? -1 : parentRow[size_t(node)]; }

    bool IsScope(int node) const { return size_t(node) >= tagCount; }
    // The node's label: "scope::name" by line and by name, the name (or the
    // scope of a scope node) by type. ShownLabel makes anonymous names readable.
    QString Label(int node) const;
    QString ShownLabel(int node) const { return anonymous.Readable(Label(node), Kind(node)); }
    // Whether the node's label is `utf8` (compared as bytes, no QString made).
    bool LabelIs(int node, std::string_view utf8) const;
    int Kind(int node) const { return IsScope(node) ? -1 : store->Kind(size_t(node)); }
    int Line(int node) const { return IsScope(node) ? -1 : store->Line(size_t(node)); }
    int Image(int node) const;
    // The item's integer: -1 for a scope node; by type, the kind shifted
    // left 24 bits plus the line; otherwise the line.
    long long Value(int node) const
    {
        if (IsScope(node))
            return -1;
        return grouping == GroupByType ? (static_cast<long long>(Kind(node)) << 24) + Line(node) : Line(node);
    }

    // Bytes held by the layout itself (not the store).
    size_t MemoryBytes() const;

private:
    friend SymbolLayout BuildSymbolLayout(std::shared_ptr<const TagStore>, int, const std::function<bool()>&);
    friend class LayoutBuilder;

    std::shared_ptr<const TagStore> store;
    int grouping = GroupByLine;
    size_t tagCount = 0;
    std::vector<int32_t> roots;        // node numbers in display order
    std::vector<int32_t> children;     // by type: children of each root item, by the root's row
    std::vector<uint32_t> childStart;  // by type: RootCount() + 1 offsets into children; else empty
    std::vector<int32_t> parentRow;    // by type: per node, its parent's row or -1; else empty
    std::vector<int32_t> scopeOfNode;  // by type: per scope node, its scope number in the store
    AnonymousNames anonymous;          // the kinds of the anonymous names among the tags
};

// `cancelled`, when given, is asked now and then; when it answers true the
// work stops and an empty layout is returned (a newer layout is wanted).
SymbolLayout BuildSymbolLayout(std::shared_ptr<const TagStore> store, int grouping,
                               const std::function<bool()>& cancelled = {});
