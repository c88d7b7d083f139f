#pragma once
// A source of a document's symbols that knows the language better than the
// tag program (a language server). The module that has one offers it with
// SetSymbolSource; the Symbol pane may ask CurrentSymbolSource() first and use
// its own tagging when there is none or it has nothing for the document.
// Interface thread only.
#include <QString>
#include <QVector>
#include <functional>

class DocumentWindow;
class QObject;

struct SourceSymbol {
    QString name;
    QString kind;        // "function", "struct", "variable", ... (lower case)
    QString container;   // the enclosing symbol's name, empty at the top
    int line = 0;        // 0-based line of the symbol's name
};

class SymbolSource {
public:
    virtual ~SymbolSource() = default;
    using Callback = std::function<void(const QVector<SourceSymbol>& symbols)>;
    // Asks for the document's symbols. False when this source has nothing for
    // the document (no server for its language): `done` is then never run.
    // Otherwise `done` runs later on the interface thread, unless `receiver`
    // is gone by then or the answer no longer fits the text.
    virtual bool RequestSymbols(DocumentWindow* doc, QObject* receiver, Callback done) = 0;
};

// The source in use (null: none). The module that sets it takes it back
// (null) before it is destroyed.
void SetSymbolSource(SymbolSource* source);
SymbolSource* CurrentSymbolSource();
