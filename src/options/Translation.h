#pragma once
// User-interface translation files: an XML document "Scrivlet" / "mui" with
// three groups (menus, dialogs, strings) whose "name" texts replace the
// built-in English ones by resource number. One file is chosen at start-up
// (setting "MUI" in EDITOR, or the file whose "langid" matches the system
// language) and stays loaded until exit; it is never reloaded while running.
//
// Interface thread only. Every lookup degrades to "no translation": a file
// that does not parse, a missing entry or a malformed "id" leaves the
// built-in text in place.
#include <QByteArray>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>

class QMenu;
class QMenuBar;
class QWidget;

namespace mui {

// Windows code page for the encoding named in the XML declaration; 0 for
// a name that is not in the table (the caller uses the system code page).
int CodePageForEncoding(const QString& name);

// Backslash escapes of "name" texts: \n line feed, \t tab, \\ backslash;
// any other backslash stays as it is.
QString Unescape(const QString& text);

// The platform language identifier (LCID) of the user's locale, e.g. 1031
// for German (Germany), 2052 for Chinese (PRC); 1033 when unknown.
int SystemLanguageId();

// The "langid" of a translation read from the beginning of its file: the
// root "Scrivlet" whose first child element is "mui". `known` is false when
// the beginning does not settle it (the caller then parses the whole file);
// true with 0 when the root is not "Scrivlet".
int HeaderLanguageId(const QByteArray& head, bool* known);

// The "*.xml" names of `folder`, skipping names beginning with ".", sorted.
QStringList TranslationFiles(const QString& folder);

class Translation {
public:
    // Parses XML text. False (and nothing loaded) when it does not parse or
    // lacks the "Scrivlet" root with a "mui" child.
    bool LoadText(const QByteArray& xml);
    bool LoadFile(const QString& path);
    bool IsLoaded() const { return loaded; }
    int LanguageId() const { return langId; }
    int CodePage() const { return codePage; }

    // The string's translation; `found` false when the file has none.
    QString String(int id, bool* found = nullptr) const;
    // The dialog's "name", empty when none.
    QString DialogTitle(int dialogId) const;
    bool HasDialog(int dialogId) const { return dialogs.contains(dialogId); }
    bool HasMenu(int menuId) const { return menus.contains(menuId); }

    // Gives every control of `dialog` whose objectName is a listed id its
    // text, the standard buttons (objectName "1" to "11") their texts, and
    // the window its title when the entry has one.
    void TranslateDialog(QWidget* dialog, int dialogId) const;
    // Renames the entries of a popup menu by command id (QAction data).
    void TranslateMenu(QMenu* menu, int menuId) const;
    // The main menu bar (menu 0): top-level entries by position, their
    // popups by position (id below 100) or command (id 100 and above).
    void TranslateMenuBar(QMenuBar* bar) const;

    struct Item {
        int id = 0;
        QString name;
        bool hasName = false;
        QList<Item> children;
    };
    struct Dialog {
        QString title;
        bool hasTitle = false;
        QList<Item> items;
    };

    // Everything read, for checks of a file's coverage.
    const QHash<int, QString>& Strings() const { return strings; }
    const QHash<int, Dialog>& Dialogs() const { return dialogs; }
    const QHash<int, QList<Item>>& Menus() const { return menus; }

private:
    bool loaded = false;
    int langId = 0;
    int codePage = 0;
    QHash<int, QString> strings;
    QHash<int, Dialog> dialogs;
    QHash<int, QList<Item>> menus;
};

// The process-wide translation (empty until Install).
const Translation& Current();

// Start-up choice: reads "MUI", chooses by the system language when it is
// empty (writing the choice), loads the file from the language folder and
// installs the string, menu and dialog translators. Returns whether a
// translation is in use.
bool InstallFromSettings();
// Installs `translation` as the process-wide one (tests use it directly).
void Install(std::unique_ptr<Translation> translation);
// Removes the translators again (tests).
void Uninstall();

// Loads Qt's own translation ("qtbase_<language>.qm" from Qt's translations
// folder) for the language `langId` names, so the standard dialogs (file,
// folder and colour choosers), the buttons of message boxes and the context
// menus of text fields speak the interface language too. Texts Qt's file
// lacks are taken from the interface translation (string ids 2500-2506),
// and the language becomes the default locale. Replaces the one loaded
// before; false (and nothing installed) when Qt ships no file for it.
bool InstallQtTranslation(int langId);

// The locale a language identifier stands for ("de", "zh_CN"); the C locale
// for an identifier this table does not know.
QLocale LocaleForLanguageId(int langId);

// The page and dialog titles: the translation's dialog "name", else `builtIn`.
QString DialogTitle(int dialogId, const QString& builtIn);

} // namespace mui
