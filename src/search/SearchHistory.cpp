/*
 * Keeps one most-recently-used list of search texts and copies it to and from the per-user store.
 * `Load` rebuilds the list from the stored letter order, `Add` changes it only in memory, and
 * `Save` rewrites the whole key from the current list.
 */
#include "search/SearchHistory.h"

#include "platform/UserStore.h"

namespace search {

SearchHistory::SearchHistory(const QString& keyName) : keyName(keyName) {}

// Every history lives under one fixed prefix, followed by its own key name.
QString SearchHistory::KeyPath() const { return QStringLiteral("Software\\Scrivlet\\") + keyName; }

void SearchHistory::Load()
{
    entries.clear();
    const QString order = userstore::ReadString(KeyPath(), QStringLiteral("MRUList"));
    // Letters outside a to z, letters whose value is missing, empty texts, repeated texts and
    // anything past 26 entries are skipped. A damaged order string therefore still gives a valid
    // list.
    for (QChar letter : order) {
        if (letter < QLatin1Char('a') || letter > QLatin1Char('z'))
            continue;
        const QString name(letter);
        if (!userstore::HasValue(KeyPath(), name))
            continue;
        const QString text = userstore::ReadString(KeyPath(), name);
        if (!text.isEmpty() && !entries.contains(text) && entries.size() < kMaxEntries)
            entries.append(text);
    }
}

void SearchHistory::Save() const
{
    // The key is cleared first, so values left from a longer earlier list do not remain.
    userstore::DeleteKey(KeyPath());
    QString order;
    for (int i = 0; i < entries.size() && i < kMaxEntries; ++i) {
        // Letters are assigned by position, so the newest entry is always saved as "a", whatever
        // letter it had when loaded.
        const QChar letter(char16_t(u'a' + i));
        userstore::WriteString(KeyPath(), QString(letter), entries[i]);
        order += letter;
    }
    userstore::WriteString(KeyPath(), QStringLiteral("MRUList"), order);
}

void SearchHistory::Add(const QString& text)
{
    if (text.isEmpty())
        return;
    // Removing every equal entry before putting the text first keeps the list free of duplicates.
    entries.removeAll(text);
    entries.prepend(text);
    while (entries.size() > kMaxEntries)
        entries.removeLast();
}

} // namespace search
