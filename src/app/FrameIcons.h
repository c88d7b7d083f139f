#pragma once
// Icons of the frame drawn in code: toolbar pictures the desktop's icon
// theme lacks, the program icon, and the document tab images.
#include <QIcon>
#include <QString>

class QStyle;

namespace icons {

// The theme's icon `themeName` (the command's registered icon), else the
// style's, else one drawn here; a null icon for commands without a picture.
QIcon CommandIcon(int id, const QString& themeName, const QStyle* style);
// The program's own icon when the desktop provides none.
QIcon AppIcon();
// Tab images: 0 unmodified, 1 modified, 2 read-only.
QIcon TabStateIcon(int state);

} // namespace icons
