/*
 * Keeps one CTagsTreeCtrl per document in a hash keyed by the document pointer. Every tree sits in
 * one QStackedLayout, together with a blank page that is shown when no tree is current.
 * AddDocument makes and builds a tree once per document, RefreshDocument rebuilds it, and
 * ShowDocument switches the stack and updates the limit notice. RemoveDocument and DestroyAll
 * delete trees, and always take `current` off a tree before it is deleted. Pane colours come from
 * the settings and are reapplied on show, on activation and when the settings report a colour
 * change.
 */
#include "symbols/FunctionDocker.h"

#include <QLabel>
#include <QLocale>
#include <QStackedLayout>
#include <QVBoxLayout>
#include "config/AppSettings.h"
#include "config/StringTable.h"
#include "symbols/TagsTreeCtrl.h"

CFunctionDocker::CFunctionDocker(QWidget* parent)
    : QWidget(parent), blank(new QWidget(this)), stack(new QStackedLayout), notice(new QLabel(this))
{
    setObjectName(QStringLiteral("symbolPane"));
    setAccessibleName(tr("Symbol"));
    blank->setObjectName(QStringLiteral("symbolPaneBlank"));
    blank->setAccessibleName(tr("No symbols"));
    blank->setAutoFillBackground(true);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(blank);
    notice->setObjectName(QStringLiteral("symbolLimitNotice"));
    notice->setWordWrap(true);
    notice->setContentsMargins(4, 2, 4, 2);
    notice->hide();
    QVBoxLayout* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Stretch factor 1 gives the stack all spare height, while the notice below it takes only its
    // own height.
    column->addLayout(stack, 1);
    column->addWidget(notice);
    setAutoFillBackground(true);
    ApplyColours();
    // Colours are also reapplied whenever the settings report a pane colour change, not only on
    // show and activation.
    connect(&Settings(), &AppSettings::paneColoursChanged, this, &CFunctionDocker::ApplyColours);
}

CFunctionDocker::~CFunctionDocker()
{
    // Resets current and empties the hash before the trees are deleted, so neither keeps a pointer
    // to a deleted tree.
    DestroyAll();
}

void CFunctionDocker::ApplyColours()
{
    const QColor back = AppSettings::ColorFromRef(Settings().symbolBack);
    const QColor fore = AppSettings::ColorFromRef(Settings().symbolFore);
    // Returns early when both colours equal the last ones applied, so the repeated calls on show
    // and activation do no palette work.
    if (back == appliedBack && fore == appliedFore)
        return;
    appliedBack = back;
    appliedFore = fore;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, back);
    setPalette(pal);
    // The blank page fills its own background, so it needs the palette too; each tree applies its
    // own colours.
    blank->setPalette(pal);
    for (CTagsTreeCtrl* tree : std::as_const(trees))
        tree->ApplyColours();
}

void CFunctionDocker::showEvent(QShowEvent* event)
{
    ApplyColours();
    QWidget::showEvent(event);
}

CTagsTreeCtrl* CFunctionDocker::AddDocument(DocumentWindow* doc, const QString& path, const std::string& lexer,
                                            bool ansi, bool show)
{
    if (!doc)
        return nullptr;
    // An existing tree is reused as is: a second AddDocument for the same document neither
    // rebuilds it nor reconnects its signals, and only `show` still takes effect.
    CTagsTreeCtrl* tree = trees.value(doc);
    if (!tree) {
        tree = new CTagsTreeCtrl(doc, this);
        trees.insert(doc, tree);
        stack->addWidget(tree);
        connect(tree, &CTagsTreeCtrl::symbolChosen, this, &CFunctionDocker::symbolChosen);
        connect(tree, &CTagsTreeCtrl::contextMenuWanted, this, &CFunctionDocker::contextMenuWanted);
        // The notice is refreshed only when the finished tree is the one shown; a tree in the
        // background reports to the caller through tagsReady, with its document as the key.
        connect(tree, &CTagsTreeCtrl::tagsReady, this, [this, doc, tree](bool ok) {
            if (tree == current)
                UpdateNotice();
            emit tagsReady(doc, ok);
        });
        tree->Build(path, lexer, ansi);
    }
    if (show)
        ShowDocument(doc);
    return tree;
}

void CFunctionDocker::RefreshDocument(DocumentWindow* doc, const QString& path, const std::string& lexer, bool ansi)
{
    // A document without a tree is ignored; RefreshDocument never creates one.
    if (CTagsTreeCtrl* tree = trees.value(doc))
        tree->Rebuild(path, lexer, ansi);
}

void CFunctionDocker::ShowDocument(DocumentWindow* doc)
{
    // The Color page may have changed the pane's colours since.
    ApplyColours();
    // A null document, or one that has no tree, falls back to the blank page.
    current = doc ? trees.value(doc) : nullptr;
    stack->setCurrentWidget(current ? static_cast<QWidget*>(current) : blank);
    UpdateNotice();
}

void CFunctionDocker::UpdateNotice()
{
    if (!current || !current->Truncated()) {
        notice->hide();
        return;
    }
    // The count is the number of tags the tree kept, written with the locale's digit grouping,
    // e.g. 10000 shows as "10,000" in an English locale.
    notice->setText(FormatUi(TranslatedUiString(1680, "Only the first %s symbols are shown."),
                             {QLocale().toString(qulonglong(current->Tags().Size()))}));
    notice->show();
}

void CFunctionDocker::RemoveDocument(DocumentWindow* doc)
{
    CTagsTreeCtrl* tree = trees.take(doc);
    if (!tree)
        return;
    // Switching to the blank page first keeps current from pointing at the tree that is about to
    // be deleted.
    if (current == tree)
        ShowDocument(nullptr);
    stack->removeWidget(tree);
    delete tree;
}

void CFunctionDocker::DestroyAll()
{
    ShowDocument(nullptr);
    // The values are copied and the hash is cleared first, so the hash holds no pointer to a
    // deleted tree while the loop runs.
    const auto all = trees.values();
    trees.clear();
    for (CTagsTreeCtrl* tree : all) {
        stack->removeWidget(tree);
        delete tree;
    }
}
