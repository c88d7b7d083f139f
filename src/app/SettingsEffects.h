#pragma once
// Makes applied options take effect in the running frame: the open
// documents' view flags, widths, edge, current-line highlight and font
// scheme, the notification-area icon, the tab strip, window titles and the
// pane colours follow every settingsChanged of the settings.
class CMainFrame;
struct SettingChanges;

namespace settingsfx {

// Connects the frame to the process-wide settings for the frame's lifetime.
void Attach(CMainFrame& frame);

// What one announcement changes in the frame and its documents.
void Apply(CMainFrame& frame, const SettingChanges& changes);

} // namespace settingsfx
