#pragma once
// The Symbol pane: one CTagsTreeCtrl per document that has one, showing the
// tree of the active document. The pane knows documents only as keys and
// takes paths, lexers and encodings from its caller (SymbolsModule).
#include <QColor>
#include <QHash>
#include <QWidget>
#include <string>

class CTagsTreeCtrl;
class DocumentWindow;
class QLabel;
class QStackedLayout;

class CFunctionDocker : public QWidget {
    Q_OBJECT
public:
    explicit CFunctionDocker(QWidget* parent = nullptr);
    ~CFunctionDocker() override;

    // A file was loaded into the document's text view: makes its tree (when
    // it has none) and fills it; shows it when `show`.
    CTagsTreeCtrl* AddDocument(DocumentWindow* doc, const QString& path, const std::string& lexer, bool ansi,
                               bool show);
    // The document was saved (or its language changed): rebuilds its tree.
    void RefreshDocument(DocumentWindow* doc, const QString& path, const std::string& lexer, bool ansi);
    // The document became active: its tree is the only one shown; with none
    // (or null) no tree is shown.
    void ShowDocument(DocumentWindow* doc);
    // The document closed: its tree (and a run still going) is destroyed.
    void RemoveDocument(DocumentWindow* doc);
    void DestroyAll();

    CTagsTreeCtrl* Tree(DocumentWindow* doc) const { return trees.value(doc); }
    CTagsTreeCtrl* CurrentTree() const { return current; }
    int TreeCount() const { return int(trees.size()); }
    // Re-reads SymbolFore / SymbolBack for the pane and every tree (when
    // they changed). Runs when the pane is shown and a document activated.
    void ApplyColours();
    // The line under the tree saying that the shown tree stops at the tag
    // limit; hidden otherwise.
    QLabel* LimitNotice() const { return notice; }

signals:
    // A symbol of the shown tree was chosen: the active view goes to `line`.
    void symbolChosen(int line);
    // A right click in the shown tree.
    void contextMenuWanted(const QPoint& globalPos);
    // A run of `doc`'s tree ended; ok false: "Failure to parse.".
    void tagsReady(DocumentWindow* doc, bool ok);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateNotice();

    QHash<DocumentWindow*, CTagsTreeCtrl*> trees;
    CTagsTreeCtrl* current = nullptr;
    QColor appliedBack, appliedFore;
    QWidget* blank;
    QStackedLayout* stack;
    QLabel* notice;
};
