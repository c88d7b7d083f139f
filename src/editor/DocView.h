#pragma once
// Common interface of the two kinds of document view (text and hex), so the
// document window can query state without knowing which one it holds.
class QWidget;

class CDocView {
public:
    virtual ~CDocView() = default;
    virtual QWidget* Widget() = 0;
    virtual bool IsHexView() const = 0;
    // Undo is the one editing command both views carry out.
    virtual void Undo() = 0;
    // Enable / check state for the command rules.
    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;
    virtual bool HasSelection() const = 0;
    // Status bar text for part 1 ("Ln %d/%d  Col %d  Sel %d" or the hex form).
    virtual QString PositionText() const = 0;
};
