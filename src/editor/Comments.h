#pragma once
// Commenting code in the language of a text view: Block Comment or Uncomment
// toggles a line comment on each selected line, Box Comment wraps the
// selected lines in a box, Stream Comment wraps the selection (or the word
// at the caret) in start and end markers.
//
// The markers are the properties "comment.block.", "comment.box.start.",
// "comment.box.middle.", "comment.box.end.", "comment.stream.start." and
// "comment.stream.end." followed by the lexer name of the view's language.
// A missing marker makes its command do nothing. Each command is one undo
// action and leaves the commented text selected.
class CTextView;

namespace comments {

// Each returns false when it changed nothing.
bool BlockComment(CTextView& view);
bool BoxComment(CTextView& view);
bool StreamComment(CTextView& view);

// Runs the command for the three comment command ids; false for other ids.
bool OnCommand(CTextView& view, int id);
bool HandlesCommand(int id);

} // namespace comments
