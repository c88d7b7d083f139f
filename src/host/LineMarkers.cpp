/*
 * Puts margin markers on a text view's lines, clears them, and lists the lines that carry them,
 * all through Scintilla messages sent to the view; each function does nothing when the view is
 * null.
 */
#include "host/LineMarkers.h"

#include "editor/TextView.h"

void AddLineMarkers(CTextView* view, int marker, const LineMarkerStyle& style, const std::vector<long>& lines)
{
    if (!view)
        return;
    view->Send(QsciScintillaBase::SCI_MARKERDEFINE, marker, style.symbol);
    view->Send(QsciScintillaBase::SCI_MARKERSETFORE, marker, style.fore);
    view->Send(QsciScintillaBase::SCI_MARKERSETBACK, marker, style.back);
    // Line numbers at or beyond this count, and negative ones, are dropped instead of being sent
    // to Scintilla.
    const long count = view->Send(QsciScintillaBase::SCI_GETLINECOUNT);
    for (long line : lines)
        if (line >= 0 && line < count)
            view->Send(QsciScintillaBase::SCI_MARKERADD, uintptr_t(line), marker);
}

void ClearLineMarkers(CTextView* view, int marker)
{
    if (view)
        view->Send(QsciScintillaBase::SCI_MARKERDELETEALL, uintptr_t(marker));
}

std::vector<long> LinesWithMarker(const CTextView* view, int marker)
{
    std::vector<long> out;
    if (!view)
        return out;
    // MARKERNEXT takes a mask of marker bits, so marker 20 is searched as 1 << 20. It returns the
    // first line at or after the start that carries the marker, or -1 when none is left, which
    // ends the loop.
    for (long line = view->Send(QsciScintillaBase::SCI_MARKERNEXT, 0, 1 << marker); line >= 0;
         line = view->Send(QsciScintillaBase::SCI_MARKERNEXT, uintptr_t(line + 1), 1 << marker))
        out.push_back(line);
    return out;
}
