/*
 * Builds the Options dialog from the page factories the host collects, sorted by their order
 * value, and drives the pages through it. A page is loaded by ShowPage only the first time it is
 * selected, and the Apply button's state is restored around that load so loading never counts as a
 * user change. Any page's changed() signal enables Apply. ApplyPages applies only the shown pages,
 * in list order, inside one settings batch, and stops at the first page that refuses. OK applies
 * before closing, and the painted header repaints from the current page's title.
 */
#include "options/OptionsDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "host/AppDialogs.h"
#include "host/FrameHost.h"
#include "host/OptionPage.h"
#include "config/AppSettings.h"
#include "config/StringTable.h"
#include "options/Translation.h"

namespace {

// The header: a gradient from grey to the button face with the current
// page's title in white.
class PageHeader : public QWidget {
public:
    explicit PageHeader(COptionsDialog* dialog) : QWidget(dialog), dialog(dialog)
    {
        setObjectName(QStringLiteral("102"));
        // The height is the application font's line height plus 10 pixels, so a 16-pixel font
        // gives a 26-pixel header.
        setFixedHeight(QFontMetrics(QApplication::font()).height() + 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient gradient(rect().topLeft(), rect().topRight());
        gradient.setColorAt(0, QColor(102, 102, 102));
        gradient.setColorAt(1, palette().color(QPalette::Button));
        p.fillRect(rect(), gradient);
        p.setPen(Qt::white);
        p.setFont(QApplication::font());
        // When no page is current, HeaderText is empty and only the gradient shows.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, dialog->HeaderText());
    }

private:
    COptionsDialog* dialog;
};

} // namespace

COptionsDialog::COptionsDialog(FrameHost& host, int command, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("optionsDialog"));
    setWindowTitle(QStringLiteral("Options"));

    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("103"));
    list->setAccessibleName(QStringLiteral("Pages"));
    list->setFixedWidth(130);
    header = new PageHeader(this);
    area = new QStackedWidget(this);
    area->setObjectName(QStringLiteral("101"));
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("1"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("2"));
    applyButton = buttons->addButton(QDialogButtonBox::Apply);
    applyButton->setText(QStringLiteral("Apply"));
    applyButton->setObjectName(QStringLiteral("100"));
    // Apply starts disabled. Only a page's changed() enables it, and a successful apply disables
    // it again.
    applyButton->setEnabled(false);
    for (QPushButton* b : {ok, cancel, applyButton})
        b->setAccessibleName(b->text());
    connect(ok, &QPushButton::clicked, this, &COptionsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &COptionsDialog::reject);
    connect(applyButton, &QPushButton::clicked, this, [this] {
        // After a failed apply the button stays enabled, so the user can retry once the refusing
        // page is corrected.
        if (ApplyPages())
            applyButton->setEnabled(false);
    });

    auto* right = new QVBoxLayout;
    right->addWidget(header);
    right->addWidget(area, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(list);
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(rule);
    layout->addWidget(buttons);

    // Pages in their order; equal orders keep the order they were added in.
    QList<QPair<int, FrameHost::OptionPageFactory>> factories = host.OptionPages();
    std::stable_sort(factories.begin(), factories.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    int first = 0;
    for (const auto& f : factories) {
        // A null factory, or one that returns null, is skipped, so page indices count only the
        // pages actually created.
        OptionPage* page = f.second ? f.second(area) : nullptr;
        if (!page)
            continue;
        // When no page matches the command, first stays 0 and the dialog opens at the first page.
        if (command != 0 && page->PageCommand() == command && first == 0)
            first = pages.size();
        area->addWidget(page);
        connect(page, &OptionPage::changed, applyButton, [this] { applyButton->setEnabled(true); });
        pages.append({page, false});
    }

    TranslateDialog(this, kDialogId);
    // Every numbered page ("page<dialog>") gets its texts now, not only when
    // it is first shown: the stack then measures the pages with the texts
    // they will show, and the dialog keeps one width across its pages.
    for (const Entry& e : pages) {
        bool numbered = false;
        // An object name of "page304" yields 304 from mid(4). A name whose tail is not a number
        // leaves numbered false, and that page is skipped here.
        const int pageDialog = e.page->objectName().startsWith(QLatin1String("page"))
                                   ? e.page->objectName().mid(4).toInt(&numbered) : 0;
        if (numbered && pageDialog > 0)
            TranslateDialog(e.page, pageDialog);
    }
    for (const Entry& e : pages) {
        auto* row = new QListWidgetItem(e.page->Title(), list);
        // Each row carries its page pointer under Qt::UserRole.
        row->setData(Qt::UserRole, QVariant::fromValue<void*>(e.page));
    }
    // This is connected before setCurrentRow below, so the initial selection loads and shows the
    // first page through ShowPage.
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) { ShowPage(row); });
    // The dialog is at least 620 by 460 pixels. The minimum width is then pinned to this size so
    // the dialog keeps one width across pages.
    resize(std::max(620, sizeHint().width()), std::max(460, sizeHint().height()));
    setMinimumWidth(width());
    // With no pages nothing is selected, and current stays -1.
    if (!pages.isEmpty())
        list->setCurrentRow(first);
}

OptionPage* COptionsDialog::CurrentPage() const
{
    // pages.value returns a default Entry for an out-of-range index, so the result is null rather
    // than a crash.
    return current >= 0 ? pages.value(current).page : nullptr;
}

QString COptionsDialog::HeaderText() const
{
    OptionPage* page = CurrentPage();
    return page ? page->Title() : QString();
}

void COptionsDialog::ShowPage(int index)
{
    // This also ignores the -1 that currentRowChanged reports when the list has no current row.
    if (index < 0 || index >= pages.size())
        return;
    Entry& e = pages[index];
    if (!e.shown) {
        // Loading sets the controls; the changes it makes are not the user's.
        const bool applyWasEnabled = applyButton->isEnabled();
        e.page->Load();
        applyButton->setEnabled(applyWasEnabled);
        e.shown = true;
    }
    area->setCurrentWidget(e.page);
    current = index;
    // Selecting the row emits currentRowChanged, which calls ShowPage again. This check stops that
    // call from repeating when the list already points at the page.
    if (list->currentRow() != index)
        list->setCurrentRow(index);
    header->update();
}

bool COptionsDialog::ApplyPages()
{
    // The batch lives until the function returns, so it covers every page's Apply, including an
    // early return on refusal.
    const SettingsBatch batch(Settings());
    for (int i = 0; i < pages.size(); ++i) {
        if (!pages[i].shown)
            continue;
        QString reason;
        if (!pages[i].page->Apply(&reason)) {
            // The refusing page was shown before, so this only brings it forward without loading
            // it again.
            ShowPage(i);
            // A page that refuses with an empty reason gets no message box.
            if (!reason.isEmpty())
                ui::Message(this, QMessageBox::Warning, reason);
            return false;
        }
    }
    return true;
}

void COptionsDialog::accept()
{
    // A refusal keeps the dialog open, with the refusing page in view.
    if (!ApplyPages())
        return;
    QDialog::accept();
}

bool COptionsDialog::Run(FrameHost& host, int command)
{
    COptionsDialog dialog(host, command, host.Window());
    return dialog.exec() == QDialog::Accepted;
}
