#pragma once
// The ".editorconfig" files above a document: found from its folder up to
// the root (or the first file saying "root = true"), each read only when it
// is a regular file of bounded size, and their sections matched against the
// document's full path in bounded time. No view involved (EditorConfig.h
// applies the result).
#include <QString>
#include <map>
#include <string>

namespace editorconfig {

// The properties the files give the file at `path` (made absolute): names
// and values lowercased, nearer files and later sections winning, "unset"
// removing a property, and indent_size / tab_width completing each other.
// False, with the reason in *error and `values` empty, when a file on the
// way is malformed or too large, or the patterns cost too much to match.
// FIFOs, devices and folders named ".editorconfig" are passed over.
bool ReadProperties(const QString& path, std::map<std::string, std::string>& values, QString* error = nullptr);

// Whether `section` (a section name of a file in `folder`, which ends in
// "/") matches the full path. The work done is taken from *budget; false
// once it runs out (then negative).
bool SectionMatches(const std::string& folder, const std::string& section, const std::string& path, qint64* budget);

} // namespace editorconfig
