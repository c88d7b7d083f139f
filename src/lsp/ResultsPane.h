#pragma once
// The language servers' result pane: a dock with two lists, "Problems" (the
// diagnostics of every open document: file, line, message) and
// "References" (the places a symbol is used). Double click or Return on a row
// goes there (locationChosen).
//
// Each list is a view over a vector of rows (ResultRows): replacing the rows
// is one model reset, and a row's texts are made only when the view paints
// it, so a thousand diagnostics cost no item objects and no layout per row.
#include <QAbstractTableModel>
#include <QDockWidget>
#include <QString>
#include <QVector>

#include "lsp/TextPosition.h"

class QTabWidget;
class QTreeView;

namespace lsp {

struct PaneRow {
    QString path;
    int line = 0;          // 0-based
    int character = 0;     // in `encoding`
    PositionEncoding encoding = PositionEncoding::Utf8;
    QString text;          // message, or the line's text
    int severity = 0;      // 1 error .. 4 hint; 0 for references
};

// The rows of one list: file name, line (1-based), text.
class ResultRows : public QAbstractTableModel {
    Q_OBJECT
public:
    ResultRows(int textColumnTitle, QObject* parent);
    void SetRows(QVector<PaneRow> rows);
    const PaneRow* Row(int row) const { return row >= 0 && row < rows.size() ? &rows[row] : nullptr; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVector<PaneRow> rows;
    int textTitle;
};

class ResultsPane : public QDockWidget {
    Q_OBJECT
public:
    explicit ResultsPane(QWidget* parent = nullptr);

    // Replaces the rows of a list. At most kMaxRows are shown; the rest are
    // counted in the tab's title.
    void SetProblems(QVector<PaneRow> rows);
    void SetReferences(QVector<PaneRow> rows);
    void ShowProblems();
    void ShowReferences();

    QTreeView* ProblemList() const { return problems; }
    QTreeView* ReferenceList() const { return references; }
    ResultRows* ProblemRows() const { return problemRows; }
    ResultRows* ReferenceRows() const { return referenceRows; }

    static constexpr int kMaxRows = 20000;

signals:
    void locationChosen(const QString& path, int line, int character, PositionEncoding encoding);

private:
    void Fill(ResultRows* model, QVector<PaneRow> rows, int tab, int titleId);
    void Choose(QTreeView* list, const QModelIndex& index);

    QTabWidget* tabs = nullptr;
    QTreeView* problems = nullptr;
    QTreeView* references = nullptr;
    ResultRows* problemRows = nullptr;
    ResultRows* referenceRows = nullptr;
};

} // namespace lsp
