#pragma once
// Turning a stored template into text in a document.
//
// ExpandTemplate converts the content's line ends (CR LF, lone CR, lone LF,
// each counted once) to the view's line end (CR LF in CR LF mode, else LF),
// indents every line after the first like the caret's line (tabs and spaces
// as the view indents, or spaces only), and expands the macros of each line
// on its own, so a reference never spans lines. The first line continues the
// caret's line and is never indented; nothing is added after a final line
// end.
//
// InsertTemplateText inserts that text at the caret as one undo action,
// replacing a selection. The first "|" of the text marks where the caret
// ends up and is removed; later ones stay. Without a marker the caret stays
// at the start of the inserted text.
#include <QString>

#include "templates/Macros.h"

class CTextView;

QString ExpandTemplate(const QString& content, CTextView* view, const MacroContext& context);
// Does nothing for an empty text (a selection stays as it is).
void InsertTemplateText(CTextView* view, const QString& text);
