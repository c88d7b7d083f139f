#include "lsp/ResultsPane.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTreeWidget>

#include "config/StringTable.h"
#include "lsp/LspStrings.h"

namespace lsp {

namespace {

enum Role { PathRole = Qt::UserRole, LineRole, CharacterRole };

QTreeWidget* MakeList(QWidget* parent, const char* name, int thirdColumn)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels({LoadUiString(str::ColumnFile), LoadUiString(str::ColumnLine), LoadUiString(thirdColumn)});
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, 220);
    list->setColumnWidth(1, 60);
    return list;
}

// Return on a row goes there, as a double click does.
class ReturnFilter : public QObject {
public:
    ReturnFilter(QObject* parent, std::function<void(QTreeWidgetItem*)> go) : QObject(parent), go(std::move(go)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (auto* list = qobject_cast<QTreeWidget*>(watched)) {
                    go(list->currentItem());
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QTreeWidgetItem*)> go;
};

} // namespace

ResultsPane::ResultsPane(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("languageServerPane"));
    setWindowTitle(LoadUiString(str::PaneTitle));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("languageServerTabs"));
    tabs->setTabPosition(QTabWidget::South);
    tabs->setDocumentMode(true);
    problems = MakeList(tabs, "problemList", str::ColumnMessage);
    references = MakeList(tabs, "referenceList", str::ColumnText);
    problems->setAccessibleName(LoadUiString(str::Problems));
    references->setAccessibleName(LoadUiString(str::References));
    tabs->addTab(problems, LoadUiString(str::Problems));
    tabs->addTab(references, LoadUiString(str::References));
    setWidget(tabs);
    auto* filter = new ReturnFilter(this, [this](QTreeWidgetItem* item) { Choose(item); });
    for (QTreeWidget* list : {problems, references}) {
        list->installEventFilter(filter);
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { Choose(item); });
    }
}

void ResultsPane::Fill(QTreeWidget* list, const QVector<PaneRow>& rows, int tab, int titleId)
{
    list->setUpdatesEnabled(false);
    list->clear();
    QList<QTreeWidgetItem*> items;
    const int shown = std::min<int>(rows.size(), kMaxRows);
    items.reserve(shown);
    static const char* const kSeverity[] = {"", "error", "warning", "information", "hint"};
    for (int i = 0; i < shown; ++i) {
        const PaneRow& row = rows[i];
        auto* item = new QTreeWidgetItem;
        item->setText(0, QFileInfo(row.path).fileName());
        item->setToolTip(0, row.path);
        item->setText(1, QString::number(row.line + 1));
        item->setText(2, row.text.left(1000).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        item->setData(0, PathRole, row.path);
        item->setData(0, LineRole, row.line);
        item->setData(0, CharacterRole, row.character);
        if (row.severity > 0 && row.severity <= 4) {
            item->setData(2, Qt::AccessibleDescriptionRole, QString::fromLatin1(kSeverity[row.severity]));
            if (row.severity == 1)
                item->setForeground(2, QColor(0xC0, 0x00, 0x00));
            else if (row.severity == 2)
                item->setForeground(2, QColor(0x90, 0x60, 0x00));
        }
        items.append(item);
    }
    list->addTopLevelItems(items);
    list->setUpdatesEnabled(true);
    QString title = LoadUiString(titleId);
    if (rows.size() > shown)
        title = FormatUi(LoadUiString(str::MoreRows),
                         {title, QString::number(shown), QString::number(rows.size())});
    else if (!rows.isEmpty())
        title += QStringLiteral(" (%1)").arg(rows.size());
    tabs->setTabText(tab, title);
}

void ResultsPane::SetProblems(const QVector<PaneRow>& rows) { Fill(problems, rows, 0, str::Problems); }
void ResultsPane::SetReferences(const QVector<PaneRow>& rows) { Fill(references, rows, 1, str::References); }

void ResultsPane::ShowProblems()
{
    show();
    raise();
    tabs->setCurrentIndex(0);
}

void ResultsPane::ShowReferences()
{
    show();
    raise();
    tabs->setCurrentIndex(1);
    references->setFocus(Qt::OtherFocusReason);
}

void ResultsPane::Choose(QTreeWidgetItem* item)
{
    if (!item)
        return;
    emit locationChosen(item->data(0, PathRole).toString(), item->data(0, LineRole).toInt(),
                        item->data(0, CharacterRole).toInt());
}

} // namespace lsp
