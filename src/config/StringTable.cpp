/*
 * Looks up user-interface strings by number. A string registered at run time wins over the
 * built-in table, and LoadUiString then passes the result through a translator if one is
 * installed. The table is built once on first use, and registrations are guarded by a read-write
 * lock. Menus and dialogs go through their own translator callbacks, which do nothing while unset.
 * Command strings hold help text and tool tip on either side of the first newline, and FormatUi
 * fills "%s" and "%d" slots in order.
 */
#include "config/StringTable.h"
#include <QHash>
#include <QReadWriteLock>

namespace {

// One built-in string, as UTF-8 text under its id.
struct Entry { int id; const char* text; };

// Messages and labels by number. The command strings ("status-bar
// help\ntool tip", number = command id) are added by the commands'
// registrations (SetBuiltInUiString).
const Entry kStrings[] = {
    {1, "Scrivlet"},
    {1000, "File"},
    {1001, "Find Result 1"},
    {1002, "Find Result 2"},
    {1003, "Symbol"},
    {1004, "Command"},
    {1005, "Template"},
    {1010, "Save"},
    {1011, "Do you want to save changes to these modified items?"},
    {1012, "Yes"},
    {1013, "No"},
    {1014, "Cancel"},
    {1015, "Name"},
    {1016, "Description"},
    {1017, "Last Modified"},
    {1033, "All Files (*.*)|*.*|"},
    {1034, "Open file failure.\n%s\n\n%s"},
    {1036, "Save file failure.\n%s\n\n%s"},
    {1038, "Tag"},
    {1039, "Class"},
    {1040, "Line"},
    {1043, "https://scrivlet.org/feedback"},
    {1045, "File '%s' doesn't exist."},
    {1047, "New"},
    {1050, "Save changes to: %s?"},
    {1051, "https://scrivlet.org/"},
    {1052, "Change Font/Color..."},
    {1053, "Organize Favorites.."},
    {1055, "No documentation search address is configured."},
    {1057, "The shortcut already used by:' %s', please input other."},
    {1058, "Maximum support %d shortcut items."},
    {1060, "Add Template"},
    {1066, "%s\n\nThe file has been modified outside of this application. Do you want to reload it?"},
    {1067, "Need restart scrivlet"},
    {1068, "The updater could not be started: %s"},
    {1070, "A program is running in the Command pane; the tool's command is not typed into it.\n\n%s\n\nRun the tool as a process of its own instead?"},
    {1071, "A program is running in the Command pane: nothing was typed into it."},
    {1450, "Error %s of %s: %s"},
    {1451, "The last tool run named no files and lines."},
    {1452, "No such file: %s"},
    {1453, "A program is running in the Command pane: the output of \"%s\" is shown there when it ends."},
    {1454, "[Output of \"%s\", held while a program ran in the Command pane]"},
    {1300, "Scrivlet did not end normally last time. Unsaved changes were kept for the documents listed below.\n\nRestore them? They open as modified documents."},
    {1301, "(untitled)"},
    {1302, "The document holds characters that the ANSI code page (%s) cannot represent; saved in it they would become \"?\".\n\nSave it as UTF-8 instead? Cancel leaves the file as it is."},
    {1303, "The session file %s was not read: %s"},
    {1304, "A recovery copy was not read: %s: %s"},
    {1305, "%s\n\nThe document has unsaved changes. Reload it from disk and discard them?"},
    {1400, "Language Server"},
    {1401, "Problems"},
    {1402, "References"},
    {1403, "File"},
    {1404, "Line"},
    {1405, "Message"},
    {1406, "Text"},
    {1407, "The language server %s stopped %d times within a minute; it is not started again."},
    {1408, "The language server %s stopped; starting it again."},
    {1409, "No definition found."},
    {1410, "No references found."},
    {1411, "Rename Symbol"},
    {1412, "&New name:"},
    {1413, "Renamed in %s files."},
    {1414, "Rename failed: %s"},
    {1415, "No problems reported for this document."},
    {1416, "Language Servers"},
    {1417, "Files"},
    {1418, "Command"},
    {1419, "Installed"},
    {1420, "not installed"},
    {1421, "Language servers named by the \"lsp.command.\" keys of the properties files. A file whose server is not installed is edited as usual."},
    {1422, "No language server for this document."},
    {1423, "Asking the language server..."},
    {1424, "Not changed (the file changed meanwhile, is read-only or could not be written): %s"},
    {1425, "%s (first %s of %s)"},
    {1426, "Go to &Definition"},
    {1427, "Go to De&claration"},
    {1428, "Find &References"},
    {1429, "Show Symbol &Information"},
    {1430, "Complete from &Language Server"},
    {1431, "&Rename Symbol..."},
    {1432, "&Format Document"},
    {1433, "Format &Selection"},
    {1434, "&Next Problem"},
    {1435, "&Previous Problem"},
    {1436, "Pro&blems"},
    {1437, "&Language Server"},
    {1438, "Colours of the marks in the text"},
    {1439, "&Errors:"},
    {1440, "&Warnings:"},
    {1441, "&Information and hints:"},
    {1306, "%s\n\nThe file has been modified outside of this application, and the document has unsaved changes. Reload it and discard them?"},
    {1320, "Loading %s: %s of %s MB"},
    {1321, "Cancel"},
    {1322, "%s\n\nis %s MB: larger than the 50 MB the editor opens as text unless asked, and it looks like text. Open it as text? It loads in the background, without syntax highlighting above the size set for that.\n\nNo opens it in the hex view."},
    {1323, "The document is still loading: it cannot be saved or reloaded until it is complete."},
    {1324, "%s\n\nholds a line of %s MB. The text view lays out a whole line to show any part of it, which takes several seconds per megabyte while the window does not answer.\n\nOpen it in the hex view?"},
    {1325, "The file grew while it was read: its first %s bytes were loaded."},
    {1326, "The file shrank while it was read: %s of %s bytes were loaded."},
};

// Built on the first call from a function-local static, so it is never filled twice. It is only
// read afterwards, so lookups need no lock. An unknown id gives an empty QString through value().
const QHash<int, QString>& Table()
{
    static const QHash<int, QString> table = [] {
        QHash<int, QString> t;
        for (const Entry& e : kStrings)
            t.insert(e.id, QString::fromUtf8(e.text));
        return t;
    }();
    return table;
}

// Empty until SetUiStringTranslator installs one. Callers test it before calling it.
UiStringTranslator& Translator()
{
    static UiStringTranslator translator;
    return translator;
}

} // namespace

// The address is a fixed literal outside both tables, so neither registrations nor translators
// change it.
QString DonationAddress()
{
    return QStringLiteral("https://scrivlet.org/donate");
}

namespace {
// Function-local statics exist from their first call. Registrations made while other files
// initialise therefore find the lock and the map ready, whatever the order of initialisation.
QReadWriteLock& AddedLock()
{
    static QReadWriteLock lock;
    return lock;
}
QHash<int, QString>& Added()
{
    static QHash<int, QString> added;
    return added;
}
} // namespace

// Registering an id again replaces its earlier text.
void SetBuiltInUiString(int id, const QString& text)
{
    QWriteLocker lock(&AddedLock());
    Added().insert(id, text);
}

// The read lock is held only for the registered map. It is released before the immutable built-in
// table is read.
QString BuiltInUiString(int id)
{
    {
        QReadLocker lock(&AddedLock());
        auto it = Added().constFind(id);
        if (it != Added().constEnd())
            return *it;
    }
    return Table().value(id);
}

// The translator receives the id and the untranslated text, and its answer is returned as it is,
// even when empty.
QString LoadUiString(int id)
{
    QString text = BuiltInUiString(id);
    if (Translator())
        return Translator()(id, text);
    return text;
}

void SetUiStringTranslator(UiStringTranslator translator)
{
    Translator() = std::move(translator);
}

// Unlike LoadUiString, this neither reads the tables nor accepts an empty translation. For
// example, a translator answering "" for id 5 gives back builtIn decoded from UTF-8.
QString TranslatedUiString(int id, const char* builtIn)
{
    const QString text = QString::fromUtf8(builtIn);
    if (!Translator())
        return text;
    const QString translated = Translator()(id, text);
    return translated.isEmpty() ? text : translated;
}

namespace {
MenuTranslator& MenuTranslation()
{
    static MenuTranslator translator;
    return translator;
}
DialogTranslator& DialogTranslation()
{
    static DialogTranslator translator;
    return translator;
}
} // namespace

// Both callbacks are replaced together. Passing empty ones turns menu and dialog translation off.
void SetUiTranslators(MenuTranslator menus, DialogTranslator dialogs)
{
    MenuTranslation() = std::move(menus);
    DialogTranslation() = std::move(dialogs);
}

void TranslateMenu(QMenu* menu, int menuId)
{
    if (MenuTranslation())
        MenuTranslation()(menu, menuId);
}

void TranslateDialog(QWidget* dialog, int dialogId)
{
    if (DialogTranslation())
        DialogTranslation()(dialog, dialogId);
}

// Text before the first newline, or the whole string when there is none. For example, "Save\nSave
// the file" gives "Save".
QString CommandHelpText(int id)
{
    QString s = LoadUiString(id);
    int nl = s.indexOf('\n');
    return nl < 0 ? s : s.left(nl);
}

// Text after the first newline, cut to 80 UTF-16 units. It is empty when the string holds no
// newline.
QString CommandToolTip(int id)
{
    QString s = LoadUiString(id);
    int nl = s.indexOf('\n');
    return nl < 0 ? QString() : s.mid(nl + 1).left(80);
}

// Each "%s" or "%d" takes the next argument, whatever its letter. Slots beyond the list become
// empty, so "Error %s of %s: %s" with {"2", "5"} gives "Error 2 of 5: ". "%%" becomes "%", while
// any other "%" (including one at the very end) is copied unchanged.
QString FormatUi(const QString& pattern, const QStringList& args)
{
    QString out;
    int next = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        // The bound check keeps pattern[i + 1] inside the string when "%" is the last character.
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            QChar c = pattern[i + 1];
            if (c == 's' || c == 'd') {
                out += next < args.size() ? args[next] : QString();
                ++next;
                ++i;
                continue;
            }
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}
