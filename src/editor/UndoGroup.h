#pragma once
#include "editor/TextView.h"

// Everything between construction and destruction is one undo action of the
// view, so a command made of many component calls is undone with one Undo.
class UndoGroup {
public:
    explicit UndoGroup(const CTextView* v) : view(v) { view->Send(QsciScintillaBase::SCI_BEGINUNDOACTION); }
    ~UndoGroup() { view->Send(QsciScintillaBase::SCI_ENDUNDOACTION); }
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;

private:
    const CTextView* view;
};
