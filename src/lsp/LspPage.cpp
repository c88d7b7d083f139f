/*
 * Builds the language servers' options page: a tree of the configured servers and three buttons
 * whose icons show the error, warning and information colours. The colours array holds the page's
 * current 0x00BBGGRR values. Load fills the colours from settings and the tree from the global
 * language config. ChooseColour changes one colour through a colour dialog and signals changed,
 * and Apply writes all three back. The constructor must create the buttons before it calls Load,
 * because SetColour paints into them.
 */
#include "lsp/LspPage.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/AppSettings.h"
#include "config/LanguageConfig.h"
#include "config/StringTable.h"
#include "lsp/LspSettings.h"
#include "lsp/LspStrings.h"
#include "lsp/ServerConfig.h"

namespace lsp {

namespace {

// Indexed by the same i as colourButtons and colours (0 error, 1 warning, 2 information), so this
// order must match labels and names in the constructor.
const ::setting::IntSetting* const kColourKeys[3] = {&setting::ErrorColor, &setting::WarningColor,
                                                     &setting::InformationColor};

// Settings hold 0x00BBGGRR (the component's order); QColor wants RGB.
QColor FromBgr(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
// The inverse of FromBgr: red 0xE0 with no green or blue gives 0x0000E0, the ErrorColor default,
// which FromBgr turns back into that red.
int ToBgr(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

} // namespace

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
    // The column order matches what Load fills: 0 patterns, 1 command, 2 status.
    list->setHeaderLabels({LoadUiString(str::PagePatterns), LoadUiString(str::PageCommand), LoadUiString(str::PageStatus)});
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, 160);
    list->setColumnWidth(1, 200);
    note->setBuddy(list);
    layout->addWidget(note);
    layout->addWidget(list, 1);

    auto* box = new QGroupBox(LoadUiString(str::PageColours), this);
    box->setObjectName(QStringLiteral("languageServerColours"));
    auto* form = new QFormLayout(box);
    const int labels[3] = {str::PageErrorColour, str::PageWarningColour, str::PageInformationColour};
    const char* names[3] = {"errorColourButton", "warningColourButton", "informationColourButton"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(box);
        button->setObjectName(QLatin1String(names[i]));
        button->setIconSize(QSize(40, 12));
        auto* label = new QLabel(LoadUiString(labels[i]), box);
        label->setBuddy(button);
        // The button shows only a swatch: its name is the label's.
        QString name = LoadUiString(labels[i]).remove(QLatin1Char('&'));
        // Drops the mnemonic marker and a trailing colon, so a label such as "&Error:" is read as
        // "Error".
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        button->setAccessibleName(name);
        // i is captured by value, so each button opens the dialog for its own slot.
        connect(button, &QPushButton::clicked, this, [this, i] { ChooseColour(i); });
        colourButtons[i] = button;
        form->addRow(label, button);
    }
    layout->addWidget(box);
    // Runs last, once every button exists, because SetColour draws into colourButtons[i].
    Load();
}

QString LspPage::Title() const { return LoadUiString(str::PageTitle); }

// Discards any unapplied colour choice. When g_languageConfig is null the list stays empty, but
// the colours are still loaded.
void LspPage::Load()
{
    for (int i = 0; i < 3; ++i)
        SetColour(i, Settings().Get(*kColourKeys[i]));
    // Cleared first so that calling Load again does not duplicate rows.
    list->clear();
    if (!g_languageConfig)
        return;
    for (const ServerListing& server : ConfiguredServers(g_languageConfig->props)) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, server.patterns);
        item->setToolTip(0, server.patterns);
        item->setText(1, server.command);
        // An empty foundAt means FindProgram found no executable for the command's first word.
        item->setText(2, server.foundAt.isEmpty() ? LoadUiString(str::PageNotInstalled) : server.foundAt);
    }
}

// Stores the value and repaints the swatch but does not emit changed; only ChooseColour does.
void LspPage::SetColour(int i, int bgr)
{
    colours[i] = bgr;
    QPixmap swatch(colourButtons[i]->iconSize());
    swatch.fill(FromBgr(bgr));
    colourButtons[i]->setIcon(QIcon(swatch));
}

void LspPage::ChooseColour(int i)
{
    const QColor chosen = QColorDialog::getColor(FromBgr(colours[i]), this);
    // A cancelled dialog returns an invalid colour, and picking the same colour is ignored, so
    // changed fires only on a real change.
    if (!chosen.isValid() || ToBgr(chosen) == colours[i])
        return;
    SetColour(i, ToBgr(chosen));
    emit changed();
}

// The reason is never filled; the writes cannot be refused here, so this always returns true.
bool LspPage::Apply(QString*)
{
    // Each write is announced; the module restyles the open documents.
    for (int i = 0; i < 3; ++i)
        Settings().Set(*kColourKeys[i], colours[i]);
    return true;
}

} // namespace lsp
