// Every shipped translation file covers every string, menu entry and dialog
// control of the program. The program's own menus and dialogs are built
// here and walked; the script scripts/check-translations.sh checks the
// dialogs and popup menus of the other modules from their sources.
// With SV_DUMP_UI=<file> the English texts are written out as a skeleton
// translation (a starting point for a new language).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>

#include "host/Menus.h"
#include "host/OptionPage.h"
#include "config/AppSettings.h"
#include "config/StringTable.h"
#include "fake_host.h"
#include "options/OptionPages.h"
#include "options/OptionsDialog.h"
#include "options/OptionsModule.h"
#include "options/Translation.h"
#include "filepane/FavPage.h"
#include "tools/ToolPage.h"

namespace {

using Item = mui::Translation::Item;

// Linear search by id through one level only; children are not searched, which is what makes menu
// entries and nested popups match by position at their own level. The returned pointer points into
// the list, so it is valid only while that list lives.
const Item* FindItem(const QList<Item>& items, int id)
{
    for (const Item& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Searches the whole subtree, so a command counts as present wherever it sits below the given
// items. It counts only when that entry carries a non-empty name; an entry with the right id and
// an empty or absent name does not.
bool HasCommand(const QList<Item>& items, int id)
{
    for (const Item& item : items)
        if ((item.id == id && item.hasName && !item.name.isEmpty()) || HasCommand(item.children, id))
            return true;
    return false;
}

// Turns a text into the attribute form the translation reader takes back: XML entities for the
// markup characters, then backslash escapes. Ampersands go first so the entities added after them
// are not escaped again, and backslashes are doubled before newlines and tabs become \n and \t, so
// those escapes keep a single backslash; "a&b" followed by a newline becomes "a&amp;b\n".
QString Escape(QString s)
{
    s.replace('&', "&amp;").replace('"', "&quot;").replace('<', "&lt;").replace('>', "&gt;");
    s.replace('\\', "\\\\").replace('\n', "\\n").replace('\t', "\\t");
    return s;
}

// Only buttons, labels and group boxes carry a translatable text here; any other widget gives an
// empty string, which Collect treats as nothing to record.
QString ControlText(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return QString();
}

// The program's built-in interface, gathered once.
struct BuiltIn {
    // Main menu bar; CheckMainMenu and DumpSkeleton read its entries by position.
    QMenuBar bar;
    // The tab and bar popup menus; their object names give the menu ids they are checked against.
    QMenu* tab = nullptr;
    QMenu* barMenu = nullptr;
    // Parent of every action the factory creates and of the two popup menus, so they are deleted
    // with this object.
    QWidget owner;
    // dialog id -> (title, numbered controls with their texts)
    struct Dialog { QString title; QList<QPair<int, QString>> controls; };
    QMap<int, Dialog> dialogs;
    // Built-in strings by id, holding only ids whose built-in text is non-empty.
    QMap<int, QString> strings;

    BuiltIn()
    {
        // Each created action stores its command id in data(), which the checks and the dump read
        // back to find the command in the translation.
        ActionFactory factory = [this](int id, const QString& text) {
            auto* a = new QAction(text, &owner);
            a->setData(id);
            return a;
        };
        BuildMainMenus(&bar, factory);
        tab = BuildTabMenu(&owner, factory);
        barMenu = BuildBarMenu(&owner, factory);
        // Probes every id from 1 to 69999 and keeps only those with a built-in text, so gaps in
        // the numbering are skipped.
        for (int id = 1; id < 70000; ++id) {
            const QString text = BuiltInUiString(id);
            if (!text.isEmpty())
                strings.insert(id, text);
        }
        // The options dialog is built on a fake host so that its pages exist as children to walk;
        // the module object stays alive for the rest of the constructor.
        FakeHost host;
        OptionsModule module(host, nullptr);
        COptionsDialog dialog(host, 0, nullptr);
        // The whole dialog is collected under its own number; controls that sit inside a page are
        // left to that page's own entry.
        Collect(&dialog, COptionsDialog::kDialogId, dialog.windowTitle());
        for (int i = 0; i < dialog.PageCount(); ++i) {
            OptionPage* page = dialog.Page(i);
            // Page object names have the form "page<number>", so dropping the first four
            // characters gives the dialog number, e.g. "page12" gives 12. A name without that
            // prefix, or whose rest is not a positive number (toInt gives 0), is skipped.
            const int id = page->objectName().mid(4).toInt();
            if (page->objectName().startsWith("page") && id > 0)
                Collect(page, id, page->Title());
        }
        // Pages other modules add: the tools, the File pane, the update schedule.
        CToolPage tools({}, {}, nullptr);
        Collect(&tools, CToolPage::kDialogId, tools.Title());
        CFavPage favorites(nullptr);
        Collect(&favorites, CFavPage::kDialogId, favorites.Title());
        CUpdatePage update({}, nullptr);
        Collect(&update, optpage::Update, update.Title());
    }
    // Records the numbered, texted controls below root as one dialog under id, replacing any
    // earlier entry with the same id.
    void Collect(QWidget* root, int id, const QString& title)
    {
        Dialog d;
        d.title = title;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            bool ok = false;
            // Only widgets whose object name is a number are translatable controls; any other name
            // fails the conversion and is skipped.
            const int control = w->objectName().toInt(&ok);
            // Standard buttons (1 to 11) come from dialog 0.
            if (!ok || control <= 11)
                continue;
            // A page's controls belong to the page's own dialog number.
            bool onPage = false;
            // Walks from the widget up to, but not including, root; if the widget or any parent in
            // between is an OptionPage, the widget belongs to that page. Because root itself is
            // excluded, collecting a page keeps its own controls, while collecting the options
            // dialog skips them.
            for (QWidget* up = w; up && up != root; up = up->parentWidget())
                onPage = onPage || qobject_cast<OptionPage*>(up);
            if (onPage)
                continue;
            const QString text = ControlText(w);
            if (!text.isEmpty())
                d.controls.append({control, text});
        }
        dialogs.insert(id, d);
    }
};

// Function-local static: the interface is built on the first call and reused by every later check
// and by the skeleton dump. In this file that first call happens inside the coverage test, after
// its temporary settings are in place.
BuiltIn& Ui()
{
    static BuiltIn ui;
    return ui;
}

// Top-level menu-bar entries are matched by position: the entry at index 1 must be item 1 of menu
// 0 and carry a name. Inside its popup a submenu must be the child item at its own index, while a
// command only has to appear somewhere under the entry, looked up by the id in the action's data.
// Returns one line per gap.
QStringList CheckMainMenu(const mui::Translation& t)
{
    QStringList missing;
    const QList<Item> top = t.Menus().value(0);
    const QList<QAction*> entries = Ui().bar.actions();
    for (int pos = 0; pos < entries.size(); ++pos) {
        const Item* item = FindItem(top, pos);
        if (!item || !item->hasName) {
            missing << QStringLiteral("menu 0 entry %1 (%2)").arg(pos).arg(entries[pos]->text());
            continue;
        }
        const QList<QAction*> popup = entries[pos]->menu()->actions();
        for (int i = 0; i < popup.size(); ++i) {
            QAction* a = popup[i];
            if (a->menu()) {
                const Item* nested = FindItem(item->children, i);
                if (!nested || !nested->hasName)
                    missing << QStringLiteral("menu 0 entry %1 popup %2 (%3)").arg(pos).arg(i).arg(a->text());
                for (QAction* inner : a->menu()->actions()) {
                    const int cmdId = inner->data().toInt();
                    // Only ids from 100 to 56999 are required; separators and actions outside that
                    // range are not checked.
                    if (!inner->isSeparator() && cmdId >= 100 && cmdId < 57000 && !HasCommand(item->children, cmdId))
                        missing << QStringLiteral("menu 0 entry %1 command %2 (%3)").arg(pos).arg(cmdId).arg(inner->text());
                }
            } else if (!a->isSeparator()) {
                const int cmdId = a->data().toInt();
                if (cmdId >= 100 && cmdId < 57000 && !HasCommand(item->children, cmdId))
                    missing << QStringLiteral("menu 0 entry %1 command %2 (%3)").arg(pos).arg(cmdId).arg(a->text());
            }
        }
    }
    // The tab and bar popups are matched by command only, against the menu whose id is the popup's
    // object name; here every non-separator action is required, with no id range.
    for (QMenu* menu : {Ui().tab, Ui().barMenu}) {
        const int id = menu->objectName().toInt();
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && !HasCommand(t.Menus().value(id), a->data().toInt()))
                missing << QStringLiteral("menu %1 command %2 (%3)").arg(id).arg(a->data().toInt()).arg(a->text());
    }
    return missing;
}

// Each collected dialog must exist in the translation and each of its numbered controls must have
// a named item there; the standard buttons and the strings are checked after the dialogs.
QStringList CheckDialogsAndStrings(const mui::Translation& t)
{
    QStringList missing;
    for (auto it = Ui().dialogs.cbegin(); it != Ui().dialogs.cend(); ++it) {
        if (!t.HasDialog(it.key())) {
            missing << QStringLiteral("dialog %1 (%2)").arg(it.key()).arg(it->title);
            continue;
        }
        const auto& entry = t.Dialogs()[it.key()];
        // The options dialog is the one dialog whose translation may leave out the title.
        if (it.key() != COptionsDialog::kDialogId && !entry.hasTitle)
            missing << QStringLiteral("dialog %1 title (%2)").arg(it.key()).arg(it->title);
        for (const auto& control : it->controls) {
            const Item* item = FindItem(entry.items, control.first);
            if (!item || !item->hasName)
                missing << QStringLiteral("dialog %1 control %2 (%3)").arg(it.key()).arg(control.first).arg(control.second);
        }
    }
    // Buttons 1 to 11 are required in dialog 0 of every translation, since Collect never records
    // them for any single dialog.
    for (int button = 1; button <= 11; ++button) {
        const Item* item = FindItem(t.Dialogs().value(0).items, button);
        if (!item || !item->hasName)
            missing << QStringLiteral("dialog 0 standard button %1").arg(button);
    }
    // A string counts as present when its id is in the translation at all, even if its text there
    // is empty; the report shows at most the first 40 characters of the English text.
    for (auto it = Ui().strings.cbegin(); it != Ui().strings.cend(); ++it)
        if (!t.Strings().contains(it.key()))
            missing << QStringLiteral("string %1 (%2)").arg(it.key()).arg(it.value().left(40));
    return missing;
}

// Writes the built-in texts in the layout the reader parses, with menus, dialogs and strings in
// the order the checks walk them. If the file cannot be opened, nothing is written and no error is
// raised.
void DumpSkeleton(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    // The language id is fixed in the header; a new translation replaces it.
    QString x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Scrivlet>\n <mui langid=\"1033\">\n  <menugroup>\n   <menu id=\"0\">\n";
    const QList<QAction*> entries = Ui().bar.actions();
    for (int pos = 0; pos < entries.size(); ++pos) {
        x += QStringLiteral("    <item id=\"%1\" name=\"%2\">\n").arg(pos).arg(Escape(entries[pos]->text()));
        const QList<QAction*> popup = entries[pos]->menu()->actions();
        for (int i = 0; i < popup.size(); ++i) {
            QAction* a = popup[i];
            if (a->menu()) {
                x += QStringLiteral("     <item id=\"%1\" name=\"%2\">\n").arg(i).arg(Escape(a->text()));
                // Submenu commands at 57000 and above are left out, matching the upper bound
                // CheckMainMenu applies; there is no lower bound here.
                for (QAction* inner : a->menu()->actions())
                    if (!inner->isSeparator() && inner->data().toInt() < 57000)
                        x += QStringLiteral("      <item id=\"%1\" name=\"%2\"/>\n").arg(inner->data().toInt()).arg(Escape(inner->text()));
                x += "     </item>\n";
            } else if (!a->isSeparator()) {
                x += QStringLiteral("     <item id=\"%1\" name=\"%2\"/>\n").arg(a->data().toInt()).arg(Escape(a->text()));
            }
        }
        x += "    </item>\n";
    }
    x += "   </menu>\n";
    for (QMenu* menu : {Ui().tab, Ui().barMenu}) {
        // The popup's object name is written as its menu id, the same id CheckMainMenu reads.
        x += QStringLiteral("   <menu id=\"%1\">\n").arg(menu->objectName());
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                x += QStringLiteral("    <item id=\"%1\" name=\"%2\"/>\n").arg(a->data().toInt()).arg(Escape(a->text()));
        x += "   </menu>\n";
    }
    x += "  </menugroup>\n  <dialoggroup>\n";
    for (auto it = Ui().dialogs.cbegin(); it != Ui().dialogs.cend(); ++it) {
        x += QStringLiteral("   <dialog id=\"%1\" name=\"%2\">\n").arg(it.key()).arg(Escape(it->title));
        for (const auto& c : it->controls)
            x += QStringLiteral("    <item id=\"%1\" name=\"%2\"/>\n").arg(c.first).arg(Escape(c.second));
        x += "   </dialog>\n";
    }
    x += "  </dialoggroup>\n  <stringgroup>\n";
    for (auto it = Ui().strings.cbegin(); it != Ui().strings.cend(); ++it)
        x += QStringLiteral("   <item id=\"%1\" name=\"%2\"/>\n").arg(it.key()).arg(Escape(it.value()));
    x += "  </stringgroup>\n </mui>\n</Scrivlet>\n";
    f.write(x.toUtf8());
}

TEST(TranslationCoverage, ShippedFilesCoverTheInterface)
{
    // Settings live in a temporary folder for the length of the test, so loading translations
    // cannot touch the user's settings.
    QTemporaryDir dir;
    AppSettings settings(dir.path());
    ScopedSettings scoped(settings);
    // The dump comes before the checks, so the skeleton is written even when a translation is
    // incomplete.
    if (qEnvironmentVariableIsSet("SV_DUMP_UI"))
        DumpSkeleton(qEnvironmentVariable("SV_DUMP_UI"));
    const QString folder = QStringLiteral(SV_SOURCE_DIR "/data/language");
    const QStringList files = mui::TranslationFiles(folder);
    // An empty language folder stops the test instead of passing with nothing checked.
    ASSERT_GE(files.size(), 1) << "no translation shipped";
    for (const QString& name : files) {
        mui::Translation t;
        ASSERT_TRUE(t.LoadFile(folder + '/' + name)) << name.toStdString();
        EXPECT_NE(t.LanguageId(), 0) << name.toStdString();
        // Both checks collect their gaps instead of stopping, so one failure lists everything the
        // file lacks.
        const QStringList missing = CheckMainMenu(t) + CheckDialogsAndStrings(t);
        EXPECT_TRUE(missing.isEmpty()) << name.toStdString() << " lacks:\n  "
                                       << missing.join("\n  ").toStdString();
    }
}

TEST(TranslationCoverage, OtherModulesDialogsAndMenus)
{
    QProcess script;
    // Merged channels put the script's error output into the failure message along with its normal
    // output.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start("bash", {QStringLiteral(SV_SOURCE_DIR "/scripts/check-translations.sh")});
    // Gives the script two minutes; a script that does not finish fails the test rather than
    // hanging it.
    ASSERT_TRUE(script.waitForFinished(120000));
    EXPECT_EQ(script.exitCode(), 0) << script.readAll().toStdString();
}

} // namespace
