// The toolbar's font drop-down on a first run: the shipped presets are told
// apart by their colour scheme, and choosing one restyles every open
// document at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "config/LanguageConfig.h"
#include "config/StringTable.h"
#include "editor/TextView.h"
#include "host/AppDialogs.h"

namespace {

using Sci = QsciScintillaBase;

class FirstRunFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The settings a new user starts from.
        ASSERT_TRUE(QFile::copy(QStringLiteral(SV_SOURCE_DIR "/data/scrivlet.default.ini"),
                                dir.filePath(QStringLiteral("scrivlet.ini"))));
        QFile::setPermissions(dir.filePath(QStringLiteral("scrivlet.ini")), QFile::ReadOwner | QFile::WriteOwner);
        settings = std::make_unique<AppSettings>(dir.path());
        g_settings = settings.get();
        // The shipped language table, as the program loads it at start.
        languages.Load(SV_SOURCE_DIR "/data/properties");
        g_languageConfig = &languages;
        frame = new CMainFrame();
        frame->show();
    }
    void TearDown() override
    {
        ui::saveModifiedHook = [](QVector<ui::SaveModifiedItem>&, bool) { return QMessageBox::No; };
        frame->close();
        delete frame;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::saveModifiedHook = nullptr;
        g_languageConfig = nullptr;
        g_settings = nullptr;
    }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QTemporaryDir dir;
    std::unique_ptr<AppSettings> settings;
    LanguageConfig languages;
    CMainFrame* frame = nullptr;
};

TEST_F(FirstRunFonts, ShippedPresetsReadDifferentlyInTheDropDown)
{
    QMenu* menu = frame->findChild<QMenu*>(QStringLiteral("fontPresets"));
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->data().toInt() >= cmd::FontPresetFirst && a->data().toInt() <= cmd::FontPresetLast)
            texts << a->text();
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(QSet<QString>(texts.begin(), texts.end()).size(), texts.size()) << texts.join(" | ").toStdString();
    // The scheme comes from the background: the pale green, none, a dark one.
    EXPECT_EQ(texts.value(0).toStdString(), "&1 Green \u2014 Monospace, 10");
    EXPECT_EQ(texts.value(1).toStdString(), "&2 Light \u2014 Monospace, 10");
    EXPECT_EQ(texts.value(2).toStdString(), "&3 Dark \u2014 Monospace, 10");
}

// Ten presets: the tenth has a key of its own ("1&0", not a second "1"),
// and an "&" in a font's name is shown, not taken for a key.
TEST_F(FirstRunFonts, TenPresetsShareNoKeyAndShowAmpersands)
{
    for (int n = 1; n <= 10; ++n)
        settings->WriteString(QStringLiteral("FONT"), QString::number(n), QStringLiteral("font:A&B Mono,size:10"));
    QStringList texts;
    for (const auto& item : frame->FontPresetItems())
        texts << item.second;
    ASSERT_EQ(texts.size(), 10);
    EXPECT_EQ(texts[0].toStdString(), "&1 Light \u2014 A&&B Mono, 10");
    EXPECT_EQ(texts[9].toStdString(), "1&0 Light \u2014 A&&B Mono, 10");
}

TEST_F(FirstRunFonts, ChoosingAPresetRestylesEveryOpenDocument)
{
    CChildFrame* first = frame->OpenFile(Write(QStringLiteral("a.txt"), "alpha\n"));
    CChildFrame* second = frame->OpenFile(Write(QStringLiteral("b.cpp"), "int b;\n"));
    ASSERT_TRUE(first && second && first->TextView() && second->TextView());
    QMenu* menu = frame->findChild<QMenu*>(QStringLiteral("fontPresets"));
    ASSERT_NE(menu, nullptr);
    auto choose = [&](int preset) {
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (a->data().toInt() == cmd::FontPresetFirst + preset - 1)
                a->trigger();
    };
    const struct { int preset; long back; int size; bool dark; } cases[] = {
        {3, 0x1E1E1E, 10, true},    // dark
        {4, 0xFFFFFF, 13, false},   // larger type
        {1, 0xCFE8CC, 10, false},   // pale green (Scintilla colours are blue-green-red)
    };
    // The green preset's keyword colour, to see the way back is exact.
    const long greenKeyword = second->TextView()->Send(Sci::SCI_STYLEGETFORE, 5);
    auto lightness = [](long c) { return ((c & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + ((c >> 16) & 0xFF) * 114) / 1000; };
    for (const auto& c : cases) {
        choose(c.preset);
        EXPECT_EQ(frame->CurrentFontPreset(), c.preset);
        for (CChildFrame* child : {first, second}) {
            CTextView* v = child->TextView();
            EXPECT_EQ(v->Send(Sci::SCI_STYLEGETBACK, Sci::STYLE_DEFAULT), c.back) << c.preset << " " << child->TabName().toStdString();
            EXPECT_EQ(v->Send(Sci::SCI_STYLEGETSIZE, Sci::STYLE_DEFAULT), c.size) << c.preset;
            // The line numbers' margin follows the scheme.
            EXPECT_EQ(lightness(v->Send(Sci::SCI_STYLEGETBACK, Sci::STYLE_LINENUMBER)) < 128, c.dark) << c.preset;
        }
        // So do the language's colours: a light keyword on the dark preset.
        EXPECT_EQ(lightness(second->TextView()->Send(Sci::SCI_STYLEGETFORE, 5)) >= 128, c.dark) << c.preset;
    }
    EXPECT_EQ(second->TextView()->Send(Sci::SCI_STYLEGETFORE, 5), greenKeyword);
}

} // namespace
