#include "editor/TextViewAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <utility>

namespace textaccess {
namespace {

// The views given a plain interface while accessibility was inactive (a
// view that has gone reads as null). Qt registers the interface itself once
// the factory returns it: the factory must not register it as well.
QList<QPointer<QObject>>& PlainViews()
{
    static QList<QPointer<QObject>> views;
    return views;
}

// Set while the activation observer last heard "active": QAccessible's own
// isActive() answers for the platform layer, which not every platform has.
bool g_active = false;

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    // Asked for the most derived class first, so this comes before the
    // component's own factory, which answers for its base class.
    if (className != QLatin1String("CTextView") || !object || !object->isWidgetType() || g_active
        || QAccessible::isActive())
        return nullptr;
    auto* plain = new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
    PlainViews().removeIf([](const QPointer<QObject>& view) { return view.isNull(); });
    PlainViews().append(object);
    return plain;
}

class Observer : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        g_active = active;
        if (!active)
            return;
        // The screen reader gets the component's full interface from the
        // next request on.
        const QList<QPointer<QObject>> views = std::exchange(PlainViews(), {});
        for (const QPointer<QObject>& view : views) {
            if (!view)
                continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view.data());
            if (iface && !iface->textInterface())
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        }
    }
};

} // namespace

void Install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(Factory);
    // Lives as long as the program: Qt keeps the pointer until the end.
    QAccessible::installActivationObserver(new Observer);
}

} // namespace textaccess
