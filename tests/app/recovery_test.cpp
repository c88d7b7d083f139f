// Recovery copies: what a crash leaves behind comes back as modified
// documents; garbage never replaces a document.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "host/AppDialogs.h"
#include "app/Recovery.h"
#include "fake_host.h"

namespace {

using Sci = QsciScintillaBase;

TEST(Recovery, CopiesDecodeOnlyWhenComplete)
{
    RecoveredDocument doc;
    doc.path = QStringLiteral("/tmp/a b→.txt");
    doc.encoding = 3;
    doc.caret = 4;
    doc.text = "caf\xc3\xa9\nline\n";
    const QByteArray bytes = RecoveryModule::Encode(doc);
    RecoveredDocument back;
    ASSERT_TRUE(RecoveryModule::Decode(bytes, &back));
    EXPECT_EQ(back.path, doc.path);
    EXPECT_EQ(back.text, doc.text);
    EXPECT_EQ(back.encoding, 3);
    EXPECT_EQ(back.caret, 4);
    for (const QByteArray& bad : {bytes.left(bytes.size() - 1), bytes + "x", QByteArray("garbage"),
                                  QByteArray("SCRIVLET-RECOVERY 1 9 0 0 %2F\n")})
        EXPECT_FALSE(RecoveryModule::Decode(bad, &back));
}

// A run folder without a live owner (the editor was killed) is offered at
// the next start and restored as modified documents.
TEST(Recovery, AbandonedCopiesAreRestoredAsModifiedDocuments)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("edited.txt");
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("on disk\n");
    }
    const QString run = dir.filePath("recovery/run-999999");
    QDir().mkpath(run);
    RecoveredDocument edited{file, 4, 3, "edited text\n"};
    RecoveredDocument untitled{QStringLiteral("<new>"), 4, 0, "never saved\n"};
    for (auto [name, doc] : {std::pair{"doc-1.rec", edited}, std::pair{"doc-2.rec", untitled}}) {
        QFile f(run + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(RecoveryModule::Encode(doc));
    }
    QFile garbage(run + "/doc-3.rec");
    garbage.open(QIODevice::WriteOnly);
    garbage.write("SCRIVLET-RECOVERY 1 4 0 999 %2Fetc%2Fhostname\nshort");
    garbage.close();

    FakeHost host;
    RecoveryModule recovery(host, nullptr, dir.filePath("recovery"));
    EXPECT_EQ(recovery.AbandonedRuns(), QStringList{run});
    QString question;
    ui::messageHook = [&](QMessageBox::Icon, const QString&, const QString& text, QMessageBox::StandardButtons) {
        question = text;
        return QMessageBox::Yes;
    };
    EXPECT_EQ(recovery.OfferRestore(), 2);
    ui::messageHook = nullptr;
    EXPECT_TRUE(question.contains(file));
    ASSERT_EQ(host.documents.size(), 2u);
    auto text = [](FakeDocument* d) {
        CTextView* v = d->TextView();
        QByteArray t(int(v->Send(Sci::SCI_GETLENGTH)), '\0');
        v->Send(Sci::SCI_GETTEXT, uintptr_t(t.size() + 1), intptr_t(t.data()));
        return t;
    };
    EXPECT_EQ(host.documents[0]->path, file);
    EXPECT_EQ(text(host.documents[0].get()), QByteArray("edited text\n"));
    EXPECT_TRUE(host.documents[0]->TextView()->Send(Sci::SCI_GETMODIFY));
    EXPECT_EQ(text(host.documents[1].get()), QByteArray("never saved\n"));
    EXPECT_FALSE(QDir(run).exists()) << "offered copies are removed";
}

// Typing leaves a copy after the pause; saving removes it; a clean exit
// removes the run folder.
TEST(Recovery, CopiesFollowTypingSavingAndACleanExit)
{
    QTemporaryDir dir;
    FakeHost host;
    RecoveryModule recovery(host, nullptr, dir.filePath("recovery"));
    FakeDocument* doc = host.AddDocument(QStringLiteral("<new>"));
    doc->modified = true;
    doc->Widget()->resize(300, 200);
    doc->Widget()->show();
    CTextView* v = doc->TextView();
    v->Send(Sci::SCI_APPENDTEXT, 5, intptr_t("hello"));
    const QString copy = recovery.RunFolder() + "/doc-1.rec";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(copy); }, 8000));
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    RecoveredDocument back;
    ASSERT_TRUE(RecoveryModule::Decode(f.readAll(), &back));
    EXPECT_EQ(back.text, QByteArray("hello"));

    emit host.Events().documentSaved(doc, false);
    EXPECT_FALSE(QFile::exists(copy));

    v->Send(Sci::SCI_APPENDTEXT, 1, intptr_t("!"));
    recovery.Flush();
    EXPECT_TRUE(QFile::exists(copy));
    emit host.Events().aboutToQuit();
    EXPECT_FALSE(QDir(recovery.RunFolder()).exists());
}

} // namespace
