// The text view's accessible interface: while no assistive technology
// listens, a shown view must not carry the component's own interface, which
// counts the characters from the start of the text to the caret on every
// caret move and scroll (seconds per move at the end of a large file). Once
// accessibility is active, the full interface with its text is back.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>

#include "editor/TextView.h"

namespace {

TEST(TextViewAccessible, PlainWhileInactiveAndTheComponentsFullInterfaceOnceActive)
{
    ASSERT_FALSE(QAccessible::isActive());
    CTextView view;
    view.SendStr(QsciScintillaBase::SCI_SETTEXT, 0, "some text\nsecond line\n");
    view.show();   // Qt asks for the interface here, active or not
    QCoreApplication::processEvents();
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->role(), QAccessible::EditableText);
    EXPECT_EQ(plain->textInterface(), nullptr);

    QAccessible::setActive(true);
    struct Inactive {
        ~Inactive() { QAccessible::setActive(false); }
    } restore;
    // The view shown before: its plain interface is dropped for the full one.
    QAccessibleInterface* full = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(full->textInterface(), nullptr);
    EXPECT_EQ(full->textInterface()->text(0, 4), QStringLiteral("some"));
    // A view made while accessibility is active gets the full one at once.
    CTextView later;
    later.show();
    QAccessibleInterface* laterFull = QAccessible::queryAccessibleInterface(&later);
    ASSERT_NE(laterFull, nullptr);
    EXPECT_NE(laterFull->textInterface(), nullptr);
}

} // namespace
