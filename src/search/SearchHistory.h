#pragma once
// The four search histories (Find What, Replace with, Find type, Folder):
// most-recently-used lists of at most 26 texts, newest first, kept in the
// per-user store under "Software\Scrivlet\<name>" the way a most-recently-
// used list service keeps them: values "a" to "z" hold the texts and
// "MRUList" their letters in order, newest first.
#include <QString>
#include <QStringList>

namespace search {

class SearchHistory {
public:
    static constexpr int kMaxEntries = 26;
    // keyName: "Find", "Replace", "FindType" or "FindWhere".
    explicit SearchHistory(const QString& keyName);

    // Reads the list from the per-user store.
    void Load();
    // Writes it back (the dialogs do so when they close).
    void Save() const;
    // Puts text first; an equal entry moves up instead of being repeated;
    // the oldest falls off beyond 26. Empty texts are not kept.
    void Add(const QString& text);
    const QStringList& Entries() const { return entries; }
    QString KeyPath() const;

private:
    QString keyName;
    QStringList entries;
};

} // namespace search
