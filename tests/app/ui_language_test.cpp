// The interface in every shipped language: the frame is started with each
// translation file (and once in English), every pane, menu and dialog the
// test can reach is opened, and each visible text (labels, buttons, group
// titles, menu items, tab texts, tooltips, window titles, column headers) is
// gathered. A text of a translated run that is one of the English run's texts
// is an English original left in the translated interface, unless it is a
// name that stays the same in every language (file names, "UTF-8", "HTML").
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QColorDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMap>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "app/MainFrame.h"
#include "app/Modules.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "host/LazyPane.h"
#include "editor/TextView.h"
#include "host/AppDialogs.h"
#include "host/FrameHost.h"
#include "options/Translation.h"
#include "platform/Paths.h"
#include "options/ColorButton.h"
#include "templates/TemplateDialogs.h"
#include "templates/TemplateStore.h"
#include "tools/CmdView.h"

namespace {

// A text as it reads on the screen: without accelerator marks, the shortcut
// column of a menu item, a trailing colon or ellipsis.
QString Plain(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        text = text.left(tab);
    if (Qt::mightBeRichText(text))
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.trimmed();
}

// Names that read the same in every language.
bool IsName(const QString& text)
{
    static const QRegularExpression acronym(QStringLiteral("^[A-Z0-9][A-Z0-9 +\\-/#._()]*$"));
    static const QRegularExpression fileOrPath(QStringLiteral("^[^ ]*[./][^ ]*$"));
    static const QRegularExpression noWord(QStringLiteral("^[^A-Za-z]*([A-Za-z][^A-Za-z]*)?$"));
    static const QStringList names = {
        QStringLiteral("Scrivlet"), QStringLiteral("LaTeX"), QStringLiteral("Unicode"),
        QStringLiteral("Unicode Big Endian"), QStringLiteral("UTF-8 NO BOM"),
        QStringLiteral("Monospace"), QStringLiteral("EditorConfig"),
    };
    static const QRegularExpression version(QStringLiteral("^Scrivlet [0-9.]+$"));
    static const QRegularExpression macro(QStringLiteral("^\\$\\([A-Z_0-9()]+\\)$"));   // $(FILE_EXT)
    if (macro.match(text).hasMatch())
        return true;
    if (version.match(text).hasMatch())
        return true;
    return acronym.match(text).hasMatch() || fileOrPath.match(text).hasMatch() || noWord.match(text).hasMatch()
           || names.contains(text);
}

// Words a translation rightly leaves as they are in English.
bool SameInLanguage(int langId, const QString& text)
{
    static const QStringList german = {
        QStringLiteral("Name"), QStringLiteral("Tag"), QStringLiteral("Filter"), QStringLiteral("OK"),
        QStringLiteral("Hex"), QStringLiteral("Details"), QStringLiteral("Symbol"), QStringLiteral("Format"),
        QStringLiteral("Position"), QStringLiteral("Start"), QStringLiteral("Status"), QStringLiteral("Text"),
        QStringLiteral("Gold"), QStringLiteral("Indigo"), QStringLiteral("Orange"), QStringLiteral("Tests"),
    };
    static const QRegularExpression bytes(QStringLiteral("^[0-9'.,]+ Bytes$"));
    return (langId == 1031 || langId == 3079 || langId == 2055)
           && (german.contains(text) || bytes.match(text).hasMatch());
}

// The accelerator letter of a text ("&File" gives F), lower-cased; none
// for "&&" or a text without a mark.
QChar Accelerator(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i)
        if (text[i] == QLatin1Char('&')) {
            if (text[i + 1] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            return text[i + 1].toLower();
        }
    return QChar();
}

// Texts of one dialog or one menu level that share an accelerator letter:
// the key then reaches only one of them, or cycles through them.
QStringList SharedAccelerators(const QStringList& texts, const QString& where)
{
    QMap<QChar, QStringList> byKey;
    for (const QString& t : texts) {
        const QChar key = Accelerator(t);
        if (!key.isNull() && !key.isSpace())
            byKey[key] << t;
    }
    QStringList problems;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it.value().size() > 1)
            problems << QStringLiteral("%1: \"%2\" in %3").arg(it.key(), it.value().join(QStringLiteral("\", \"")), where);
    return problems;
}

struct Seen {
    QString text;
    QString where;
};

class Gatherer {
public:
    QList<Seen> seen;
    // Texts cut short or controls pushed out of view by the default layout.
    QStringList layoutProblems;
    // Accelerator letters given twice in one dialog or menu level.
    QStringList acceleratorProblems;

    void Add(const QString& raw, const QString& where)
    {
        const QString text = Plain(raw);
        if (!text.isEmpty())
            seen.append({text, where});
    }

    void Menu(QMenu* menu, const QString& where)
    {
        if (!menu)
            return;
        emit menu->aboutToShow();
        Add(menu->title(), where);
        // A document window's system menu is Qt's, worded by Qt's translation.
        if (!qobject_cast<QMdiSubWindow*>(menu->parentWidget())) {
            QStringList level;
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->isVisible())
                    level << a->text();
            acceleratorProblems << SharedAccelerators(level, where);
        }
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            Add(a->text(), where + " > " + Plain(a->text()));
            if (a->menu() && a->menu() != menu)
                Menu(a->menu(), where + " > " + Plain(a->text()));
        }
    }

    void Widget(QWidget* root, const QString& where)
    {
        if (!root)
            return;
        QList<QWidget*> all = root->findChildren<QWidget*>();
        all.prepend(root);
        // The accelerators a dialog's shown controls answer to (Qt's own
        // file and colour dialogs are worded by Qt's translation).
        if (qobject_cast<QDialog*>(root) && !qobject_cast<QFileDialog*>(root) && !qobject_cast<QColorDialog*>(root)) {
            QStringList keys;
            for (QWidget* w : all) {
                if (!w->isVisibleTo(root) && w != root)
                    continue;
                if (auto* b = qobject_cast<QAbstractButton*>(w))
                    keys << b->text();
                else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
                    keys << l->text();
                else if (auto* g = qobject_cast<QGroupBox*>(w))
                    keys << g->title();
                else if (auto* t = qobject_cast<QTabBar*>(w))
                    for (int i = 0; i < t->count(); ++i)
                        if (t->isTabVisible(i))
                            keys << t->tabText(i);
            }
            acceleratorProblems << SharedAccelerators(keys, where);
        }
        for (QWidget* w : all) {
            // What a page, stack or tab keeps hidden is gathered when it is shown.
            if (w != root && !qobject_cast<QMenu*>(w) && !w->isVisibleTo(root))
                continue;
            const QString at = where + " / " + (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                           : w->objectName());
            if (w->isWindow() || qobject_cast<QDockWidget*>(w))
                Add(w->windowTitle(), at + " (title)");
            Add(w->toolTip(), at + " (tooltip)");
            if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                // A tool button showing only its icon shows its tooltip.
                auto* tb = qobject_cast<QToolButton*>(w);
                if (!tb || tb->toolButtonStyle() != Qt::ToolButtonIconOnly || b->icon().isNull())
                    Add(b->text(), at);
            } else if (auto* l = qobject_cast<QLabel*>(w)) {
                Add(l->text(), at);
            } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
                Add(g->title(), at);
            } else if (auto* t = qobject_cast<QTabBar*>(w)) {
                for (int i = 0; i < t->count(); ++i) {
                    Add(t->tabText(i), at + " tab");
                    Add(t->tabToolTip(i), at + " tab tooltip");
                }
            } else if (auto* report = qobject_cast<QPlainTextEdit*>(w); report && report->isReadOnly()) {
                // A report's labels: each line up to its tab.
                for (const QString& line : report->toPlainText().split(QLatin1Char('\n')))
                    Add(line.section(QLatin1Char('\t'), 0, 0), at + " line");
            } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                Add(e->placeholderText(), at + " (placeholder)");
            } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
                if (h->model() && !h->isHidden())
                    for (int i = 0; i < h->count(); ++i)
                        Add(h->model()->headerData(i, h->orientation()).toString(), at + " header");
            } else if (auto* m = qobject_cast<QMenu*>(w)) {
                Menu(m, at);
            }
            for (QAction* a : w->actions())
                if (!a->isSeparator() && !qobject_cast<QMenu*>(w)) {
                    Add(a->toolTip(), at + " action tooltip");
                    if (a->menu())
                        Menu(a->menu(), at + " > " + Plain(a->text()));
                }
        }
    }
};

// Runs the event loop until `done` holds or `ms` milliseconds have passed.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs `open`, which shows a modal dialog or menu, and gathers that window
// before closing it.
void GatherModal(Gatherer& g, const QString& where, const std::function<void()>& open,
                 const std::function<void(QWidget*)>& inside = {})
{
    bool done = false;
    std::function<void()> poll;
    int tries = 0;
    poll = [&] {
        QWidget* w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeModalWidget();
        if (!w && ++tries < 50) {
            QTimer::singleShot(20, poll);
            return;
        }
        if (w) {
            if (inside)
                inside(w);
            g.Widget(w, where);
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        }
        done = true;
    };
    QTimer::singleShot(0, poll);
    open();
    for (int i = 0; i < 100 && !done; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    Settle();
}

// Starts the frame with the current translation and gathers everything it
// can reach.
Gatherer Walk(const QString& dataDir)
{
    Gatherer g;
    std::vector<QString> messages;
    ui::messageHook = [&](QMessageBox::Icon, const QString&, const QString& text, QMessageBox::StandardButtons) {
        messages.push_back(text);
        return QMessageBox::No;
    };
    // The first-run database: the shipped tools and templates, as built from
    // the SQL text (the copy beside the program is changed by every run of
    // the build tree's editor that edits its tools).
    QFile::copy(QStringLiteral(SV_BIN_DIR "/../db/scrivlet.db"), dataDir + "/scrivlet.db");
    QFile::setPermissions(dataDir + "/scrivlet.db", QFile::ReadOwner | QFile::WriteOwner);
    paths::OverrideProgramDir(dataDir);
    auto* frame = new CMainFrame();
    CreateModules(frame->Host(), frame);
    frame->RestoreLayout();   // the first-run layout: no stored sizes
    frame->resize(1000, 700);
    frame->show();
    FrameHost& host = frame->Host();
    QFile sample(dataDir + "/sample.cpp");
    sample.open(QIODevice::WriteOnly);
    sample.write("int main()\n{\n    return 0;\n}\n");
    sample.close();
    // An untitled document shows its name in the tab and the title.
    host.NewDocument();
    host.OpenFile(dataDir + "/sample.cpp");
    for (int pane : {cmd::PaneFile, cmd::PaneTemplate, cmd::PaneSymbol, cmd::PaneCommand, cmd::PaneFind1,
                     cmd::PaneFind2})
        host.ShowPane(pane, false);
    Settle();
    // The left pane group's tabs show their whole labels, and the File
    // pane's toolbar has no overflow button.
    if (auto* group = frame->findChild<QDockWidget*>(QStringLiteral("mainPaneGroup")))
        if (QTabBar* bar = group->findChild<QTabBar*>()) {
            // The bar's size hint is the width of the whole labels; what the
            // tabs get is less when a label is elided.
            int shown = 0;
            QStringList labels;
            for (int i = 0; i < bar->count(); ++i) {
                shown += bar->tabRect(i).width();
                labels << bar->tabText(i);
            }
            if (shown < bar->sizeHint().width())
                g.layoutProblems << QStringLiteral("tabs \"%1\" cut short (%2 of %3 pixels)")
                                        .arg(labels.join(QStringLiteral(", ")))
                                        .arg(shown)
                                        .arg(bar->sizeHint().width());
        }
    if (QWidget* filePane = host.PaneWidget(cmd::PaneFile))
        for (QToolButton* more : filePane->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            if (more->isVisible())
                g.layoutProblems << QStringLiteral("the File pane's toolbar overflows");
    g.Widget(frame, "frame");
    for (int pane : {cmd::PaneFile, cmd::PaneTemplate, cmd::PaneSymbol, cmd::PaneCommand, cmd::PaneFind1,
                     cmd::PaneFind2}) {
        host.ShowPane(pane, false);
        Settle();
        g.Widget(frame, "pane " + QString::number(pane));
    }
    if (frame->menuBar()) {
        QStringList top;
        for (QAction* a : frame->menuBar()->actions())
            if (a->isVisible())
                top << a->text();
        g.acceleratorProblems << SharedAccelerators(top, QStringLiteral("the menu bar"));
        for (QAction* a : frame->menuBar()->actions())
            g.Menu(a->menu(), "menu " + Plain(a->text()));
    }

    // The templates of every group the first-run database ships; names
    // written as code ("if else", "unique_ptr") are the same in every
    // language, the others are words.
    if (QWidget* pane = host.PaneWidget(cmd::PaneTemplate)) {
        host.ShowPane(cmd::PaneTemplate, false);
        Settle();
        auto* groups = pane->findChild<QComboBox*>(QStringLiteral("templateGroups"));
        auto* list = pane->findChild<QListWidget*>(QStringLiteral("templateList"));
        for (int i = 0; groups && list && i < groups->count(); ++i) {
            groups->setCurrentIndex(i);
            Settle();
            for (int row = 0; row < list->count(); ++row)
                if (list->item(row)->text().contains(QRegularExpression(QStringLiteral("[A-Z]"))))
                    g.Add(list->item(row)->text(), "template " + groups->itemText(i));
        }
    }

    // The Command pane's own notices: a shell that ends and the one started
    // after it, and what ".about" prints.
    if (auto* holder = dynamic_cast<LazyPane*>(host.PaneWidget(cmd::PaneCommand)))
        holder->Ensure();
    if (auto* term = host.PaneWidget(cmd::PaneCommand)->findChild<CCmdView*>()) {
        const auto notices = [term] {
            QStringList lines;
            for (const QString& line : term->ScreenText().split(QLatin1Char('\n')))
                if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
                    lines << line;
            return lines;
        };
        if (WaitFor([term] { return term->IsShellRunning(); }, 10000) && term->TypeCommandLine(QStringLiteral("exit"))
            && WaitFor([&] { return !notices().isEmpty(); }, 10000)) {
            for (const QString& line : notices())
                g.Add(line, "command pane notice");
            if (WaitFor([term] { return term->IsShellRunning(); }, 10000)) {
                QTest::qWait(300);
                term->TypeCommandLine(QStringLiteral(".about"));
                WaitFor([term] { return term->ScreenText().contains(QStringLiteral("Scrivlet ") + SCRIVLET_VERSION_STR); }, 10000);
                Settle();
                const QStringList lines = term->ScreenText().split(QLatin1Char('\n'));
                for (int i = 0; i < lines.size(); ++i)
                    if (lines[i].startsWith(QStringLiteral("Scrivlet ") + SCRIVLET_VERSION_STR)) {
                        g.Add(lines[i].section(QStringLiteral(" - "), 1), "command pane .about");
                        g.Add(lines.value(i + 1), "command pane .about");
                    }
            }
        } else {
            g.layoutProblems << QStringLiteral("the Command pane's shell did not end and start again");
        }
    }

    // Modeless dialogs, with the modern and then the old regular-expression
    // syntax (whose insertion menus differ).
    for (const bool classic : {false, true}) {
    if (classic)
        Settings().findOptions.flags |= findflag::ClassicRegex;
    for (int command : {cmd::SearchFind, cmd::SearchReplace, cmd::SearchFindInFiles}) {
        const QWidgetList before = QApplication::topLevelWidgets();
        host.RunCommand(command);
        Settle();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->isVisible() && qobject_cast<QDialog*>(w)) {
                g.Widget(w, "dialog " + QString::number(command));
                // A search for a text the document does not hold says so.
                if (auto* what = w->findChild<QComboBox*>(QStringLiteral("findWhat")))
                    what->setEditText(QStringLiteral("no such text"));
                if (auto* find = w->findChild<QAbstractButton*>(QStringLiteral("find")); find && command != cmd::SearchFindInFiles)
                    find->click();
                // The regular-expression menus.
                for (QMenu* m : w->findChildren<QMenu*>())
                    g.Menu(m, "dialog " + QString::number(command) + " menu");
                w->close();
            }
        Settle();
    }
    }
    Settings().findOptions.flags &= ~uint32_t(findflag::ClassicRegex);

    // Modal dialogs.
    for (int command : {cmd::SearchGoTo, cmd::SearchSymbol, cmd::HelpAbout})
        GatherModal(g, "dialog " + QString::number(command), [&] { host.RunCommand(command); });
    // The file properties report, once its digests are in.
    GatherModal(g, "file properties", [&] { host.RunCommand(cmd::FileProperties); }, [](QWidget* dialog) {
        if (auto* report = dialog->findChild<QPlainTextEdit*>())
            WaitFor([report] { return report->toPlainText().contains(QStringLiteral("SHA256")); }, 5000);
    });

    // Qt's own file and colour choosers, as the Open and colour buttons show
    // them: a folder's type in the file list comes from Qt's translation.
    {
        QDir(dataDir).mkpath(QStringLiteral("folder"));
        QFileDialog files(frame, QString(), dataDir);
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setViewMode(QFileDialog::Detail);
        files.show();
        if (auto* model = files.findChild<QFileSystemModel*>()) {
            const QModelIndex root = model->index(dataDir);
            WaitFor([&] {
                for (int row = 0; row < model->rowCount(root); ++row)
                    if (model->isDir(model->index(row, 0, root)) && !model->index(row, 2, root).data().toString().isEmpty())
                        return true;
                return false;
            }, 5000);
            for (int row = 0; row < model->rowCount(root); ++row)
                if (model->isDir(model->index(row, 0, root)))
                    g.Add(model->index(row, 2, root).data().toString(), "file dialog type of a folder");
        }
        g.Widget(&files, "file dialog");
        files.close();
        QColorDialog colours(frame);
        colours.setOption(QColorDialog::DontUseNativeDialog);
        colours.show();
        Settle();
        g.Widget(&colours, "colour dialog");
        colours.close();
        Settle();
    }
    // The Options dialog, page by page.
    GatherModal(g, "options", [&] { host.RunCommand(cmd::Options); }, [&](QWidget* dialog) {
        const int width = dialog->width();
        if (auto* list = dialog->findChild<QListWidget*>(QStringLiteral("103")))
            for (int i = 0; i < list->count(); ++i) {
                list->setCurrentRow(i);
                Settle();
                if (dialog->width() != width)
                    g.layoutProblems << QStringLiteral("the Options dialog is %1 pixels wide on page \"%2\", %3 on the first")
                                            .arg(dialog->width())
                                            .arg(list->item(i)->text())
                                            .arg(width);
                g.Add(list->item(i)->text(), "options page list");
                g.Widget(dialog, "options page " + list->item(i)->text());
                // The colour buttons' palette.
                for (CColorButton* b : dialog->findChildren<CColorButton*>())
                    if (b->isVisible()) {
                        b->click();
                        Settle();
                        if (auto* palette = b->findChild<QWidget*>(QStringLiteral("colorPalette"))) {
                            g.Widget(palette, "colour palette");
                            palette->close();
                        }
                        Settle();
                        break;
                    }
            }
    });

    // Template dialogs, answered through their hook.
    templateDialogHook = [&](QDialog* d) {
        g.Widget(d, "template dialog");
        return int(QDialog::Rejected);
    };
    if (QWidget* pane = host.PaneWidget(cmd::PaneTemplate))
        for (QMenu* m : pane->findChildren<QMenu*>())
            for (QAction* a : m->actions())
                if (a->data().toInt() == cmd::TemplateAdd || a->data().toInt() == cmd::TemplateGroupAdd)
                    a->trigger();
    templateDialogHook = nullptr;
    {
        TemplateStore store;   // not opened: the dialogs only show their texts
        CEditTempDialog add(store, QStringLiteral("group"), -1, QString(), frame);
        g.Widget(&add, "add template dialog");
        CEditTempDialog edit(store, QStringLiteral("group"), 1, QString(), frame);
        g.Widget(&edit, "edit template dialog");
    }

    // Context menus of the panes.
    for (int pane : {cmd::PaneFile, cmd::PaneSymbol, cmd::PaneTemplate}) {
        host.ShowPane(pane, false);
        Settle();
        QWidget* w = host.PaneWidget(pane);
        if (!w)
            continue;
        for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) {
            if (!v->isVisible())
                continue;
            GatherModal(g, "context menu " + QString::number(pane), [&] {
                QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), v->viewport()->mapToGlobal(QPoint(5, 5)));
                if (v->contextMenuPolicy() == Qt::CustomContextMenu)
                    emit v->customContextMenuRequested(QPoint(5, 5));
                else
                    QCoreApplication::sendEvent(v->viewport(), &e);
            });
        }
    }

    // The text view's context menu.
    if (CTextView* view = host.ActiveTextView())
        GatherModal(g, "text view context menu", [&] {
            QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), view->viewport()->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(view->viewport(), &e);
        });

    for (const QString& m : messages)
        g.Add(m, "message");

    ui::messageHook = [](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
        return QMessageBox::No;
    };
    ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>&, bool) { return QMessageBox::No; };
    frame->close();
    delete frame;
    Settle();
    ui::messageHook = nullptr;
    ui::saveModifiedHook = nullptr;
    paths::OverrideProgramDir(QString());
    return g;
}

TEST(UiLanguage, NoEnglishOriginalLeftInATranslatedInterface)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QStringLiteral(SV_SOURCE_DIR "/data/language");
    const QStringList files = mui::TranslationFiles(folder);
    ASSERT_FALSE(files.isEmpty());

    QSet<QString> english;
    {
        AppSettings settings(dir.path());
        ScopedSettings scoped(settings);
        mui::Uninstall();
        const Gatherer g = Walk(dir.path());
        EXPECT_TRUE(g.layoutProblems.isEmpty()) << "English: " << g.layoutProblems.join("; ").toStdString();
        EXPECT_TRUE(g.acceleratorProblems.isEmpty())
            << "English, accelerators given twice:\n  " << g.acceleratorProblems.join("\n  ").toStdString();
        for (const Seen& s : g.seen) {
            english.insert(s.text);
            if (qEnvironmentVariableIsSet("SV_DUMP_WALK"))
                std::printf("%s\t%s\n", qPrintable(s.where), qPrintable(s.text));
        }
    }
    ASSERT_GT(english.size(), 100) << "the walk reached too little of the interface";

    for (const QString& name : files) {
        QTemporaryDir run;
        AppSettings settings(run.path());
        ScopedSettings scoped(settings);
        auto t = std::make_unique<mui::Translation>();
        ASSERT_TRUE(t->LoadFile(folder + '/' + name)) << name.toStdString();
        const int langId = t->LanguageId();
        mui::Install(std::move(t));
        mui::InstallQtTranslation(langId);
        const Gatherer g = Walk(run.path());
        mui::Uninstall();
        QStringList left;
        QSet<QString> reported;
        for (const Seen& s : g.seen)
            if (english.contains(s.text) && !IsName(s.text) && !SameInLanguage(langId, s.text)
                && !reported.contains(s.text)) {
                reported.insert(s.text);
                left << QStringLiteral("\"%1\" at %2").arg(s.text, s.where);
            }
        EXPECT_TRUE(g.layoutProblems.isEmpty()) << name.toStdString() << ": " << g.layoutProblems.join("; ").toStdString();
        EXPECT_TRUE(g.acceleratorProblems.isEmpty()) << name.toStdString() << ", accelerators given twice:\n  "
                                                     << g.acceleratorProblems.join("\n  ").toStdString();
        EXPECT_TRUE(left.isEmpty()) << name.toStdString() << ": " << left.size() << " English texts left:\n  "
                                    << left.join("\n  ").toStdString();
    }
}

} // namespace

namespace {

// Message-box buttons take the translation's standard-button texts, and the
// box keeps its own caption (dialog 0's name is not a window title).
TEST(UiLanguage, MessageBoxButtonsFollowTheTranslation)
{
    auto t = std::make_unique<mui::Translation>();
    ASSERT_TRUE(t->LoadText(R"(<?xml version="1.0" encoding="utf-8"?>
<Scrivlet><mui langid="1031"><dialoggroup>
 <dialog id="0" name="Standardschaltflächen">
  <item id="1" name="OK"/><item id="2" name="Abbrechen"/><item id="6" name="&amp;Ja"/><item id="7" name="&amp;Nein"/>
 </dialog>
</dialoggroup></mui></Scrivlet>)"));
    mui::Install(std::move(t));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Scrivlet"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    ui::TranslateStandardButtons(&box);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Scrivlet"));
    mui::Uninstall();
}

// Qt's own texts (standard dialogs, buttons) are loaded for the interface
// language and dropped again with it.
TEST(UiLanguage, QtTranslationFollowsTheInterfaceLanguage)
{
    const struct { int langId; const char* locale; const char* cancel; } cases[] = {
        {1031, "de_DE", "Abbrechen"},
        {2052, "zh_CN", "取消"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mui::LocaleForLanguageId(c.langId).name(), QString::fromLatin1(c.locale));
        ASSERT_TRUE(mui::InstallQtTranslation(c.langId)) << c.locale << ": qt6-translations-l10n missing?";
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.cancel)) << c.locale;
    }
    mui::Uninstall();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    EXPECT_FALSE(mui::InstallQtTranslation(4242));
}

} // namespace

namespace {

// Texts Qt's own translation lacks are taken from the interface
// translation, but never in place of one Qt has; the interface language
// also becomes the default locale, and both go with the translation.
TEST(UiLanguage, QtTextsMissingFromQtsFilesComeFromTheInterfaceTranslation)
{
    const struct { int langId; const char* folder; const char* expectFolder; const char* picker; } cases[] = {
        {1031, "Ordner", "Verzeichnis", "Farbe vom Bildschirm wählen"},   // Qt's German file has "Folder"
        {2052, "文件夹", "文件夹", "拾取屏幕颜色"},                          // Qt's Chinese file does not
    };
    for (const auto& c : cases) {
        auto t = std::make_unique<mui::Translation>();
        ASSERT_TRUE(t->LoadText(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<Scrivlet><mui langid="%1"><stringgroup>
 <item id="2500" name="%2"/><item id="2505" name="%3"/>
</stringgroup></mui></Scrivlet>)").arg(c.langId).arg(QString::fromUtf8(c.folder), QString::fromUtf8(c.picker)).toUtf8()));
        mui::Install(std::move(t));
        ASSERT_TRUE(mui::InstallQtTranslation(c.langId));
        EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
                  QString::fromUtf8(c.expectFolder)) << c.langId;
        EXPECT_EQ(QCoreApplication::translate("QColorDialog", "Pick Screen Color"), QString::fromUtf8(c.picker));
        EXPECT_EQ(QLocale().language(), mui::LocaleForLanguageId(c.langId).language());
        mui::Uninstall();
    }
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("Folder"));
    EXPECT_EQ(QCoreApplication::translate("QColorDialog", "Pick Screen Color"), QStringLiteral("Pick Screen Color"));
    EXPECT_EQ(QLocale(), QLocale::system());
}

} // namespace
