#include "host/Accessibility.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPointer>
#include <QRegularExpression>

namespace a11y {

namespace {

// The label is what a sighted user reads next to the field, so it wins
// over a name the field was given in code.
void SetName(QWidget* w, const QString& name)
{
    if (w && w->accessibleName() != name)
        w->setAccessibleName(name);
}

void NameFromLabel(QLabel* label)
{
    QWidget* buddy = label->buddy();
    if (!buddy)
        return;
    const QString name = a11y::NameFromLabel(label->text());
    if (name.isEmpty())
        return;
    SetName(buddy, name);
    // The part that takes the keys: a screen reader announces it when it
    // has the focus.
    if (auto* combo = qobject_cast<QComboBox*>(buddy)) {
        if (combo->lineEdit())
            SetName(combo->lineEdit(), name);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(buddy)) {
        if (auto* edit = spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
            SetName(edit, name);
    }
}

// A text area with no label of its own (a document's text, a report in a
// dialog) is named by the title of the window or document window it fills,
// and follows that title.
const char* const kNamedByTitle = "_a11yNamedByTitle";

// The nearest widget above with a title, up to the window.
QString Title(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        // A document window's title may carry "[*]" for the modified mark.
        QString title = p->windowTitle();
        title.remove(QStringLiteral("[*]"));
        title = title.trimmed();
        if (!title.isEmpty() || p->isWindow())
            return title;
    }
    return QString();
}

bool IsTextArea(QWidget* w)
{
    return qobject_cast<QAbstractScrollArea*>(w) && !qobject_cast<QAbstractItemView*>(w) &&
           (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
            w->inherits("QsciScintillaBase"));
}

void NameTextArea(QWidget* w)
{
    if (!IsTextArea(w) || (!w->accessibleName().isEmpty() && !w->property(kNamedByTitle).toBool()))
        return;
    w->setProperty(kNamedByTitle, true);
    const QString title = Title(w);
    if (!title.isEmpty() && w->accessibleName() != title)
        w->setAccessibleName(title);
}

// Names labelled fields as they appear and when the language changes.
class LabelFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            if (auto* label = qobject_cast<QLabel*>(watched))
                NameFromLabel(label);
            else if (watched->isWidgetType())
                NameTextArea(static_cast<QWidget*>(watched));
            break;
        case QEvent::WindowTitleChange:
            if (watched->isWidgetType()) {
                for (QWidget* w : static_cast<QWidget*>(watched)->findChildren<QWidget*>()) {
                    if (w->property(kNamedByTitle).toBool())
                        NameTextArea(w);
                }
            }
            break;
        case QEvent::Show:
        case QEvent::LanguageChange:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
                NameFieldsFromLabels(static_cast<QWidget*>(watched));
            break;
        default:
            break;
        }
        return false;
    }
};

// A combo box for a screen reader: named like any other field (its own
// accessible name, else its buddy label), its text as the value, the
// drop-down list and (when editable) the line edit as its children.
class AccessibleComboBox : public QAccessibleWidget {
public:
    explicit AccessibleComboBox(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Combo()->isEditable() && Combo()->lineEdit() ? Combo()->lineEdit()->text() : Combo()->currentText();
        if (t == QAccessible::Name) {
            QString name = QAccessibleWidget::text(t);
            return name.isEmpty() ? text(QAccessible::Value) : name;
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return Combo()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(Combo()->view());
        if (index == 1 && Combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == Combo()->view())
            return 0;
        if (Combo()->lineEdit() && child->object() == Combo()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (Combo()->lineEdit() && Combo()->lineEdit()->isVisible()) {
            const QPoint p = Combo()->lineEdit()->mapFromGlobal(QPoint(x, y));
            if (Combo()->lineEdit()->rect().contains(p))
                return child(1);
        }
        return nullptr;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = Combo()->view() && Combo()->view()->isVisible();
        s.editable = Combo()->isEditable();
        return s;
    }
    QStringList actionNames() const override
    {
        return {showMenuAction(), pressAction()};
    }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            if (Combo()->view()->isVisible())
                Combo()->hidePopup();
            else
                Combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* ComboFactory(const QString&, QObject* object)
{
    if (auto* combo = qobject_cast<QComboBox*>(object))
        return new AccessibleComboBox(combo);
    return nullptr;
}

} // namespace

QString NameFromLabel(const QString& labelText)
{
    QString s = labelText;
    // Rich text labels: the words only.
    if (Qt::mightBeRichText(s)) {
        static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        s.remove(tags);
    }
    // "&&" is a shown "&"; a single "&" marks the mnemonic.
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    out = out.simplified();
    while (out.endsWith(QLatin1Char(':')) || out.endsWith(QChar(0xFF1A)))   // also the full-width colon
        out.chop(1);
    return out.trimmed();
}

void NameFieldsFromLabels(QWidget* root)
{
    if (!root)
        return;
    if (auto* label = qobject_cast<QLabel*>(root))
        NameFromLabel(label);
    for (QLabel* label : root->findChildren<QLabel*>())
        NameFromLabel(label);
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (IsTextArea(w))
            NameTextArea(w);
    }
}

void Install()
{
    static QPointer<LabelFilter> filter;
    if (filter || !qApp)
        return;
    filter = new LabelFilter(qApp);
    qApp->installEventFilter(filter);
    QAccessible::installFactory(ComboFactory);
    for (QWidget* w : QApplication::topLevelWidgets())
        NameFieldsFromLabels(w);
}

} // namespace a11y
