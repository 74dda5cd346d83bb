// The text form of a registry store, close to the .reg format:
//
//   [Software\Orvel\movanto\Logging]
//   "Trace logging"=dword:00000001
//   @="unnamed value"
//   "Path"=expand:"%HOME%\\x"
//   "List"=multi:"a","b"
//   "Big"=qword:0000000100000000
//   "Raw"=hex:01,02,ff
//   "Other"=hex(5):00,00,00,01
//
// Key names escape '%', ']' and control characters as %XX; quoted texts escape \\ \" \n \r \t and
// any byte that is not UTF-8 as \xXX. A value whose bytes do not fit its type's short form is
// written as hex(type), so every value comes back byte for byte.
#include "registry_store.h"

#include "hex_digit.h"

#include <cstdio>
#include <string>

namespace win32::registry {
namespace {

// Digits for the %XX and \xXX escapes and the hex lists; dword, qword and type numbers go through
// snprintf, also in lower case.
const char kHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence at i, 0 when the byte does not start one.
size_t Utf8Length(std::string_view s, size_t i) {
    // The high bits of the lead byte give the length: 0x41 gives 1, 0xC3 gives 2. A continuation
    // byte such as 0xA9 fits no pattern and gives 0.
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // A sequence cut off by the end of the text is refused before the loop could read past it.
    if (n == 0 || i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 0;
    return n;
}

// Writes text so that ReadQuoted gives back the same bytes. A line feed must not stay raw, because
// ParseStore splits the store into lines before it looks at quotes. The pair C3 A9 is copied
// whole, while a lone C3 is written as \xc3.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        unsigned char u = static_cast<unsigned char>(c);
        size_t n = Utf8Length(text, i);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F || n == 0) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            // n is at least 1 here, so the loop moves past the whole sequence and skips the single
            // step below.
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        ++i;
    }
    out += '"';
}

// OpenPath decodes %XX again, so '%' itself has to be written as %25. A raw line feed would cut
// the header in two.
std::string EscapeKeyName(std::string_view name) {
    std::string out;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '%' || c == ']' || u < 0x20 || u == 0x7F) {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// The strings of well-formed REG_MULTI_SZ data ("a\0b\0\0", or "\0" for none), or false.
bool SplitMulti(const std::vector<BYTE>& data, std::vector<std::string_view>& parts) {
    // The last byte is the terminator of the list; what remains must be empty or end with the NUL
    // of the last string.
    if (data.empty() || data.back() != 0)
        return false;
    std::string_view all(reinterpret_cast<const char*>(data.data()), data.size() - 1);
    // A single NUL is the empty list, written as a bare "multi:".
    if (all.empty())
        return true;
    if (all.back() != '\0')
        return false;
    all.remove_suffix(1);
    size_t start = 0;
    for (;;) {
        size_t zero = all.find('\0', start);
        std::string_view part = all.substr(start, zero == std::string_view::npos ? all.npos : zero - start);
        // An empty string inside the data, as in "a\0\0b\0\0", has no place in the multi form.
        // Refusing it sends the bytes to the hex form.
        if (part.empty())
            return false;
        parts.push_back(part);
        if (zero == std::string_view::npos)
            return true;
        start = zero + 1;
    }
}

// Tries the short form for the type and falls through to the hex list when the bytes do not fit. A
// REG_DWORD of only three bytes, 01 00 00, becomes hex(4):01,00,00.
void AppendData(std::string& out, const Value& v) {
    std::string_view bytes(reinterpret_cast<const char*>(v.data.data()), v.data.size());
    // Exactly one NUL, at the very end, qualifies: the quoted form drops it and ParseData puts it
    // back.
    bool terminatedText = !bytes.empty() && bytes.back() == '\0' &&
                          bytes.substr(0, bytes.size() - 1).find('\0') == std::string_view::npos;
    if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && terminatedText) {
        if (v.type == REG_EXPAND_SZ)
            out += "expand:";
        AppendQuoted(out, bytes.substr(0, bytes.size() - 1));
        return;
    }
    std::vector<std::string_view> parts;
    if (v.type == REG_MULTI_SZ && SplitMulti(v.data, parts)) {
        out += "multi:";
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i)
                out += ',';
            AppendQuoted(out, parts[i]);
        }
        return;
    }
    char buffer[32];
    if (v.type == REG_DWORD && v.data.size() == 4) {
        // The data is little-endian whatever the machine's byte order: 01 00 00 00 gives
        // dword:00000001. The top byte is cast first because as an int it could be shifted into
        // the sign bit.
        DWORD d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<DWORD>(v.data[3]) << 24);
        std::snprintf(buffer, sizeof(buffer), "dword:%08x", d);
        out += buffer;
        return;
    }
    if (v.type == REG_QWORD && v.data.size() == 8) {
        unsigned long long q = 0;
        // Goes from the highest byte down, so data[0] ends in the lowest eight bits.
        for (int i = 7; i >= 0; --i)
            q = (q << 8) | v.data[static_cast<size_t>(i)];
        std::snprintf(buffer, sizeof(buffer), "qword:%016llx", q);
        out += buffer;
        return;
    }
    if (v.type == REG_BINARY) {
        out += "hex:";
    } else {
        // The type takes one to eight hex digits, which is the range ParseData accepts.
        std::snprintf(buffer, sizeof(buffer), "hex(%x):", v.type);
        out += buffer;
    }
    for (size_t i = 0; i < v.data.size(); ++i) {
        if (i)
            out += ',';
        out += kHex[v.data[i] >> 4];
        out += kHex[v.data[i] & 15];
    }
}

void AppendKey(std::string& out, const Key& key, const std::string& path, bool isRoot) {
    // Leaves out the whole subtree. RegCreateKeyExA refuses a non-volatile key below a volatile
    // one, so no lasting key is dropped with it.
    if (key.isVolatile)
        return;
    // A key without values still gets its header, or it would be gone after reading back. The root
    // exists anyway, so its "[]" is written only to carry values.
    if (!isRoot || !key.values.empty()) {
        out += '[';
        out += path;
        out += "]\n";
        for (const Value& v : key.values) {
            if (v.name.empty())
                out += '@';
            else
                AppendQuoted(out, v.name);
            out += '=';
            AppendData(out, v);
            out += '\n';
        }
        out += '\n';
    }
    for (const auto& sub : key.subKeys) {
        // path is already escaped, so only the new name is. Top-level names get no leading
        // backslash, which OpenPath would take for an empty name.
        std::string subPath = isRoot ? EscapeKeyName(sub->name) : path + "\\" + EscapeKeyName(sub->name);
        AppendKey(out, *sub, subPath, false);
    }
}

// Reads a quoted text at s[i] (which is '"'); advances i past the closing quote.
bool ReadQuoted(std::string_view s, size_t& i, std::string& out) {
    // Appends to out without clearing it, so callers pass an empty string. After false, i and out
    // hold whatever was read so far.
    if (i >= s.size() || s[i] != '"')
        return false;
    ++i;
    while (i < s.size()) {
        char c = s[i++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i >= s.size())
            return false;
        char e = s[i++];
        switch (e) {
        case '\\':
        case '"':
            out += e;
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            // Both digits must be there before s[i + 1] is read.
            if (i + 2 > s.size())
                return false;
            int hi = HexDigitValue(s[i]), lo = HexDigitValue(s[i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

// Wants exactly this many digits: dword:1 fails, dword:00000001 is read. Callers ask for 16 at
// most, which just fills 64 bits. Use out only after true.
bool ReadHexNumber(std::string_view s, size_t digits, unsigned long long& out) {
    if (s.size() != digits)
        return false;
    out = 0;
    for (char c : s) {
        int d = HexDigitValue(c);
        if (d < 0)
            return false;
        out = (out << 4) | static_cast<unsigned>(d);
    }
    return true;
}

// Reverses AppendData. v must arrive with empty data, since most branches append to it, and
// characters left over after the value fail the line.
bool ParseData(std::string_view s, Value& v) {
    auto startsWith = [&](std::string_view p) { return s.substr(0, p.size()) == p; };
    std::string text;
    size_t i = 0;
    if (startsWith("\"") || startsWith("expand:\"")) {
        v.type = s[0] == '"' ? REG_SZ : REG_EXPAND_SZ;
        // The opening quote is at index 0, or at 7 after "expand:".
        i = v.type == REG_SZ ? 0 : 7;
        if (!ReadQuoted(s, i, text) || i != s.size())
            return false;
        v.data.assign(text.begin(), text.end());
        // Restores the terminator that the quoted form leaves out: "ab" becomes three bytes.
        v.data.push_back(0);
        return true;
    }
    if (startsWith("multi:")) {
        v.type = REG_MULTI_SZ;
        i = 6;
        while (i < s.size()) {
            text.clear();
            // An empty string or an embedded NUL would end the list early for whoever reads the
            // data.
            if (!ReadQuoted(s, i, text) || text.empty() || text.find('\0') != std::string::npos)
                return false;
            v.data.insert(v.data.end(), text.begin(), text.end());
            v.data.push_back(0);
            if (i < s.size() && s[i++] != ',')
                return false;
            // A comma needs another string after it. It was just consumed, so a trailing one
            // leaves i at the end with ',' as the last character.
            if (i == s.size() && s.back() == ',')
                return false;
        }
        // Ends the list; for a bare "multi:" this is the only byte.
        v.data.push_back(0);
        return true;
    }
    unsigned long long number = 0;
    if (startsWith("dword:")) {
        if (!ReadHexNumber(s.substr(6), 8, number))
            return false;
        v.type = REG_DWORD;
        for (int k = 0; k < 4; ++k)
            v.data.push_back(static_cast<BYTE>(number >> (8 * k)));
        return true;
    }
    if (startsWith("qword:")) {
        if (!ReadHexNumber(s.substr(6), 16, number))
            return false;
        v.type = REG_QWORD;
        for (int k = 0; k < 8; ++k)
            v.data.push_back(static_cast<BYTE>(number >> (8 * k)));
        return true;
    }
    if (startsWith("hex:")) {
        v.type = REG_BINARY;
        i = 4;
    } else if (startsWith("hex(")) {
        size_t close = s.find("):");
        // The digits start at index 4, so "):" at 5 means one digit and at 12 means eight, enough
        // for any DWORD.
        if (close == std::string_view::npos || close < 5 || close > 12)
            return false;
        unsigned long long type = 0;
        if (!ReadHexNumber(s.substr(4, close - 4), close - 4, type) || type > 0xFFFFFFFFull)
            return false;
        v.type = static_cast<DWORD>(type);
        i = close + 2;
    } else {
        return false;
    }
    // An empty list is valid and gives a value without data.
    while (i < s.size()) {
        if (i + 2 > s.size())
            return false;
        int hi = HexDigitValue(s[i]), lo = HexDigitValue(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        v.data.push_back(static_cast<BYTE>(hi * 16 + lo));
        i += 2;
        // Steps over the comma, and fails if nothing follows it, as in "hex:01,".
        if (i < s.size() && (s[i++] != ',' || i == s.size()))
            return false;
    }
    return true;
}

// The key of a "[a\b\c]" header, created on the way; null for a malformed header.
Key* OpenPath(Key& root, std::string_view path) {
    // An empty path returns the root itself, matching the "[]" header.
    Key* key = &root;
    size_t start = 0;
    while (start < path.size()) {
        size_t sep = path.find('\\', start);
        std::string_view raw = path.substr(start, sep == std::string_view::npos ? path.npos : sep - start);
        start = sep == std::string_view::npos ? path.size() : sep + 1;
        std::string name;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '%') {
                name += raw[i];
                continue;
            }
            // In "a%4" i is 1 and i + 2 equals the size 3, so the cut-off escape is refused.
            if (i + 2 >= raw.size())
                return nullptr;
            int hi = HexDigitValue(raw[i + 1]), lo = HexDigitValue(raw[i + 2]);
            if (hi < 0 || lo < 0)
                return nullptr;
            name += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (name.empty())
            return nullptr;
        // Reuses a key that an earlier header made, which is usual because parents are written
        // before their sub-keys.
        Key* sub = key->findSubKey(name);
        key = sub ? sub : key->addSubKey(name, false);
    }
    return key;
}

} // namespace

std::string SerializeStore(const Key& root) {
    // The leading ';' makes ParseStore skip this line.
    std::string out = "; Movanto registry store. @ is the unnamed value of a key.\n\n";
    AppendKey(out, root, std::string(), true);
    return out;
}

// Reads as much as it can: a bad line is skipped and turns the result false, while the good lines
// still reach root. Keys and values already in root stay unless the text replaces them.
bool ParseStore(std::string_view text, Key& root) {
    bool clean = true;
    Key* key = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        // Accepts CRLF line ends. The writer escapes carriage returns in names and texts, so this
        // one is never data.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']') {
                clean = false;
                // With no current key, values under a bad header are skipped instead of landing in
                // the key before it.
                key = nullptr;
                continue;
            }
            key = OpenPath(root, line.substr(1, line.size() - 2));
            if (!key)
                clean = false;
            continue;
        }
        Value v;
        size_t i = 0;
        if (line[0] == '@') {
            i = 1;
        } else if (!ReadQuoted(line, i, v.name) || v.name.empty()) {
            // A quoted empty name is refused too; the unnamed value is spelled '@'.
            clean = false;
            continue;
        }
        if (!key || i >= line.size() || line[i] != '=' || !ParseData(line.substr(i + 1), v)) {
            clean = false;
            continue;
        }
        // When a name is repeated within a key, the last line wins.
        if (Value* existing = key->findValue(v.name))
            *existing = std::move(v);
        else
            key->values.push_back(std::move(v));
    }
    return clean;
}

} // namespace win32::registry
