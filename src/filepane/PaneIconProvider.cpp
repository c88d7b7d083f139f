/*
 * Supplies icons and type names to a file view, caching one entry per key rather than per file.
 * KeyFor reduces an item to a fixed key for roots, folders and suffix-less executables, or else to
 * its lower-case suffix. Lookup fills an entry from the MIME database by extension, and IconForKey
 * builds the icon lazily. Both lookups hold the mutex around the mutable hash.
 */
#include "filepane/PaneIconProvider.h"
#include "config/StringTable.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>
#include <QMimeDatabase>
#include <QMutexLocker>

namespace filepane {

namespace {
// Each fixed key starts with a slash, which a suffix taken from a file name cannot contain, so the
// fixed keys never collide with a suffix.
const QString kFolderKey = QStringLiteral("/folder");
const QString kRootKey = QStringLiteral("/root");
const QString kExecutableKey = QStringLiteral("/exec");
} // namespace

PaneIconProvider::PaneIconProvider()
{
    // QApplication::style needs a live application. Each theme icon falls back to the style's own
    // picture.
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

QString PaneIconProvider::KeyFor(const QFileInfo& info)
{
    if (info.isRoot())
        return kRootKey;
    if (info.isDir())
        return kFolderKey;
    return KeyFor(info.fileName(), false, info.isExecutable());
}

QString PaneIconProvider::KeyFor(const QString& name, bool folder, bool executable)
{
    if (folder)
        return kFolderKey;
    // The suffix as QFileInfo has it: the text after the last dot.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // "Photo.JPG" gives "jpg", and "a.tar.gz" gives "gz". "Makefile" gives the empty key, or the
    // executable key when the file is executable.
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (suffix.isEmpty() && executable)
        return kExecutableKey;
    return suffix;
}

PaneIconProvider::Entry& PaneIconProvider::Lookup(const QString& key) const
{
    // The returned reference points into the hash and is used only while the caller still holds
    // the mutex.
    auto it = bySuffix.find(key);
    if (it != bySuffix.end())
        return *it;
    Entry e;
    if (key == kRootKey) {
        e.type = TranslatedUiString(2143, "Drive");
    } else if (key == kFolderKey) {
        e.type = TranslatedUiString(2144, "Folder");
    } else if (key == kExecutableKey) {
        e.iconName = QStringLiteral("application-x-executable");
        e.type = TranslatedUiString(2145, "Program");
    } else {
        // By the name only: the contents are never read here.
        static const QMimeDatabase db;
        // A made-up name "x.<key>" is matched by extension alone. The empty key maps to the
        // generic binary type.
        const QMimeType mime = key.isEmpty() ? db.mimeTypeForName(QStringLiteral("application/octet-stream"))
                                             : db.mimeTypeForFile(QStringLiteral("x.") + key, QMimeDatabase::MatchExtension);
        e.iconName = mime.iconName();
        e.genericIconName = mime.genericIconName();
        // An extension the database does not know yields a name built from the upper-cased key,
        // such as "XYZ File", instead of the default type's comment.
        e.type = key.isEmpty() || mime.isDefault() ? (key.isEmpty() ? TranslatedUiString(2146, "File")
                                                                    : FormatUi(TranslatedUiString(2147, "%s File"), {key.toUpper()}))
                                                   : mime.comment();
    }
    return *bySuffix.insert(key, e);
}

QString PaneIconProvider::TypeForKey(const QString& key) const
{
    QMutexLocker lock(&mutex);
    return Lookup(key).type;
}

QIcon PaneIconProvider::IconForKey(const QString& key) const
{
    QMutexLocker lock(&mutex);
    Entry& e = Lookup(key);
    // Built once per key and then reused. An ordinary key tries its theme name, then the generic
    // name, then the plain file icon.
    if (!e.iconMade) {
        if (key == kRootKey)
            e.icon = driveIcon;
        else if (key == kFolderKey)
            e.icon = folderIcon;
        else if (key == kExecutableKey)
            e.icon = QIcon::fromTheme(e.iconName, fileIcon);
        else
            e.icon = QIcon::fromTheme(e.iconName, QIcon::fromTheme(e.genericIconName, fileIcon));
        e.iconMade = true;
    }
    return e.icon;
}

QIcon PaneIconProvider::icon(const QFileInfo& info) const
{
    return IconForKey(KeyFor(info));
}

QString PaneIconProvider::type(const QFileInfo& info) const
{
    return TypeForKey(KeyFor(info));
}

} // namespace filepane
