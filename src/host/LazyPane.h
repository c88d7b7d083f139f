#pragma once
// A pane whose contents are made when they are first needed: just after the
// pane is first shown (the next turn of the event loop, so that a pane shown
// with the first window does not hold back its first paint), or when its
// module calls Ensure() (a command that works on the contents, a test).
// Until then the pane is an empty widget, so a pane the first window does
// not show costs nothing at start-up.
//
//   pane = new LazyPane([this] { return new CFileDocker(host); });
//   host.SetPaneWidget(cmd::PaneFile, pane);
//   ...
//   auto* docker = static_cast<CFileDocker*>(pane->Ensure());
//
// OnFirstShow(widget, fn) is the same idea for a pane that is cheap itself
// but starts costly work (a shell, a tag run per document): fn runs once,
// when the widget is first shown.
//
// The contents fill the pane and take the keyboard focus given to it; they
// are destroyed with the pane. `made` runs once, right after the contents
// were made (on the interface thread, possibly inside a show event).
#include <QPointer>
#include <QShowEvent>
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
                const bool focused = hasFocus();
                setFocusProxy(contents);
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
    void showEvent(QShowEvent* event) override
    {
        if (!contents && make)
            QTimer::singleShot(0, this, [this] { Ensure(); });
        QWidget::showEvent(event);
    }

private:
    std::function<QWidget*()> make;
    std::function<void(QWidget*)> made;
    QPointer<QWidget> contents;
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
