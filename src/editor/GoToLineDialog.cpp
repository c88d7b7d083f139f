/*
 * Modal dialog that asks for a line number. After translation, the label's text is used as a
 * format whose "%d" becomes the document's line count. Ask builds the dialog, runs it, and returns
 * what accept or reject stored in result: the parsed number on OK, or -1 on cancel.
 */
#include "editor/GoToLineDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/StringTable.h"

CGoToLineDialog::CGoToLineDialog(QWidget* parent, int lineCount) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Go to Line"));
    label = new QLabel(QStringLiteral("Enter Line Number (1 - %d):"), this);
    label->setObjectName(QStringLiteral("100"));
    edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("120"));
    label->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CGoToLineDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGoToLineDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);

    // Translation runs before the label text is read below, so a translated label keeps its own
    // placement of "%d".
    TranslateDialog(this, 1);
    // The label's (possibly translated) text is a format for the line count.
    const QString format = label->text().left(50);
    QString text = format;
    // Every "%d" is replaced; with 250 lines the default text reads "Enter Line Number (1 -
    // 250):".
    text.replace(QStringLiteral("%d"), QString::number(lineCount));
    label->setText(text);
    edit->setFocus();
}

int CGoToLineDialog::ParseLineNumber(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are trimmed; empty or non-numeric text yields 0, which stays apart from
    // the -1 of a cancel.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

void CGoToLineDialog::accept()
{
    result = ParseLineNumber(edit->text());
    QDialog::accept();
}

void CGoToLineDialog::reject()
{
    result = -1;
    QDialog::reject();
}

int CGoToLineDialog::Ask(QWidget* parent, int lineCount)
{
    CGoToLineDialog dialog(parent, lineCount);
    dialog.exec();
    return dialog.Result();
}
