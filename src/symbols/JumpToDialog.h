#pragma once
// The "Symbols" dialog: the tags of one document in a table (Class, Tag,
// Line) with a type-ahead field. The caller opens it modally and, when it was
// accepted with a row chosen, moves the view to ChosenLine().
//
// Start() runs ctags asynchronously: the dialog is shown at once and the
// rows appear when the run ends; text typed meanwhile is applied then.
//
// Typed text narrows the list to the names that hold it, best first: the
// whole name, a prefix, a part starting a word ("init" in "module_init"),
// any part, then names holding the typed letters in order (MatchSymbol);
// equal matches stay in ctags' order. The first row is selected.
//
// When ctags wrote more tags than a run keeps (TagLineParser::kMaxTags), a
// note under the list says that only the first ones are listed.
#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <vector>
#include "symbols/SymbolNames.h"
#include "symbols/Tagger.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTableView;

class SymbolListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ClassColumn = 0, TagColumn = 1, LineColumn = 2 };
    enum Role { LineRole = Qt::UserRole + 1 };
    using QAbstractTableModel::QAbstractTableModel;

    void SetTags(std::vector<Tag> tags);
    // Every tag, in ctags' order, whatever the filter shows.
    const std::vector<Tag>& Tags() const { return tags; }
    // Shows only the tags whose shown name matches `typed`, best first; all
    // of them, in order, when it is empty.
    void SetFilter(const QString& typed);
    const Tag& TagAt(int row) const { return tags[size_t(rows[size_t(row)])]; }
    // The name as shown: anonymous names made readable.
    QString ShownName(const Tag& tag) const { return anonymous.Readable(tag.name, tag.kind); }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<Tag> tags;
    std::vector<int> rows;  // tag index of each row shown
    AnonymousNames anonymous;
};

class CJumpToDialog : public QDialog {
    Q_OBJECT
public:
    explicit CJumpToDialog(QWidget* parent = nullptr);
    ~CJumpToDialog() override;

    // Runs ctags on the document's saved file; tagsReady follows.
    void Start(const QString& path, const std::string& lexer, bool ansi);
    // Shows these rows (output order) and selects the first, or the first
    // match of the text already typed. `truncated`: the run stopped at the
    // tag limit, which the note under the list then says.
    void SetTags(std::vector<Tag> tags, bool truncated = false);

    int SelectedRow() const;
    void SelectRow(int row);
    // The line of the row chosen by OK or a double click; -1 when the dialog
    // closed without one.
    int ChosenLine() const { return chosenLine; }

    QLineEdit* SymbolField() const { return field; }
    QTableView* List() const { return list; }
    SymbolListModel* Model() const { return model; }
    QLabel* LimitNotice() const { return notice; }

    // Most tags one run keeps (tests use a small one).
    size_t tagLimit = TagLineParser::kMaxTags;

signals:
    void tagsReady(bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void TypeAhead(const QString& text);
    void AcceptRow(bool fromDoubleClick);
    int ListWidth() const;
    void SizeColumns(bool initial);

    QLineEdit* field;
    QTableView* list;
    QLabel* notice;
    QDialogButtonBox* buttons;
    SymbolListModel* model;
    QPointer<TagRun> run;
    int chosenLine = -1;
    bool columnsSized = false;
};
