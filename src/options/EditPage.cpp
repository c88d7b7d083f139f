/*
 * The Edit options page: view toggles, indent mode and sizes, a column edge and current-line
 * highlighting. The constructor builds four areas and wires the slider and the three checkboxes.
 * Load copies the settings into the controls and ends with UpdateEnabling, which greys out
 * controls whose switch is off. Apply checks all three numbers first. It then writes the mask bits
 * and calls SaveOptions, and afterwards stores the colours and numbers. The view checkboxes and
 * kViewBits line up by index, so entry i of each belongs to string id 1701 + i.
 */
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "config/AppSettings.h"
#include "options/ColorButton.h"
#include "options/OptionPages.h"

namespace {
// The order must match `texts` in the constructor: view[i] is read from and written to
// kViewBits[i].
const uint32_t kViewBits[6] = {mask::SyntaxHighlight, mask::WordWrap, mask::LineNumbers,
                               mask::ShowWhiteSpace, mask::ShowLineEnds, mask::IndentGuides};
}

CEditPage::CEditPage(QWidget* parent) : COptionsPageImpl(optpage::Edit, "Edit", 0, parent)
{
    static const char* texts[6] = {"Syntax &Highlight", "&Word Wrap", "Show &Line Numbers", "Show White&Space",
                                   "Show &End Of Line", "Show Indentation Guides"};
    auto* layout = new QGridLayout(this);
    auto* viewBox = new QVBoxLayout;
    for (int i = 0; i < 6; ++i) {
        view[i] = Check(1701 + i, texts[i]);
        viewBox->addWidget(view[i]);
    }
    layout->addLayout(viewBox, 0, 0);

    auto* indentGroup = new QGroupBox(QStringLiteral("Indent"), this);
    indentGroup->setObjectName(QStringLiteral("1710"));
    auto* indentLayout = new QVBoxLayout(indentGroup);
    static const char* indentTexts[3] = {"Using properties settings", "Always &use space", "Always use Tab"};
    for (int i = 0; i < 3; ++i) {
        indent[i] = Radio(1711 + i, indentTexts[i]);
        // Qt makes radio buttons with the same parent mutually exclusive, so moving the three into
        // indentGroup keeps them one set, separate from the edge's two radios in edgeGroup.
        indent[i]->setParent(indentGroup);
        indentLayout->addWidget(indent[i]);
    }
    auto* sizes = new QFormLayout;
    tabWidth = Spin(1715, setting::TabSize);
    indentWidth = Spin(1717, setting::IndentSize);
    sizes->addRow(Label(1714, "Tab width:", tabWidth), tabWidth);
    sizes->addRow(Label(1716, "&Indent width:", indentWidth), indentWidth);
    indentLayout->addLayout(sizes);
    layout->addWidget(indentGroup, 0, 1);

    auto* edgeGroup = new QGroupBox(this);
    edgeGroup->setObjectName(QStringLiteral("1720"));
    auto* edgeLayout = new QGridLayout(edgeGroup);
    edge = Check(1721, "Column Edge");
    position = Spin(1723, setting::LineEdgePos);
    positionLabel = Label(1722, "&Position:", position);
    asLine = Radio(1724, "Display as line");
    asBackground = Radio(1725, "Display as background");
    edgeColor = ColorButton(1727, "Edge colour");
    edgeColor->SetDefaultColor(16767738);
    edgeColorLabel = Label(1726, "Color:", edgeColor);
    // The edge controls are moved into edgeGroup so that asLine and asBackground form their own
    // exclusive pair.
    for (QWidget* w : std::initializer_list<QWidget*>{edge, position, positionLabel, asLine, asBackground, edgeColor, edgeColorLabel})
        w->setParent(edgeGroup);
    edgeLayout->addWidget(edge, 0, 0, 1, 2);
    edgeLayout->addWidget(positionLabel, 1, 0);
    edgeLayout->addWidget(position, 1, 1);
    edgeLayout->addWidget(asLine, 2, 0, 1, 2);
    edgeLayout->addWidget(asBackground, 3, 0, 1, 2);
    edgeLayout->addWidget(edgeColorLabel, 4, 0);
    edgeLayout->addWidget(edgeColor, 4, 1);
    layout->addWidget(edgeGroup, 1, 0);

    auto* lineGroup = new QGroupBox(this);
    lineGroup->setObjectName(QStringLiteral("1730"));
    auto* lineLayout = new QGridLayout(lineGroup);
    highlight = Check(1731, "Highlight current line");
    lineColor = ColorButton(1733, "Current line colour");
    lineColor->SetDefaultColor(0xFFFFFF);
    lineColorLabel = Label(1732, "Color:", lineColor);
    transparent = Check(1734, "Transparent");
    // The slider's range comes from the setting's own limits, so a loaded value cannot fall
    // outside it.
    slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("1735"));
    slider->setAccessibleName(QStringLiteral("Transparency"));
    slider->setRange(setting::LineTransparent.low, setting::LineTransparent.high);
    sliderValue = new QLineEdit(this);
    sliderValue->setObjectName(QStringLiteral("1736"));
    sliderValue->setAccessibleName(QStringLiteral("Transparency value"));
    sliderValue->setReadOnly(true);
    sliderValue->setMaximumWidth(50);
    for (QWidget* w : std::initializer_list<QWidget*>{highlight, lineColor, lineColorLabel, transparent, slider, sliderValue})
        w->setParent(lineGroup);
    lineLayout->addWidget(highlight, 0, 0, 1, 3);
    lineLayout->addWidget(lineColorLabel, 1, 0);
    lineLayout->addWidget(lineColor, 1, 1);
    lineLayout->addWidget(transparent, 2, 0);
    lineLayout->addWidget(slider, 2, 1);
    lineLayout->addWidget(sliderValue, 2, 2);
    layout->addWidget(lineGroup, 1, 1);
    layout->setRowStretch(2, 1);

    // The read-only box mirrors the slider; its text is written here and again in Load.
    connect(slider, &QSlider::valueChanged, this, [this](int v) {
        sliderValue->setText(QString::number(v));
        emit changed();
    });
    for (QCheckBox* b : {edge, highlight, transparent})
        connect(b, &QCheckBox::toggled, this, &CEditPage::UpdateEnabling);
}

void CEditPage::UpdateEnabling()
{
    const bool onEdge = edge->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{position, positionLabel, asLine, asBackground, edgeColor, edgeColorLabel})
        w->setEnabled(onEdge);
    const bool onLine = highlight->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{transparent, sliderValue, lineColor, lineColorLabel})
        w->setEnabled(onLine);
    // The slider needs both switches: it works only when highlighting is on and "Transparent" is
    // checked.
    slider->setEnabled(onLine && transparent->isChecked());
}

void CEditPage::Load()
{
    Translate();
    const AppSettings& s = Settings();
    for (int i = 0; i < 6; ++i)
        view[i]->setChecked(s.Mask(kViewBits[i]));
    highlight->setChecked(s.Mask(mask::HighlightCurrentLine));
    edge->setChecked(s.Mask(mask::LongLineEdge));
    (s.Mask(mask::EdgeAsLine) ? asLine : asBackground)->setChecked(true);
    // The indent mode is a small field inside editorMask. Its value picks the radio: 0 for
    // properties, 1 for spaces, 2 for tabs. Any other value falls back to the first radio.
    const int chars = int((s.editorMask & mask::IndentCharsMask) >> mask::IndentCharsShift);
    indent[chars >= 0 && chars < 3 ? chars : 0]->setChecked(true);
    transparent->setChecked(s.Mask(mask::CurrentLineTranslucent));
    tabWidth->setValue(s.tabSize);
    indentWidth->setValue(s.indentSize);
    position->setValue(s.lineEdgePos);
    edgeColor->SetColor(s.lineEdgeColor);
    lineColor->SetColor(s.highlightColor);
    slider->setValue(s.lineTransparent);
    // setValue emits valueChanged only when the value changes, so the text is set here in case the
    // loaded value equals the slider's current one.
    sliderValue->setText(QString::number(slider->value()));
    // setChecked above emits toggled only on a change, so the enabling is refreshed here even when
    // every box kept its state.
    UpdateEnabling();
}

bool CEditPage::Apply(QString* reason)
{
    // Every number is checked before anything is written, so a refused
    // page changes nothing.
    int tab = 0, ind = 0, edgePos = 0;
    // NumberIn fills `reason` and stops at the first field it rejects, so the page returns before
    // any setting is touched.
    if (!NumberIn(tabWidth, &tab, reason) || !NumberIn(indentWidth, &ind, reason) ||
        !NumberIn(position, &edgePos, reason))
        return false;

    AppSettings& s = Settings();
    for (int i = 0; i < 6; ++i)
        s.SetMask(kViewBits[i], view[i]->isChecked());
    s.SetMask(mask::HighlightCurrentLine, highlight->isChecked());
    s.SetMask(mask::LongLineEdge, edge->isChecked());
    s.SetMask(mask::EdgeAsLine, asLine->isChecked());
    int chars = 0;
    // The radios are exclusive, so at most one is checked; with none checked, chars stays 0.
    for (int i = 0; i < 3; ++i)
        if (indent[i]->isChecked())
            chars = i;
    // Clears the old indent field and puts in the new one. Example: chars 2 clears the field's
    // bits and ORs in 2 << IndentCharsShift, leaving all other bits of editorMask as they were.
    s.editorMask = (s.editorMask & ~uint32_t(mask::IndentCharsMask)) | (uint32_t(chars) << mask::IndentCharsShift);
    s.SetMask(mask::CurrentLineTranslucent, transparent->isChecked());
    s.SaveOptions();

    // EffectiveColor stores the default colour for "Automatic", so kAutomatic itself is never
    // written.
    s.Set(setting::LineEdgeColor, int(edgeColor->EffectiveColor()));
    s.Set(setting::HighLightColor, int(lineColor->EffectiveColor()));
    s.Set(setting::TabSize, tab);
    s.Set(setting::IndentSize, ind);
    s.Set(setting::LineTransparent, slider->value());
    s.Set(setting::LineEdgePos, edgePos);
    return true;
}
