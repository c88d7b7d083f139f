#include "app/RecentFiles.h"

#include "config/StringTable.h"
#include "host/FrameHost.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "platform/UserStore.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {
const QString kKey = QStringLiteral("Software\\Scrivlet\\Recent Document List");
constexpr int kMaxPath = 259;
} // namespace

RecentFiles::RecentFiles(FrameHost& host, QObject* parent) : QObject(parent), host(host)
{
    maxSize = Settings().Get(setting::MruSize);
    // The General page's size takes effect at once: the list shrinks to
    // the newest entries or may grow from now on.
    connect(&Settings(), &AppSettings::settingsChanged, this, [this](const SettingChanges& changes) {
        if (changes.Has(setting::MruSize) && Settings().Get(setting::MruSize) != maxSize)
            SetSize(Settings().Get(setting::MruSize));
    });
    host.Commands().RegisterRange(
        cmd::RecentFirst, cmd::RecentLast, [this](int id, bool) { Open(id); },
        [this](int id) { return CommandState{id - cmd::RecentFirst < entries.size(), false}; })
        .Text("Recent File");
    connect(&host.Events(), &DocumentEvents::fileOpenedByUser, this, &RecentFiles::Add);
    Read();
}

QStringList RecentFiles::Entries() const
{
    QStringList newestFirst;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        newestFirst << *it;
    return newestFirst;
}

void RecentFiles::Add(const QString& path)
{
    if (path.isEmpty() || path.startsWith('<'))
        return;
    const QString entry = path.left(kMaxPath);
    for (int i = entries.size() - 1; i >= 0; --i)
        if (entries[i].compare(entry, Qt::CaseInsensitive) == 0)
            entries.removeAt(i);
    while (entries.size() >= maxSize)
        entries.removeFirst();
    entries.append(entry);
    RebuildMenu();
    Write();
}

void RecentFiles::Open(int command)
{
    const int k = command - cmd::RecentFirst;
    const QStringList newest = Entries();
    if (k < 0 || k >= newest.size()) {
        QApplication::beep();
        return;
    }
    const QString path = newest[k];
    // Opening announces the file, which moves its entry to the top.
    if (!host.OpenFile(path, EncodingDetect, true)) {
        entries.removeAll(path);
        RebuildMenu();
        Write();
    }
}

void RecentFiles::SetSize(int size)
{
    maxSize = ClampSize(size);
    while (entries.size() > maxSize)
        entries.removeFirst();
    if (Settings().Get(setting::MruSize) != maxSize)
        Settings().Set(setting::MruSize, maxSize);
    Write();
    Read();
}

void RecentFiles::Write()
{
    userstore::WriteInt(kKey, QStringLiteral("DocumentCount"), maxSize);
    const QStringList newest = Entries();
    for (int i = newest.size(); i >= 1; --i)
        userstore::WriteString(kKey, QStringLiteral("Document%1").arg(i), newest[i - 1]);
    for (int i = newest.size() + 1; i <= 16; ++i)
        userstore::DeleteValue(kKey, QStringLiteral("Document%1").arg(i));
}

void RecentFiles::Read()
{
    if (userstore::HasValue(kKey, QStringLiteral("DocumentCount"))) {
        const int n = ClampSize(userstore::ReadInt(kKey, QStringLiteral("DocumentCount"), maxSize));
        entries.clear();
        // Only the newest entries that fit the current size are kept.
        for (int i = qMin(n, maxSize); i >= 1; --i) {
            const QString name = QStringLiteral("Document%1").arg(i);
            if (userstore::HasValue(kKey, name))
                entries.append(userstore::ReadString(kKey, name).left(kMaxPath));
        }
    }
    RebuildMenu();
}

void RecentFiles::RebuildMenu()
{
    QMenu* menu = host.Menu(HostMenu::Recent);
    if (!menu)
        return;
    // The frame owns the placeholder action of RecentFirst: keep it out of
    // the menu rather than deleting it.
    for (QAction* a : menu->actions()) {
        menu->removeAction(a);
        if (a->parent() == menu)
            delete a;
    }
    const QStringList newest = Entries();
    if (newest.isEmpty()) {
        QAction* empty = new QAction(TranslatedUiString(2270, "(empty)"), menu);
        empty->setEnabled(false);
        menu->addAction(empty);
        return;
    }
    for (int i = 0; i < newest.size(); ++i) {
        // Numbers 1 to 9 and 10 ("1&0") are the items' keys; later ones have
        // none, so that no key is shared. An "&" in a path is shown as it is.
        const int n = i + 1;
        const QString number = n < 10 ? QStringLiteral("&%1").arg(n) : n == 10 ? QStringLiteral("1&0") : QString::number(n);
        QString path = newest[i];
        path.replace(QLatin1Char('&'), QLatin1String("&&"));
        auto* a = new QAction(number + QLatin1Char(' ') + path, menu);
        const int id = cmd::RecentFirst + i;
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { host.RunCommand(id); });
        menu->addAction(a);
    }
}
