#pragma once
// The options page of the language servers: each configured server (its
// file patterns, its command) and whether its program is installed, and the
// colours of the squiggles and margin marks the servers' diagnostics draw.
// The servers are set in the properties files ("lsp.command." keys); the
// colours are settings (LspSettings.h), written at Apply and followed by the
// open documents at once.
#include "host/OptionPage.h"

class QPushButton;
class QTreeWidget;

namespace lsp {

class LspPage : public OptionPage {
    Q_OBJECT
public:
    explicit LspPage(QWidget* parent = nullptr);
    QString Title() const override;
    void Load() override;
    bool Apply(QString* reason) override;

    QTreeWidget* List() const { return list; }
    // The colour buttons: error, warning, information.
    QPushButton* ColourButton(int i) const { return colourButtons[i]; }
    // The colour a button shows (0x00BBGGRR) and setting it (tests).
    int Colour(int i) const { return colours[i]; }
    void SetColour(int i, int bgr);

private:
    void ChooseColour(int i);

    QTreeWidget* list = nullptr;
    QPushButton* colourButtons[3] = {};
    int colours[3] = {};
};

} // namespace lsp
