// Text, selection and undo of the edit control.
#include "ctl_edit_model.h"

#include <algorithm>
#include <cctype>

namespace win32::ctl {
namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
bool IsWordChar(unsigned char c) {
    return c >= 0x80 || std::isalnum(c) || c == '_';
}

// Cuts s to at most max bytes on a character boundary.
void CutTo(std::string& s, size_t max) {
    if (s.size() <= max)
        return;
    size_t n = max;
    while (n > 0 && IsContinuation(static_cast<unsigned char>(s[n])))
        --n;
    s.resize(n);
}

} // namespace

size_t CharCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if (!IsContinuation(c))
            ++n;
    return n;
}

size_t EditModel::Boundary(size_t pos) const {
    pos = std::min(pos, text_.size());
    while (pos > 0 && pos < text_.size() && IsContinuation(static_cast<unsigned char>(text_[pos])))
        --pos;
    // Never between the two bytes of a "\r\n" break.
    if (pos > 0 && pos < text_.size() && text_[pos - 1] == '\r' && text_[pos] == '\n')
        --pos;
    return pos;
}

void EditModel::SetText(const std::string& text) {
    text_ = text;
    CutTo(text_, limit_);
    anchor_ = caret_ = 0;
    hasUndo_ = false;
}

void EditModel::Select(size_t anchor, size_t caret) {
    anchor_ = Boundary(anchor);
    caret_ = Boundary(caret);
}

void EditModel::MoveCaret(size_t pos, bool extend) {
    caret_ = Boundary(pos);
    if (!extend)
        anchor_ = caret_;
}

bool EditModel::ReplaceSelection(const std::string& with, bool keepUndo) {
    std::string insert = with;
    if (!multiLine) {
        size_t brk = insert.find_first_of("\r\n");
        if (brk != std::string::npos)
            insert.resize(brk);
    }
    size_t start = SelStart(), end = SelEnd();
    size_t room = limit_ > text_.size() - (end - start) ? limit_ - (text_.size() - (end - start)) : 0;
    bool complete = insert.size() <= room;
    CutTo(insert, room);
    if (!complete && insert.empty() && start == end)
        return false;
    if (keepUndo) {
        hasUndo_ = true;
        undoText_ = text_;
        undoAnchor_ = anchor_;
        undoCaret_ = caret_;
    }
    text_.replace(start, end - start, insert);
    anchor_ = caret_ = start + insert.size();
    return complete;
}

void EditModel::DeleteSelectionOr(bool forward) {
    if (!HasSelection()) {
        if (forward)
            caret_ = NextChar(caret_);
        else
            anchor_ = PrevChar(anchor_);
    }
    if (HasSelection())
        ReplaceSelection("");
}

void EditModel::Undo() {
    if (!hasUndo_)
        return;
    std::swap(text_, undoText_);
    std::swap(anchor_, undoAnchor_);
    std::swap(caret_, undoCaret_);
}

// Lines are found by walking the text: the line functions run on every caret move and paint.
size_t EditModel::StartAfter(size_t start) const {
    if (!multiLine)
        return std::string::npos;
    const size_t nl = text_.find('\n', start);
    return nl == std::string::npos ? nl : nl + 1;
}

size_t EditModel::LineCount() const {
    size_t count = 1;
    for (size_t s = StartAfter(0); s != std::string::npos; s = StartAfter(s))
        ++count;
    return count;
}

size_t EditModel::LineStart(size_t line) const {
    size_t s = 0;
    for (; line > 0 && s != std::string::npos; --line)
        s = StartAfter(s);
    return s == std::string::npos ? text_.size() : s;
}

size_t EditModel::LineLength(size_t line) const {
    size_t s = 0;
    for (; line > 0 && s != std::string::npos; --line)
        s = StartAfter(s);
    if (s == std::string::npos)
        return 0;
    const size_t next = StartAfter(s);
    size_t end = next != std::string::npos ? next - 1 : text_.size();
    if (next != std::string::npos && end > s && text_[end - 1] == '\r')
        --end;
    return end - s;
}

size_t EditModel::LineOf(size_t pos) const {
    size_t line = 0;
    for (size_t s = StartAfter(0); s != std::string::npos && s <= pos; s = StartAfter(s))
        ++line;
    return line;
}

size_t EditModel::NextChar(size_t pos) const {
    if (pos >= text_.size())
        return text_.size();
    if (text_[pos] == '\r' && pos + 1 < text_.size() && text_[pos + 1] == '\n')
        return pos + 2;
    ++pos;
    while (pos < text_.size() && IsContinuation(static_cast<unsigned char>(text_[pos])))
        ++pos;
    return pos;
}

size_t EditModel::PrevChar(size_t pos) const {
    if (pos == 0)
        return 0;
    pos = std::min(pos, text_.size());
    if (pos >= 2 && text_[pos - 1] == '\n' && text_[pos - 2] == '\r')
        return pos - 2;
    --pos;
    while (pos > 0 && IsContinuation(static_cast<unsigned char>(text_[pos])))
        --pos;
    return pos;
}

size_t EditModel::NextWord(size_t pos) const {
    size_t n = text_.size();
    while (pos < n && IsWordChar(static_cast<unsigned char>(text_[pos])))
        ++pos;
    while (pos < n && !IsWordChar(static_cast<unsigned char>(text_[pos])))
        ++pos;
    return Boundary(pos);
}

size_t EditModel::PrevWord(size_t pos) const {
    pos = std::min(pos, text_.size());
    while (pos > 0 && !IsWordChar(static_cast<unsigned char>(text_[pos - 1])))
        --pos;
    while (pos > 0 && IsWordChar(static_cast<unsigned char>(text_[pos - 1])))
        --pos;
    return Boundary(pos);
}

void EditModel::WordAt(size_t pos, size_t* start, size_t* end) const {
    pos = std::min(pos, text_.size());
    size_t s = pos, e = pos;
    while (s > 0 && IsWordChar(static_cast<unsigned char>(text_[s - 1])))
        --s;
    while (e < text_.size() && IsWordChar(static_cast<unsigned char>(text_[e])))
        ++e;
    *start = Boundary(s);
    *end = Boundary(e);
}

} // namespace win32::ctl
