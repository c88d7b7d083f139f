#pragma once
// Moving items to the desktop's trash, by the bytes of their path, so any
// name the file system allows (a line break, bytes that are not UTF-8)
// goes there intact and is recorded so that the trash can put it back.
//
// An item on the home folder's file system goes to the home trash
// ($XDG_DATA_HOME/Trash, made when missing); an item on another file
// system goes to that file system's own trash ($topdir/.Trash/$uid when
// the administrator provided a sticky $topdir/.Trash, else
// $topdir/.Trash-$uid). Each item gets a "<name>.trashinfo" file with its
// original path (percent-encoded) and the deletion date.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace filepane::trash {

// The contents of a .trashinfo file for an item whose path (absolute, or
// relative to the top folder of its file system's trash) is `path`.
QByteArray InfoText(const QByteArray& path, const QDateTime& deleted);

// Moves the item to the trash. False (with the reason) when no trash
// could take it; the item is then left where it was.
bool MoveToTrash(const QByteArray& path, QString* reason = nullptr);

// Removes an item for good: a folder with everything in it (links are
// removed, never followed). False (with the reason) at the first failure.
bool RemovePermanently(const QByteArray& path, QString* reason = nullptr);

} // namespace filepane::trash
