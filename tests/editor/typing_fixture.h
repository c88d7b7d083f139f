#pragma once
// A text view with a hand-made or the shipped language configuration
// installed as the global one, and typing through real key events.
#include <QTest>
#include <memory>
#include <string>

#include "config/LanguageConfig.h"
#include "editor/TextView.h"

namespace typing {

using Sci = QsciScintillaBase;

// Installs a language configuration as the global one for one test.
struct GlobalConfig {
    std::unique_ptr<LanguageConfig> cfg = std::make_unique<LanguageConfig>();
    LanguageConfig* previous = g_languageConfig;
    GlobalConfig() { g_languageConfig = cfg.get(); }
    ~GlobalConfig() { g_languageConfig = previous; }
};

// Types text as key presses; "\n" presses Enter.
inline void Type(CTextView& view, const std::string& text)
{
    for (char c : text) {
        if (c == '\n')
            QTest::keyClick(&view, Qt::Key_Return);
        else
            QTest::keyClicks(&view, QString(QChar(c)));
    }
}

inline std::string Text(const CTextView& view) { return view.TextRange(0, view.TextLength()).toStdString(); }

inline void SetText(CTextView& view, const std::string& text)
{
    view.SendStr(Sci::SCI_SETTEXT, 0, text.c_str());
    view.Send(Sci::SCI_COLOURISE, 0, -1);
}

// Index of the language named name, -1 when none.
inline int LanguageNamed(const LanguageConfig& cfg, const std::string& name)
{
    for (int i = 0; i < cfg.LanguageCount(); ++i)
        if (cfg.Language(i).name == name)
            return i;
    return -1;
}

// A view with the shipped configuration and syntax highlighting on.
struct ShippedLanguages {
    GlobalConfig global;
    CTextView view;
    ShippedLanguages()
    {
        global.cfg->Load(std::string(SV_SOURCE_DIR) + "/data/properties");
        view.SetViewFlag(CTextView::FlagSyntax, true);
    }
    // Applies the language the file name selects, as opening the file does.
    void Open(const std::string& fileName, const std::string& text = std::string())
    {
        view.ApplyLanguage(global.cfg->LanguageForFile(fileName), fileName.c_str());
        SetText(view, text);
        view.Send(Sci::SCI_DOCUMENTEND);
    }
};

} // namespace typing
