// The colour schemes of the shipped font presets on a real view: every style
// of every shipped language stays readable, the dark preset recolours the
// margins and markers too, switching presets is exact both ways, and exports
// keep the light colours.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "config/AppSettings.h"
#include "config/LanguageConfig.h"
#include "config/SettingKeys.h"
#include "config/StyleSpec.h"
#include "editor/HexView.h"
#include "editor/TextView.h"
#include "export/Export.h"

namespace {

using Sci = QsciScintillaBase;

// WCAG relative luminance of a Scintilla colour (red in the low byte).
double Luminance(long colour)
{
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour & 0xFF) + 0.7152 * channel((colour >> 8) & 0xFF) +
           0.0722 * channel((colour >> 16) & 0xFF);
}

double Contrast(long a, long b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int Luma(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

long FromRgb(QRgb c) { return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16); }

// The strongest contrast any pixel of a line's area has with its top left
// pixel (the background above the first glyph): the text drawn there, if it
// is readable at all.
double TextContrast(const QImage& image, const QRect& area)
{
    const long back = FromRgb(image.pixel(area.topLeft()));
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, Contrast(FromRgb(image.pixel(x, y)), back));
    return best;
}

// The shipped properties and the first-run settings with their presets.
class ShippedSchemes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString ini = dir.filePath(QStringLiteral("scrivlet.ini"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(SV_SOURCE_DIR "/data/scrivlet.default.ini"), ini));
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        settings = std::make_unique<AppSettings>(dir.path());
        scoped = std::make_unique<ScopedSettings>(*settings);
        previous = g_languageConfig;
        g_languageConfig = &config;
        ASSERT_TRUE(config.Load(std::string(SV_SOURCE_DIR) + "/data/properties"));
        ASSERT_GT(config.darkProps.Size(), 0u);
        for (int n = 1; n <= 10; ++n) {
            const QString value = settings->ReadString(QStringLiteral("FONT"), QString::number(n));
            if (value.isEmpty())
                break;
            presets.push_back({n, value.toStdString()});
        }
        view.SetViewFlag(CTextView::FlagSyntax, true);  // syntax highlighting on
    }
    void TearDown() override { g_languageConfig = previous; }

    void Choose(int preset)
    {
        settings->Set(setting::FontCurSel, preset);
        view.RestyleView();
    }
    bool IsDark(const std::string& style) const
    {
        const StyleSpec spec = ParseStyle(style);
        return spec.hasBack && Luminance(spec.back) < 0.2;
    }
    int PresetWhere(bool dark) const
    {
        for (const auto& p : presets)
            if (IsDark(p.second) == dark)
                return p.first;
        return 0;
    }
    int Language(const std::string& lexer) const
    {
        for (int i = 0; i < config.LanguageCount(); ++i)
            if (config.Language(i).lexer == lexer)
                return i;
        return -1;
    }
    QImage Shot()
    {
        view.resize(420, 160);
        view.show();
        return view.grab().toImage();
    }

    QTemporaryDir dir;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ScopedSettings> scoped;
    LanguageConfig config;
    LanguageConfig* previous = nullptr;
    std::vector<std::pair<int, std::string>> presets;
    CTextView view;
};

} // namespace

// Every style's text colour on its background, for every shipped language in
// every shipped preset (light, pale green and dark), reaches 4.5:1; so does
// a preset given only a dark background on the Font page (no text colour).
TEST_F(ShippedSchemes, EveryStyleOfEveryLanguageIsReadableInEveryPreset)
{
    ASSERT_NE(PresetWhere(true), 0) << "a dark preset ships";
    ASSERT_NE(PresetWhere(false), 0) << "a light preset ships";
    auto all = presets;
    const int navy = static_cast<int>(presets.size()) + 1;
    settings->WriteString(QStringLiteral("FONT"), QString::number(navy), QStringLiteral("font:Monospace,back:#00005E"));
    all.push_back({navy, "font:Monospace,back:#00005E"});
    std::vector<std::string> unreadable;
    for (const auto& [preset, style] : all) {
        settings->Set(setting::FontCurSel, preset);
        for (int language = 0; language < config.LanguageCount(); ++language) {
            view.ApplyLanguage(language, nullptr);
            for (int n = 0; n < 256; ++n) {
                if (n == Sci::STYLE_INDENTGUIDE)  // a dotted line, not text
                    continue;
                const long fore = view.Send(Sci::SCI_STYLEGETFORE, n);
                const long back = view.Send(Sci::SCI_STYLEGETBACK, n);
                const double ratio = Contrast(fore, back);
                if (ratio < 4.5) {
                    char line[160];
                    std::snprintf(line, sizeof line, "preset %d, %s style %d: %06lX on %06lX = %.2f", preset,
                                  config.Language(language).lexer.c_str(), n, fore, back, ratio);
                    unreadable.push_back(line);
                }
            }
        }
    }
    std::string list;
    for (const std::string& s : unreadable)
        list += s + "\n";
    EXPECT_TRUE(unreadable.empty()) << unreadable.size() << " unreadable styles:\n" << list;
}

// The dark preset also darkens what lies outside the styles: margins, fold
// margin, current line, indicator fills, call-tip highlight; a light colour
// from the Edit page gives way to the dark set's own.
TEST_F(ShippedSchemes, DarkPresetDarkensMarginsAndMarkers)
{
    const int dark = PresetWhere(true);
    ASSERT_NE(dark, 0);
    settings->SetMask(mask::HighlightCurrentLine, true);
    settings->highlightColor = 0xE0FFFF;  // a light yellow band
    settings->Set(setting::FontCurSel, dark);
    const int cpp = Language("cpp");
    ASSERT_GE(cpp, 0);
    view.SendStr(Sci::SCI_SETTEXT, 0, "int main()\n{\n    return 0;\n}\n");
    view.ApplyLanguage(cpp, "a.cpp");
    view.Send(Sci::SCI_COLOURISE, 0, -1);

    const long back = view.Send(Sci::SCI_STYLEGETBACK, Sci::STYLE_DEFAULT);
    EXPECT_LT(Luminance(back), 0.05);
    EXPECT_LT(Luminance(view.Send(Sci::SCI_STYLEGETBACK, Sci::STYLE_LINENUMBER)), 0.05);
    EXPECT_LT(Luminance(view.Send(Sci::SCI_GETCARETLINEBACK)), 0.05);
    EXPECT_GE(Contrast(view.Send(Sci::SCI_STYLEGETFORE, Sci::STYLE_CALLTIP), view.Send(Sci::SCI_STYLEGETBACK, Sci::STYLE_CALLTIP)), 4.5);

    // Drawn: every margin column is dark, none is the pale light-scheme one.
    const QImage shot = Shot();
    int x = 0;
    for (int margin = 0; margin < 3; ++margin) {
        const int width = static_cast<int>(view.Send(Sci::SCI_GETMARGINWIDTHN, margin));
        if (width > 0) {
            const QRgb pixel = shot.pixel(x + width / 2, shot.height() - 10);
            EXPECT_LT(Luma(pixel), 80) << "margin " << margin << " " << std::hex << pixel;
        }
        x += width;
    }
}

// Light, dark and back: every style and every colour drawn is as before.
TEST_F(ShippedSchemes, SwitchingPresetsBackAndForthIsExact)
{
    const int light = PresetWhere(false), dark = PresetWhere(true);
    ASSERT_TRUE(light && dark);
    settings->SetMask(mask::HighlightCurrentLine, true);
    settings->SetMask(mask::LongLineEdge, true);
    settings->Set(setting::FontCurSel, light);
    view.SendStr(Sci::SCI_SETTEXT, 0, "int main()\n{\n\treturn 0; // done\n}\n");
    view.ApplyLanguage(Language("cpp"), "a.cpp");
    view.Send(Sci::SCI_SETVIEWWS, Sci::SCWS_VISIBLEALWAYS);
    view.Send(Sci::SCI_SETCARETPERIOD, 0);
    view.Send(Sci::SCI_SETSEL, 0, 3);

    auto state = [&] {
        std::vector<long> s;
        for (int n = 0; n < 256; ++n)
            for (unsigned msg : {Sci::SCI_STYLEGETFORE, Sci::SCI_STYLEGETBACK, Sci::SCI_STYLEGETBOLD,
                                 Sci::SCI_STYLEGETITALIC, Sci::SCI_STYLEGETSIZE, Sci::SCI_STYLEGETEOLFILLED})
                s.push_back(view.Send(msg, n));
        s.push_back(view.Send(Sci::SCI_GETCARETLINEBACK));
        s.push_back(view.Send(Sci::SCI_GETEDGECOLOUR));
        s.push_back(view.Send(Sci::SCI_INDICGETFORE, CTextView::SmartIndicator));
        s.push_back(view.Send(Sci::SCI_INDICGETFORE, CTextView::MarkIndicator));
        return s;
    };
    const std::vector<long> before = state();
    const QImage shotBefore = Shot();

    Choose(dark);
    EXPECT_NE(state(), before);
    const QImage shotDark = Shot();
    EXPECT_NE(shotDark, shotBefore);

    Choose(light);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(Shot(), shotBefore) << "margins, markers, selection or white space kept a dark colour";
}

// Exports take the light colours whatever the preset: the main set keeps the
// language colours and a default style without the dark preset's colours.
TEST_F(ShippedSchemes, ExportFromTheDarkPresetUsesTheLightColours)
{
    const int light = PresetWhere(false), dark = PresetWhere(true);
    ASSERT_TRUE(light && dark);
    const int cpp = Language("cpp");
    settings->Set(setting::FontCurSel, light);
    view.ApplyLanguage(cpp, "a.cpp");
    ExportSource src;
    src.view = &view;
    src.props = &config.props;
    src.lexerName = "cpp";
    const ExportStyle keywordLight = ExportStyleLookup(src, 5);

    Choose(dark);
    const ExportStyle keyword = ExportStyleLookup(src, 5);
    EXPECT_EQ(keyword.fore, keywordLight.fore);
    EXPECT_NE(static_cast<uint32_t>(view.Send(Sci::SCI_STYLEGETFORE, 5)), ParseColour(keyword.fore))
        << "the view shows the dark colour";
    const ExportStyle base = ExportStyleLookup(src, Sci::STYLE_DEFAULT);
    EXPECT_FALSE(base.hasBack) << base.back;
    EXPECT_FALSE(base.hasFore) << base.fore;
    EXPECT_EQ(base.size, ParseStyle(presets[dark - 1].second).size);
}

// The hex view shows the preset's background too; its offsets, bytes and
// column header stay readable in every preset.
TEST_F(ShippedSchemes, HexViewTextIsReadableInEveryPreset)
{
    const QString path = dir.filePath(QStringLiteral("bytes.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("0123456789ABCDEFGHIJKLMNOPQRSTUV"));
    f.close();
    for (const auto& [preset, style] : presets) {
        settings->Set(setting::FontCurSel, preset);
        CHexView hex;
        hex.resize(700, 200);
        ASSERT_TRUE(hex.Open(path));
        hex.ApplyDefaultStyle();
        hex.show();
        const QImage shot = hex.viewport()->grab().toImage();
        const int line = QFontMetrics(hex.viewport()->font()).height();
        EXPECT_GE(TextContrast(shot, QRect(0, 0, shot.width() / 2, line)), 4.5) << "header, preset " << preset;
        EXPECT_GE(TextContrast(shot, QRect(0, line, shot.width() / 2, line)), 4.5) << "bytes, preset " << preset;
    }
}
