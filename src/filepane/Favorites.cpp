#include "filepane/Favorites.h"

#include "config/AppSettings.h"
#include "platform/IniFile.h"

#include <memory>

namespace favorites {

namespace {

const QString kSection = QStringLiteral("FAVORITE");

// The same quoting the settings writer applies to a single value, so a
// path with leading or trailing blanks or surrounding quotes reads back
// exactly when written as a whole section.
QString QuoteValue(const QString& value)
{
    if (value.isEmpty())
        return value;
    const QChar first = value.front(), last = value.back();
    const bool quote = first.isSpace() || last.isSpace() ||
                       (value.size() >= 2 && first == last &&
                        (first == QLatin1Char('"') || first == QLatin1Char('\'')));
    return quote ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

// Reads keys without the string-read length cut: a second view of the same
// settings file (it re-reads on every change, so it sees every write), or
// the settings object itself when it has no file.
class LongReader {
public:
    LongReader()
    {
        const QString path = Settings().SettingsFilePath();
        if (!path.isEmpty())
            file = std::make_unique<IniFile>(path);
    }
    QString Read(const QString& section, const QString& key) const
    {
        return file ? file->ReadString(section, key, QString(), -1) : Settings().ReadString(section, key);
    }

private:
    std::unique_ptr<IniFile> file;
};

} // namespace

bool Storable(const QString& path)
{
    return !path.isEmpty() && !path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\r'));
}

QString ReadLong(const QString& section, const QString& key)
{
    return LongReader().Read(section, key);
}

QStringList Read()
{
    LongReader reader;
    QStringList paths;
    for (int n = 1; n <= kMaxFavorites; ++n) {
        const QString path = reader.Read(kSection, QString::number(n));
        if (path.isEmpty())
            break;
        paths.append(path);
    }
    return paths;
}

bool Write(const QStringList& paths)
{
    QStringList lines;
    int n = 0;
    for (const QString& path : paths) {
        if (n == kMaxFavorites)
            break;
        if (!Storable(path))
            continue;
        lines.append(QString::number(++n) + QLatin1Char('=') + QuoteValue(path));
    }
    return Settings().WriteSection(kSection, lines);
}

AddResult Add(const QString& path, int* number)
{
    if (!Storable(path))
        return AddResult::Unusable;
    LongReader reader;
    for (int n = 1; n <= kMaxFavorites; ++n) {
        const QString stored = reader.Read(kSection, QString::number(n));
        if (stored.isEmpty()) {
            if (number)
                *number = n;
            return Settings().WriteString(kSection, QString::number(n), path) ? AddResult::Added
                                                                             : AddResult::WriteFailed;
        }
        if (stored == path) {
            if (number)
                *number = n;
            return AddResult::AlreadyThere;
        }
    }
    if (number)
        *number = kMaxFavorites;
    return Settings().WriteString(kSection, QString::number(kMaxFavorites), path) ? AddResult::Replaced100
                                                                                  : AddResult::WriteFailed;
}

} // namespace favorites
