/*
 * The Font options page edits a list of font presets, each kept in the settings as a style string.
 * Load reads the strings "1", "2", and so on into `presets` and lists them in the combo box.
 * ShowPreset copies the chosen preset into the controls, the value box and the preview. Every
 * control change goes through StoreControls, which writes the controls back into the preset and
 * shows it again. Apply writes every preset back in one settings batch. The `filling` flag stops
 * ShowPreset's own control updates from being stored back.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "config/StringTable.h"
#include "config/StyleSpec.h"
#include "editor/ColourScheme.h"
#include "options/ColorButton.h"
#include "options/OptionPages.h"

namespace {
const QString kFont = QString::fromLatin1(setting::FontSection);

QString Hex(uint32_t ref)
{
    // Reorders a 0x00BBGGRR value into #RRGGBB: 0x0000FF gives "#FF0000".
    return QString::asprintf("#%02X%02X%02X", ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}
} // namespace

// Keys that hold their default are left out: size 0, foreground 0 and background 0xFFFFFF.
// Example: font Mono, size 12, foreground 0x0000FF, bold gives
// "font:Mono,size:12,fore:#FF0000,bold".
QString ComposePresetStyle(const FontPreset& p)
{
    QString style = QStringLiteral("font:") + p.font;
    if (p.size != 0)
        style += QStringLiteral(",size:%1").arg(p.size);
    if (p.fore != 0)
        style += QStringLiteral(",fore:") + Hex(p.fore);
    if (p.back != 0xFFFFFF)
        style += QStringLiteral(",back:") + Hex(p.back);
    if (p.bold)
        style += QStringLiteral(",bold");
    if (p.italic)
        style += QStringLiteral(",italics");
    if (p.underline)
        style += QStringLiteral(",underlined");
    return style;
}

FontPreset ParsePresetStyle(const QString& style)
{
    StyleSpec spec;
    ParseStyle(style.toStdString(), spec);
    FontPreset p;
    if (spec.hasFont)
        p.font = QString::fromStdString(spec.font);
    // The size is clamped to the range the size field offers, and colours are cut to 24 bits. Keys
    // the string lacks keep FontPreset's defaults, and flags it lacks are false.
    if (spec.hasSize)
        p.size = qBound(0, spec.size, setting::kFontPresetSizeMax);
    if (spec.hasFore)
        p.fore = spec.fore & 0xFFFFFF;
    if (spec.hasBack)
        p.back = spec.back & 0xFFFFFF;
    p.bold = spec.hasBold && spec.bold;
    p.italic = spec.hasItalic && spec.italic;
    p.underline = spec.hasUnderlined && spec.underlined;
    return p;
}

CFontPage::CFontPage(QWidget* parent)
    : COptionsPageImpl(optpage::Font, "Font", cmd::OptionsFontColor, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    item = new QComboBox(this);
    item->setObjectName(QStringLiteral("1801"));
    form->addRow(Label(1800, "Item:", item), item);
    value = Edit(1803);
    value->setReadOnly(true);
    form->addRow(Label(1802, "&Value:", value), value);
    font = new QFontComboBox(this);
    font->setObjectName(QStringLiteral("1805"));
    form->addRow(Label(1804, "&Font:", font), font);
    size = Spin(1807, 0, setting::kFontPresetSizeMax);
    size->setSpecialValueText(QStringLiteral(" "));
    form->addRow(Label(1806, "Size:", size), size);
    layout->addLayout(form);
    auto* flags = new QGridLayout;
    bold = Check(1808, "&Bold");
    italic = Check(1809, "&Italic");
    underline = Check(1810, "&Underline");
    flags->addWidget(bold, 0, 0);
    flags->addWidget(italic, 0, 1);
    flags->addWidget(underline, 0, 2);
    fore = ColorButton(1812, "Foreground");
    fore->SetDefaultColor(0);
    back = ColorButton(1814, "Background");
    back->SetDefaultColor(0xFFFFFF);
    flags->addWidget(Label(1811, "Foreground:", fore), 1, 0);
    flags->addWidget(fore, 1, 1);
    flags->addWidget(Label(1813, "Background:", back), 2, 0);
    flags->addWidget(back, 2, 1);
    layout->addLayout(flags);
    preview = new QLabel(QStringLiteral("AaBbYyZz 0123 {}[]();"), this);
    preview->setObjectName(QStringLiteral("1815"));
    preview->setAccessibleName(QStringLiteral("Preview"));
    preview->setMinimumHeight(60);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    preview->setAutoFillBackground(true);
    layout->addWidget(preview, 1);

    connect(item, &QComboBox::currentIndexChanged, this, &CFontPage::ShowPreset);
    // ShowPreset sets `filling` while it changes the controls, so their signals do not write a
    // half-updated state back into the preset.
    auto store = [this] {
        if (!filling)
            StoreControls();
    };
    connect(font, &QFontComboBox::currentFontChanged, this, store);
    connect(font, &QFontComboBox::currentFontChanged, this, &OptionPage::changed);
    connect(size, &QSpinBox::valueChanged, this, store);
    for (QCheckBox* b : {bold, italic, underline})
        connect(b, &QCheckBox::toggled, this, store);
    for (CColorButton* b : {fore, back})
        connect(b, &CColorButton::colorChanged, this, store);
}

void CFontPage::Load()
{
    Translate();
    presets.clear();
    // Blocks the combo box's signals so that clearing and refilling it does not call ShowPreset
    // for each step; ShowPreset runs once at the end.
    const QSignalBlocker block(item);
    item->clear();
    // Presets are numbered from 1 and read up to the first empty entry, so a gap ends the list.
    for (int n = 1; n <= setting::kFontPresets; ++n) {
        const QString text = Settings().ReadString(kFont, QString::number(n));
        if (text.isEmpty())
            break;
        presets.append(ParsePresetStyle(text));
        item->addItem(FormatUi(TranslatedUiString(2210, "Font %d"), {QString::number(n)}));
    }
    // FontCurSel counts from 1. A value outside the list selects the first preset, and an empty
    // list selects nothing (-1).
    const int cur = Settings().Get(setting::FontCurSel) - 1;
    const int index = cur >= 0 && cur < presets.size() ? cur : 0;
    item->setCurrentIndex(presets.isEmpty() ? -1 : index);
    ShowPreset(item->currentIndex());
}

void CFontPage::ShowPreset(int index)
{
    filling = true;
    // Without a valid preset, the controls show FontPreset's defaults and are disabled, so nothing
    // can be stored into a missing entry.
    const bool have = index >= 0 && index < presets.size();
    const FontPreset p = have ? presets[index] : FontPreset();
    for (QWidget* w : std::initializer_list<QWidget*>{font, size, bold, italic, underline, fore, back})
        w->setEnabled(have);
    font->setCurrentFont(QFont(p.font));
    size->setValue(p.size);
    bold->setChecked(p.bold);
    italic->setChecked(p.italic);
    underline->setChecked(p.underline);
    fore->SetColor(p.fore);
    back->SetColor(p.back);
    filling = false;
    // Set after `filling` is cleared because it does not feed back into the preset.
    value->setText(have ? ComposePresetStyle(p) : QString());
    // A preset with no size previews at 10 points, and one with no font uses the family the font
    // box shows.
    QFont f(p.font.isEmpty() ? font->currentFont().family() : p.font, p.size > 0 ? p.size : 10);
    f.setBold(p.bold);
    f.setItalic(p.italic);
    f.setUnderline(p.underline);
    preview->setFont(f);
    QPalette pal = preview->palette();
    // The text colour the documents will show: on a dark background with no
    // text colour chosen that is the dark scheme's light one, not black.
    const uint32_t text = colourscheme::TextColour(ParseStyle(ComposePresetStyle(p).toStdString()));
    // TextColour returns a 0x00BBGGRR value, unpacked here into red, green and blue.
    pal.setColor(QPalette::WindowText, QColor(int(text & 0xFF), int((text >> 8) & 0xFF), int((text >> 16) & 0xFF)));
    pal.setColor(QPalette::Window, AppSettings::ColorFromRef(p.back));
    preview->setPalette(pal);
}

void CFontPage::StoreControls()
{
    const int index = item->currentIndex();
    if (index < 0 || index >= presets.size())
        return;
    FontPreset& p = presets[index];
    // The font box shows what a name resolves to ("Serif" shows as the
    // installed serif family); the stored name changes only when the user
    // picked another font.
    const QString shown = font->currentFont().family();
    // Example: a stored "Serif" that shows as its installed family keeps the name "Serif" when
    // only the size changes.
    if (p.font.isEmpty() || QFontInfo(QFont(p.font)).family() != shown)
        p.font = shown;
    p.size = size->value();
    p.bold = bold->isChecked();
    p.italic = italic->isChecked();
    p.underline = underline->isChecked();
    p.fore = fore->EffectiveColor();
    p.back = back->EffectiveColor();
    // Refreshes the value box and the preview; the control updates it makes are ignored because
    // `filling` is set.
    ShowPreset(index);
}

bool CFontPage::Apply(QString* reason)
{
    // The size as typed: an emptied field means no size given; anything
    // else must be a size the field offers. A field still being typed in
    // has not yet passed its value on, so it is read here.
    const int index = item->currentIndex();
    if (index >= 0 && index < presets.size()) {
        int points = 0;
        // An empty field stores size 0, which means no size given. A non-empty field that NumberIn
        // rejects refuses the page before any preset is written.
        if (!size->cleanText().trimmed().isEmpty() && !NumberIn(size, &points, reason))
            return false;
        presets[index].size = points;
    }
    // The frame and the open documents take up the rewritten presets when
    // the settings announce the change.
    const SettingsBatch batch(Settings());
    for (int n = 0; n < presets.size(); ++n)
        Settings().WriteString(kFont, QString::number(n + 1), ComposePresetStyle(presets[n]));
    return true;
}
