#pragma once
// Icons and type names for the folder view, looked up once per file
// extension instead of once per file. Qt's file-system model asks for them
// on the interface thread for every file it adds; the stock provider runs a
// MIME-type match (and may read the file) each time, which freezes the
// window for seconds on a folder of 100,000 files. Icons come from the
// desktop's icon theme by MIME type name. Type names are safe to ask for
// from any thread; icons are made on the interface thread only.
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

    // The same answers for an item known by its name and kind, without a
    // QFileInfo (the folder model reads its entries itself).
    static QString KeyFor(const QString& name, bool folder, bool executable);
    QString TypeForKey(const QString& key) const;
    QIcon IconForKey(const QString& key) const;

private:
    struct Entry {
        QIcon icon;
        QString type;
        QString iconName, genericIconName;   // theme names; the icon is made on first use
        bool iconMade = false;
    };
    static QString KeyFor(const QFileInfo& info);
    Entry& Lookup(const QString& key) const;   // call with the mutex held

    QIcon folderIcon, fileIcon, driveIcon;
    mutable QMutex mutex;
    mutable QHash<QString, Entry> bySuffix;   // lower-case suffix -> icon and type
};

} // namespace filepane
