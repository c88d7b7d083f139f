#include "options/Translation.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QStringDecoder>
#include <QPointer>
#include <QTranslator>
#include <QWidget>
#include <cstring>
#include <tinyxml.h>

#include "config/AppSettings.h"
#include "config/StringTable.h"
#include "platform/BoundedRead.h"
#include "platform/CodePage.h"

namespace mui {

namespace {

// Dialog number whose items 1 to 11 give the standard buttons' texts (OK,
// Cancel, Abort, Retry, Ignore, Yes, No, Close, Help, Try Again, Continue).
// This platform has no per-language button texts of its own, so the
// translation file carries them.
constexpr int kStandardButtonsDialog = 0;

// A translation is a few hundred kilobytes at most; anything far larger is
// not one.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
// The deepest a translation nests is a popup inside a popup of the main
// menu, about eight levels. The parser recurses once per level, so deeper
// documents are refused before it sees them.
constexpr int kMaxDepth = 64;
// How much of each file the start-up reads to learn its language.
constexpr qint64 kHeaderBytes = 4096;

// "id" as a decimal integer; false for a missing or malformed value.
bool ReadId(const TiXmlElement* e, int* id)
{
    const char* text = e->Attribute("id");
    if (!text)
        return false;
    bool ok = false;
    const int value = QByteArray(text).trimmed().toInt(&ok);
    if (!ok)
        return false;
    *id = value;
    return true;
}

QString Convert(const char* bytes, int codePage)
{
    if (!bytes)
        return QString();
    const QByteArray raw(bytes);
    QString text;
    if (codePage == 65001) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder(raw);
        if (decoder.hasError())
            return QString();
    } else {
        text = cp::AnsiToQString(raw, codePage);
        // Bytes the code page does not define: the text cannot be converted.
        if (text.contains(QChar(0xFFFD)))
            return QString();
    }
    return Unescape(text);
}

QList<Translation::Item> ReadItems(const TiXmlElement* parent, int codePage)
{
    QList<Translation::Item> items;
    for (const TiXmlElement* e = parent->FirstChildElement("item"); e; e = e->NextSiblingElement("item")) {
        Translation::Item item;
        if (!ReadId(e, &item.id))
            continue;
        if (const char* name = e->Attribute("name")) {
            item.name = Convert(name, codePage);
            item.hasName = true;
        }
        item.children = ReadItems(e, codePage);
        items.append(item);
    }
    return items;
}

void SetControlText(QWidget* w, const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
}

// Finds the action whose command id (QAction data) is `command`, in `menu`
// and the popups below it.
QAction* FindCommand(QMenu* menu, int command)
{
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* found = FindCommand(a->menu(), command))
                return found;
        } else if (!a->isSeparator() && a->data().isValid() && a->data().toInt() == command) {
            return a;
        }
    }
    return nullptr;
}

// One popup of the main menu: ids below 100 are positions (nested popups),
// 100 and above are commands.
void TranslatePopup(QMenu* menu, const QList<Translation::Item>& items)
{
    if (!menu)
        return;
    const QList<QAction*> actions = menu->actions();
    for (const Translation::Item& item : items) {
        QAction* target = nullptr;
        if (item.id >= 0 && item.id < 100)
            target = actions.value(item.id);
        else if (item.id >= 100)
            target = FindCommand(menu, item.id);
        if (!target)
            continue;
        if (item.hasName && !item.name.isEmpty())
            target->setText(item.name);
        if (!item.children.isEmpty() && target->menu())
            TranslatePopup(target->menu(), item.children);
    }
}

std::unique_ptr<Translation>& Slot()
{
    static std::unique_ptr<Translation> current;
    return current;
}

} // namespace

int CodePageForEncoding(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n.startsWith(QLatin1String("windows-125")) && n.size() == 12 && n[11] >= '0' && n[11] <= '8')
        return 1250 + (n[11].unicode() - '0');
    static const struct { const char* name; int codePage; } table[] = {
        {"big5", 950}, {"gb2312", 936}, {"shift_jis", 932}, {"euc-kr", 51949},
        {"tis-620", 874}, {"iso-8859-8", 28598}, {"utf-8", 65001},
    };
    for (const auto& e : table)
        if (n == QLatin1String(e.name))
            return e.codePage;
    return 0;
}

QString Unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == 'n') { out += '\n'; ++i; continue; }
            if (next == 't') { out += '\t'; ++i; continue; }
            if (next == '\\') { out += '\\'; ++i; continue; }
        }
        out += c;
    }
    return out;
}

namespace {

struct RegionalId { QLocale::Language language; QLocale::Territory territory; int lcid; };
const RegionalId kRegionalIds[] = {
    {QLocale::Chinese, QLocale::China, 2052}, {QLocale::Chinese, QLocale::Singapore, 4100},
    {QLocale::Chinese, QLocale::Taiwan, 1028}, {QLocale::Chinese, QLocale::HongKong, 3076},
    {QLocale::German, QLocale::Austria, 3079}, {QLocale::German, QLocale::Switzerland, 2055},
    {QLocale::English, QLocale::UnitedKingdom, 2057}, {QLocale::French, QLocale::Canada, 3084},
    {QLocale::Portuguese, QLocale::Brazil, 1046}, {QLocale::Spanish, QLocale::Mexico, 2058},
};
struct PrimaryId { QLocale::Language language; int lcid; };
const PrimaryId kPrimaryIds[] = {
    {QLocale::Chinese, 2052}, {QLocale::German, 1031}, {QLocale::English, 1033}, {QLocale::French, 1036},
    {QLocale::Spanish, 3082}, {QLocale::Italian, 1040}, {QLocale::Japanese, 1041}, {QLocale::Korean, 1042},
    {QLocale::Dutch, 1043}, {QLocale::Polish, 1045}, {QLocale::Portuguese, 2070}, {QLocale::Russian, 1049},
    {QLocale::Czech, 1029}, {QLocale::Hungarian, 1038}, {QLocale::Turkish, 1055}, {QLocale::Greek, 1032},
    {QLocale::Hebrew, 1037}, {QLocale::Thai, 1054}, {QLocale::Ukrainian, 1058}, {QLocale::Swedish, 1053},
};

// Owned by the application object, so it never outlives it.
QPointer<QTranslator>& QtTranslator()
{
    static QPointer<QTranslator> translator;
    return translator;
}

// Texts of Qt's standard dialogs that Qt's own translation files leave out
// in some languages (the file dialog's "Folder" type in Chinese, the colour
// dialog's screen picker in every language), taken from the interface
// translation's string group by number instead.
struct QtGap { const char* context; const char* source; int id; };
const QtGap kQtGaps[] = {
    {"QAbstractFileIconProvider", "Folder", 2500},
    {"QAbstractFileIconProvider", "File", 2501},
    {"QAbstractFileIconProvider", "Drive", 2502},
    {"QAbstractFileIconProvider", "Shortcut", 2503},
    {"QAbstractFileIconProvider", "Unknown", 2504},
    {"QColorDialog", "Pick Screen Color", 2505},
    {"QColorDialog", "Cursor at %1, %2, color: %3\nPress ESC to cancel", 2506},
};

// Answers the texts above. It is installed before Qt's own translator, and
// Qt asks the translator installed last first, so it only fills what Qt's
// file leaves untranslated. The texts are copied when it is made: the file
// dialog's model asks for types on a thread of its own.
class QtGapTranslator : public QTranslator {
public:
    explicit QtGapTranslator(QObject* parent) : QTranslator(parent)
    {
        for (const QtGap& gap : kQtGaps) {
            bool found = false;
            const QString text = Current().String(gap.id, &found);
            if (found && !text.isEmpty())
                texts.insert(Key(gap.context, QString::fromUtf8(gap.source)), text);
        }
    }
    bool isEmpty() const override { return texts.isEmpty(); }
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        if (!context || !sourceText)
            return QString();
        return texts.value(Key(context, QString::fromUtf8(sourceText)));
    }

private:
    static QString Key(const char* context, const QString& source)
    {
        return QString::fromLatin1(context) + QChar(4) + source;
    }
    QHash<QString, QString> texts;
};

QPointer<QTranslator>& GapTranslator()
{
    static QPointer<QTranslator> translator;
    return translator;
}

void RemoveQtTranslation()
{
    for (QPointer<QTranslator>* slot : {&QtTranslator(), &GapTranslator()})
        if (*slot) {
            QCoreApplication::removeTranslator(*slot);
            delete slot->data();
        }
    QLocale::setDefault(QLocale::system());
}

} // namespace

int SystemLanguageId()
{
    const QLocale locale = QLocale::system();
    for (const auto& e : kRegionalIds)
        if (locale.language() == e.language && locale.territory() == e.territory)
            return e.lcid;
    for (const auto& e : kPrimaryIds)
        if (locale.language() == e.language)
            return e.lcid;
    return 1033;
}

QLocale LocaleForLanguageId(int langId)
{
    for (const auto& e : kRegionalIds)
        if (e.lcid == langId)
            return QLocale(e.language, e.territory);
    for (const auto& e : kPrimaryIds)
        if (e.lcid == langId)
            return QLocale(e.language);
    return QLocale::c();
}

bool InstallQtTranslation(int langId)
{
    RemoveQtTranslation();
    const QLocale locale = LocaleForLanguageId(langId);
    if (locale.language() == QLocale::C || !QCoreApplication::instance())
        return false;
    // Texts Qt takes from the default locale follow the interface language
    // too, with or without Qt's translation files: the file dialog's sizes,
    // dates and file types, the file pane's dates and sizes.
    QLocale::setDefault(locale);
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    auto* gaps = new QtGapTranslator(QCoreApplication::instance());
    if (gaps->isEmpty()) {
        delete gaps;
    } else {
        QCoreApplication::installTranslator(gaps);
        GapTranslator() = gaps;
    }
    QCoreApplication::installTranslator(translator);
    QtTranslator() = translator;
    return true;
}

int HeaderLanguageId(const QByteArray& head, bool* known)
{
    *known = false;
    const qsizetype n = head.size();
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // Past `end` from i, or -1 when the beginning read stops first.
    auto past = [&](qsizetype i, const char* end) {
        const qsizetype at = head.indexOf(end, i);
        return at < 0 ? qsizetype(-1) : at + qsizetype(strlen(end));
    };
    bool inRoot = false;
    qsizetype i = 0;
    while (true) {
        i = head.indexOf('<', i);
        if (i < 0)
            return 0;
        if (head.mid(i, 2) == "<?")
            i = past(i, "?>");
        else if (head.mid(i, 4) == "<!--")
            i = past(i + 4, "-->");
        else if (head.mid(i, 2) == "<!")
            i = past(i, ">");
        else if (head.mid(i, 2) == "</") {
            if (!inRoot)
                return 0;
            *known = true;  // the root ends without a child element
            return 0;
        } else {
            // A start tag: its name, then its attributes up to ">".
            qsizetype j = i + 1;
            while (j < n && !isSpace(head[j]) && head[j] != '/' && head[j] != '>')
                ++j;
            const QByteArray tag = head.mid(i + 1, j - i - 1);
            QByteArray langid;
            bool hasLangid = false;
            while (true) {
                while (j < n && isSpace(head[j]))
                    ++j;
                if (j >= n)
                    return 0;
                if (head[j] == '>' || head[j] == '/')
                    break;
                const qsizetype nameStart = j;
                while (j < n && head[j] != '=' && !isSpace(head[j]) && head[j] != '>')
                    ++j;
                const QByteArray attribute = head.mid(nameStart, j - nameStart);
                while (j < n && isSpace(head[j]))
                    ++j;
                if (j >= n || head[j] != '=')
                    return 0;
                ++j;
                while (j < n && isSpace(head[j]))
                    ++j;
                if (j >= n || (head[j] != '"' && head[j] != '\''))
                    return 0;
                const qsizetype close = head.indexOf(head[j], j + 1);
                if (close < 0)
                    return 0;
                if (attribute == "langid") {
                    if (hasLangid)
                        return 0;  // twice: for the parser to judge
                    hasLangid = true;
                    langid = head.mid(j + 1, close - j - 1);
                }
                j = close + 1;
            }
            if (!inRoot) {
                if (tag != "Scrivlet") {
                    *known = true;  // another root: not a translation
                    return 0;
                }
                if (head[j] == '/') {
                    *known = true;  // an empty root
                    return 0;
                }
                inRoot = true;
                i = j + 1;
                continue;
            }
            // The root's first child element decides when it is "mui".
            if (tag != "mui" || langid.contains('&'))
                return 0;
            *known = true;
            return langid.trimmed().toInt();
        }
        if (i < 0)
            return 0;
    }
}

QStringList TranslationFiles(const QString& folder)
{
    QStringList names;
    const QStringList all = QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (const QString& name : all)
        if (!name.startsWith('.'))
            names.append(name);
    return names;
}

bool Translation::LoadText(const QByteArray& xml)
{
    *this = Translation();
    if (!XmlDepthWithin(xml, kMaxDepth))
        return false;
    TiXmlDocument doc;
    // Legacy: the bytes of the texts are kept as they are and converted
    // below with the code page the declaration names.
    doc.Parse(xml.constData(), nullptr, TIXML_ENCODING_LEGACY);
    if (doc.Error())
        return false;
    const TiXmlElement* root = doc.RootElement();
    if (!root || root->ValueStr() != "Scrivlet")
        return false;
    const TiXmlElement* muiElement = root->FirstChildElement("mui");
    if (!muiElement)
        return false;

    codePage = cp::ProcessCodePage();
    if (const TiXmlNode* first = doc.FirstChild())
        if (const TiXmlDeclaration* decl = first->ToDeclaration())
            if (const int named = CodePageForEncoding(QString::fromLatin1(decl->Encoding())))
                codePage = named;
    if (!cp::IsSupported(codePage))
        codePage = cp::ProcessCodePage();

    int id = 0;
    if (const char* lang = muiElement->Attribute("langid"))
        langId = QByteArray(lang).trimmed().toInt();
    for (const TiXmlElement* g = muiElement->FirstChildElement("menugroup"); g; g = g->NextSiblingElement("menugroup"))
        for (const TiXmlElement* m = g->FirstChildElement("menu"); m; m = m->NextSiblingElement("menu"))
            if (ReadId(m, &id))
                menus[id] += ReadItems(m, codePage);
    for (const TiXmlElement* g = muiElement->FirstChildElement("dialoggroup"); g; g = g->NextSiblingElement("dialoggroup"))
        for (const TiXmlElement* d = g->FirstChildElement("dialog"); d; d = d->NextSiblingElement("dialog")) {
            if (!ReadId(d, &id))
                continue;
            Dialog& dialog = dialogs[id];
            if (const char* name = d->Attribute("name")) {
                dialog.title = Convert(name, codePage);
                dialog.hasTitle = true;
            }
            dialog.items += ReadItems(d, codePage);
        }
    for (const TiXmlElement* g = muiElement->FirstChildElement("stringgroup"); g; g = g->NextSiblingElement("stringgroup"))
        for (const Item& item : ReadItems(g, codePage))
            if (item.hasName)
                strings.insert(item.id, item.name);
    loaded = true;
    return true;
}

bool Translation::LoadFile(const QString& path)
{
    // Only a regular file of bounded size: a FIFO, a device or a link to one
    // in the language folder must not stop the start.
    const BoundedReadResult read = ReadRegularFile(path, kMaxFileBytes);
    return read.ok && LoadText(read.data);
}

QString Translation::String(int id, bool* found) const
{
    auto it = strings.constFind(id);
    if (found)
        *found = it != strings.constEnd();
    return it != strings.constEnd() ? *it : QString();
}

QString Translation::DialogTitle(int dialogId) const
{
    auto it = dialogs.constFind(dialogId);
    return it != dialogs.constEnd() && it->hasTitle ? it->title : QString();
}

void Translation::TranslateDialog(QWidget* dialog, int dialogId) const
{
    if (!dialog)
        return;
    auto it = dialogs.constFind(dialogId);
    if (it == dialogs.constEnd())
        return;
    auto buttons = dialogs.constFind(kStandardButtonsDialog);
    if (buttons != dialogs.constEnd()) {
        for (const Item& item : buttons->items) {
            if (item.id < 1 || item.id > 11 || !item.hasName || item.name.isEmpty())
                continue;
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>(QString::number(item.id)))
                b->setText(item.name);
        }
    }
    if (it->hasTitle && !it->title.isEmpty())
        dialog->setWindowTitle(it->title);
    for (const Item& item : it->items) {
        if (!item.hasName)
            continue;
        for (QWidget* w : dialog->findChildren<QWidget*>(QString::number(item.id)))
            SetControlText(w, item.name);
    }
}

void Translation::TranslateMenu(QMenu* menu, int menuId) const
{
    if (!menu || menuId == 0)
        return;
    auto it = menus.constFind(menuId);
    if (it == menus.constEnd())
        return;
    for (const Item& item : *it)
        if (item.hasName && !item.name.isEmpty())
            if (QAction* a = FindCommand(menu, item.id))
                a->setText(item.name);
}

void Translation::TranslateMenuBar(QMenuBar* bar) const
{
    if (!bar)
        return;
    auto it = menus.constFind(0);
    if (it == menus.constEnd())
        return;
    const QList<QAction*> tops = bar->actions();
    for (const Item& item : *it) {
        QAction* top = tops.value(item.id);
        if (!top)
            continue;
        if (item.hasName && !item.name.isEmpty())
            top->setText(item.name);
        TranslatePopup(top->menu(), item.children);
    }
}

const Translation& Current()
{
    static const Translation empty;
    return Slot() ? *Slot() : empty;
}

void Install(std::unique_ptr<Translation> translation)
{
    Slot() = std::move(translation);
    SetUiStringTranslator([](int id, const QString& builtIn) {
        bool found = false;
        const QString text = Current().String(id, &found);
        return found ? text : builtIn;
    });
    SetUiTranslators([](QMenu* menu, int menuId) { Current().TranslateMenu(menu, menuId); },
                     [](QWidget* dialog, int dialogId) { Current().TranslateDialog(dialog, dialogId); });
}

void Uninstall()
{
    RemoveQtTranslation();
    SetUiStringTranslator({});
    SetUiTranslators({}, {});
    Slot().reset();
}

bool InstallFromSettings()
{
    AppSettings& settings = Settings();
    const QString folder = settings.Directory(AppSettings::LanguageDir);
    const QString editor = QStringLiteral("EDITOR");
    QString name = settings.ReadString(editor, QStringLiteral("MUI"));
    std::unique_ptr<Translation> chosen;
    if (name.isEmpty()) {
        name = QStringLiteral("Default");
        const int system = SystemLanguageId();
        for (const QString& file : TranslationFiles(folder)) {
            // The language of each file is read from its beginning; only a
            // file whose beginning does not tell, or tells the system's
            // language, is parsed as a whole.
            const BoundedReadResult head = ReadRegularFileHead(folder + '/' + file, kHeaderBytes);
            if (!head.ok)
                continue;
            bool known = false;
            const int headerId = HeaderLanguageId(head.data, &known);
            if (known && headerId != system)
                continue;
            auto probe = std::make_unique<Translation>();
            if (probe->LoadFile(folder + '/' + file) && probe->LanguageId() == system) {
                name = file;
                settings.WriteString(editor, QStringLiteral("MUI"), name);
                chosen = std::move(probe);
                break;
            }
        }
    }
    settings.muiName = name;
    if (name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0 || name.contains('/'))
        return false;
    if (!chosen) {
        chosen = std::make_unique<Translation>();
        if (!chosen->LoadFile(folder + '/' + name))
            return false;
    }
    const int langId = chosen->LanguageId();
    Install(std::move(chosen));
    InstallQtTranslation(langId);
    return true;
}

QString DialogTitle(int dialogId, const QString& builtIn)
{
    const QString title = Current().DialogTitle(dialogId);
    return title.isEmpty() ? builtIn : title;
}

} // namespace mui
