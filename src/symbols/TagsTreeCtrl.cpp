/*
 * Shows a document's symbols as a two-level tree drawn in a list view. SymbolTreeModel maps the
 * visible rows onto nodes of a SymbolLayout, a row delegate paints the indentation and the expand
 * buttons, and CTagsTreeCtrl fetches the tags and handles input. A fill starts in StartRun, which
 * asks the symbol source first and falls back to a TagRun after sourceWaitMs or an empty answer.
 * Either result becomes the shared tags store, which Relayout turns into a layout, at once or on
 * layoutWorker, and Apply hands to the model. Ticket and generation counters drop answers and
 * layouts that a newer request has overtaken, and the mouse and key handlers lead to Toggle and
 * ChooseCurrent.
 */
#include "symbols/TagsTreeCtrl.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <QTimer>
#include "config/AppSettings.h"
#include "host/SymbolSource.h"
#include "symbols/SymbolIcons.h"

// ---------------------------------------------------------------------------
// SymbolTreeModel

SymbolLayout SymbolTreeModel::SetLayout(SymbolLayout newLayout)
{
    // A full reset rather than row signals, since every row may change. The previous layout is
    // moved out and returned, so the caller decides where it is freed.
    beginResetModel();
    SymbolLayout old = std::move(layout);
    layout = std::move(newLayout);
    // hasChildren decides Flat(): it stays false only when no root has a child, and the loop stops
    // at the first root that has one.
    hasChildren = false;
    for (size_t r = 0; r < layout.RootCount() && !hasChildren; ++r)
        hasChildren = layout.ChildCount(r) > 0;
    // One flag per root, all set, so every root starts expanded; a flat layout keeps no flags at
    // all.
    expanded.assign(hasChildren ? layout.RootCount() : 0, 1);
    BuildRows();
    endResetModel();
    return old;
}

void SymbolTreeModel::BuildRows()
{
    rows.clear();
    rootRows.clear();
    // A flat layout maps row n straight to layout.Root(n), so the vectors are freed, not just
    // emptied.
    if (Flat()) {
        rows.shrink_to_fit();
        rootRows.shrink_to_fit();
        return;
    }
    // Counts the rows first so that rows is allocated once: 3 roots with 2, 0 and 4 children, all
    // expanded, reserve 3 + 6 = 9 entries.
    size_t shown = layout.RootCount();
    for (size_t r = 0; r < layout.RootCount(); ++r)
        if (expanded[r])
            shown += size_t(layout.ChildCount(r));
    rows.reserve(shown);
    rootRows.reserve(layout.RootCount());
    for (size_t r = 0; r < layout.RootCount(); ++r) {
        // The row index is taken before the root is pushed, so rootRows stays sorted ascending,
        // which the binary search in RootRowOf relies on.
        rootRows.push_back(int32_t(rows.size()));
        rows.push_back(layout.Root(r));
        if (expanded[r])
            for (int c = 0; c < layout.ChildCount(r); ++c)
                rows.push_back(layout.Child(r, c));
    }
}

int SymbolTreeModel::rowCount(const QModelIndex& parent) const
{
    // A list model: only the invisible root has rows.
    if (parent.isValid())
        return 0;
    return Flat() ? int(layout.RootCount()) : int(rows.size());
}

int SymbolTreeModel::NodeOf(const QModelIndex& index) const
{
    // Rejects an index of another model, or one whose row is beyond the current count, such as an
    // index kept across a collapse.
    if (!index.isValid() || index.model() != this || index.row() >= rowCount())
        return -1;
    return Flat() ? layout.Root(size_t(index.row())) : rows[size_t(index.row())];
}

QModelIndex SymbolTreeModel::RootIndex(size_t rootRow) const
{
    if (rootRow >= layout.RootCount())
        return QModelIndex();
    return index(Flat() ? int(rootRow) : rootRows[rootRow], 0);
}

QModelIndex SymbolTreeModel::ChildIndex(size_t rootRow, int child) const
{
    // A collapsed root's children have no row, so their index is invalid; otherwise the row is the
    // root's row, plus one, plus the child's position.
    if (rootRow >= layout.RootCount() || child < 0 || child >= layout.ChildCount(rootRow) || !IsExpanded(rootRow))
        return QModelIndex();
    return index(rootRows[rootRow] + 1 + child, 0);
}

int SymbolTreeModel::RootRowOf(const QModelIndex& index) const
{
    const int node = NodeOf(index);
    if (node < 0)
        return -1;
    if (Flat())
        return index.row();
    // A child finds its root through ParentRow; only a root row needs the search below.
    const int parent = layout.ParentRow(node);
    if (parent >= 0)
        return parent;
    // A root item: the last root starting at or before the row.
    const auto it = std::upper_bound(rootRows.begin(), rootRows.end(), int32_t(index.row()));
    // With rootRows {0, 3, 4}, row 3 gives upper_bound at position 2, so root 1.
    return int(it - rootRows.begin()) - 1;
}

bool SymbolTreeModel::IsExpanded(size_t rootRow) const
{
    // The bound check on expanded also covers a flat layout, whose flag vector is empty; a root
    // without children never counts as expanded.
    return rootRow < expanded.size() && expanded[rootRow] && layout.ChildCount(rootRow) > 0;
}

void SymbolTreeModel::SetExpanded(size_t rootRow, bool expand)
{
    // A root without children, or one already in the wanted state, returns here, so no empty
    // insert or remove is signalled.
    if (rootRow >= layout.RootCount() || layout.ChildCount(rootRow) == 0 || bool(expanded[rootRow]) == expand)
        return;
    // The children sit right after the root's row: root row 5 with 3 children has them at rows 6
    // to 8.
    const int first = rootRows[rootRow] + 1;
    const int count = layout.ChildCount(rootRow);
    if (expand)
        beginInsertRows(QModelIndex(), first, first + count - 1);
    else
        beginRemoveRows(QModelIndex(), first, first + count - 1);
    // The flag and rows change between the begin call and the end call, as the item-model protocol
    // requires.
    expanded[rootRow] = expand;
    if (expand) {
        std::vector<int32_t> kids(static_cast<size_t>(count));
        for (int c = 0; c < count; ++c)
            kids[size_t(c)] = layout.Child(rootRow, c);
        rows.insert(rows.begin() + first, kids.begin(), kids.end());
    } else {
        rows.erase(rows.begin() + first, rows.begin() + first + count);
    }
    // Every later root moves down or up by count; earlier roots keep their rows.
    for (size_t r = rootRow + 1; r < rootRows.size(); ++r)
        rootRows[r] += expand ? count : -count;
    if (expand)
        endInsertRows();
    else
        endRemoveRows();
    const QModelIndex root = RootIndex(rootRow);
    // The root's row stays in place, but its button switches between open and closed, so the view
    // must repaint it.
    emit dataChanged(root, root, {ExpandedRole});
}

void SymbolTreeModel::SetAllExpanded(bool expand)
{
    // A flat layout has nothing to expand.
    if (Flat())
        return;
    beginResetModel();
    // All roots change at once, so one reset and a rebuild replace what would be an insert or a
    // remove per root.
    std::fill(expanded.begin(), expanded.end(), uint8_t(expand));
    BuildRows();
    endResetModel();
}

QVariant SymbolTreeModel::data(const QModelIndex& index, int role) const
{
    const int node = NodeOf(index);
    if (node < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Display and accessible text share the label, so a screen reader reads what is shown.
        return layout.ShownLabel(node);
    case Qt::DecorationRole:
        return SymbolImage(layout.Image(node));
    case LineRole:
        return layout.Line(node);
    case ValueRole:
        return layout.Value(node);
    case KindRole:
        return layout.Kind(node);
    case DepthRole:
        // Only two levels: a node with a parent is a child.
        return layout.ParentRow(node) >= 0 ? 1 : 0;
    case ExpandableRole:
        // The && order calls RootRowOf only for roots in a grouped layout, where it finds the
        // root's own row.
        return layout.ParentRow(node) < 0 && !Flat() && layout.ChildCount(size_t(RootRowOf(index))) > 0;
    case ExpandedRole:
        return layout.ParentRow(node) < 0 && !Flat() && IsExpanded(size_t(RootRowOf(index)));
    default:
        return QVariant();
    }
}

size_t SymbolTreeModel::MemoryBytes() const
{
    // Counts capacity, not size: one byte per flag and four bytes per row entry.
    return expanded.capacity() + (rows.capacity() + rootRows.capacity()) * 4;
}

// ---------------------------------------------------------------------------
// SymbolRowDelegate: indentation and the expand button before each label,
// as a tree view draws them.

namespace {

class SymbolRowDelegate : public QStyledItemDelegate {
public:
    explicit SymbolRowDelegate(QListView* view) : QStyledItemDelegate(view), view(view) {}

    // The style's tree indentation, so the gutter matches what a tree view would draw.
    int Indent() const { return view->style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, view); }
    // Space before the label: one step for the button column, one more
    // for a child.
    int Gutter(const QModelIndex& index) const
    {
        // With an indent of 20 px, a root's label starts 20 px in and a child's 40 px in.
        return Indent() * (1 + index.data(SymbolTreeModel::DepthRole).toInt());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int gutter = Gutter(index);
        // The button fills the first indent column, and only for roots with children; other rows
        // leave it blank.
        if (index.data(SymbolTreeModel::ExpandableRole).toBool()) {
            QStyleOption branch;
            branch.initFrom(view);
            branch.rect = QRect(option.rect.left(), option.rect.top(), Indent(), option.rect.height());
            branch.state = QStyle::State_Item | QStyle::State_Children;
            if (index.data(SymbolTreeModel::ExpandedRole).toBool())
                branch.state |= QStyle::State_Open;
            if (option.state & QStyle::State_Enabled)
                branch.state |= QStyle::State_Enabled;
            view->style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, view);
        }
        // The base delegate paints the icon and the label in what is left after the gutter.
        QStyleOptionViewItem rest(option);
        rest.rect.setLeft(option.rect.left() + gutter);
        QStyledItemDelegate::paint(painter, rest, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Every row as wide as the view: labels are cut at its edge, as in
        // a tree with one stretched column.
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        // At least 1 px, so a view whose viewport has no width still gets a valid size.
        return QSize(std::max(1, view->viewport()->width()), size.height());
    }

private:
    QListView* view;
};

} // namespace

// ---------------------------------------------------------------------------
// CTagsTreeCtrl

CTagsTreeCtrl::CTagsTreeCtrl(DocumentWindow* document, QWidget* parent)
    : QListView(parent), document(document), model(new SymbolTreeModel(this))
{
    setObjectName(QStringLiteral("symbolTree"));
    setAccessibleName(tr("Symbols"));
    setModel(model);
    setItemDelegate(new SymbolRowDelegate(this));
    // One row size for all: the list then keeps one integer per row.
    setUniformItemSizes(true);
    // Adjust lays the items out again when the view is resized, which the viewport-wide size hints
    // depend on.
    setResizeMode(QListView::Adjust);
    // Rows are exactly as wide as the viewport, so a horizontal bar would have nothing to scroll.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setIconSize(QSize(16, 16));
    // The view tells accessibility clients of row changes only while a
    // screen reader is attached; rows read before that (or by a client
    // that reads without the bridge) would keep naming the rows of an
    // older layout.
    auto tell = [this](QAccessibleTableModelChangeEvent::ModelChangeType type, int first, int last) {
        // While a bridge is active the view sends these events itself; this lambda only covers the
        // time without one.
        if (QAccessible::isActive())
            return;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(this);
        QAccessibleTableInterface* table = iface ? iface->tableInterface() : nullptr;
        if (!table)
            return;
        QAccessibleTableModelChangeEvent event(this, type);
        event.setFirstRow(first);
        event.setLastRow(last);
        table->modelChange(&event);
    };
    connect(model, &QAbstractItemModel::modelReset, this,
            [tell] { tell(QAccessibleTableModelChangeEvent::ModelReset, -1, -1); });
    connect(model, &QAbstractItemModel::rowsInserted, this, [tell](const QModelIndex&, int first, int last) {
        tell(QAccessibleTableModelChangeEvent::RowsInserted, first, last);
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [tell](const QModelIndex&, int first, int last) {
        tell(QAccessibleTableModelChangeEvent::RowsRemoved, first, last);
    });
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    ApplyColours();
}

CTagsTreeCtrl::~CTagsTreeCtrl()
{
    delete run;  // kills a ctags still running
}

void CTagsTreeCtrl::ApplyColours()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, AppSettings::ColorFromRef(Settings().symbolBack));
    pal.setColor(QPalette::Text, AppSettings::ColorFromRef(Settings().symbolFore));
    setPalette(pal);
}

void CTagsTreeCtrl::ReceiveTag(const TagRecord& tag)
{
    // The collector is a separate store from the one shown, so arriving tags leave the tree
    // unchanged until Fill.
    collector->ReceiveTag(tag);
}

void CTagsTreeCtrl::Fill()
{
    // Shrunk before the hand-over; a fresh collector then takes the next batch, while the shown
    // store stays const.
    collector->Shrink();
    tags = std::move(collector);
    collector = std::make_shared<TagStore>();
    // Tags handed in through ReceiveTag carry no truncation state, so the flag is cleared.
    truncated = false;
    // false: a fill from the sink does not try to keep the selected label.
    Relayout(false);
}

void CTagsTreeCtrl::SetGrouping(int newGrouping)
{
    // A value outside the range is ignored, and the current grouping and tags stay.
    if (newGrouping < GroupByType || newGrouping > GroupByLine)
        return;
    grouping = newGrouping;
    // true keeps the selected label, which SelectLabel looks up again in the new grouping.
    Relayout(true);
}

void CTagsTreeCtrl::Build(const QString& path, const std::string& lexer, bool ansi)
{
    restoreSelection = false;
    StartRun(path, lexer, ansi);
}

void CTagsTreeCtrl::Rebuild(const QString& path, const std::string& lexer, bool ansi)
{
    // The only difference from Build: RunEnded and the source path then reselect the label that
    // was selected before.
    restoreSelection = true;
    StartRun(path, lexer, ansi);
}

void CTagsTreeCtrl::StartRun(const QString& path, const std::string& lexer, bool ansi)
{
    // A request with ticket 4 whose answer arrives after ticket 5 was issued is dropped by the
    // lambda below.
    const int ticket = ++sourceTicket;  // an older request's answer is dropped
    waitingForSource = false;
    // Per request: cleared so that an empty answer may still start ctags.
    taggerStarted = false;
    // A timer left from the previous request must not fire for this one.
    if (sourceTimer)
        sourceTimer->stop();
    SymbolSource* source = CurrentSymbolSource();
    // With no source or no document, ctags runs at once below.
    if (source && document) {
        const bool accepted = source->RequestSymbols(document, this, [this, ticket](const QVector<SourceSymbol>& symbols) {
            if (ticket == sourceTicket)
                SourceAnswered(symbols);
        });
        // Only an accepted request waits; a refused one falls through to ctags.
        if (accepted) {
            waitingForSource = true;
            // Kept because the timer or an empty answer may start ctags later with these
            // arguments.
            asked.path = path;
            asked.lexer = lexer;
            asked.ansi = ansi;
            // The timer is made once and reused; its lambda reads asked, so it always runs the
            // latest request.
            if (!sourceTimer) {
                sourceTimer = new QTimer(this);
                sourceTimer->setSingleShot(true);
                connect(sourceTimer, &QTimer::timeout, this, [this] {
                    // No answer yet: ctags fills the tree meanwhile; an
                    // answer that still comes replaces its tags.
                    waitingForSource = false;
                    taggerStarted = true;
                    RunTagger(asked.path, asked.lexer, asked.ansi);
                });
            }
            // With the default 2000 ms, ctags starts two seconds after the request unless the
            // answer comes first.
            sourceTimer->start(sourceWaitMs);
            setCursor(Qt::BusyCursor);
            return;
        }
    }
    taggerStarted = true;
    RunTagger(path, lexer, ansi);
}

void CTagsTreeCtrl::SourceAnswered(const QVector<SourceSymbol>& symbols)
{
    waitingForSource = false;
    sourceTimer->stop();
    if (symbols.isEmpty()) {
        // The source failed or knows nothing: ctags, unless it ran already.
        if (!taggerStarted) {
            taggerStarted = true;
            RunTagger(asked.path, asked.lexer, asked.ansi);
        } else if (!IsRunning()) {
            unsetCursor();
        }
        return;
    }
    ShowSymbols(symbols);
}

namespace {

// The tag kind a source's kind name stands for.
int KindForName(const QString& name)
{
    // Source kind names with no tag kind of the same name map to a near kind; value kinds such as
    // key, array and string all become variables.
    static const struct { const char* name; int kind; } kAliases[] = {
        {"struct", KindStructure}, {"enum member", KindEnumname}, {"field", KindMember},
        {"constructor", KindMethod}, {"operator", KindFunction}, {"type parameter", KindTypedef},
        {"file", KindFilename}, {"object", KindVariable}, {"key", KindVariable}, {"array", KindVariable},
        {"string", KindVariable}, {"number", KindVariable}, {"boolean", KindVariable}, {"null", KindVariable},
    };
    // Compared as Latin-1 bytes with the C strings; a name with other characters matches nothing
    // and gives KindUnknown.
    const QByteArray latin = name.toLatin1();
    for (const auto& alias : kAliases)
        if (latin == alias.name)
            return alias.kind;
    // Then the tag kinds' own names, checked after the aliases, so an alias wins.
    for (int k = 0; k < TagKindCount; ++k)
        if (latin == TagKind[k].name)
            return k;
    return KindUnknown;
}

} // namespace

void CTagsTreeCtrl::ShowSymbols(const QVector<SourceSymbol>& symbols)
{
    // The run is deleted, so its finished() never comes and its tags cannot overwrite these.
    delete run;  // the source's symbols replace ctags' tags
    run = nullptr;
    waitingForSource = false;
    if (sourceTimer)
        sourceTimer->stop();
    auto store = std::make_shared<TagStore>();
    // At most tagLimit symbols are kept: with a limit of 100 and 150 symbols, the last 50 are
    // dropped and truncated is set below.
    const size_t limit = std::min<size_t>(tagLimit, size_t(symbols.size()));
    for (size_t i = 0; i < limit; ++i) {
        const SourceSymbol& s = symbols[int(i)];
        store->Add(KindForName(s.kind), s.name, s.container, s.line + 1);
    }
    store->Shrink();
    // Taken before tags is replaced: when the tree already shows tags, such as ctags' after a late
    // answer, the selected label is kept.
    const bool keepLabel = restoreSelection || !IsEmpty();
    tags = std::move(store);
    truncated = size_t(symbols.size()) > limit;
    fromSource = true;
    // Apply emits tagsReady(true) once this layout is shown.
    readyResult = 1;
    Relayout(keepLabel);
}

void CTagsTreeCtrl::RunTagger(const QString& path, const std::string& lexer, bool ansi)
{
    delete run;  // a newer run replaces one still going; its result is dropped
    // The run parses straight into the store the tree will show.
    runStore = std::make_shared<TagStore>(ansi);
    TagRun* r = new TagRun(path, lexer, *runStore, KindFilter(), document, this);
    r->exitLimitMs = exitLimitMs;
    r->runLimitMs = runLimitMs;
    // The parser stops at the tree's tag limit; the byte limit stays at its default.
    r->SetTagLimits(tagLimit, TagLineParser::kMaxTagBytes);
    run = r;
    // The run is captured so that RunEnded can tell a replaced run's signal from the current
    // run's.
    connect(r, &TagRun::finished, this, [this, r](bool ok) { RunEnded(r, ok); });
    setCursor(Qt::BusyCursor);
    r->Start();
}

void CTagsTreeCtrl::RunEnded(TagRun* finishedRun, bool ok)
{
    // A replaced run: its result is dropped.
    if (finishedRun != run)
        return;
    runStore->Shrink();
    // runStore is moved out; the next RunTagger makes a new one.
    tags = std::move(runStore);
    fromSource = false;
    truncated = finishedRun->Truncated();
    run = nullptr;
    // deleteLater, because this runs inside the run's own finished() emission.
    finishedRun->deleteLater();
    // Apply reads this and emits tagsReady after the layout is shown.
    readyResult = ok ? 1 : 0;
    Relayout(restoreSelection);
}

void CTagsTreeCtrl::Relayout(bool keepLabel)
{
    // Every request bumps generation; a worker result carrying an older value is dropped.
    const int gen = ++generation;
    const int g = grouping;
    // Up to kSyncLayoutLimit tags are laid out on this thread: 5000 tags here, 5001 on the worker.
    if (tags->Size() <= kSyncLayoutLimit) {
        // A worker still computing an older layout is cancelled; its result would fail the
        // generation check anyway, and this stops the work itself.
        layoutWorker.RequestCancel();
        layoutPending = false;
        Apply(BuildSymbolLayout(tags, g), keepLabel);
        return;
    }
    layoutPending = true;
    setCursor(Qt::BusyCursor);
    // The worker holds its own reference, so the store stays alive even when tags is replaced
    // meanwhile.
    std::shared_ptr<const TagStore> input = tags;
    layoutWorker.Start([this, input, g, gen, keepLabel](Worker& w) {
        // The cancel callback lets BuildSymbolLayout stop early once a newer request cancels this
        // one.
        auto layout = std::make_shared<SymbolLayout>(BuildSymbolLayout(input, g, [&w] { return w.Cancelled(); }));
        if (w.Cancelled())
            return;
        Worker::Post(this, [this, layout, gen, keepLabel] {
            if (gen != generation)
                return;  // a newer layout was asked for
            layoutPending = false;
            Apply(std::move(*layout), keepLabel);
        });
    });
}

void CTagsTreeCtrl::Apply(SymbolLayout layout, bool keepLabel)
{
    // The cursor stays busy while a run or a source request is still pending.
    if (!IsRunning())
        unsetCursor();
    // Read before SetLayout, while the old rows still exist.
    const QString label = keepLabel ? SelectedLabel() : QString();
    // Updates stay off so that the reset and the reselection show as one repaint.
    setUpdatesEnabled(false);
    SymbolLayout old = model->SetLayout(std::move(layout));
    // Same threshold as Relayout; a small old layout is simply freed when this function returns.
    if (old.NodeCount() > kSyncLayoutLimit) {
        // The old layout may hold the last reference to a large store:
        // freed on the disposer.
        auto doomed = std::make_shared<SymbolLayout>(std::move(old));
        disposer.Start([doomed = std::move(doomed)](Worker&) mutable { doomed.reset(); });
    }
    // The new layout shows every root item expanded.
    if (!label.isEmpty())
        SelectLabel(label);
    setUpdatesEnabled(true);
    emit treeFilled();
    // -1 after a grouping change or Fill, so tagsReady only follows a run or a source answer.
    if (readyResult >= 0) {
        const bool ok = readyResult == 1;
        readyResult = -1;
        emit tagsReady(ok);
    }
}

void CTagsTreeCtrl::ExpandChains(bool expand)
{
    // Only root items have children, so a root's chain is the root itself.
    const int node = model->NodeOf(currentIndex());
    // Both are read before the reset, which invalidates currentIndex.
    const int rootRow = model->RootRowOf(currentIndex());
    const bool selected = currentIndex().isValid() && selectionModel()->isSelected(currentIndex());
    model->SetAllExpanded(expand);
    if (node < 0)
        return;
    // The item selected before, or its root item when it was hidden.
    QModelIndex again = model->RootIndex(size_t(rootRow));
    const SymbolLayout& layout = model->Layout();
    // A child is found again only when its root is expanded now; otherwise the root stands in for
    // it.
    if (layout.ParentRow(node) >= 0 && model->IsExpanded(size_t(rootRow))) {
        for (int c = 0; c < layout.ChildCount(size_t(rootRow)); ++c)
            if (layout.Child(size_t(rootRow), c) == node)
                again = model->ChildIndex(size_t(rootRow), c);
    }
    // The selection is restored only when the item was selected and the same node was found;
    // otherwise only the current index moves.
    if (selected && model->NodeOf(again) == node)
        setCurrentIndex(again);
    else
        selectionModel()->setCurrentIndex(again, QItemSelectionModel::NoUpdate);
}

int CTagsTreeCtrl::LabelLeft(const QModelIndex& index) const
{
    const int indent = style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this);
    // The same formula as the delegate's Gutter, so clicks and painting agree on where a label
    // starts.
    return visualRect(index).left() + indent * (1 + index.data(SymbolTreeModel::DepthRole).toInt());
}

int CTagsTreeCtrl::ButtonRootAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    // An invalid index gives false here, so empty space below the rows is never a button.
    if (!index.data(SymbolTreeModel::ExpandableRole).toBool())
        return -1;
    const int indent = style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this);
    const int left = visualRect(index).left();
    // The button is the first indent column of a root row.
    return pos.x() >= left && pos.x() < left + indent ? model->RootRowOf(index) : -1;
}

void CTagsTreeCtrl::Toggle(size_t rootRow)
{
    // A selected child that is about to be hidden hands the selection to
    // its root item.
    const QModelIndex cur = currentIndex();
    // Only a child of this root, and only while the root is expanded and about to collapse.
    const bool hideCurrent = model->IsExpanded(rootRow) && model->RootRowOf(cur) == int(rootRow) &&
                             cur.data(SymbolTreeModel::DepthRole).toInt() == 1;
    model->SetExpanded(rootRow, !model->IsExpanded(rootRow));
    // The current index would otherwise go with the hidden child.
    if (hideCurrent)
        setCurrentIndex(model->RootIndex(rootRow));
}

QString CTagsTreeCtrl::SelectedLabel() const
{
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty())
        return QString();
    const int node = model->NodeOf(selected.front());
    return node >= 0 ? model->Layout().Label(node) : QString();
}

bool CTagsTreeCtrl::SelectLabel(const QString& label)
{
    const SymbolLayout& layout = model->Layout();
    const QByteArray utf8 = label.toUtf8();
    // Labels are compared as UTF-8 bytes, as the layout holds them.
    const std::string_view want(utf8.constData(), size_t(utf8.size()));
    // Depth first in display order.
    QModelIndex found;
    for (size_t r = 0; r < layout.RootCount() && !found.isValid(); ++r) {
        // A matching root wins before any of its children.
        if (layout.LabelIs(layout.Root(r), want)) {
            found = model->RootIndex(r);
            break;
        }
        for (int c = 0; c < layout.ChildCount(r); ++c) {
            if (layout.LabelIs(layout.Child(r, c), want)) {
                // A match under a collapsed root expands it first, so ChildIndex returns a valid
                // row.
                model->SetExpanded(r, true);
                found = model->ChildIndex(r, c);
                // break leaves only the child loop; the outer loop stops because found is now
                // valid.
                break;
            }
        }
    }
    if (!found.isValid()) {
        clearSelection();
        return false;
    }
    setCurrentIndex(found);
    scrollTo(found);
    return true;
}

void CTagsTreeCtrl::ChooseCurrent()
{
    const int node = model->NodeOf(currentIndex());
    // A scope node has no line to go to, and a current index that is not selected chooses nothing.
    if (node >= 0 && !model->Layout().IsScope(node) && selectionModel()->isSelected(currentIndex()))
        emit symbolChosen(model->Layout().Line(node));
}

void CTagsTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    // The expand button toggles its item without selecting it.
    const int root = event->button() == Qt::LeftButton ? ButtonRootAt(event->position().toPoint()) : -1;
    if (root >= 0) {
        Toggle(size_t(root));
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void CTagsTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // A click on the button is left out: its press has already toggled the item.
    if (event->button() == Qt::LeftButton && ButtonRootAt(pos) < 0 &&
        index.data(SymbolTreeModel::ExpandableRole).toBool()) {
        // As in a tree: a double click on an item with children opens or
        // closes it.
        Toggle(size_t(model->RootRowOf(index)));
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

void CTagsTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex pressed = indexAt(pos);
    // The base release runs first, so currentIndex is the row it has just selected.
    QListView::mouseReleaseEvent(event);
    // After the view has moved the selection: a click on an item's label
    // or image, not on its expand button or indentation.
    if (event->button() == Qt::LeftButton && pressed.isValid() && pressed == currentIndex() &&
        pos.x() >= LabelLeft(pressed))
        ChooseCurrent();
}

void CTagsTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex cur = currentIndex();
    // Computed even for an invalid current index; expandable and isRoot guard each use of root
    // below.
    const int root = model->RootRowOf(cur);
    const bool isRoot = cur.isValid() && cur.data(SymbolTreeModel::DepthRole).toInt() == 0;
    const bool expandable = cur.data(SymbolTreeModel::ExpandableRole).toBool();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ChooseCurrent();
        return;
    // The keys of a tree: Right opens an item or steps into it, Left closes
    // it or steps out to its parent, + and - open and close, * opens.
    case Qt::Key_Right:
        // Right on an expanded root steps to its first child; on a child it does nothing.
        if (expandable && !model->IsExpanded(size_t(root)))
            Toggle(size_t(root));
        else if (expandable)
            setCurrentIndex(model->ChildIndex(size_t(root), 0));
        return;
    case Qt::Key_Left:
        if (expandable && model->IsExpanded(size_t(root)))
            Toggle(size_t(root));
        else if (cur.isValid() && !isRoot)
            setCurrentIndex(model->RootIndex(size_t(root)));
        return;
    case Qt::Key_Plus:
    // * only opens the current item, since there is just one level below the roots.
    case Qt::Key_Asterisk:
        if (expandable && !model->IsExpanded(size_t(root)))
            Toggle(size_t(root));
        return;
    case Qt::Key_Minus:
        if (expandable && model->IsExpanded(size_t(root)))
            Toggle(size_t(root));
        return;
    default:
        break;
    }
    // Other keys move through the list as the view does by default.
    QListView::keyPressEvent(event);
}

void CTagsTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is built by whatever connects to the signal; the view shows none of its own.
    emit contextMenuWanted(event->globalPos());
}
