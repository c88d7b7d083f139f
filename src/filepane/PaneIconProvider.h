#pragma once
// Icons and type names for the folder view, looked up once per file
// extension instead of once per file. Qt's file-system model asks for them
// on the interface thread for every file it adds; the stock provider runs a
// MIME-type match (and may read the file) each time, which freezes the
// window for seconds on a folder of 100,000 files. Icons come from the
// desktop's icon theme by MIME type name. Safe to call from any thread.
#include <QAbstractFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QString>

namespace filepane {

class PaneIconProvider : public QAbstractFileIconProvider {
public:
    // Create on the interface thread: the style's pictures stand in for
    // icons the theme lacks.
    PaneIconProvider();
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    struct Entry {
        QIcon icon;
        QString type;
    };
    const Entry& Lookup(const QFileInfo& info) const;

    QIcon folderIcon, fileIcon, driveIcon;
    mutable QMutex mutex;
    mutable QHash<QString, Entry> bySuffix;   // lower-case suffix -> icon and type
};

} // namespace filepane
