#pragma once
// Plain-text (not regular expression) search over the document's bytes.
// The component's own target search compares position by position, which
// takes seconds on documents of hundreds of megabytes; this scans the bytes
// with a skip-table search instead, where its result is certain to equal
// the component's.

class CTextView;

namespace search {

// Searches the view's current target for `pattern` under the view's search
// flags, as SCI_SEARCHINTARGET would: [from, to) forwards, or, when from is
// after to, the last match inside [to, from). On a match sets the target to
// it and returns its start; returns -1 when there is none (target left as
// it was). Sets *handled to false, and does nothing else, where the result
// could differ from the component's (word flags, regular expressions,
// double-byte code pages, case folding beyond ASCII): the caller then asks
// the component.
long PlainSearchInTarget(CTextView* view, const char* pattern, long patternLength, long from, long to, bool* handled);

} // namespace search
