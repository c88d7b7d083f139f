// Saving a document: an ANSI document that holds characters its code page
// cannot represent is not written as "?" without the user's yes.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/DocumentIo.h"
#include "editor/TextView.h"
#include "host/AppDialogs.h"
#include "platform/CodePage.h"

namespace {

using Sci = QsciScintillaBase;

// Read returns "<missing>" when the file cannot be opened, so a file that vanished fails the
// comparison with the expected bytes instead of reading as empty.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(DocumentIo, UnrepresentableCharactersAreAskedAboutBeforeWriting)
{
    // The process code page is saved here and set to 1252 so that "é" fits the ANSI encoding and
    // the arrow does not; the saved value is put back after the loop.
    const int saved = cp::ProcessCodePage();
    cp::SetProcessCodePage(1252);
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray text;
        QMessageBox::StandardButton answer;   // NoButton: no question expected
        bool ok;
        QByteArray onDisk;
        int encodingAfter;
    } cases[] = {
        {"fits the code page", "caf\xc3\xa9\n", QMessageBox::NoButton, true, "caf\xe9\n", EncodingAnsi},
        {"cancelled", "caf\xc3\xa9 \xe2\x86\x92\n", QMessageBox::Cancel, false, "old", EncodingAnsi},
        {"saved as UTF-8", "caf\xc3\xa9 \xe2\x86\x92\n", QMessageBox::Yes, true, "caf\xc3\xa9 \xe2\x86\x92\n",
         EncodingUtf8},
    };
    for (const auto& c : cases) {
        // Each case has its own file, named after the case and holding "old", so a save that
        // writes nothing leaves "old" on disk.
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        CTextView view;
        view.SetDocumentEncoding(EncodingAnsi);
        view.Send(Sci::SCI_SETTEXT, 0, intptr_t(c.text.constData()));
        int asked = 0;
        // The hook counts each question and answers with the case's button; the NoButton case
        // expects no call at all.
        ui::messageHook = [&](QMessageBox::Icon, const QString&, const QString&, QMessageBox::StandardButtons) {
            ++asked;
            return c.answer;
        };
        // The error starts out non-empty, so the empty check after a cancel shows that Save
        // cleared it.
        QString error = QStringLiteral("untouched");
        const bool ok = docio::Save(&view, path, &error);
        ui::messageHook = nullptr;
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(asked, c.answer == QMessageBox::NoButton ? 0 : 1) << c.name;
        EXPECT_EQ(Read(path), c.onDisk) << c.name;
        EXPECT_EQ(int(view.encoding), c.encodingAfter) << c.name;
        // A cancelled save must leave the error empty; a successful one must clear the view's
        // modified flag.
        if (!ok)
            EXPECT_TRUE(error.isEmpty()) << "a cancel is not reported as a failure";
        else
            EXPECT_FALSE(view.Send(Sci::SCI_GETMODIFY)) << c.name;
    }
    cp::SetProcessCodePage(saved);
}

} // namespace
