/*
 * Implements the result pane's two lists as table models over plain row vectors. ResultsPane owns
 * a tab widget with a problems view and a references view, each built by MakeList over its own
 * ResultRows. SetProblems and SetReferences go through Fill, which caps the rows at kMaxRows,
 * resets the model and retitles the tab with the count. A double click, or Return caught by
 * ReturnFilter, reaches Choose, which copies the row and emits locationChosen. data() formats a
 * row's texts only when a role is asked for.
 */
#include "lsp/ResultsPane.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTreeView>
#include <functional>

#include "config/StringTable.h"
#include "lsp/LspStrings.h"

namespace lsp {

namespace {

// Longest message shown in a row (the call tip shows it whole).
constexpr int kMaxRowText = 1000;

// Shared setup for both lists: read-only, flat, one whole row selected at a time. Columns 0 and 1
// get starting widths and the text column stretches.
QTreeView* MakeList(QWidget* parent, const char* name, ResultRows* model, int accessibleName)
{
    auto* list = new QTreeView(parent);
    list->setObjectName(QLatin1String(name));
    list->setAccessibleName(LoadUiString(accessibleName));
    list->setModel(model);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, 220);
    list->setColumnWidth(1, 60);
    return list;
}

// Return on a row goes there, as a double click does.
class ReturnFilter : public QObject {
public:
    ReturnFilter(QObject* parent, std::function<void(QTreeView*)> go) : QObject(parent), go(std::move(go)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Accepts both the main Return key and the keypad Enter.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (auto* list = qobject_cast<QTreeView*>(watched)) {
                    go(list);
                    // Consumes the key so the view does no further handling of it.
                    return true;
                }
            }
        }
        // Every other event passes through untouched.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QTreeView*)> go;
};

} // namespace

// textTitle is the string id of column 2's header: the message title for problems, the text title
// for references.
ResultRows::ResultRows(int textColumnTitle, QObject* parent) : QAbstractTableModel(parent), textTitle(textColumnTitle) {}

void ResultRows::SetRows(QVector<PaneRow> newRows)
{
    // One reset for the whole replacement; views drop every index into the old rows.
    beginResetModel();
    rows = std::move(newRows);
    endResetModel();
}

// A flat table: only the invisible root has children.
int ResultRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows.size()); }

int ResultRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant ResultRows::data(const QModelIndex& index, int role) const
{
    // Row returns null for an index outside the rows, so a stale index yields an empty value.
    const PaneRow* row = Row(index.row());
    if (!row || !index.isValid())
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return QFileInfo(row->path).fileName();
        if (column == 1)
            return QString::number(row->line + 1);
        // left() returns a copy, so the stored text is untouched. Cutting to kMaxRowText and
        // turning newlines into spaces keeps each row one line high, as the uniform row heights
        // expect.
        return row->text.left(kMaxRowText).replace(QLatin1Char('\n'), QLatin1Char(' '));
    case Qt::ToolTipRole:
        // Column 0 shows only the file name; its tooltip gives the full path.
        return column == 0 ? QVariant(row->path) : QVariant();
    case Qt::AccessibleDescriptionRole:
        // The word a screen reader says for the row's severity.
        switch (column == 2 ? row->severity : 0) {
        case 1: return TranslatedUiString(2640, "error");
        case 2: return TranslatedUiString(2641, "warning");
        case 3: return TranslatedUiString(2642, "information");
        case 4: return TranslatedUiString(2643, "hint");
        default: break;
        }
        // Other columns, and severities outside 1 to 4 (references use 0), have no description.
        return QVariant();
    case Qt::ForegroundRole:
        // Only errors and warnings are coloured, and only in column 2; information and hints keep
        // the default colour.
        if (column == 2 && row->severity == 1)
            return QColor(0xC0, 0x00, 0x00);
        if (column == 2 && row->severity == 2)
            return QColor(0x90, 0x60, 0x00);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant ResultRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // Columns 0 and 1 have fixed titles; column 2 takes the id given at construction.
    const int ids[] = {str::ColumnFile, str::ColumnLine, textTitle};
    return section >= 0 && section < 3 ? QVariant(LoadUiString(ids[section])) : QVariant();
}

ResultsPane::ResultsPane(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("languageServerPane"));
    setWindowTitle(LoadUiString(str::PaneTitle));
    setAccessibleName(LoadUiString(str::PaneTitle));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("languageServerTabs"));
    tabs->setAccessibleName(LoadUiString(str::PaneTitle));
    tabs->setTabPosition(QTabWidget::South);
    tabs->setDocumentMode(true);
    problemRows = new ResultRows(str::ColumnMessage, this);
    referenceRows = new ResultRows(str::ColumnText, this);
    problems = MakeList(tabs, "problemList", problemRows, str::Problems);
    references = MakeList(tabs, "referenceList", referenceRows, str::References);
    // Problems is tab 0 and References tab 1; Fill's callers, ShowProblems and ShowReferences rely
    // on these indices.
    tabs->addTab(problems, LoadUiString(str::Problems));
    tabs->addTab(references, LoadUiString(str::References));
    setWidget(tabs);
    // One filter serves both lists. Return acts on the list's current row, while a double click
    // uses the clicked index.
    auto* filter = new ReturnFilter(this, [this](QTreeView* list) { Choose(list, list->currentIndex()); });
    for (QTreeView* list : {problems, references}) {
        list->installEventFilter(filter);
        connect(list, &QTreeView::doubleClicked, this, [this, list](const QModelIndex& index) { Choose(list, index); });
    }
}

void ResultsPane::Fill(ResultRows* model, QVector<PaneRow> rows, int tab, int titleId)
{
    // Counted before truncation so the title can report what was dropped. Example: 25000 rows keep
    // the first 20000 and use the MoreRows format with 20000 and 25000; 12 rows give "title (12)";
    // none gives the bare title.
    const int total = int(rows.size());
    if (total > kMaxRows)
        rows.resize(kMaxRows);
    const int shown = int(rows.size());
    model->SetRows(std::move(rows));
    QString title = LoadUiString(titleId);
    if (total > shown)
        title = FormatUi(LoadUiString(str::MoreRows), {title, QString::number(shown), QString::number(total)});
    else if (total > 0)
        title += QStringLiteral(" (%1)").arg(total);
    tabs->setTabText(tab, title);
}

void ResultsPane::SetProblems(QVector<PaneRow> rows) { Fill(problemRows, std::move(rows), 0, str::Problems); }
void ResultsPane::SetReferences(QVector<PaneRow> rows) { Fill(referenceRows, std::move(rows), 1, str::References); }

void ResultsPane::ShowProblems()
{
    // Shown and raised first so a hidden or covered dock is visible before focus moves into its
    // list.
    show();
    raise();
    tabs->setCurrentIndex(0);
    problems->setFocus(Qt::OtherFocusReason);
}

void ResultsPane::ShowReferences()
{
    show();
    raise();
    tabs->setCurrentIndex(1);
    references->setFocus(Qt::OtherFocusReason);
}

void ResultsPane::Choose(QTreeView* list, const QModelIndex& index)
{
    // The static cast holds because MakeList gave each view a ResultRows model.
    const auto* model = static_cast<const ResultRows*>(list->model());
    // An invalid index, such as Return with no current row, chooses nothing.
    const PaneRow* row = index.isValid() ? model->Row(index.row()) : nullptr;
    if (!row)
        return;
    // Copied: the handler may open a file and so replace the rows.
    const PaneRow chosen = *row;
    emit locationChosen(chosen.path, chosen.line, chosen.character, chosen.encoding);
}

} // namespace lsp
