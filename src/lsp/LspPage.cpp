#include "lsp/LspPage.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/LanguageConfig.h"
#include "config/StringTable.h"
#include "lsp/LspStrings.h"
#include "lsp/ServerConfig.h"

namespace lsp {

LspPage::LspPage(QWidget* parent) : OptionPage(parent)
{
    setObjectName(QStringLiteral("languageServerPage"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(LoadUiString(str::PageNote), this);
    note->setObjectName(QStringLiteral("languageServerNote"));
    note->setWordWrap(true);
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("languageServerList"));
    list->setAccessibleName(LoadUiString(str::PageTitle));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({LoadUiString(str::PagePatterns), LoadUiString(str::PageCommand), LoadUiString(str::PageStatus)});
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, 160);
    list->setColumnWidth(1, 200);
    note->setBuddy(list);
    layout->addWidget(note);
    layout->addWidget(list, 1);
    Load();
}

QString LspPage::Title() const { return LoadUiString(str::PageTitle); }

void LspPage::Load()
{
    list->clear();
    if (!g_languageConfig)
        return;
    for (const ServerListing& server : ConfiguredServers(g_languageConfig->props)) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, server.patterns);
        item->setToolTip(0, server.patterns);
        item->setText(1, server.command);
        item->setText(2, server.foundAt.isEmpty() ? LoadUiString(str::PageNotInstalled) : server.foundAt);
    }
}

bool LspPage::Apply(QString*) { return true; }

} // namespace lsp
