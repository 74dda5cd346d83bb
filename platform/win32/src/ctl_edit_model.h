// The text of an edit control apart from its window: text, selection, limit, undo and lines.
// Positions are byte offsets into the UTF-8 text, always on character boundaries.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace win32::ctl {

class EditModel {
public:
    const std::string& Text() const { return text_; }
    // Replaces everything; clears the selection and the undo step. Cut to the limit.
    void SetText(const std::string& text);

    size_t Anchor() const { return anchor_; }
    size_t Caret() const { return caret_; }
    size_t SelStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    size_t SelEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool HasSelection() const { return anchor_ != caret_; }
    // Positions are clamped to the text and moved back onto a character boundary.
    void Select(size_t anchor, size_t caret);
    void MoveCaret(size_t pos, bool extend);

    // Replaces the selection; answers false when the limit cut the text short.
    bool ReplaceSelection(const std::string& with, bool keepUndo = true);
    void DeleteSelectionOr(bool forward);

    size_t Limit() const { return limit_; }
    void SetLimit(size_t limit) { limit_ = limit; }

    bool CanUndo() const { return hasUndo_; }
    void Undo();
    void ClearUndo() { hasUndo_ = false; }

    bool multiLine = false;

    // Lines: hard breaks only ("\r\n" or "\n").
    size_t LineCount() const;
    size_t LineStart(size_t line) const;
    size_t LineLength(size_t line) const; // without the break
    size_t LineOf(size_t pos) const;

    size_t NextChar(size_t pos) const;
    size_t PrevChar(size_t pos) const;
    size_t NextWord(size_t pos) const;
    size_t PrevWord(size_t pos) const;
    // The word around pos (for double clicks).
    void WordAt(size_t pos, size_t* start, size_t* end) const;

private:
    // The start of the line after the one starting at start; npos for the last line.
    size_t StartAfter(size_t start) const;
    size_t Boundary(size_t pos) const;

    std::string text_;
    size_t anchor_ = 0, caret_ = 0;
    size_t limit_ = 0x7FFFFFFE;
    bool hasUndo_ = false;
    std::string undoText_;
    size_t undoAnchor_ = 0, undoCaret_ = 0;
};

// Number of characters (not bytes) of a UTF-8 string.
size_t CharCount(const std::string& s);

} // namespace win32::ctl
