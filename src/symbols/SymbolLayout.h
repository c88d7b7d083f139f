#pragma once
// The shape of a symbol tree: which tags are root items, in what order, and
// which hang below a scope. Computed from the tags of one run without any
// widget, then shown by CTagsTreeCtrl's model in one go.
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
#include <QString>
#include <functional>
#include <vector>
#include "symbols/SymbolNames.h"
#include "symbols/Tagger.h"

enum SymbolGrouping : int { GroupByType = 0, GroupByName = 1, GroupByLine = 2 };

struct SymbolNode {
    QString label;
    int kind = KindUnknown;  // TagKindIndex; -1 for a scope node
    int image = 0;           // index into the symbol image list
    int line = 0;            // 1-based; -1 for a scope node
    int parent = -1;         // index into SymbolLayout::nodes; -1 for a root item
    int row = 0;             // position among its siblings
    std::vector<int> children;

    bool IsScope() const { return kind < 0; }
    // The item's integer: -1 for a scope node; by type, the kind shifted
    // left 24 bits plus the line; otherwise the line.
    long long Value(int grouping) const
    {
        if (IsScope())
            return -1;
        return grouping == GroupByType ? (static_cast<long long>(kind) << 24) + line : line;
    }
};

struct SymbolLayout {
    std::vector<SymbolNode> nodes;
    std::vector<int> roots;  // indexes into nodes, in display order
    AnonymousNames anonymous;  // the kinds of the anonymous names among the tags

    // The text a node shows: its label with anonymous names made readable.
    QString ShownLabel(const SymbolNode& node) const { return anonymous.Readable(node.label, node.kind); }
};

// `cancelled`, when given, is asked now and then; when it answers true the
// work stops and an empty layout is returned (a newer layout is wanted).
SymbolLayout BuildSymbolLayout(const std::vector<Tag>& tags, int grouping,
                               const std::function<bool()>& cancelled = {});
