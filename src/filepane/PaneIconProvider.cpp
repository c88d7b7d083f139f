#include "filepane/PaneIconProvider.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>
#include <QMimeDatabase>
#include <QMutexLocker>

namespace filepane {

namespace {
const QString kFolderKey = QStringLiteral("/folder");
const QString kRootKey = QStringLiteral("/root");
const QString kExecutableKey = QStringLiteral("/exec");
} // namespace

PaneIconProvider::PaneIconProvider()
{
    QStyle* style = QApplication::style();
    folderIcon = QIcon::fromTheme(QStringLiteral("folder"), style->standardIcon(QStyle::SP_DirIcon));
    fileIcon = QIcon::fromTheme(QStringLiteral("text-x-generic"), style->standardIcon(QStyle::SP_FileIcon));
    driveIcon = QIcon::fromTheme(QStringLiteral("drive-harddisk"), style->standardIcon(QStyle::SP_DriveHDIcon));
}

QIcon PaneIconProvider::icon(IconType type) const
{
    switch (type) {
    case Folder: return folderIcon;
    case Drive: return driveIcon;
    case File: return fileIcon;
    default: return QAbstractFileIconProvider::icon(type);
    }
}

const PaneIconProvider::Entry& PaneIconProvider::Lookup(const QFileInfo& info) const
{
    QString key;
    if (info.isRoot())
        key = kRootKey;
    else if (info.isDir())
        key = kFolderKey;
    else if (info.suffix().isEmpty() && info.isExecutable())
        key = kExecutableKey;
    else
        key = info.suffix().toLower();
    QMutexLocker lock(&mutex);
    auto it = bySuffix.constFind(key);
    if (it != bySuffix.constEnd())
        return *it;
    Entry e;
    if (key == kRootKey) {
        e.icon = icon(Drive);
        e.type = QStringLiteral("Drive");
    } else if (key == kFolderKey) {
        e.icon = icon(Folder);
        e.type = QStringLiteral("Folder");
    } else if (key == kExecutableKey) {
        e.icon = QIcon::fromTheme(QStringLiteral("application-x-executable"), icon(File));
        e.type = QStringLiteral("Program");
    } else {
        // By the name only: the contents are never read here.
        static const QMimeDatabase db;
        const QMimeType mime = key.isEmpty() ? db.mimeTypeForName(QStringLiteral("application/octet-stream"))
                                             : db.mimeTypeForFile(QStringLiteral("x.") + key, QMimeDatabase::MatchExtension);
        e.icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), icon(File)));
        e.type = key.isEmpty() || mime.isDefault() ? (key.isEmpty() ? QStringLiteral("File")
                                                                    : key.toUpper() + QStringLiteral(" File"))
                                                   : mime.comment();
    }
    return *bySuffix.insert(key, e);
}

QIcon PaneIconProvider::icon(const QFileInfo& info) const
{
    return Lookup(info).icon;
}

QString PaneIconProvider::type(const QFileInfo& info) const
{
    return Lookup(info).type;
}

} // namespace filepane
