/*
 * Turns one settingsChanged announcement into work on the frame: each group of changed keys or
 * mask bits triggers only its own refresh (tray icon, tab strip, titles, view settings, font
 * preset). Attach connects Apply and the pane-colour repaint to the process-wide settings with the
 * frame as the context object, so Qt drops both connections when the frame is destroyed.
 */
#include "app/SettingsEffects.h"

#include <QMdiArea>
#include <QWidget>

#include "app/ChildFrame.h"
#include "app/DocumentIo.h"
#include "app/MainFrame.h"
#include "config/AppSettings.h"
#include "editor/TextView.h"

namespace settingsfx {

namespace {

// EditorMask bits a text view draws from.
constexpr uint32_t kViewBits = mask::SyntaxHighlight | mask::WordWrap | mask::LineNumbers | mask::ShowWhiteSpace |
                               mask::ShowLineEnds | mask::IndentGuides | mask::HighlightCurrentLine |
                               mask::LongLineEdge | mask::EdgeAsLine | mask::IndentCharsMask |
                               mask::CurrentLineTranslucent;

// True when any numbered preset key from 1 to kFontPresets changed, and also when the whole font
// section was rewritten, because HasKey matches section-wide changes too.
bool FontPresetsChanged(const SettingChanges& c)
{
    for (int n = 1; n <= setting::kFontPresets; ++n)
        if (c.HasKey(setting::FontSection, QByteArray::number(n).constData()))
            return true;
    return false;
}

// One test covers the view mask bits and the width, translucency, edge and highlight values, and
// it decides whether every view rereads its editor settings.
bool ViewSettingsChanged(const SettingChanges& c)
{
    using namespace setting;
    return c.HasMask(kViewBits) || c.Has(TabSize) || c.Has(IndentSize) || c.Has(LineTransparent) ||
           c.Has(LineEdgePos) || c.Has(LineEdgeColor) || c.Has(HighLightColor);
}

} // namespace

void Apply(CMainFrame& frame, const SettingChanges& changes)
{
    if (changes.HasMask(mask::MinimiseToTray))
        frame.SetTrayIcon(Settings().Mask(mask::MinimiseToTray));
    // A change to any one of the three tab-strip bits reapplies all of them together.
    if (changes.HasMask(mask::TabsAtBottom | mask::TabStripHidden | mask::NoTabDrag))
        frame.ApplyTabStripOptions();
    // Setting each document's path again makes its title follow the new full-path choice.
    if (changes.HasMask(mask::ShowFullPath))
        for (CChildFrame* child : frame.Documents())
            child->SetPath(child->FilePath());

    // Documents that have no text view are skipped.
    if (ViewSettingsChanged(changes))
        for (CChildFrame* child : frame.Documents())
            if (CTextView* view = child->TextView())
                view->ApplyEditorSettings();
    // A rewritten font scheme: the current preset is built again and every
    // document restyled with it.
    if (FontPresetsChanged(changes))
        frame.SelectFontPreset(frame.CurrentFontPreset());
}

void Attach(CMainFrame& frame)
{
    AppSettings& settings = Settings();
    QObject::connect(&settings, &AppSettings::settingsChanged, &frame,
                     [&frame](const SettingChanges& changes) { Apply(frame, changes); });
    // New pane colours: every pane repaints and picks them up.
    QObject::connect(&settings, &AppSettings::paneColoursChanged, &frame, [&frame] {
        // update only schedules a paint, so repainting the frame and all its descendant widgets
        // does not block here.
        frame.update();
        for (QWidget* w : frame.findChildren<QWidget*>())
            w->update();
    });
}

} // namespace settingsfx
