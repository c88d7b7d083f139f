#pragma once
// How symbol names are shown and searched.
//
// ctags names an anonymous struct, union, enum, class or namespace
// "__anon" followed by a number ("__anon9f26d2b70108"), and the members of
// one carry that name as their scope. AnonymousNames remembers the kind of
// each such name among a run's tags and shows it as "(anonymous struct)"
// and the like, also inside a label such as "__anon12::x". Only the text
// shown changes: grouping and the remembered selection keep the raw names,
// so two anonymous structs stay two.
//
// MatchSymbol ranks a name against typed text for the Symbols dialog.
#include <QHash>
#include <QString>
#include <QStringView>

class AnonymousNames {
public:
    static bool IsAnonymous(QStringView name) { return name.startsWith(QLatin1String("__anon")); }
    // Notes the kind of a tag whose name is anonymous; other names are ignored.
    void Note(const QString& name, int kind);
    // `label` with every anonymous "::"-separated part replaced by its
    // readable name; `kind` is used for a part whose own tag was not seen
    // (a tag's name), -1 when unknown.
    QString Readable(const QString& label, int kind = -1) const;
    bool IsEmpty() const { return kinds.isEmpty(); }

private:
    QHash<QString, int> kinds;
};

// "(anonymous struct)", "(anonymous union)", ... for a TagKindIndex;
// "(anonymous)" for a kind without its own text. Translated.
QString AnonymousName(int kind);

// How well typed text matches a name, ignoring case: a lower rank is a
// better match; -1: no match. Ranks: 0 the whole name, 1 a prefix, 2 a
// substring at a word start (after "_", ":" or another mark, where a
// capital follows a small letter, or a digit a letter), 3 a substring elsewhere, 4 the typed characters in order
// with gaps. `spread` orders matches of the same rank: the position of the
// substring, or the length of the stretch the characters span.
struct SymbolMatch {
    int rank = -1;
    int spread = 0;
    bool Matches() const { return rank >= 0; }
};
SymbolMatch MatchSymbol(QStringView name, QStringView typed);
