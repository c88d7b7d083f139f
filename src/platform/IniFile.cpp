/*
 * IniFile keeps a parsed copy of a settings file: the lines before the first header, then a list
 * of sections, each holding raw lines with their case-folded keys. An index maps each folded
 * section name to the first section of that name. Every public call takes the mutex, and Refresh
 * then compares a fresh stat with the last one, re-parsing only when they differ. Reads look up
 * the section through the index and scan its lines in order. Writes edit or insert raw lines, and
 * Save rebuilds the whole text and records the new stat, so the next Refresh does not re-read the
 * process's own write.
 */
#include "platform/IniFile.h"

#include "platform/BoundedRead.h"
#include "platform/CodePage.h"
#include "platform/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString TrimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Key of a "key=value" line (trimmed), or empty for other lines.
QString KeyOf(const QString& raw)
{
    QString t = raw.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return QString();
    int eq = t.indexOf(QLatin1Char('='));
    // A line with no "=" or one starting with "=" (an empty key, as in "=x") has no key.
    if (eq <= 0)
        return QString();
    return t.left(eq).trimmed();
}

// A line is a section header when, trimmed, it starts with "[" and has a "]".
bool HeaderName(const QString& raw, QString& name)
{
    QString t = raw.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    // Text after the first "]" is dropped: "[ Main ] x" names "Main"; "[]" is a header with an
    // empty name.
    name = t.mid(1, close - 1).trimmed();
    return true;
}

QString EncodeValue(QString value)
{
    // "\r\n" is replaced first so that it becomes one space, not two.
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    value.replace(QChar(0), QLatin1Char(' '));
    if (value.isEmpty())
        return value;
    const QChar first = value.front(), last = value.back();
    // Quoting keeps what EntryValue strips: " a" is written as "\" a\"" and reads back " a"; "'x'"
    // becomes "\"'x'\"" and reads back "'x'". A lone quote character is left alone, since
    // unquoting needs two.
    bool quote = IsBlank(first) || IsBlank(last) ||
                 (value.size() >= 2 && first == last &&
                  (first == QLatin1Char('"') || first == QLatin1Char('\'')));
    if (quote)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

bool ValidName(const QString& s, bool isKey)
{
    QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0))
            return false;
    // A key holding "=" or starting with "[" or ";" would not read back as the same key, and a "]"
    // in a section name would end its header early.
    if (isKey)
        return !t.contains(QLatin1Char('=')) && !t.startsWith(QLatin1Char('[')) &&
               !t.startsWith(QLatin1Char(';'));
    return !t.contains(QLatin1Char(']'));
}

} // namespace

IniFile::IniFile(const QString& filePath) : path(filePath) {}

QString IniFile::EntryValue(const QString& raw)
{
    // Only reached for lines with a key, so eq is at least 1.
    int eq = raw.indexOf(QLatin1Char('='));
    // Only blanks and tabs are trimmed: the writer quotes exactly those, so
    // a value ending in other white space (a no-break space) reads back as
    // it was written.
    QString v = TrimBlanks(raw.mid(eq + 1));
    // Exactly one pair is removed, and only when both ends match: "'a'" gives "a", "\"a'" stays as
    // it is.
    if (v.size() >= 2 && v.front() == v.back() &&
        (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')))
        v = v.mid(1, v.size() - 2);
    return v;
}

int IniFile::ParseInt(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (IsBlank(text[i])))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    uint32_t value = 0; // wraps like the 32-bit original
    // For example "  -12abc" skips the blanks, takes the sign, reads 12 and returns -12; "abc"
    // returns 0; "4294967297" wraps to 1.
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = value * 10u + uint32_t(text[i].unicode() - '0');
    if (negative)
        value = 0u - value;
    return int(int32_t(value));
}

IniFile::DiskState IniFile::StatFile() const
{
    DiskState d;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // Only a name that leads nowhere is a missing file; anything else
        // (a link loop, a folder we may not search) may hide a file we must
        // not write over.
        d.refused = errno != ENOENT && errno != ENOTDIR;
        return d;
    }
    // A folder, FIFO or oversized file is marked refused, so it is neither parsed nor written
    // over.
    d.exists = S_ISREG(st.st_mode) && st.st_size <= kMaxFileBytes;
    d.refused = !d.exists;
    // The times, size, inode and device are kept for refused files too, so that replacing one is
    // seen as a change by operator==.
    d.sec = st.st_mtim.tv_sec;
    d.nsec = st.st_mtim.tv_nsec;
    d.size = st.st_size;
    d.ino = st.st_ino;
    d.dev = st.st_dev;
    return d;
}

void IniFile::Refresh() const
{
    DiskState now = StatFile();
    // The first call always parses, because loaded starts false.
    if (loaded && now == disk)
        return;
    QByteArray data;
    if (now.exists) {
        // The file may have been swapped for a FIFO or grown since the stat:
        // the read checks again on the opened file.
        BoundedReadResult read = ReadRegularFile(path, kMaxFileBytes);
        if (read.ok) {
            data = std::move(read.data);
        } else {
            now = StatFile();
            if (now.exists) {   // still looks fine but could not be read (permissions)
                now.exists = false;
                now.refused = true;
            }
        }
    }
    Parse(data);
    // disk holds a stat taken before the read, so a change made during the read shows up at the
    // next call.
    disk = now;
    loaded = true;
}

void IniFile::Parse(const QByteArray& bytes) const
{
    preamble.clear();
    sections.clear();
    index.clear();

    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString text;
    {
        QStringDecoder dec(QStringDecoder::Utf8);
        text = dec.decode(data);
        // The whole file is decoded one way: a single invalid sequence sends all of it through the
        // code page.
        if (dec.hasError())
            text = cp::AnsiToQString(data);
    }

    Section* current = nullptr;
    qsizetype start = 0;
    const qsizetype len = text.size();
    // "a\nb" yields "a" and "b", "a\n" yields only "a", and an empty text yields no line; blank
    // lines in between are kept.
    while (start <= len) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = len;
        QString line = text.mid(start, end - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        start = end + 1;
        if (end == len && line.isEmpty())
            break;

        QString name;
        if (HeaderName(line, name)) {
            sections.push_back(Section{name, {}});
            current = &sections.back();
            QString folded = name.toCaseFolded();
            // A repeated header makes a separate Section whose lines are written back but never
            // read, since the index points at the first one.
            if (!index.contains(folded))
                index.insert(folded, sections.size() - 1);
            continue;
        }
        if (!current) {
            preamble.push_back(line);
            continue;
        }
        // Blank and comment lines are entries too, with an empty lkey, so Save writes them back in
        // place.
        current->entries.push_back(Entry{line, KeyOf(line).toCaseFolded()});
    }
}

const IniFile::Section* IniFile::Find(const QString& section) const
{
    auto it = index.constFind(Fold(section));
    // The pointer stays valid only until sections changes size.
    return it == index.constEnd() ? nullptr : &sections[*it];
}

IniFile::Section* IniFile::FindOrAdd(const QString& section)
{
    auto it = index.constFind(Fold(section));
    if (it != index.constEnd())
        return &sections[*it];
    // Keep a blank line between the previous section and the new one.
    if (!sections.empty()) {
        auto& prev = sections.back().entries;
        // An empty previous section also gets a blank line.
        if (prev.empty() || !prev.back().raw.trimmed().isEmpty())
            prev.push_back(Entry{QString(), QString()});
    }
    sections.push_back(Section{section.trimmed(), {}});
    index.insert(Fold(section), sections.size() - 1);
    return &sections.back();
}

const IniFile::Entry* IniFile::FindEntry(const Section* s, const QString& lkey) const
{
    if (!s)
        return nullptr;
    // The first line with the key wins; later duplicates are never read.
    for (const Entry& e : s->entries)
        if (!e.lkey.isEmpty() && e.lkey == lkey)
            return &e;
    return nullptr;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def,
                            int maxChars) const
{
    QMutexLocker lock(&mutex);
    Refresh();
    const Entry* e = FindEntry(Find(section), Fold(key));
    QString v = e ? EntryValue(e->raw) : def;
    // The cut applies to def as well as to a stored value.
    if (maxChars >= 0 && v.size() > maxChars)
        v.truncate(maxChars);
    return v;
}

int IniFile::ReadInt(const QString& section, const QString& key, int def) const
{
    QMutexLocker lock(&mutex);
    Refresh();
    const Entry* e = FindEntry(Find(section), Fold(key));
    // A key that is present with an empty value reads 0, not def.
    return e ? ParseInt(EntryValue(e->raw)) : def;
}

bool IniFile::HasKey(const QString& section, const QString& key) const
{
    QMutexLocker lock(&mutex);
    Refresh();
    return FindEntry(Find(section), Fold(key)) != nullptr;
}

bool IniFile::HasSection(const QString& section) const
{
    QMutexLocker lock(&mutex);
    Refresh();
    return Find(section) != nullptr;
}

bool IniFile::ReadSection(const QString& section, QStringList& lines) const
{
    QMutexLocker lock(&mutex);
    Refresh();
    lines.clear();
    const Section* s = Find(section);
    if (!s)
        return false;
    for (const Entry& e : s->entries) {
        QString t = e.raw.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        lines.append(t);
    }
    return !lines.isEmpty();
}

QStringList IniFile::SectionNames() const
{
    QMutexLocker lock(&mutex);
    Refresh();
    QStringList names;
    for (const Section& s : sections)
        if (index.value(s.name.toCaseFolded()) == size_t(&s - sections.data()))
            names.append(s.name);
    return names;
}

QStringList IniFile::KeyNames(const QString& section) const
{
    QMutexLocker lock(&mutex);
    Refresh();
    QStringList names;
    QStringList seen;
    if (const Section* s = Find(section))
        for (const Entry& e : s->entries)
            if (!e.lkey.isEmpty() && !seen.contains(e.lkey)) {
                seen.append(e.lkey);
                names.append(KeyOf(e.raw));
            }
    return names;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Names are checked before anything is read or changed.
    if (!ValidName(section, false) || !ValidName(key, true))
        return false;
    QMutexLocker lock(&mutex);
    Refresh();
    Section* s = FindOrAdd(section);
    const QString lkey = Fold(key);
    for (Entry& e : s->entries) {
        if (!e.lkey.isEmpty() && e.lkey == lkey) {
            // Keep the key as it is spelled in the file.
            e.raw = KeyOf(e.raw) + QLatin1Char('=') + EncodeValue(value);
            return Save();
        }
    }
    // New key: after the section's last non-blank line.
    auto pos = s->entries.end();
    // Trailing blank lines are stepped over, so entries "a=1", "" become "a=1", "b=2", "" and the
    // separating blank line stays last.
    while (pos != s->entries.begin() && (pos - 1)->raw.trimmed().isEmpty())
        --pos;
    s->entries.insert(pos, Entry{key.trimmed() + QLatin1Char('=') + EncodeValue(value), lkey});
    return Save();
}

bool IniFile::WriteInt(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool IniFile::WriteSection(const QString& section, const QStringList& lines)
{
    if (!ValidName(section, false))
        return false;
    QMutexLocker lock(&mutex);
    Refresh();
    Section* s = FindOrAdd(section);
    s->entries.clear();
    for (const QString& l : lines) {
        QString line = l;
        // Each "\r" and "\n" becomes its own space, so a "\r\n" inside a line gives two spaces.
        // Comment lines starting with ";" are kept.
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QString dummy;
        if (line.trimmed().isEmpty() || HeaderName(line, dummy))
            continue; // a "[...]" line would start a new section
        s->entries.push_back(Entry{line, KeyOf(line).toCaseFolded()});
    }
    // The last section needs no separating blank line.
    if (&sections.back() != s)
        s->entries.push_back(Entry{QString(), QString()});
    return Save();
}

bool IniFile::DeleteKey(const QString& section, const QString& key)
{
    QMutexLocker lock(&mutex);
    Refresh();
    // A missing section counts as success with nothing written. Only the first section of a
    // repeated name is searched, and every line with the key is removed from it.
    auto it = index.constFind(Fold(section));
    if (it == index.constEnd())
        return true;
    auto& entries = sections[*it].entries;
    const QString lkey = Fold(key);
    size_t before = entries.size();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return !e.lkey.isEmpty() && e.lkey == lkey; }),
                  entries.end());
    return entries.size() == before ? true : Save();
}

bool IniFile::DeleteSection(const QString& section)
{
    QMutexLocker lock(&mutex);
    Refresh();
    const QString folded = Fold(section);
    size_t before = sections.size();
    // Every section with the name is removed, duplicates included. The index is rebuilt because
    // later sections shift down.
    sections.erase(std::remove_if(sections.begin(), sections.end(),
                                  [&](const Section& s) { return s.name.toCaseFolded() == folded; }),
                   sections.end());
    if (sections.size() == before)
        return true;
    index.clear();
    for (size_t i = 0; i < sections.size(); ++i) {
        QString f = sections[i].name.toCaseFolded();
        if (!index.contains(f))
            index.insert(f, i);
    }
    return Save();
}

bool IniFile::Save()
{
    if (disk.refused) {
        // The kept change lasts only until a stat differs, when Refresh re-parses and drops it.
        loaded = true; // keep the in-memory change; the file stays as it is
        return false;
    }
    QString out;
    for (const QString& l : preamble)
        out += l + QLatin1Char('\n');
    for (const Section& s : sections) {
        // Headers are written as "[name]", so text after "]" in the file is lost. Every line ends
        // in "\n" alone, because Parse removed any "\r".
        out += QLatin1Char('[') + s.name + QLatin1String("]\n");
        for (const Entry& e : s.entries)
            out += e.raw + QLatin1Char('\n');
    }
    // The folder is made so that a first write to a new path can succeed. Its result is not
    // checked; a failure shows up in WriteFile.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Never truncates the old file first: a new file renamed into place, or
    // an in-place write backed by a copy (safesave::Writer).
    if (!safesave::WriteFile(path, out.toUtf8())) {
        loaded = true; // keep the in-memory change
        return false;
    }
    // A fresh stat here keeps the next Refresh from re-parsing the text just written.
    disk = StatFile();
    return true;
}
