// The lines of an ini file and the changes the profile functions make to them. Everything that
// is not touched (comments, blank lines, spelling of names) stays as it was.
#include "profile_document.h"

#include "win32/registry.h"

namespace win32::profile {

// Splits ini text into classified lines, answers lookups by section and key, and edits the line
// list in place so it can be written back. Parse builds each line through MakeLine, and the edits
// go through it too, so a line's text, kind, name and value agree. The lookups and edits share one
// path: FindSection gives a header index, SectionEnd bounds the body and FindEntry searches inside
// it. Those indexes hold only until lines are inserted or erased. The bool an edit returns tells
// UpdateProfile whether the file has to be rewritten.
bool IsProfileBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

// The result is a view into the caller's characters, so it must not outlive them. Text made only
// of blanks gives an empty view.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsProfileBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsProfileBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

Line Document::MakeLine(std::string text) {
    Line line;
    std::string_view t = Trim(text);
    if (t.empty()) {
        line.kind = Line::Kind::Blank;
    } else if (t[0] == ';') {
        line.kind = Line::Kind::Comment;
    } else if (t[0] == '[') {
        line.kind = Line::Kind::Section;
        // The last bracket closes the name, so "[a]b]" is named "a]b" and anything after that
        // bracket is ignored. Without a closing bracket the rest of the line is the name.
        size_t close = t.rfind(']');
        std::string_view inner =
            close == std::string_view::npos || close == 0 ? t.substr(1) : t.substr(1, close - 1);
        line.name = std::string(Trim(inner));
    } else {
        line.kind = Line::Kind::Entry;
        size_t eq = t.find('=');
        line.hasEquals = eq != std::string_view::npos;
        // With no equals sign eq is npos, so substr takes the whole line as the key and the value
        // stays empty.
        line.name = std::string(Trim(t.substr(0, eq)));
        if (line.hasEquals)
            line.value = std::string(Trim(t.substr(eq + 1)));
    }
    // The move comes last because t looks into text; name and value must already be copied out of
    // it.
    line.text = std::move(text);
    return line;
}

Document Document::Parse(std::string_view text) {
    Document doc;
    // The mark has to go before the lines are split, or a header on the first line would not start
    // with '[' and would be read as an entry. bom_ lets Serialize put it back.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.bom_ = true;
        text.remove_prefix(3);
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view raw = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
        // Text that ends in a line end gives no extra empty line, since pos then equals the size
        // and the loop stops.
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        doc.lines_.push_back(MakeLine(std::string(raw)));
    }
    return doc;
}

// Each line gets CR LF, so a file with bare LF ends, or with no end on its last line, comes out
// different even where no line was edited.
std::string Document::Serialize() const {
    std::string out = bom_ ? "\xEF\xBB\xBF" : "";
    for (const Line& l : lines_) {
        out += l.text;
        out += "\r\n";
    }
    return out;
}

// Stored names are trimmed, so the argument is trimmed to match. When a section occurs twice, the
// first one is used by every lookup and edit.
int Document::FindSection(std::string_view section) const {
    section = Trim(section);
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Kind::Section && NamesEqualNoCase(lines_[i].name, section))
            return static_cast<int>(i);
    return -1;
}

size_t Document::SectionEnd(size_t h) const {
    size_t i = h + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Kind::Section)
        ++i;
    return i;
}

int Document::FindEntry(size_t h, std::string_view key) const {
    key = Trim(key);
    size_t end = SectionEnd(h);
    for (size_t i = h + 1; i < end; ++i)
        if (lines_[i].kind == Line::Kind::Entry && !lines_[i].name.empty() &&
            NamesEqualNoCase(lines_[i].name, key))
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> Document::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& l : lines_)
        if (l.kind == Line::Kind::Section && !l.name.empty())
            names.push_back(l.name);
    return names;
}

std::vector<std::string> Document::SectionLines(std::string_view section, bool withValues) const {
    std::vector<std::string> out;
    int h = FindSection(section);
    if (h < 0)
        return out;
    size_t end = SectionEnd(static_cast<size_t>(h));
    for (size_t i = static_cast<size_t>(h) + 1; i < end; ++i) {
        const Line& l = lines_[i];
        if (l.kind != Line::Kind::Entry || l.name.empty())
            continue;
        if (withValues && l.hasEquals)
            out.push_back(l.name + "=" + l.value);
        else
            out.push_back(l.name);
    }
    return out;
}

bool Document::GetValue(std::string_view section, std::string_view key, std::string& value) const {
    int h = FindSection(section);
    if (h < 0)
        return false;
    int e = FindEntry(static_cast<size_t>(h), key);
    if (e < 0)
        return false;
    value = lines_[static_cast<size_t>(e)].value;
    return true;
}

// Puts a blank line before the new header unless the document is empty or already ends in one. The
// header is the last line, so its index is the size less one.
size_t Document::AppendSection(std::string_view section) {
    if (!lines_.empty() && lines_.back().kind != Line::Kind::Blank)
        lines_.push_back(MakeLine(std::string()));
    lines_.push_back(MakeLine("[" + std::string(Trim(section)) + "]"));
    return lines_.size() - 1;
}

bool Document::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    int h = FindSection(section);
    size_t header = h < 0 ? AppendSection(section) : static_cast<size_t>(h);
    // A section just appended has no entries, so this finds nothing and the key is inserted below.
    int e = FindEntry(header, key);
    if (e >= 0) {
        Line& l = lines_[static_cast<size_t>(e)];
        // Writing the value a key already has changes nothing.
        if (l.hasEquals && l.value == Trim(value))
            return false;
        // The key keeps the file's spelling, but blanks around the equals sign go: setting "Key =
        // 1" to 2 writes "Key=2".
        l = MakeLine(l.name + "=" + std::string(value));
        return true;
    }
    // A new key goes after the section's last entry, before the blank lines that end it.
    size_t end = SectionEnd(header);
    // Stays directly under the header when the section has no entries. With the header at 4, an
    // entry at 5 and a comment at 6, the new key goes in at 6, above the comment.
    size_t at = header + 1;
    for (size_t i = header + 1; i < end; ++i)
        if (lines_[i].kind == Line::Kind::Entry)
            at = i + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  MakeLine(std::string(Trim(key)) + "=" + std::string(value)));
    return true;
}

bool Document::DeleteKey(std::string_view section, std::string_view key) {
    int h = FindSection(section);
    if (h < 0)
        return false;
    int e = FindEntry(static_cast<size_t>(h), key);
    if (e < 0)
        return false;
    // One line goes; a later duplicate of the key in this section is then the one lookups find.
    lines_.erase(lines_.begin() + e);
    return true;
}

bool Document::DeleteSection(std::string_view section) {
    int h = FindSection(section);
    if (h < 0)
        return false;
    // The blank lines after it stay: they part the sections before and after it.
    size_t end = SectionEnd(static_cast<size_t>(h));
    while (end > static_cast<size_t>(h) + 1 && lines_[end - 1].kind == Line::Kind::Blank)
        --end;
    lines_.erase(lines_.begin() + h, lines_.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

bool Document::ReplaceSection(std::string_view section, const std::vector<std::string>& entries) {
    int h = FindSection(section);
    size_t header = h < 0 ? AppendSection(section) : static_cast<size_t>(h);
    size_t end = SectionEnd(header);
    // Keep the blank lines that separate this section from the next one.
    size_t keepFrom = end;
    while (keepFrom > header + 1 && lines_[keepFrom - 1].kind == Line::Kind::Blank)
        --keepFrom;
    std::vector<Line> fresh;
    for (const std::string& e : entries) {
        std::string_view t = Trim(e);
        if (t.empty())
            continue;
        size_t eq = t.find('=');
        // A comment is kept as given even if it contains an equals sign; other entries lose the
        // blanks around theirs.
        if (t[0] == ';' || eq == std::string_view::npos)
            fresh.push_back(MakeLine(std::string(t)));
        else
            fresh.push_back(
                MakeLine(std::string(Trim(t.substr(0, eq))) + "=" + std::string(Trim(t.substr(eq + 1)))));
    }
    // A section just appended always counts as a change, even with no entries. The count is
    // compared first, which keeps the index in the loop below inside the old body.
    bool same = h >= 0 && keepFrom - header - 1 == fresh.size();
    for (size_t i = 0; same && i < fresh.size(); ++i)
        same = lines_[header + 1 + i].text == fresh[i].text;
    if (same)
        return false;
    // Old comments in the body go along with the entries. The erase comes first because keepFrom
    // counts positions in the old list.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header + 1),
                 lines_.begin() + static_cast<std::ptrdiff_t>(keepFrom));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(header + 1), fresh.begin(), fresh.end());
    return true;
}

} // namespace win32::profile
