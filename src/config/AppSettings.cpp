/*
 * Holds the program's settings. An IniFile in the program directory backs every read and write,
 * while colours, widths, encoding, scheme names and the option word are also kept in fields that
 * each Set updates through Cache. Every write is announced as a SettingChanges with upper-cased
 * section and lower-cased key names plus the changed mask bits. Between BeginBatch and EndBatch
 * these are merged and emitted as one settingsChanged. Settings() returns the instance installed
 * by ScopedSettings, or else an in-memory fallback that has no file.
 */
#include "config/AppSettings.h"

#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <cstdlib>

#include <QDir>
#include <QFile>

AppSettings* g_settings = nullptr;

namespace {

const QString kEditor = QStringLiteral("EDITOR");

// The character set of the locale the environment names (LC_ALL, LC_CTYPE,
// LANG, the first one set) is UTF-8. No locale, "C" and "POSIX" are ASCII.
bool LocaleCharsetIsUtf8()
{
    // The first variable that is set and non-empty decides alone: LC_ALL=C together with
    // LANG=en_US.UTF-8 gives false.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        // Lower-cased so that both the .UTF-8 and .utf8 spellings match.
        const QByteArray locale = QByteArray(value).toLower();
        return locale.contains(".utf-8") || locale.contains(".utf8");
    }
    return false;
}

QString StripSlash(QString dir)
{
    // A lone '/' is kept, so the root directory is not emptied; '/opt/x//' becomes '/opt/x'.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

} // namespace

AppSettings::AppSettings()
    : programDirectory(StripSlash(paths::ProgramDir())), dataDirectory(StripSlash(paths::DataDir()))
{
    // Seeding comes before Load, so that a first run reads the shipped defaults from the newly
    // copied file.
    SeedFromDefaults();
    Load();
}

// On the very first run there is no settings file yet: start from the one
// shipped with the program (highlighting and line numbers on, a useful file
// filter list) rather than from an all-clear option word. An existing file,
// even an empty one, is never touched.
void AppSettings::SeedFromDefaults()
{
    const QString target = programDirectory + QStringLiteral("/scrivlet.ini");
    const QString seed = dataDirectory + QStringLiteral("/scrivlet.default.ini");
    if (QFile::exists(target) || !QFile::exists(seed))
        return;
    QFile::copy(seed, target);
    // The copy can carry over a read-only mode from the shipped file, so owner write is added to
    // let later writes to the settings succeed.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
}

// Here dataDirectory equals programDirectory, so the properties and language folders are also
// looked up under the given directory.
AppSettings::AppSettings(const QString& directory)
    : programDirectory(StripSlash(QDir(directory).absolutePath())), dataDirectory(programDirectory)
{
    Load();
}

AppSettings::AppSettings(InMemory) : inMemory(true)
{
    Load();
    // Without a settings file documents are still highlighted, as a first
    // run (seeded from the shipped defaults) would show them.
    editorMask = mask::SyntaxHighlight;
}

AppSettings& Settings()
{
    // The fallback is built on first use and never gets an IniFile: its writes return false but
    // are still announced.
    if (g_settings)
        return *g_settings;
    static AppSettings defaults{AppSettings::InMemory{}};
    return defaults;
}

// Installations nest: each one restores the one it replaced, so they must be destroyed in the
// reverse order of creation.
ScopedSettings::ScopedSettings(AppSettings& settings) : previous(g_settings)
{
    g_settings = &settings;
}

ScopedSettings::~ScopedSettings()
{
    g_settings = previous;
}

AppSettings::~AppSettings()
{
    delete ini;
}

void AppSettings::Load()
{
    if (!inMemory) {
        settingsPath = programDirectory + QStringLiteral("/scrivlet.ini");
        ini = new IniFile(settingsPath);
    }

    // savedMask starts equal to the loaded word, so SaveOptions announces only the bits changed
    // since loading or since the last save.
    editorMask = uint32_t(Get(setting::EditorMask));
    savedMask = editorMask;

    findText = Get(setting::FindText);
    replaceText = Get(setting::ReplaceText);
    searchFlags = uint32_t(Get(setting::SearchMask));

    // Each colour is stored into its field through Cache, and Get has already normalized the
    // value.
    for (const setting::IntSetting* colour :
         {&setting::TemplateBack, &setting::SymbolBack, &setting::Find1Back, &setting::Find2Back,
          &setting::TemplateFore, &setting::SymbolFore, &setting::Find1Fore, &setting::Find2Fore,
          &setting::HighLightColor, &setting::LineEdgeColor})
        Cache(*colour, Get(*colour));

    // Widths keep only their low byte, a low byte of 0 means the default;
    // the translucency is at most 100; the edge column 1 to 300.
    for (const setting::IntSetting* value :
         {&setting::TabSize, &setting::IndentSize, &setting::LineTransparent, &setting::LineEdgePos})
        Cache(*value, Get(*value));

    defaultScheme = Get(setting::DefaultScheme);
    const int namedCodePage = Get(setting::CodePage);
    // A supported code page named in the settings overrides the locale, so the UTF-8 defaults
    // apply when no supported code page is named and the locale is UTF-8.
    utf8System = !(namedCodePage > 0 && cp::IsSupported(namedCodePage)) && LocaleCharsetIsUtf8();
    // Only the five document encodings are valid (negative ones too are not).
    // A missing key on a UTF-8 system means UTF-8 without mark.
    defaultEncoding = ReadInt(QString::fromLatin1(setting::DefaultEncoding.section),
                              QString::fromLatin1(setting::DefaultEncoding.key), utf8System ? 4 : 0);
    // The read above falls back to a value that depends on utf8System instead of the declared
    // default; Normalize then maps stored values that are not valid encodings.
    defaultEncoding = setting::DefaultEncoding.Normalize(defaultEncoding);

    // Needs editorMask to be loaded already, because the FilePaneBlackList bit chooses between the
    // two lists.
    ReloadFilePaneList();

    lastUpdate = Get(setting::LastUpdate);
    // 1 to 30 days; anything else (0, above 30, negative) means the default.
    updateInterval = uint8_t(Get(setting::UpdateInterval));

    // Loading builds the brushes without emitting paneColoursChanged.
    ApplyPaneColours(false);

    // The 8-bit code page: from the locale unless the settings name one.
    if (namedCodePage > 0 && cp::IsSupported(namedCodePage))
        cp::SetProcessCodePage(namedCodePage);
    // Read back from the process, so the field holds the locale's code page when none is named or
    // the named one is not supported.
    codePage = cp::ProcessCodePage();

    // The translation file itself is loaded by the translation layer.
    muiName = Get(setting::Mui);
}

// ---------------------------------------------------------------------------
// Declared keys

int AppSettings::Get(const setting::IntSetting& s) const
{
    // Every read is normalized: a missing key yields s.def, and a stored value that Normalize
    // rejects is mapped before it is returned.
    return s.Normalize(ReadInt(QString::fromLatin1(s.section), QString::fromLatin1(s.key), s.def));
}

QString AppSettings::Get(const setting::TextSetting& s) const
{
    const QString value = ReadString(QString::fromLatin1(s.section), QString::fromLatin1(s.key), QString::fromUtf8(s.def));
    // A maxChars of zero or less means the length is not limited.
    return s.maxChars > 0 ? value.left(s.maxChars) : value;
}

bool AppSettings::Set(const setting::IntSetting& s, int value)
{
    // The normalized value is both cached and written, so the file never receives a value
    // Normalize would change; the result reports only the write, while the cache update and the
    // announcement happen either way.
    const int normalized = s.Normalize(value);
    Cache(s, normalized);
    return WriteInt(QString::fromLatin1(s.section), QString::fromLatin1(s.key), normalized);
}

bool AppSettings::Set(const setting::TextSetting& s, const QString& value)
{
    Cache(s, value);
    return WriteString(QString::fromLatin1(s.section), QString::fromLatin1(s.key), value);
}

// The fields kept in memory follow every Set of their key.
void AppSettings::Cache(const setting::IntSetting& s, int v)
{
    using namespace setting;
    // Keys are matched by the address of the setting object, and each matching key stores into its
    // member through the pointer-to-member.
    const struct { const IntSetting* key; uint32_t AppSettings::*field; } colours[] = {
        {&TemplateFore, &AppSettings::templateFore}, {&TemplateBack, &AppSettings::templateBack},
        {&SymbolFore, &AppSettings::symbolFore},     {&SymbolBack, &AppSettings::symbolBack},
        {&Find1Fore, &AppSettings::find1Fore},       {&Find1Back, &AppSettings::find1Back},
        {&Find2Fore, &AppSettings::find2Fore},       {&Find2Back, &AppSettings::find2Back},
        {&HighLightColor, &AppSettings::highlightColor}, {&LineEdgeColor, &AppSettings::lineEdgeColor},
    };
    for (const auto& c : colours)
        if (c.key == &s)
            this->*(c.field) = uint32_t(v);
    // Settings not listed here have no cached field and are just written.
    if (&s == &TabSize)
        tabSize = uint8_t(v);
    else if (&s == &IndentSize)
        indentSize = uint8_t(v);
    else if (&s == &LineTransparent)
        lineTransparent = uint8_t(v);
    else if (&s == &LineEdgePos)
        lineEdgePos = v;
    else if (&s == &DefaultEncoding)
        defaultEncoding = v;
    else if (&s == &UpdateInterval)
        updateInterval = uint8_t(v);
    else if (&s == &LastUpdate)
        lastUpdate = v;
}

void AppSettings::Cache(const setting::TextSetting& s, const QString& value)
{
    if (&s == &setting::DefaultScheme)
        defaultScheme = value;
    else if (&s == &setting::Mui)
        muiName = value;
}

// ---------------------------------------------------------------------------
// Change announcements

bool SettingChanges::HasKey(const char* section, const char* key) const
{
    // Matches a change to the whole section or to this exact key; the names are normalized to the
    // case that Note stores.
    const QString s = QString::fromLatin1(section).toUpper();
    return sections.contains(s) || keys.contains(s + '/' + QString::fromLatin1(key).toLower());
}

bool SettingChanges::HasSection(const char* section) const
{
    const QString s = QString::fromLatin1(section).toUpper();
    if (sections.contains(s))
        return true;
    const QString prefix = s + '/';
    // Any key under the section counts, so a stored key FONT/3 matches the section Font.
    for (const QString& k : keys)
        if (k.startsWith(prefix))
            return true;
    return false;
}

void SettingChanges::Merge(const SettingChanges& other)
{
    // Sets are united, so a key noted twice appears once.
    keys.unite(other.keys);
    sections.unite(other.sections);
    maskBits |= other.maskBits;
}

void AppSettings::Note(const QString& section, const QString& key)
{
    SettingChanges c;
    // A null key (not just an empty one) marks the whole section as changed.
    if (key.isNull())
        c.sections.insert(section.toUpper());
    else
        c.keys.insert(section.toUpper() + '/' + key.toLower());
    Announce(c);
}

void AppSettings::Announce(const SettingChanges& changes)
{
    if (changes.IsEmpty())
        return;
    // Inside a batch the change is held in pending and emitted when the outermost EndBatch runs.
    if (batchDepth > 0) {
        pending.Merge(changes);
        return;
    }
    emit settingsChanged(changes);
}

void AppSettings::BeginBatch()
{
    ++batchDepth;
}

void AppSettings::EndBatch()
{
    // An EndBatch without a matching BeginBatch is ignored; with two nested batches, the first
    // EndBatch takes the depth from 2 to 1 and returns, and the second takes it to 0 and emits.
    if (batchDepth == 0 || --batchDepth > 0)
        return;
    // pending is cleared before Announce, so a handler that writes settings starts a fresh set
    // instead of adding to the one being delivered.
    const SettingChanges changes = pending;
    pending = SettingChanges();
    Announce(changes);
}

QString AppSettings::ReadString(const QString& section, const QString& key, const QString& def) const
{
    // Without a file, every read gives the default.
    return ini ? ini->ReadString(section, key, def, IniFile::kMaxString) : def;
}

int AppSettings::ReadInt(const QString& section, const QString& key, int def) const
{
    return ini ? ini->ReadInt(section, key, def) : def;
}

bool AppSettings::WriteString(const QString& section, const QString& key, const QString& value)
{
    // The change is noted even when the write fails or there is no file, so listeners hear of
    // every attempted write.
    const bool ok = ini && ini->WriteString(section, key, value);
    Note(section, key);
    return ok;
}

bool AppSettings::WriteInt(const QString& section, const QString& key, int value)
{
    const bool ok = ini && ini->WriteInt(section, key, value);
    Note(section, key);
    return ok;
}

bool AppSettings::ReadSection(const QString& section, QStringList& lines) const
{
    if (!ini) {
        lines.clear();
        return false;
    }
    return ini->ReadSection(section, lines);
}

bool AppSettings::WriteSection(const QString& section, const QStringList& lines)
{
    const bool ok = ini && ini->WriteSection(section, lines);
    // A section write is announced as a change to the whole section.
    Note(section, QString());
    return ok;
}

bool AppSettings::DeleteKey(const QString& section, const QString& key)
{
    const bool ok = ini && ini->DeleteKey(section, key);
    Note(section, key);
    return ok;
}

QString AppSettings::Directory(DirectoryKind kind) const
{
    switch (kind) {
    // Both data folders follow dataDirectory, which the directory constructor sets to the program
    // directory.
    case PropertiesDir: return dataDirectory + QStringLiteral("/properties");
    case LanguageDir: return dataDirectory + QStringLiteral("/language");
    case ProgramDir:
    default: return programDirectory;
    }
}

QString AppSettings::FilePaneListKey() const
{
    return Mask(mask::FilePaneBlackList) ? QStringLiteral("BlackList") : QStringLiteral("WhiteList");
}

void AppSettings::ReloadFilePaneList()
{
    // Rereads the list named by the current FilePaneBlackList bit; Load calls it once, and it must
    // be called again after the bit changes.
    filePaneExtensions = Get(Mask(mask::FilePaneBlackList) ? setting::BlackList : setting::WhiteList);
}

void AppSettings::SaveOptions()
{
    SettingChanges changes;
    // XOR gives the bits that differ from the last saved word: saved 0b0101 and current 0b0110
    // give 0b0011.
    changes.maskBits = editorMask ^ savedMask;
    savedMask = editorMask;
    const SettingsBatch batch(*this);
    WriteInt(kEditor, QStringLiteral("EditorMask"), int(editorMask));
    Announce(changes);
}

void AppSettings::SaveSearch()
{
    // The option word is saved first; each search value is then written and announced on its own.
    SaveOptions();
    Set(setting::FindText, findText);
    Set(setting::ReplaceText, replaceText);
    Set(setting::SearchMask, int(searchFlags));
}

QColor AppSettings::ColorFromRef(uint32_t ref)
{
    // Stored colours keep red in the low byte, green in the next and blue in the third, so
    // 0x0000FF gives pure red.
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

uint32_t AppSettings::RefFromColor(const QColor& c)
{
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

void AppSettings::ApplyPaneColours(bool repaint)
{
    // Only the three background brushes are rebuilt here, from the cached fields, so those fields
    // must be filled first.
    templateBrush = QBrush(ColorFromRef(templateBack));
    find1Brush = QBrush(ColorFromRef(find1Back));
    find2Brush = QBrush(ColorFromRef(find2Back));
    // Load passes false; a true request emits paneColoursChanged, which SettingsEffects turns into
    // a repaint of every pane.
    if (repaint)
        emit paneColoursChanged();
}
