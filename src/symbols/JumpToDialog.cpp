/*
 * Implements the Symbols dialog. SymbolListModel holds every tag of one run plus a list of tag
 * indices for the rows now shown, and CJumpToDialog shows that model as a three-column table under
 * a type-ahead field. Start launches a TagRun whose finished signal feeds SetTags, which resets
 * the model and reapplies any text already typed. Each edit refilters through TypeAhead and
 * selects the first row. Return, OK or a double click stores the chosen row's line and accepts;
 * column widths are set on first show, and the Tag column follows later resizes.
 */
#include "symbols/JumpToDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include "config/StringTable.h"
#include "symbols/SymbolIcons.h"

// ---------------------------------------------------------------------------
// SymbolListModel

void SymbolListModel::SetTags(std::vector<Tag> newTags)
{
    // Tags and row mapping are replaced inside one reset, so a view never sees rows that point
    // past the new tags.
    beginResetModel();
    tags = std::move(newTags);
    // The anonymous-name table is rebuilt from scratch, noting every tag's name and kind, so
    // ShownName and the filter can make anonymous names readable.
    anonymous = AnonymousNames();
    for (const Tag& t : tags)
        anonymous.Note(t.name, t.kind);
    // With no filter, row i shows tag i.
    rows.resize(tags.size());
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(i);
    endResetModel();
}

void SymbolListModel::SetFilter(const QString& typed)
{
    beginResetModel();
    rows.clear();
    if (typed.isEmpty()) {
        rows.resize(tags.size());
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = int(i);
    } else {
        struct Hit {
            SymbolMatch match;
            int length;
            int tag;
        };
        std::vector<Hit> hits;
        for (size_t i = 0; i < tags.size(); ++i) {
            const Tag& t = tags[i];
            // When no anonymous names were noted, or this name is not one, the raw name is
            // matched; otherwise the readable shown name is matched, which is the text the list
            // displays.
            const SymbolMatch m = anonymous.IsEmpty() || !AnonymousNames::IsAnonymous(t.name)
                                      ? MatchSymbol(t.name, typed)
                                      : MatchSymbol(ShownName(t), typed);
            if (m.Matches())
                hits.push_back({m, int(t.name.size()), int(i)});
        }
        // Better rank, then a tighter or earlier match, then a shorter name.
        std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
            if (a.match.rank != b.match.rank)
                return a.match.rank < b.match.rank;
            if (a.match.spread != b.match.spread)
                return a.match.spread < b.match.spread;
            return a.length < b.length;
        });
        rows.reserve(hits.size());
        for (const Hit& h : hits)
            rows.push_back(h.tag);
    }
    endResetModel();
}

int SymbolListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no rows or columns.
    return parent.isValid() ? 0 : int(rows.size());
}

int SymbolListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant SymbolListModel::data(const QModelIndex& index, int role) const
{
    // A row outside the current filtered list yields an empty QVariant.
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= rows.size())
        return QVariant();
    const Tag& tag = TagAt(index.row());
    // LineRole gives the tag's line, whatever the column.
    if (role == LineRole)
        return tag.line;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case ClassColumn: return anonymous.Readable(tag.scope);
        case TagColumn: return ShownName(tag);
        case LineColumn: return QString::number(tag.line);
        }
    }
    // Only the Tag column has an icon, and only when the kind is a valid index into TagKind; other
    // kinds get no decoration.
    if (role == Qt::DecorationRole && index.column() == TagColumn && tag.kind >= 0 && tag.kind < TagKindCount)
        return SymbolImage(TagKind[tag.kind].image);
    return QVariant();
}

QVariant SymbolListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal header text is supplied; the vertical header gets none.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ClassColumn: return LoadUiString(str::Class);
    case TagColumn: return LoadUiString(str::Tag);
    case LineColumn: return LoadUiString(str::Line);
    }
    return QVariant();
}

// ---------------------------------------------------------------------------
// CJumpToDialog

CJumpToDialog::CJumpToDialog(QWidget* parent)
    : QDialog(parent), field(new QLineEdit(this)), list(new QTableView(this)), notice(new QLabel(this)),
      buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      model(new SymbolListModel(this))
{
    setObjectName(QStringLiteral("symbolsDialog"));
    setWindowTitle(TranslatedUiString(2191, "Symbols"));
    setSizeGripEnabled(true);

    QLabel* label = new QLabel(TranslatedUiString(2190, "&Symbols:"), this);
    label->setBuddy(field);
    field->setObjectName(QStringLiteral("symbolsField"));
    field->setAccessibleName(tr("Symbols"));
    // The filter lets Return, Enter, Up and Down typed in the field act on the list while focus
    // stays in the field.
    field->installEventFilter(this);

    list->setObjectName(QStringLiteral("symbolsList"));
    list->setAccessibleName(tr("Symbol list"));
    list->setModel(model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    list->setWordWrap(false);
    list->setIconSize(QSize(16, 16));
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of one font line plus 6 pixels, e.g. 22 pixels for a 16-pixel font.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    list->horizontalHeader()->setHighlightSections(false);
    // Stretching is off because SizeColumns sets the width of all three columns itself.
    list->horizontalHeader()->setStretchLastSection(false);
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    notice->setObjectName(QStringLiteral("symbolsLimitNotice"));
    notice->setWordWrap(true);
    notice->hide();

    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("symbolsOk"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("symbolsCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Cancel"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(list, 1);
    layout->addWidget(notice);
    layout->addWidget(buttons);

    connect(field, &QLineEdit::textChanged, this, &CJumpToDialog::TypeAhead);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { AcceptRow(false); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click goes through AcceptRow(true), which does nothing when no row is selected.
    connect(list, &QAbstractItemView::doubleClicked, this, [this] { AcceptRow(true); });
    resize(520, 380);
    field->setFocus();
}

CJumpToDialog::~CJumpToDialog()
{
    // run is a QPointer, so this is a no-op once a finished run has been cleared or deleted.
    delete run;
}

void CJumpToDialog::Start(const QString& path, const std::string& lexer, bool ansi)
{
    // A run still in progress is destroyed before the new one starts, so its result can never
    // reach SetTags.
    delete run;
    TagRun* r = new TagRun(path, lexer, ansi, this);
    r->SetTagLimits(tagLimit, TagLineParser::kMaxTagBytes);
    run = r;
    // The lambda captures r and drops a finished signal from any run that is no longer the current
    // one.
    connect(r, &TagRun::finished, this, [this, r](bool ok) {
        if (r != run)
            return;
        SetTags(r->TakeTags(), r->Truncated());
        // The run is deleted later, because it is still emitting; run is cleared so neither the
        // destructor nor the next Start deletes it again.
        r->deleteLater();
        run = nullptr;
        emit tagsReady(ok);
    });
    r->Start();
}

void CJumpToDialog::SetTags(std::vector<Tag> tags, bool truncated)
{
    // The count is taken before the vector is moved into the model.
    const size_t count = tags.size();
    model->SetTags(std::move(tags));
    // The text is set only when the run was truncated, but visibility always follows the flag, so
    // an untruncated result hides an earlier note.
    if (truncated) {
        const QString text = FormatUi(TranslatedUiString(1689, "Only the first %s symbols are listed."),
                                      {QLocale().toString(qulonglong(count))});
        notice->setText(text);
        notice->setAccessibleName(text);
    }
    notice->setVisible(truncated);
    // Applies any text typed while the run was going and selects the first match.
    TypeAhead(field->text());
}

int CJumpToDialog::SelectedRow() const
{
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    // The selection is single, so the first selected row is the only one; -1 when there is none.
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CJumpToDialog::SelectRow(int row)
{
    // Out-of-range rows are ignored, including every row of an empty list, and the selection stays
    // as it was.
    if (row < 0 || row >= model->rowCount())
        return;
    const QModelIndex index = model->index(row, SymbolListModel::TagColumn);
    // Sets the current index and selects the whole row in one step, so arrow keys in the table
    // continue from this row.
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollTo(index);
}

void CJumpToDialog::TypeAhead(const QString& text)
{
    model->SetFilter(text);
    SelectRow(0);
}

void CJumpToDialog::AcceptRow(bool fromDoubleClick)
{
    const int row = SelectedRow();
    // With nothing selected, OK or Enter still closes the dialog with chosenLine left at -1, while
    // a double click does nothing.
    if (row < 0) {
        if (!fromDoubleClick)
            accept();  // closes without a jump
        return;
    }
    // TagAt maps the filtered row back to its tag.
    chosenLine = model->TagAt(row).line;
    accept();
}

bool CJumpToDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return or Enter in the field accepts the selected row, the same as OK.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AcceptRow(false);
            return true;
        }
        // Up and Down move the selection by one row, clamped at the ends: in a 5-row list, Down on
        // row 4 stays on 4 and Up on row 0 stays on 0. With no selection, either key selects row
        // 0. The key is consumed even when the list is empty, so the field's cursor does not move.
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const int row = SelectedRow();
            const int last = model->rowCount() - 1;
            if (last >= 0) {
                if (row < 0)
                    SelectRow(0);
                else
                    SelectRow(key == Qt::Key_Down ? std::min(row + 1, last) : std::max(row - 1, 0));
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int CJumpToDialog::ListWidth() const
{
    // Both sides of the frame and one scroll bar width are always subtracted, whether or not the
    // bar is shown, with 30 as the floor; e.g. width 500, frame 1 and bar 16 give 482.
    const int frame = list->frameWidth() * 2;
    const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    return std::max(list->width() - frame - bar, 30);
}

void CJumpToDialog::SizeColumns(bool initial)
{
    QHeaderView* header = list->horizontalHeader();
    const int w = ListWidth();
    if (initial) {
        header->resizeSection(SymbolListModel::ClassColumn, int(w * 0.4));
        header->resizeSection(SymbolListModel::LineColumn, int(w * 0.2) - 2);
    }
    // The Tag column takes what the other two leave.
    const int rest = w - header->sectionSize(SymbolListModel::ClassColumn) -
                     header->sectionSize(SymbolListModel::LineColumn);
    // Tag is never narrower than 20; Class and Line keep their current widths, including any the
    // user dragged.
    header->resizeSection(SymbolListModel::TagColumn, std::max(rest, 20));
}

void CJumpToDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Columns are sized once, on the first show, when the list has its laid-out width; later shows
    // keep the widths.
    if (!columnsSized) {
        columnsSized = true;
        SizeColumns(true);
    }
    field->setFocus();
}

void CJumpToDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Resizes before the first show are skipped, because the first sizing has not run yet.
    if (columnsSized)
        SizeColumns(false);
}
