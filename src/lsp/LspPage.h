#pragma once
// The options page of the language servers: each configured server (its
// file patterns, its command) and whether its program is installed. The
// servers are set in the properties files ("lsp.command." keys); the page
// shows them and has nothing to apply.
#include "host/OptionPage.h"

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

private:
    QTreeWidget* list = nullptr;
};

} // namespace lsp
