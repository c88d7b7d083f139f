#pragma once
// What a screen reader hears of the program's fields, for every window and
// dialog at once, without each dialog doing it:
//  - every field with a buddy label takes the label's text (without "&"
//    and a trailing colon) as its accessible name, and keeps it in step
//    when a translation changes the label (windows are gone over when
//    shown, labels when polished, both again on a language change); an
//    editable combo box or spin box names its line edit the same way;
//  - combo boxes are named by that name (Qt's own names an editable combo
//    box by the text typed into it) and give their text as the value.
// `Install` is called once where the application starts.
#include <QString>

class QWidget;

namespace a11y {

// Installs the application-wide filter and the combo box interface. Safe
// to call more than once.
void Install();

// The accessible name a label's text gives: "Fi&nd What:" -> "Find What".
QString NameFromLabel(const QString& labelText);

// Names the fields under `root` (and `root` itself) from their labels now.
void NameFieldsFromLabels(QWidget* root);

} // namespace a11y
