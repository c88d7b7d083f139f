/*
 * Builds the version-control options page: a check box that turns change markers on, a combo box
 * choosing HEAD (item 0) or the staged version (item 1), and a check box for .gitignore filtering.
 * The constructor lays out the widgets, wires every edit to the page's changed signal, loads the
 * stored settings and then greys the comparison row to match the markers box. Apply writes the
 * three integer keys inside one settings batch.
 */
#include "vcs/VcsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "config/AppSettings.h"
#include "config/SettingKeys.h"
#include "config/StringTable.h"
#include "vcs/VcsStrings.h"

namespace vcs {

VcsPage::VcsPage(QWidget* parent) : OptionPage(parent)
{
    setObjectName(QStringLiteral("versionControlPage"));
    auto* layout = new QVBoxLayout(this);

    markers = new QCheckBox(TranslatedUiString(str::PageMarkers, str::PageMarkersText), this);
    markers->setObjectName(QStringLiteral("changeMarkersCheck"));
    layout->addWidget(markers);

    // What the markers compare with; indented under the box that turns them on.
    auto* form = new QFormLayout;
    // The 20-pixel left margin is what indents the comparison row under the markers box.
    form->setContentsMargins(20, 0, 0, 0);
    compareWith = new QComboBox(this);
    compareWith->setObjectName(QStringLiteral("compareWithCombo"));
    compareWith->addItem(TranslatedUiString(str::PageCompareHead, str::PageCompareHeadText));
    compareWith->addItem(TranslatedUiString(str::PageCompareIndex, str::PageCompareIndexText));
    compareLabel = new QLabel(TranslatedUiString(str::PageCompareWith, str::PageCompareWithText), this);
    compareLabel->setObjectName(QStringLiteral("compareWithLabel"));
    compareLabel->setBuddy(compareWith);
    // The accessible name is the label text without its mnemonic marker, so "Compare &with:"
    // becomes "Compare with:".
    compareWith->setAccessibleName(compareLabel->text().remove(QLatin1Char('&')));
    form->addRow(compareLabel, compareWith);
    layout->addLayout(form);

    gitIgnore = new QCheckBox(TranslatedUiString(str::PageGitIgnore, str::PageGitIgnoreText), this);
    gitIgnore->setObjectName(QStringLiteral("gitIgnoreCheck"));
    layout->addSpacing(8);
    layout->addWidget(gitIgnore);
    layout->addStretch(1);

    // follow greys the combo box and its label while markers are off; it runs on every toggle and
    // once after Load, so the first state matches the stored setting even when Load leaves the box
    // unchanged and emits no toggle.
    auto follow = [this] {
        compareWith->setEnabled(markers->isChecked());
        compareLabel->setEnabled(markers->isChecked());
    };
    connect(markers, &QCheckBox::toggled, this, follow);
    connect(markers, &QCheckBox::toggled, this, &OptionPage::changed);
    connect(compareWith, &QComboBox::currentIndexChanged, this, &OptionPage::changed);
    connect(gitIgnore, &QCheckBox::toggled, this, &OptionPage::changed);
    Load();
    follow();
}

QString VcsPage::Title() const { return TranslatedUiString(str::PageTitle, str::PageTitleText); }

void VcsPage::Load()
{
    // Any nonzero stored value counts as on; a nonzero CompareWithIndex selects the second item,
    // the staged version.
    markers->setChecked(Settings().Get(setting::ChangeMarkers) != 0);
    compareWith->setCurrentIndex(Settings().Get(setting::CompareWithIndex) != 0 ? 1 : 0);
    gitIgnore->setChecked(Settings().Get(setting::HonourGitIgnore) != 0);
}

bool VcsPage::Apply(QString*)
{
    // One announcement for the three keys: open documents compare again
    // once, with every new setting in place.
    // Only what differs is written: every write is announced, and the File
    // pane lists its folder again when told the .gitignore key changed.
    const SettingsBatch batch(Settings());
    // Each key is read and compared before it is set, so applying an unchanged page writes
    // nothing.
    auto set = [](const setting::IntSetting& key, int value) {
        if (Settings().Get(key) != value)
            Settings().Set(key, value);
    };
    set(setting::ChangeMarkers, markers->isChecked() ? 1 : 0);
    set(setting::CompareWithIndex, compareWith->currentIndex() == 1 ? 1 : 0);
    set(setting::HonourGitIgnore, gitIgnore->isChecked() ? 1 : 0);
    // Apply never refuses: it returns true and leaves the reason untouched.
    return true;
}

} // namespace vcs
