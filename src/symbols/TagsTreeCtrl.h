#pragma once
// The symbol tree of one document: a tree view over the tags of the last
// ctags run, grouped by type, by name or in line order (SymbolLayout.h).
//
// Build and Rebuild start an asynchronous ctags run; the tree keeps showing
// what it had until the run ends, then shows the new tags in one go. A run
// started while another is going replaces it: the older result is dropped.
// The run belongs to the tree, so a tree destroyed while its run is going
// (the document closed) kills ctags and nothing arrives afterwards.
//
// Up to kSyncLayoutLimit tags are laid out at once; more are laid out on a
// worker thread and shown when it is done (a newer layout replaces one still
// being computed), so a file with 100,000 tags never stalls the window.
//
// The tags are kept in a TagStore and the tree's shape in a SymbolLayout:
// no item objects and no strings per tag. The model makes a row's text
// when the view asks for it, so the pane costs a few dozen bytes per tag.
//
// Where a symbol source knows the document (host/SymbolSource.h: a language
// server), Build and Rebuild ask it first and show its symbols instead of
// ctags' tags. ctags runs instead, silently, when the source has nothing for
// the document, answers with nothing (it failed), or has not answered within
// sourceWaitMs; an answer that comes after that still replaces the tags.
//
// The tree is shown as a flat list of its visible rows (root items, and the
// children of expanded ones) with the indentation and the expand buttons
// painted by the row delegate: a tree view keeps a record of some forty
// bytes for every visible row, which for 185,000 tags is more than the
// tags themselves. The list keeps four.
#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QVector>
#include <memory>
#include <string>
#include "platform/Worker.h"
#include <vector>
#include "symbols/SymbolLayout.h"
#include "symbols/TagStore.h"
#include "symbols/Tagger.h"

class DocumentWindow;
class QTimer;
struct SourceSymbol;

// The visible rows of a symbol tree as a flat list: each root item, followed
// by its children while it is expanded. Root items with children start
// expanded. Without any children (by line, by name) rows are root items
// one to one and nothing is kept per row.
class SymbolTreeModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        LineRole = Qt::UserRole + 1,  // the 1-based line; -1 for a scope node
        ValueRole,                    // the item's integer (SymbolLayout::Value)
        KindRole,                     // TagKindIndex; -1 for a scope node
        DepthRole,                    // 0 for a root item, 1 for a child
        ExpandableRole,               // a root item with children
        ExpandedRole,                 // ... that shows them
    };
    using QAbstractListModel::QAbstractListModel;

    // Shows `layout` with every root item expanded; returns the layout
    // shown before.
    SymbolLayout SetLayout(SymbolLayout layout);
    const SymbolLayout& Layout() const { return layout; }
    // The node a row stands for; -1 for an invalid index.
    int NodeOf(const QModelIndex& index) const;
    // The row of root item `rootRow`, and of its child `child` (invalid
    // while the root item is collapsed).
    QModelIndex RootIndex(size_t rootRow) const;
    QModelIndex ChildIndex(size_t rootRow, int child) const;
    // The root item a row is or belongs to; -1 for an invalid index.
    int RootRowOf(const QModelIndex& index) const;
    bool IsExpanded(size_t rootRow) const;
    // Shows or hides the children of one root item.
    void SetExpanded(size_t rootRow, bool expand);
    // Every root item at once (one reset).
    void SetAllExpanded(bool expand);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Rows kept for the view: what the model adds to the layout.
    size_t MemoryBytes() const;

private:
    // Rebuilds rows and rootRows from the expanded flags.
    void BuildRows();
    bool Flat() const { return !hasChildren; }

    SymbolLayout layout;
    bool hasChildren = false;        // some root item has children
    std::vector<uint8_t> expanded;   // per root item (only with children)
    std::vector<int32_t> rows;       // node per shown row (only with children)
    std::vector<int32_t> rootRows;   // shown row of each root item (only with children)
};

class CTagsTreeCtrl : public QListView, public ITagSink {
    Q_OBJECT
public:
    explicit CTagsTreeCtrl(DocumentWindow* document, QWidget* parent = nullptr);
    ~CTagsTreeCtrl() override;

    DocumentWindow* Document() const { return document; }
    SymbolTreeModel* Model() const { return model; }

    // 0 by type, 1 by name, 2 by line (new trees start by line).
    int Grouping() const { return grouping; }
    // Shows the tags of the last run in another grouping, keeping the
    // selected label where it still exists.
    void SetGrouping(int grouping);

    // First fill: runs ctags on `path` (the saved file) for `lexer`, then
    // expands every root item with its chain of first children.
    void Build(const QString& path, const std::string& lexer, bool ansi);
    // After a save: runs ctags again; when it ends the tree is expanded as
    // on the first fill and the item with the label selected before is
    // selected again (nothing when it is gone).
    void Rebuild(const QString& path, const std::string& lexer, bool ansi);
    // A run was started (or a symbol source asked) and its tags are not
    // shown yet.
    bool IsRunning() const { return !run.isNull() || waitingForSource; }
    // The tags shown came from a symbol source, not from ctags.
    bool FromSource() const { return fromSource; }
    // Shows a source's symbols as the tags of a run would be shown.
    void ShowSymbols(const QVector<SourceSymbol>& symbols);
    // How long a symbol source is waited for before ctags runs.
    int sourceWaitMs = 2000;
    // A run is going or a layout is being computed.
    bool IsBusy() const { return IsRunning() || layoutPending; }
    bool IsEmpty() const { return model->Layout().Empty(); }
    static constexpr size_t kSyncLayoutLimit = 5000;
    // Time limits handed to each run (tests shorten them).
    int exitLimitMs = 1000;
    int runLimitMs = 60000;
    // Most tags a run keeps (tests use fewer).
    size_t tagLimit = TagLineParser::kMaxTags;
    // The tags shown stop at tagLimit: ctags had more.
    bool Truncated() const { return truncated; }

    // Collapse All / Expand All: every root item and the chain of first
    // children below it. The selected item stays selected while shown.
    void ExpandChains(bool expand);
    // Whether root item `rootRow` shows its children.
    bool IsExpanded(size_t rootRow) const { return model->IsExpanded(rootRow); }
    // Left edge of a row's label (after the indentation and the expand
    // button) in viewport coordinates.
    int LabelLeft(const QModelIndex& index) const;
    QString SelectedLabel() const;
    // Selects the first item, depth first in display order, with this
    // label and scrolls it into view. False (nothing selected) when none.
    bool SelectLabel(const QString& label);
    // Text colour from SymbolFore, background from SymbolBack.
    void ApplyColours();

    // ITagSink: keeps the tag for the next Fill().
    void ReceiveTag(const TagRecord& tag) override;
    // Shows the tags received since the last Fill in the current grouping
    // (laid out on a worker when there are many).
    void Fill();
    // The tags shown (or being laid out), in ctags' order.
    const TagStore& Tags() const { return *tags; }
    // Bytes held for the tags and the shape of the tree (not the view's own).
    size_t MemoryBytes() const
    {
        return tags->MemoryBytes() + model->Layout().MemoryBytes() + model->MemoryBytes();
    }

signals:
    // A run ended and its tags are shown; ok false: ctags failed or was
    // stopped ("Failure to parse.").
    void tagsReady(bool ok);
    // New tags or a new grouping are shown.
    void treeFilled();
    // A symbol (not a scope node) was clicked or chosen with Enter.
    void symbolChosen(int line);
    // A right click asks for the context menu.
    void contextMenuWanted(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Asks the symbol source, or runs ctags where there is none.
    void StartRun(const QString& path, const std::string& lexer, bool ansi);
    void RunTagger(const QString& path, const std::string& lexer, bool ansi);
    void SourceAnswered(const QVector<SourceSymbol>& symbols);
    void RunEnded(TagRun* finishedRun, bool ok);
    void ChooseCurrent();
    // Lays out `tags` in the current grouping; keepLabel: select the item
    // with the label selected when the layout is shown.
    void Relayout(bool keepLabel);
    void Apply(SymbolLayout layout, bool keepLabel);
    // The expand button of the row at `pos` when pos is on it; -1 otherwise.
    int ButtonRootAt(const QPoint& pos) const;
    void Toggle(size_t rootRow);

    DocumentWindow* document;
    SymbolTreeModel* model;
    int grouping = GroupByLine;
    QString rememberedLabel;
    bool restoreSelection = false;
    bool truncated = false;
    std::shared_ptr<TagStore> collector = std::make_shared<TagStore>();
    std::shared_ptr<const TagStore> tags = std::make_shared<const TagStore>();
    std::shared_ptr<TagStore> runStore;  // filled by the run going
    QPointer<TagRun> run;
    // The symbol source's request: answers of older ones are dropped.
    int sourceTicket = 0;
    bool waitingForSource = false;
    bool taggerStarted = false;    // ctags was run for the current request
    bool fromSource = false;
    QTimer* sourceTimer = nullptr;
    struct {
        QString path;
        std::string lexer;
        bool ansi = false;
    } asked;
    int generation = 0;
    bool layoutPending = false;
    int readyResult = -1;  // tagsReady still to emit after the layout: 0 failed, 1 ok
    Worker disposer;       // frees a large old layout away from the window's thread
    Worker layoutWorker;   // last member: joined before anything it uses goes
};
