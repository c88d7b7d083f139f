#pragma once
// What the text view offers the accessibility layer while no assistive
// technology listens.
//
// Qt asks for a widget's accessible interface whenever the widget is shown,
// whether or not accessibility is active. The editing component's own
// interface, once made, turns every caret move and scroll into a count of
// the characters from the start of the text to the caret (its offsets are
// in characters): seconds per move near the end of a file of some hundred
// megabytes. So while accessibility is inactive, a text view gets a plain
// editable-text interface that counts nothing. When it becomes active (a
// screen reader starts), those plain interfaces are dropped, and the next
// request makes the component's full one.
//
// Install is called by every text view's constructor; it runs once.
// Interface thread only.

namespace textaccess {

void Install();

} // namespace textaccess
