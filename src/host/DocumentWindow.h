#pragma once
// What a feature module may know of one document window. The frame's
// document windows (CChildFrame) implement it; modules hold these pointers
// only between the events that announce them (see DocumentEvents.h) and
// never include the frame's headers.
#include <QString>
#include "editor/TextEncoding.h"

class CTextView;
class CHexView;
class CDocView;
class QWidget;

class DocumentWindow {
public:
    virtual ~DocumentWindow() = default;

    // The file's absolute path; "<new>" (or any text starting with "<") for
    // an untitled document.
    virtual QString FilePath() const = 0;
    virtual bool IsUntitled() const = 0;
    // The tab text: the part after the last "/".
    virtual QString TabName() const = 0;

    // The view inside the window. TextView() is null while the window shows
    // the hex view and HexView() is null while it shows text. The pointers
    // stay valid until the window is closed or its view is replaced
    // (DocumentEvents::viewReplaced).
    virtual CDocView* View() const = 0;
    virtual CTextView* TextView() const = 0;
    virtual CHexView* HexView() const = 0;
    bool IsHex() const { return HexView() != nullptr; }

    // The text's encoding as the status bar shows it (text view only;
    // Ansi for a hex view).
    virtual TextEncoding Encoding() const = 0;
    virtual bool IsModified() const = 0;

    // Save (Save As for untitled documents). False when cancelled or when
    // writing failed; the failure was already reported to the user.
    virtual bool Save() = 0;
    // True when the file changed on disk since it was loaded or saved. Asks
    // nothing, stores nothing.
    virtual bool FileChangedOnDisk() const = 0;
    // Brings the window forward and makes it the active document.
    virtual void Activate() = 0;
    // The window as a widget (parent for dialogs, geometry).
    virtual QWidget* Widget() = 0;
};
