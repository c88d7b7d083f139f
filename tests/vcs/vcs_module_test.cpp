#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <functional>
#include <memory>

#include "config/AppSettings.h"
#include "config/SettingKeys.h"
#include "fake_host.h"
#include "git_fixture.h"
#include "vcs/VcsModule.h"
#include "vcs/VcsPage.h"

using namespace vcs;
using Sci = QsciScintillaBase;
using testgit::Git;
using testgit::Write;

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// "1M 3D 4A": the change marks of every line.
QString Marks(CTextView* v)
{
    QString out;
    const long lines = v->Send(Sci::SCI_GETLINECOUNT);
    for (long line = 0; line < lines; ++line) {
        const long set = v->Send(Sci::SCI_MARKERGET, line);
        if (set & (1 << kAddedMarker))
            out += QStringLiteral("%1A ").arg(line);
        if (set & (1 << kModifiedMarker))
            out += QStringLiteral("%1M ").arg(line);
        if (set & (1 << kDeletedMarker))
            out += QStringLiteral("%1D ").arg(line);
    }
    return out.trimmed();
}

QByteArray Text(CTextView* v) { return v->TextRange(0, v->TextLength()); }

void ReplaceLine(CTextView* v, int line, const char* text)
{
    const long start = v->Send(Sci::SCI_POSITIONFROMLINE, line);
    const long end = v->Send(Sci::SCI_GETLINEENDPOSITION, line);
    v->Send(Sci::SCI_SETTARGETRANGE, start, end);
    v->SendStr(Sci::SCI_REPLACETARGET, strlen(text), text);
}

void DeleteLine(CTextView* v, int line)
{
    v->Send(Sci::SCI_SETTARGETRANGE, v->Send(Sci::SCI_POSITIONFROMLINE, line),
            v->Send(Sci::SCI_POSITIONFROMLINE, line + 1));
    v->SendStr(Sci::SCI_REPLACETARGET, 0, "");
}

struct Opened {
    FakeDocument* doc;
    ChangeTracker* tracker;
};

// Opens a file as the frame would and waits for its first comparison.
Opened Open(FakeHost& host, VcsModule& module, const QString& path)
{
    auto* doc = static_cast<FakeDocument*>(host.OpenFile(path, EncodingDetect, true));
    doc->Widget()->resize(400, 300);
    doc->Widget()->show();
    ChangeTracker* t = module.Tracker(doc);
    EXPECT_TRUE(t);
    EXPECT_TRUE(WaitFor([t] { return t->Fresh(); }));
    return {doc, t};
}

// Waits until the marks read `expected` and the comparison is current.
::testing::AssertionResult MarksBecome(ChangeTracker* t, const QString& expected)
{
    if (WaitFor([&] { return t->Fresh() && Marks(t->View()) == expected; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "marks are \"" << Marks(t->View()).toStdString() << "\", expected \""
                                         << expected.toStdString() << "\"";
}

} // namespace

// Edits show in the margin as they are made; the hunk at the caret can be
// shown and put back as one undo action; next and previous change move
// between hunks.
TEST(VcsModule, MarksFollowEditsAndRevertIsOneUndo)
{
    testgit::Repo repo({{"a.txt", "one\ntwo\nthree\nfour\nfive\n"}});
    FakeHost host;
    VcsModule module(host, nullptr);
    const Opened o = Open(host, module, repo.Path("a.txt"));
    CTextView* v = o.doc->TextView();
    EXPECT_EQ(Marks(v), QString());
    EXPECT_EQ(v->Send(Sci::SCI_GETMARGINWIDTHN, kChangeMargin) > 0, true);
    EXPECT_EQ(module.BranchPart()->text(), QStringLiteral("main"));

    ReplaceLine(v, 1, "TWO");
    EXPECT_TRUE(MarksBecome(o.tracker, "1M"));
    // The changed line deleted and put back before the next comparison:
    // the text reads as compared, but the component merged the line's mark
    // into the line above.
    DeleteLine(v, 1);
    v->Send(Sci::SCI_UNDO);
    ASSERT_EQ(Text(v), QByteArray("one\nTWO\nthree\nfour\nfive\n"));
    EXPECT_TRUE(MarksBecome(o.tracker, "1M"));
    DeleteLine(v, 3);                         // "four"
    EXPECT_TRUE(MarksBecome(o.tracker, "1M 2D"));
    v->Send(Sci::SCI_DOCUMENTEND);
    v->SendStr(Sci::SCI_ADDTEXT, 4, "six\n");
    EXPECT_TRUE(MarksBecome(o.tracker, "1M 2D 4A"));

    // The committed version of the hunk at the caret.
    v->GoToLine(1);
    QByteArray lines;
    int at = -1;
    ASSERT_TRUE(o.tracker->VersionAtCaret(lines, at));
    EXPECT_EQ(lines, QByteArray("two\n"));
    EXPECT_EQ(at, 1);

    // Next and previous change, wrapping around.
    ASSERT_TRUE(o.tracker->GoToChange(true));
    EXPECT_EQ(v->Send(Sci::SCI_LINEFROMPOSITION, v->Send(Sci::SCI_GETCURRENTPOS)), 2);
    ASSERT_TRUE(o.tracker->GoToChange(true));
    EXPECT_EQ(v->Send(Sci::SCI_LINEFROMPOSITION, v->Send(Sci::SCI_GETCURRENTPOS)), 4);
    ASSERT_TRUE(o.tracker->GoToChange(true));
    EXPECT_EQ(v->Send(Sci::SCI_LINEFROMPOSITION, v->Send(Sci::SCI_GETCURRENTPOS)), 1);
    ASSERT_TRUE(o.tracker->GoToChange(false));
    EXPECT_EQ(v->Send(Sci::SCI_LINEFROMPOSITION, v->Send(Sci::SCI_GETCURRENTPOS)), 4);

    // Put back the deleted line, then the changed one; each is one undo.
    v->GoToLine(2);
    const QByteArray before = Text(v);
    ASSERT_TRUE(o.tracker->RevertAtCaret());
    EXPECT_EQ(Text(v), QByteArray("one\nTWO\nthree\nfour\nfive\nsix\n"));
    EXPECT_TRUE(MarksBecome(o.tracker, "1M 5A"));
    v->GoToLine(1);
    ASSERT_TRUE(o.tracker->RevertAtCaret());
    EXPECT_EQ(Text(v), QByteArray("one\ntwo\nthree\nfour\nfive\nsix\n"));
    EXPECT_TRUE(MarksBecome(o.tracker, "5A"));
    v->Send(Sci::SCI_UNDO);
    EXPECT_EQ(Text(v), QByteArray("one\nTWO\nthree\nfour\nfive\nsix\n"));
    v->Send(Sci::SCI_UNDO);
    EXPECT_EQ(Text(v), before);
    // Nothing to put back on an unchanged line.
    v->GoToLine(0);
    EXPECT_FALSE(o.tracker->RevertAtCaret());

    // Laying marks is no change of the text: once the comparisons caught
    // up, they stop.
    ASSERT_TRUE(WaitFor([&] { return o.tracker->Fresh(); }));
    QTest::qWait(300);
    const int settled = o.tracker->Comparisons();
    QTest::qWait(600);
    EXPECT_LE(o.tracker->Comparisons(), settled + 1);
}

// A text of several megabytes reaches the worker in slices copied over
// several turns, and still as a whole: edits at both ends and an insertion
// in the middle show where they are.
TEST(VcsModule, LargeTextIsComparedWhole)
{
    QByteArray big;
    for (int i = 0; i < 120000; ++i)
        big += "line " + QByteArray::number(i) + " of a text of several megabytes\n";
    ASSERT_GT(big.size(), 4 << 20);
    testgit::Repo repo({{"big.txt", ""}});
    Write(repo.Path("big.txt"), big);
    Git(repo.root, {"commit", "-qam", "big"});
    FakeHost host;
    VcsModule module(host, nullptr);
    const Opened o = Open(host, module, repo.Path("big.txt"));
    CTextView* v = o.doc->TextView();
    EXPECT_EQ(Marks(v), QString());
    ReplaceLine(v, 0, "first");
    ReplaceLine(v, 119999, "last");
    v->Send(Sci::SCI_GOTOLINE, 60000);
    v->SendStr(Sci::SCI_ADDTEXT, 4, "new\n");
    EXPECT_TRUE(MarksBecome(o.tracker, "0M 60000A 120000M"));
}

// A checkout made outside the editor: the markers follow the new HEAD, and
// the branch part its name.
TEST(VcsModule, CheckoutOutsideIsFollowed)
{
    testgit::Repo repo({{"a.txt", "a\nb\nc\n"}});
    Git(repo.root, {"checkout", "-q", "-b", "other"});
    Write(repo.Path("a.txt"), "a\nB\nc\n");
    Git(repo.root, {"commit", "-q", "-am", "b"});
    Git(repo.root, {"checkout", "-q", "main"});
    FakeHost host;
    VcsModule module(host, nullptr);
    const Opened o = Open(host, module, repo.Path("a.txt"));
    EXPECT_EQ(Marks(o.doc->TextView()), QString());
    // The document keeps its text (the fake frame does not reload): against
    // the other branch its second line differs.
    Git(repo.root, {"checkout", "-q", "other"});
    EXPECT_TRUE(MarksBecome(o.tracker, "1M"));
    EXPECT_TRUE(WaitFor([&] { return module.BranchPart()->text() == "other"; }));
}

// Outside a work tree nothing is shown and typing starts no comparison; a
// file not yet tracked is all added; a CRLF file compares as its bytes.
TEST(VcsModule, NoRepositoryUntrackedAndCrlf)
{
    QTemporaryDir plain;
    Write(plain.path() + "/p.txt", "x\n");
    testgit::Repo repo({{"crlf.txt", "a\r\nb\r\n"}});
    Write(repo.Path("new.txt"), "n1\nn2\n");
    FakeHost host;
    VcsModule module(host, nullptr);

    const Opened p = Open(host, module, plain.path() + "/p.txt");
    EXPECT_EQ(p.tracker->Kind(), BaseVersion::NoRepository);
    const int before = p.tracker->Comparisons();
    p.doc->TextView()->SendStr(Sci::SCI_ADDTEXT, 3, "abc");
    QTest::qWait(400);
    EXPECT_EQ(p.tracker->Comparisons(), before);
    EXPECT_TRUE(p.tracker->Fresh());   // typing outside a work tree leaves nothing to wait for
    EXPECT_EQ(p.doc->TextView()->Send(Sci::SCI_GETMARGINWIDTHN, kChangeMargin), 0);
    EXPECT_TRUE(module.BranchPart()->text().isEmpty());

    const Opened n = Open(host, module, repo.Path("new.txt"));
    EXPECT_TRUE(MarksBecome(n.tracker, "0A 1A"));

    const Opened c = Open(host, module, repo.Path("crlf.txt"));
    EXPECT_EQ(Marks(c.doc->TextView()), QString());
    ReplaceLine(c.doc->TextView(), 0, "A");
    EXPECT_TRUE(MarksBecome(c.tracker, "0M"));
}

// The module's options page: it shows the settings, its label leads to its
// field, and what it applies takes effect at once: the staged version
// instead of HEAD's, markers off and on again, .gitignore off.
TEST(VcsModule, OptionsPageTakesEffectWhenApplied)
{
    QTemporaryDir settingsDir;   // a settings file: what Set writes, Get reads back
    AppSettings settings(settingsDir.path());
    ScopedSettings scoped{settings};
    testgit::Repo repo({{"a.txt", "a\nb\n"}});
    Write(repo.Path("a.txt"), "a\nB\n");
    Git(repo.root, {"add", "a.txt"});
    FakeHost host;
    VcsModule module(host, nullptr);
    ASSERT_EQ(host.OptionPages().size(), 1);
    std::unique_ptr<OptionPage> owned(host.OptionPages()[0].second(nullptr));
    auto* page = qobject_cast<VcsPage*>(owned.get());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->Title().isEmpty());
    EXPECT_EQ(page->CompareWithLabel()->buddy(), page->CompareWith());
    EXPECT_TRUE(page->Markers()->isChecked());
    EXPECT_EQ(page->CompareWith()->currentIndex(), 0);
    EXPECT_TRUE(page->GitIgnore()->isChecked());

    const Opened o = Open(host, module, repo.Path("a.txt"));
    EXPECT_TRUE(MarksBecome(o.tracker, "1M"));
    QString reason;
    page->CompareWith()->setCurrentIndex(1);
    ASSERT_TRUE(page->Apply(&reason));
    EXPECT_EQ(settings.Get(setting::CompareWithIndex), 1);
    EXPECT_TRUE(MarksBecome(o.tracker, ""));

    page->Markers()->setChecked(false);
    EXPECT_FALSE(page->CompareWith()->isEnabled());
    page->GitIgnore()->setChecked(false);
    ASSERT_TRUE(page->Apply(&reason));
    EXPECT_EQ(settings.Get(setting::HonourGitIgnore), 0);
    EXPECT_EQ(module.Tracker(o.doc), nullptr);
    EXPECT_EQ(o.doc->TextView()->Send(Sci::SCI_GETMARGINWIDTHN, kChangeMargin), 0);
    EXPECT_EQ(Marks(o.doc->TextView()), QString());

    // On again, against HEAD: the open document is compared at once.
    page->Markers()->setChecked(true);
    page->CompareWith()->setCurrentIndex(0);
    ASSERT_TRUE(page->Apply(&reason));
    ChangeTracker* again = module.Tracker(o.doc);
    ASSERT_TRUE(again);
    EXPECT_TRUE(MarksBecome(again, "1M"));

    // A new page reads what was applied.
    std::unique_ptr<OptionPage> second(host.OptionPages()[0].second(nullptr));
    auto* reread = qobject_cast<VcsPage*>(second.get());
    EXPECT_TRUE(reread->Markers()->isChecked());
    EXPECT_FALSE(reread->GitIgnore()->isChecked());
}
