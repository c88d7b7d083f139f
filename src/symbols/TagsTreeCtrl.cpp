#include "symbols/TagsTreeCtrl.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include "config/AppSettings.h"
#include "symbols/SymbolIcons.h"

// ---------------------------------------------------------------------------
// SymbolTreeModel: internal ids are node number + 1 (0 would be the root).

SymbolLayout SymbolTreeModel::SetLayout(SymbolLayout newLayout)
{
    beginResetModel();
    SymbolLayout old = std::move(layout);
    layout = std::move(newLayout);
    endResetModel();
    return old;
}

int SymbolTreeModel::NodeOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const quintptr id = index.internalId();
    return id >= 1 && id <= layout.NodeCount() ? int(id - 1) : -1;
}

QModelIndex SymbolTreeModel::RootIndex(size_t row) const
{
    if (row >= layout.RootCount())
        return QModelIndex();
    return createIndex(int(row), 0, quintptr(layout.Root(row)) + 1);
}

QModelIndex SymbolTreeModel::ChildIndex(size_t rootRow, int row) const
{
    if (rootRow >= layout.RootCount() || row < 0 || row >= layout.ChildCount(rootRow))
        return QModelIndex();
    return createIndex(row, 0, quintptr(layout.Child(rootRow, row)) + 1);
}

QModelIndex SymbolTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return RootIndex(size_t(row));
    const int p = NodeOf(parent);
    if (p < 0 || layout.ParentRow(p) >= 0)
        return QModelIndex();  // only root items have children
    return ChildIndex(size_t(parent.row()), row);
}

QModelIndex SymbolTreeModel::parent(const QModelIndex& child) const
{
    const int node = NodeOf(child);
    if (node < 0)
        return QModelIndex();
    const int row = layout.ParentRow(node);
    return row < 0 ? QModelIndex() : RootIndex(size_t(row));
}

int SymbolTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(layout.RootCount());
    const int node = NodeOf(parent);
    if (node < 0 || layout.ParentRow(node) >= 0)
        return 0;
    return layout.ChildCount(size_t(parent.row()));
}

int SymbolTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool SymbolTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant SymbolTreeModel::data(const QModelIndex& index, int role) const
{
    const int node = NodeOf(index);
    if (node < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return layout.ShownLabel(node);
    case Qt::DecorationRole:
        return SymbolImage(layout.Image(node));
    case LineRole:
        return layout.Line(node);
    case ValueRole:
        return layout.Value(node);
    case KindRole:
        return layout.Kind(node);
    default:
        return QVariant();
    }
}

// ---------------------------------------------------------------------------
// CTagsTreeCtrl

CTagsTreeCtrl::CTagsTreeCtrl(DocumentWindow* document, QWidget* parent)
    : QTreeView(parent), document(document), model(new SymbolTreeModel(this))
{
    setObjectName(QStringLiteral("symbolTree"));
    setAccessibleName(tr("Symbols"));
    setModel(model);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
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
    collector->ReceiveTag(tag);
}

void CTagsTreeCtrl::Fill()
{
    collector->Shrink();
    tags = std::move(collector);
    collector = std::make_shared<TagStore>();
    truncated = false;
    Relayout(false);
}

void CTagsTreeCtrl::SetGrouping(int newGrouping)
{
    if (newGrouping < GroupByType || newGrouping > GroupByLine)
        return;
    grouping = newGrouping;
    Relayout(true);
}

void CTagsTreeCtrl::Build(const QString& path, const std::string& lexer, bool ansi)
{
    restoreSelection = false;
    StartRun(path, lexer, ansi);
}

void CTagsTreeCtrl::Rebuild(const QString& path, const std::string& lexer, bool ansi)
{
    restoreSelection = true;
    StartRun(path, lexer, ansi);
}

void CTagsTreeCtrl::StartRun(const QString& path, const std::string& lexer, bool ansi)
{
    delete run;  // a newer run replaces one still going; its result is dropped
    // The run parses straight into the store the tree will show.
    runStore = std::make_shared<TagStore>(ansi);
    TagRun* r = new TagRun(path, lexer, *runStore, KindFilter(), document, this);
    r->exitLimitMs = exitLimitMs;
    r->runLimitMs = runLimitMs;
    r->SetTagLimits(tagLimit, TagLineParser::kMaxTagBytes);
    run = r;
    connect(r, &TagRun::finished, this, [this, r](bool ok) { RunEnded(r, ok); });
    setCursor(Qt::BusyCursor);
    r->Start();
}

void CTagsTreeCtrl::RunEnded(TagRun* finishedRun, bool ok)
{
    if (finishedRun != run)
        return;
    runStore->Shrink();
    tags = std::move(runStore);
    truncated = finishedRun->Truncated();
    run = nullptr;
    finishedRun->deleteLater();
    readyResult = ok ? 1 : 0;
    Relayout(restoreSelection);
}

void CTagsTreeCtrl::Relayout(bool keepLabel)
{
    const int gen = ++generation;
    const int g = grouping;
    if (tags->Size() <= kSyncLayoutLimit) {
        layoutWorker.RequestCancel();
        layoutPending = false;
        Apply(BuildSymbolLayout(tags, g), keepLabel);
        return;
    }
    layoutPending = true;
    setCursor(Qt::BusyCursor);
    std::shared_ptr<const TagStore> input = tags;
    layoutWorker.Start([this, input, g, gen, keepLabel](Worker& w) {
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
    if (!IsRunning())
        unsetCursor();
    const QString label = keepLabel ? SelectedLabel() : QString();
    setUpdatesEnabled(false);
    SymbolLayout old = model->SetLayout(std::move(layout));
    if (old.NodeCount() > kSyncLayoutLimit) {
        // The old layout may hold the last reference to a large store:
        // freed on the disposer.
        auto doomed = std::make_shared<SymbolLayout>(std::move(old));
        disposer.Start([doomed = std::move(doomed)](Worker&) mutable { doomed.reset(); });
    }
    ExpandChains(true);
    if (!label.isEmpty())
        SelectLabel(label);
    setUpdatesEnabled(true);
    emit treeFilled();
    if (readyResult >= 0) {
        const bool ok = readyResult == 1;
        readyResult = -1;
        emit tagsReady(ok);
    }
}

void CTagsTreeCtrl::ExpandChains(bool expand)
{
    // Only root items have children, so a root's chain is the root itself.
    // (expandAll() would be one call, but it keeps a persistent index for
    // every item it expands, and takes seconds on 100,000 rows.)
    const SymbolLayout& layout = model->Layout();
    for (size_t r = 0; r < layout.RootCount(); ++r) {
        if (layout.ChildCount(r) > 0)
            setExpanded(model->RootIndex(r), expand);
    }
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
    const std::string_view want(utf8.constData(), size_t(utf8.size()));
    // Depth first in display order.
    QModelIndex found;
    for (size_t r = 0; r < layout.RootCount() && !found.isValid(); ++r) {
        if (layout.LabelIs(layout.Root(r), want)) {
            found = model->RootIndex(r);
            break;
        }
        for (int c = 0; c < layout.ChildCount(r); ++c) {
            if (layout.LabelIs(layout.Child(r, c), want)) {
                found = model->ChildIndex(r, c);
                break;
            }
        }
    }
    if (!found.isValid()) {
        clearSelection();
        return false;
    }
    if (found.parent().isValid())
        expand(found.parent());
    setCurrentIndex(found);
    scrollTo(found);
    return true;
}

void CTagsTreeCtrl::ChooseCurrent()
{
    const int node = model->NodeOf(currentIndex());
    if (node >= 0 && !model->Layout().IsScope(node) && selectionModel()->isSelected(currentIndex()))
        emit symbolChosen(model->Layout().Line(node));
}

void CTagsTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex pressed = indexAt(pos);
    QTreeView::mouseReleaseEvent(event);
    // After the view has moved the selection: a click on an item, not on
    // its expand button.
    if (event->button() == Qt::LeftButton && pressed.isValid() && pressed == currentIndex() &&
        visualRect(pressed).contains(pos))
        ChooseCurrent();
}

void CTagsTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ChooseCurrent();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CTagsTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextMenuWanted(event->globalPos());
}
