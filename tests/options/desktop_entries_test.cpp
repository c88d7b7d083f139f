/*
 * Checks the desktop entries written for two options, opening files from a browser and a
 * context-menu entry. XDG_DATA_HOME is pointed at a temporary folder, so every entry lands in its
 * applications subfolder, and the message box is replaced by a hook that records texts. Turning an
 * option on writes its entry with a quoted Exec line for the given program path. Turning it off
 * removes the entry. IsRegistered and the file contents are checked after each step. In a folder
 * that cannot be written, the two options report failure differently.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "host/AppDialogs.h"
#include "as_nobody.h"
#include "options/DesktopEntries.h"

using desktop::Integration;

namespace {

// Each test gets a fresh temporary data folder and an empty message list; SetUp and TearDown swap
// the environment variable and the hook in and out around it.
struct DesktopFixture : ::testing::Test {
    QTemporaryDir data;
    QByteArray savedData;
    QStringList messages;

    void SetUp() override
    {
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        // Records each message text and answers Ok, so a test can assert which messages were
        // shown, or that none were.
        ui::messageHook = [this](QMessageBox::Icon icon, const QString& caption, const QString& text,
                                 QMessageBox::StandardButtons) {
            messages.append(text);
            return QMessageBox::Ok;
        };
    }
    void TearDown() override
    {
        ui::messageHook = nullptr;
        // A variable that was unset, or set but empty, before the test is unset afterwards.
        if (savedData.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedData);
    }
    // Gives an empty array when the entry file does not exist or cannot be opened, so a missing
    // entry reads as no content.
    QByteArray Read(Integration which)
    {
        QFile f(desktop::EntryPath(which));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(DesktopFixture, OptionsWriteAndRemoveTheirEntries)
{
    EXPECT_EQ(desktop::ApplicationsDir(), data.path() + QStringLiteral("/applications"));
    for (Integration which : {Integration::BrowserEditor, Integration::ContextMenu}) {
        // Both options start off because the data folder is new; turning each off then must still
        // return true.
        EXPECT_FALSE(desktop::IsRegistered(which));
        // Turning an option off that is not on does nothing and says nothing.
        EXPECT_TRUE(which == Integration::BrowserEditor ? desktop::SetBrowserEditor(false)
                                                        : desktop::SetContextMenuExtension(false, nullptr));
    }
    // The program path is passed explicitly, so the Exec line can be checked against a known
    // value.
    ASSERT_TRUE(desktop::SetBrowserEditor(true, QStringLiteral("/opt/old/scrivlet")));
    EXPECT_TRUE(desktop::IsRegistered(Integration::BrowserEditor));
    EXPECT_FALSE(desktop::IsRegistered(Integration::ContextMenu));
    const QByteArray html = Read(Integration::BrowserEditor);
    EXPECT_TRUE(html.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(html.contains("\nExec=\"/opt/old/scrivlet\" %F\n"));
    EXPECT_TRUE(html.contains("\nMimeType=text/html;"));

    // Turned on again after the program moved: the new path.
    ASSERT_TRUE(desktop::SetBrowserEditor(true, QStringLiteral("/opt/new/scrivlet")));
    // Turning the option on a second time rewrites the existing entry rather than keeping the old
    // Exec line.
    EXPECT_TRUE(Read(Integration::BrowserEditor).contains("Exec=\"/opt/new/scrivlet\" %F"));

    // The context-menu entry covers application/octet-stream as well as text/plain, and it is kept
    // apart from the browser entry: removing one leaves the other registered.
    ASSERT_TRUE(desktop::SetContextMenuExtension(true, nullptr, QStringLiteral("/opt/new/scrivlet")));
    EXPECT_TRUE(Read(Integration::ContextMenu).contains("\nMimeType=application/octet-stream;text/plain;\n"));
    EXPECT_TRUE(desktop::IsRegistered(Integration::ContextMenu));

    EXPECT_TRUE(desktop::SetBrowserEditor(false));
    EXPECT_FALSE(desktop::IsRegistered(Integration::BrowserEditor));
    EXPECT_TRUE(desktop::IsRegistered(Integration::ContextMenu));
    EXPECT_TRUE(desktop::SetContextMenuExtension(false, nullptr));
    EXPECT_FALSE(desktop::IsRegistered(Integration::ContextMenu));
    // None of the on/off steps above may show a message.
    EXPECT_TRUE(messages.isEmpty());
}

// The program path is one quoted argument whatever it holds.
TEST(DesktopEntries, ExecLineQuotesThePath)
{
    // The expected strings show two levels of escaping. Each ", $ and ` gets two backslashes
    // before it, a backslash becomes four, % becomes %%, and a newline becomes the two characters
    // \n. For example, /x/a\b gives "/x/a\\\\b" %F.
    struct Case {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/scrivlet", "\"/usr/bin/scrivlet\" %F"},
        {"/home/a b/scrivlet", "\"/home/a b/scrivlet\" %F"},
        {"/x/\"q\"/s", "\"/x/\\\\\"q\\\\\"/s\" %F"},
        {"/x/$HOME/`s`", "\"/x/\\\\$HOME/\\\\`s\\\\`\" %F"},
        {"/x/a\\b", "\"/x/a\\\\\\\\b\" %F"},
        {"/x/100%/s", "\"/x/100%%/s\" %F"},
        {"/x/new\nline", "\"/x/new\\nline\" %F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktop::ExecLine(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

// Without the right to write the applications folder nothing is written:
// the browser option fails silently, the context-menu option says "failed".
TEST_F(DesktopFixture, UnwritableFolderChangesNothing)
{
    const QString apps = desktop::ApplicationsDir();
    ASSERT_TRUE(QDir().mkpath(apps));
    // The folder is handed to another owner and left with read and search bits only, so writing
    // under it must fail inside AsNobody.
    testutil::GiveToNobody(data.path());
    ASSERT_TRUE(QFile::setPermissions(apps, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther));
    EXPECT_TRUE(testutil::AsNobody([&] {
        const bool browser = desktop::SetBrowserEditor(true, QStringLiteral("/usr/bin/scrivlet"));
        // The browser option must fail with no message and no entry.
        if (browser || !messages.isEmpty() || desktop::IsRegistered(Integration::BrowserEditor))
            return testutil::Check(false, "browser option in an unwritable folder");
        const bool menu = desktop::SetContextMenuExtension(true, nullptr, QStringLiteral("/usr/bin/scrivlet"));
        // The context-menu option must show exactly one message, "failed", and leave no entry.
        return testutil::Check(!menu && messages == QStringList{QStringLiteral("failed")} &&
                                   !desktop::IsRegistered(Integration::ContextMenu),
                               "context-menu option in an unwritable folder");
    }));
    // Gives the owner write access again so the temporary folder can be removed.
    QFile::setPermissions(apps, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
