#pragma once
// A pane whose contents are made when they are first needed: just after the
// pane's first paint (so that a pane shown with the first window does not
// hold back that window's first paint: it shows empty for one frame), or
// when its module calls Ensure() (a command that works on the contents, a
// test). Until then the pane is an empty widget, so a pane the first window
// does not show costs nothing at start-up. A shown pane that is never
// painted (a window that is not exposed) is filled a moment later anyway.
//
//   pane = new LazyPane([this] { return new CFileDocker(host); });
//   host.SetPaneWidget(cmd::PaneFile, pane);
//   ...
//   auto* docker = static_cast<CFileDocker*>(pane->Ensure());
//
// Keys and input-method text that reach the pane before its contents exist
// (the user typing into a pane just opened) make the contents at once and
// are handed to them, so nothing typed is lost.
//
// OnFirstShow(widget, fn) is the same idea for a pane that is cheap itself
// but starts costly work (a shell, a tag run per document): fn runs once,
// when the widget is first shown.
//
// The contents fill the pane and take the keyboard focus given to it; they
// are destroyed with the pane. `made` runs once, right after the contents
// were made (on the interface thread, possibly inside a paint or key event's
// turn).
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

class LazyPane : public QWidget {
public:
    explicit LazyPane(std::function<QWidget*()> make, QWidget* parent = nullptr)
        : QWidget(parent), make(std::move(make))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Input methods talk to the focus widget; until the contents exist
        // that may be this pane.
        setAttribute(Qt::WA_InputMethodEnabled);
    }

    // Runs once after the contents were made.
    void OnMade(std::function<void(QWidget*)> fn) { made = std::move(fn); }

    // The contents, made now when they do not exist yet.
    QWidget* Ensure()
    {
        if (!contents && make) {
            auto factory = std::move(make);
            make = nullptr;
            contents = factory();
            if (contents) {
                if (accessibleName().isEmpty())
                    setAccessibleName(contents->accessibleName());
                layout()->addWidget(contents);
                // Shown now rather than on a later turn: keys handed over
                // and focus given at once must find it visible.
                if (isVisible())
                    contents->show();
                const bool focused = hasFocus();
                setFocusProxy(contents);
                contents->installEventFilter(this);
                if (focused)
                    contents->setFocus(Qt::OtherFocusReason);
                if (made)
                    made(contents);
            }
        }
        return contents;
    }
    // The contents when they were made, else null.
    QWidget* Contents() const { return contents; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The turn after the paint: the window is on screen by then.
        if (!contents && make && !filling) {
            filling = true;
            QTimer::singleShot(0, this, [this] { Ensure(); });
        }
        QWidget::paintEvent(event);
    }

    bool event(QEvent* e) override
    {
        if (IsInput(e->type())) {
            // Typed before the contents existed: they are made now. This
            // event, and those already on their way to the pane while the
            // keyboard focus moved on to the contents, are handed over. An
            // event the contents saw and left (coming up from them) is not.
            if (!contents && make)
                Ensure();
            const bool cameFromContents = e == seenByContents;
            seenByContents = nullptr;
            if (contents && !cameFromContents && !handingOver) {
                QWidget* target = contents;
                while (target->focusProxy())
                    target = target->focusProxy();
                handingOver = true;
                QCoreApplication::sendEvent(target, e);
                handingOver = false;
                seenByContents = nullptr;
                // The contents and everything above them have had it now.
                if (e->type() != QEvent::ShortcutOverride)
                    e->accept();
                return true;
            }
        }
        return QWidget::event(e);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == contents && IsInput(e->type()))
            seenByContents = e;
        return false;
    }

private:
    static bool IsInput(QEvent::Type type)
    {
        return type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease
            || type == QEvent::InputMethod;
    }

    std::function<QWidget*()> make;
    std::function<void(QWidget*)> made;
    QPointer<QWidget> contents;
    bool filling = false;   // painted: the fill is scheduled
    bool handingOver = false;
    const QEvent* seenByContents = nullptr;   // compared only, never read
};

namespace lazypane_detail {
class ShowWatcher : public QObject {
public:
    ShowWatcher(QWidget* target, std::function<void()> fn) : QObject(target), fn(std::move(fn))
    {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && fn) {
            auto run = std::move(fn);
            fn = nullptr;
            watched->removeEventFilter(this);
            deleteLater();
            run();
        }
        return false;
    }

private:
    std::function<void()> fn;
};
} // namespace lazypane_detail

// Runs fn once, when widget is first shown (at once when it is visible
// already). Nothing runs when the widget is destroyed unseen.
inline void OnFirstShow(QWidget* widget, std::function<void()> fn)
{
    if (widget->isVisible()) {
        fn();
        return;
    }
    new lazypane_detail::ShowWatcher(widget, std::move(fn));
}
