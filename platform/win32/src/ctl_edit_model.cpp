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

std::vector<size_t> EditModel::Starts() const {
    std::vector<size_t> starts{0};
    if (!multiLine)
        return starts;
    for (size_t i = 0; i < text_.size(); ++i)
        if (text_[i] == '\n')
            starts.push_back(i + 1);
    return starts;
}

size_t EditModel::LineCount() const {
    return Starts().size();
}

size_t EditModel::LineStart(size_t line) const {
    auto s = Starts();
    return line < s.size() ? s[line] : text_.size();
}

size_t EditModel::LineLength(size_t line) const {
    auto s = Starts();
    if (line >= s.size())
        return 0;
    size_t end = line + 1 < s.size() ? s[line + 1] - 1 : text_.size();
    if (line + 1 < s.size() && end > s[line] && text_[end - 1] == '\r')
        --end;
    return end - s[line];
}

size_t EditModel::LineOf(size_t pos) const {
    auto s = Starts();
    auto it = std::upper_bound(s.begin(), s.end(), pos);
    return static_cast<size_t>(it - s.begin()) - 1;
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
