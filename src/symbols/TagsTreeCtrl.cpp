#include "symbols/TagsTreeCtrl.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include "config/AppSettings.h"
#include "symbols/SymbolIcons.h"

// ---------------------------------------------------------------------------
// SymbolTreeModel: internal ids are node index + 1 (0 would be the root).

SymbolLayout SymbolTreeModel::SetLayout(SymbolLayout newLayout, int newGrouping)
{
    beginResetModel();
    SymbolLayout old = std::move(layout);
    layout = std::move(newLayout);
    grouping = newGrouping;
    endResetModel();
    return old;
}

const SymbolNode* SymbolTreeModel::Node(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const quintptr id = index.internalId();
    return id >= 1 && id <= layout.nodes.size() ? &layout.nodes[id - 1] : nullptr;
}

QModelIndex SymbolTreeModel::IndexOf(int node) const
{
    if (node < 0 || size_t(node) >= layout.nodes.size())
        return QModelIndex();
    return createIndex(layout.nodes[size_t(node)].row, 0, quintptr(node) + 1);
}

QModelIndex SymbolTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    const std::vector<int>* list = &layout.roots;
    if (parent.isValid()) {
        const SymbolNode* p = Node(parent);
        if (!p)
            return QModelIndex();
        list = &p->children;
    }
    if (size_t(row) >= list->size())
        return QModelIndex();
    return createIndex(row, 0, quintptr((*list)[size_t(row)]) + 1);
}

QModelIndex SymbolTreeModel::parent(const QModelIndex& child) const
{
    const SymbolNode* node = Node(child);
    return node ? IndexOf(node->parent) : QModelIndex();
}

int SymbolTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(layout.roots.size());
    const SymbolNode* node = Node(parent);
    return node ? int(node->children.size()) : 0;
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
    const SymbolNode* node = Node(index);
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return layout.ShownLabel(*node);
    case Qt::DecorationRole:
        return SymbolImage(node->image);
    case LineRole:
        return node->line;
    case ValueRole:
        return node->Value(grouping);
    case KindRole:
        return node->kind;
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
    collector.ReceiveTag(tag);
}

void CTagsTreeCtrl::Fill()
{
    tags = std::make_shared<const std::vector<Tag>>(std::move(collector.tags));
    collector.tags.clear();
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
    TagRun* r = new TagRun(path, lexer, ansi, this);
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
    tags = std::make_shared<const std::vector<Tag>>(finishedRun->TakeTags());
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
    if (tags->size() <= kSyncLayoutLimit) {
        layoutWorker.RequestCancel();
        layoutPending = false;
        Apply(BuildSymbolLayout(*tags, g), g, keepLabel);
        return;
    }
    layoutPending = true;
    setCursor(Qt::BusyCursor);
    std::shared_ptr<const std::vector<Tag>> input = tags;
    layoutWorker.Start([this, input, g, gen, keepLabel](Worker& w) {
        auto layout = std::make_shared<SymbolLayout>(BuildSymbolLayout(*input, g, [&w] { return w.Cancelled(); }));
        if (w.Cancelled())
            return;
        Worker::Post(this, [this, layout, g, gen, keepLabel] {
            if (gen != generation)
                return;  // a newer layout was asked for
            layoutPending = false;
            Apply(std::move(*layout), g, keepLabel);
        });
    });
}

void CTagsTreeCtrl::Apply(SymbolLayout layout, int layoutGrouping, bool keepLabel)
{
    if (!IsRunning())
        unsetCursor();
    const QString label = keepLabel ? SelectedLabel() : QString();
    setUpdatesEnabled(false);
    SymbolLayout old = model->SetLayout(std::move(layout), layoutGrouping);
    if (old.nodes.size() > kSyncLayoutLimit) {
        // Freeing 100,000 labels takes a while: done on the disposer.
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
    const SymbolLayout& layout = model->Layout();
    for (int root : layout.roots) {
        for (int n = root; n >= 0;) {
            const SymbolNode& node = layout.nodes[size_t(n)];
            if (node.children.empty())
                break;
            setExpanded(model->IndexOf(n), expand);
            n = node.children.front();
        }
    }
}

QString CTagsTreeCtrl::SelectedLabel() const
{
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty())
        return QString();
    const SymbolNode* node = model->Node(selected.front());
    return node ? node->label : QString();
}

bool CTagsTreeCtrl::SelectLabel(const QString& label)
{
    const SymbolLayout& layout = model->Layout();
    // Depth first in display order.
    std::vector<int> stack(layout.roots.rbegin(), layout.roots.rend());
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        const SymbolNode& node = layout.nodes[size_t(n)];
        if (node.label == label) {
            const QModelIndex index = model->IndexOf(n);
            for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
                expand(p);
            setCurrentIndex(index);
            scrollTo(index);
            return true;
        }
        stack.insert(stack.end(), node.children.rbegin(), node.children.rend());
    }
    clearSelection();
    return false;
}

void CTagsTreeCtrl::ChooseCurrent()
{
    const SymbolNode* node = model->Node(currentIndex());
    if (node && !node->IsScope() && selectionModel()->isSelected(currentIndex()))
        emit symbolChosen(node->line);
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
