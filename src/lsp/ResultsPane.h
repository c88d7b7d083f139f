#pragma once
// The language servers' result pane: a dock with two lists, "Problems" (the
// diagnostics of every open document: file, line, message) and
// "References" (the places a symbol is used). Double click or Return on a row
// goes there (locationChosen).
#include <QDockWidget>
#include <QString>
#include <QVector>

class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace lsp {

struct PaneRow {
    QString path;
    int line = 0;          // 0-based
    int character = 0;     // in the server's position encoding
    QString text;          // message, or the line's text
    int severity = 0;      // 1 error .. 4 hint; 0 for references
};

class ResultsPane : public QDockWidget {
    Q_OBJECT
public:
    explicit ResultsPane(QWidget* parent = nullptr);

    // Replaces the rows of a list. At most kMaxRows are shown; the rest are
    // counted in the tab's title.
    void SetProblems(const QVector<PaneRow>& rows);
    void SetReferences(const QVector<PaneRow>& rows);
    void ShowProblems();
    void ShowReferences();

    QTreeWidget* ProblemList() const { return problems; }
    QTreeWidget* ReferenceList() const { return references; }

    static constexpr int kMaxRows = 20000;

signals:
    void locationChosen(const QString& path, int line, int character);

private:
    void Fill(QTreeWidget* list, const QVector<PaneRow>& rows, int tab, int titleId);
    void Choose(QTreeWidgetItem* item);

    QTabWidget* tabs = nullptr;
    QTreeWidget* problems = nullptr;
    QTreeWidget* references = nullptr;
};

} // namespace lsp
