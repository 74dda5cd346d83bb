// Internal to the profile functions: an ini file as its lines, and the file's reading and
// replacing under a lock.
#pragma once

#include "win32/types.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace win32::profile {

struct Line {
    enum class Kind { Blank, Comment, Section, Entry };
    Kind kind = Kind::Blank;
    std::string text;  // the line as written, without its line end
    std::string name;  // section name or key, trimmed
    std::string value; // entry value, trimmed, quotes kept
    bool hasEquals = false;
};

class Document {
public:
    static Document Parse(std::string_view text);
    std::string Serialize() const; // CR LF line ends

    // Index of the first section header with that name, or -1.
    int FindSection(std::string_view section) const;
    // End (exclusive) of the section that starts at header index h.
    size_t SectionEnd(size_t h) const;
    // Index of the first entry of the key in the section starting at h, or -1.
    int FindEntry(size_t h, std::string_view key) const;

    std::vector<std::string> SectionNames() const;
    // The entries of a section (comments left out): keys, or "key=value" lines.
    std::vector<std::string> SectionLines(std::string_view section, bool withValues) const;
    // The value of a key, or false.
    bool GetValue(std::string_view section, std::string_view key, std::string& value) const;

    // Changes; each returns true when the document changed.
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);
    bool ReplaceSection(std::string_view section, const std::vector<std::string>& lines);

private:
    static Line MakeLine(std::string text);
    size_t AppendSection(std::string_view section);

    bool bom_ = false;
    std::vector<Line> lines_;
};

// Characters a profile trims around names and values.
bool IsProfileBlank(char c);
std::string_view Trim(std::string_view s);

// The full path a profile file name stands for (null means "win.ini"; a bare name lives in the
// configuration folder).
std::string ResolveProfilePath(LPCSTR fileName);

// The parsed file (an empty document when it does not exist); false with the last error set
// when it exists but cannot be read.
bool ReadProfile(const std::string& path, std::shared_ptr<const Document>& out);
// Reads the freshest file under the file's lock, applies the change and replaces the file when
// the change says it changed something. Sets the last error on failure.
bool UpdateProfile(const std::string& path, const std::function<bool(Document&)>& change);

} // namespace win32::profile
