#include "symbols/SymbolNames.h"

#include <QStringList>
#include "config/StringTable.h"
#include "symbols/TagKinds.h"

QString AnonymousName(int kind)
{
    // Numbered like the other texts of the string table, so translation
    // files replace them.
    switch (kind) {
    case KindStructure: return TranslatedUiString(1681, "(anonymous struct)");
    case KindUnion: return TranslatedUiString(1682, "(anonymous union)");
    case KindEnum:
    case KindEnumname: return TranslatedUiString(1683, "(anonymous enum)");
    case KindClass: return TranslatedUiString(1684, "(anonymous class)");
    case KindNamespace: return TranslatedUiString(1685, "(anonymous namespace)");
    default: return TranslatedUiString(1686, "(anonymous)");
    }
}

void AnonymousNames::Note(const QString& name, int kind)
{
    if (IsAnonymous(name) && !kinds.contains(name))
        kinds.insert(name, kind);
}

QString AnonymousNames::Readable(const QString& label, int kind) const
{
    if (!label.contains(QLatin1String("__anon")))
        return label;
    const QStringList parts = label.split(QStringLiteral("::"));
    QStringList shown;
    shown.reserve(parts.size());
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (!IsAnonymous(part)) {
            shown << part;
            continue;
        }
        // The last part is the tag's own name: its kind is known.
        const int k = kinds.value(part, i == parts.size() - 1 ? kind : -1);
        shown << AnonymousName(k);
    }
    return shown.join(QStringLiteral("::"));
}

namespace {

bool WordStart(QStringView name, qsizetype pos)
{
    if (pos == 0)
        return true;
    const QChar before = name[pos - 1];
    const QChar at = name[pos];
    return !before.isLetterOrNumber() || (before.isLower() && at.isUpper()) || (before.isLetter() && at.isDigit());
}

} // namespace

SymbolMatch MatchSymbol(QStringView name, QStringView typed)
{
    SymbolMatch m;
    if (typed.isEmpty() || typed.size() > name.size()) {
        if (typed.isEmpty())
            m.rank = 0;
        return m;
    }
    qsizetype pos = name.indexOf(typed, 0, Qt::CaseInsensitive);
    if (pos == 0) {
        m.rank = typed.size() == name.size() ? 0 : 1;
        return m;
    }
    if (pos > 0) {
        // A later occurrence at a word start beats an earlier one inside a word.
        for (qsizetype p = pos; p >= 0; p = name.indexOf(typed, p + 1, Qt::CaseInsensitive)) {
            if (WordStart(name, p)) {
                m.rank = 2;
                m.spread = int(p);
                return m;
            }
        }
        m.rank = 3;
        m.spread = int(pos);
        return m;
    }
    // The typed characters in order: matched forwards as early as possible
    // to find the earliest end, then backwards from there for the latest
    // start, which gives a tight stretch.
    const auto same = [](QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); };
    qsizetype end = -1, t = 0;
    for (qsizetype i = 0; i < name.size() && t < typed.size(); ++i) {
        if (same(name[i], typed[t])) {
            ++t;
            end = i;
        }
    }
    if (t < typed.size())
        return m;
    qsizetype start = end;
    t = typed.size() - 1;
    for (qsizetype i = end; i >= 0 && t >= 0; --i) {
        if (same(name[i], typed[t])) {
            --t;
            start = i;
        }
    }
    m.rank = 4;
    m.spread = int(end - start + 1);
    return m;
}
