// Version resources. The program's resource is built from resources/version.ini (compiled in) into
// a block laid out like a Windows version resource; another ELF file has one when it carries a
// section ".movanto_version" holding the same INI text. The block is with narrow (UTF-8) texts: each node is
// WORD total length, WORD value length, WORD type (1 text, 0 binary), the key with its
// terminator, padding to 4 bytes, the value, padding, then the child nodes. VerQueryValueA walks
// such a block within the lengths it declares.
#include "win32/version.h"

#include "profile_document.h"
#include "win32/errors.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace movanto_resources {
// Turns INI text into a tree of Node, writes that tree as one block, and reads such blocks back.
// FileBlock is the common source of the two GetFileVersionInfo calls: it picks the program's own
// text or that of another file, and BlockFromIni and Emit make the bytes. VerQueryValueA works on
// the caller's copy alone, descending with ReadNode, whose offsets and padding must agree with
// Emit. The last error does more than inform the caller: FileBlock also reads it to learn why
// IsProgramFile said no.
extern const char kVersionIni[];
} // namespace movanto_resources

static_assert(std::endian::native == std::endian::little, "version blocks are little-endian");

namespace {

struct Node {
    // Held without a terminator, which Emit adds; the value of a text node, by contrast, already
    // contains its own.
    std::string key;
    WORD type = 0;
    std::vector<BYTE> value;
    std::vector<Node> children;
};

// Overwrites two bytes that must already exist; PutDword and Pad4 append.
void Put16(std::vector<BYTE>& out, size_t at, WORD v) {
    out[at] = static_cast<BYTE>(v);
    out[at + 1] = static_cast<BYTE>(v >> 8);
}

void PutDword(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void Pad4(std::vector<BYTE>& out) {
    while (out.size() % 4)
        out.push_back(0);
}

void Emit(std::vector<BYTE>& out, const Node& n) {
    // An index and not a pointer, since the vector may move its bytes as it grows.
    size_t start = out.size();
    out.resize(start + 6, 0);
    Put16(out, start + 2, static_cast<WORD>(n.value.size()));
    Put16(out, start + 4, n.type);
    out.insert(out.end(), n.key.begin(), n.key.end());
    out.push_back(0);
    // Padding counts from the start of the block. As each node begins on a multiple of 4, this
    // equals padding from the node's start.
    Pad4(out);
    out.insert(out.end(), n.value.begin(), n.value.end());
    Pad4(out);
    for (const Node& c : n.children)
        Emit(out, c);
    // The total is known only after the children are written. The Translation node, for example,
    // has 6 header bytes and 12 of key, padded to 20, then 4 of value: its length is 24.
    Put16(out, start, static_cast<WORD>(out.size() - start));
}

Node TextNode(const std::string& key, const std::string& text) {
    Node n;
    n.key = key;
    n.type = 1;
    n.value.assign(text.begin(), text.end());
    // The terminator counts in the value length: "1.0" has length 4.
    n.value.push_back(0);
    return n;
}

DWORD Number(const win32::profile::Document& ini, const char* section, const char* key) {
    std::string v;
    if (!ini.GetValue(section, key, v))
        return 0;
    // Base 0 lets the prefix choose: "0x040C" and "1036" give the same number, while a bare
    // leading 0 means octal, so "010" is 8.
    return static_cast<DWORD>(std::strtoul(v.c_str(), nullptr, 0));
}

// "a.b.c.d" into the two DWORDs of VS_FIXEDFILEINFO.
void VersionWords(const std::string& text, DWORD& ms, DWORD& ls) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    std::sscanf(text.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
    ms = ((a & 0xFFFFu) << 16) | (b & 0xFFFFu);
    ls = ((c & 0xFFFFu) << 16) | (d & 0xFFFFu);
}

std::vector<BYTE> BlockFromIni(const std::string& text) {
    auto ini = win32::profile::Document::Parse(text);
    std::string fileVersion, productVersion;
    ini.GetValue("Strings", "FileVersion", fileVersion);
    ini.GetValue("Strings", "ProductVersion", productVersion);

    std::vector<BYTE> fixed;
    DWORD fileMs, fileLs, productMs, productLs;
    VersionWords(fileVersion, fileMs, fileLs);
    VersionWords(productVersion, productMs, productLs);
    // The order is that of the fields of VS_FIXEDFILEINFO: 13 DWORDs, 52 bytes, the last two being
    // the file date.
    for (DWORD v : {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, fileMs, fileLs, productMs, productLs,
                    VS_FFI_FILEFLAGSMASK, Number(ini, "Fixed", "FileFlags"), Number(ini, "Fixed", "FileOS"),
                    Number(ini, "Fixed", "FileType"), VFT2_UNKNOWN, 0u, 0u})
        PutDword(fixed, v);

    WORD language = static_cast<WORD>(Number(ini, "Translation", "Language"));
    WORD codePage = static_cast<WORD>(Number(ini, "Translation", "CodePage"));
    char table[16];
    // The key is the language and code page in hexadecimal: 0x040C and 1252 give "040C04E4".
    // Programs build this key from the Translation value, so both must come from the same two
    // numbers.
    std::snprintf(table, sizeof(table), "%04X%04X", language, codePage);

    Node strings;
    strings.key = table;
    strings.type = 1;
    for (const std::string& line : ini.SectionLines("Strings", true)) {
        // The split is at the first '=', so a value may contain more of them: "Comments=a=b" has
        // the value "a=b". A line without one is left out.
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            strings.children.push_back(TextNode(line.substr(0, eq), line.substr(eq + 1)));
    }
    Node stringInfo;
    stringInfo.key = "StringFileInfo";
    stringInfo.type = 1;
    stringInfo.children.push_back(std::move(strings));

    Node translation;
    translation.key = "Translation";
    // Language first, then code page, each with its low byte first: 0x040C and 1252 become 0C 04
    // E4 04.
    translation.value = {static_cast<BYTE>(language), static_cast<BYTE>(language >> 8),
                         static_cast<BYTE>(codePage), static_cast<BYTE>(codePage >> 8)};
    Node varInfo;
    varInfo.key = "VarFileInfo";
    varInfo.type = 1;
    varInfo.children.push_back(std::move(translation));

    Node root;
    // The root keeps type 0 because its value is binary.
    root.key = "VS_VERSION_INFO";
    root.value = std::move(fixed);
    root.children.push_back(std::move(stringInfo));
    root.children.push_back(std::move(varInfo));
    std::vector<BYTE> out;
    Emit(out, root);
    return out;
}

const std::vector<BYTE>& ProgramBlock() {
    // Built at the first call and kept, so the reference stays valid while the program runs.
    static const std::vector<BYTE> block = BlockFromIni(movanto_resources::kVersionIni);
    return block;
}

// The INI text of the ELF file's ".movanto_version" section; false when the file is no 64-bit
// little-endian ELF file or has no such section (sizes checked against the file).
bool ReadElfVersionText(const char* fileName, std::string& text) {
    FILE* f = std::fopen(fileName, "rb");
    if (!f)
        return false;
    std::vector<BYTE> data;
    BYTE chunk[65536];
    size_t got;
    // Reading stops at about 256 MiB. If the tables of a larger file lie beyond that, the range
    // checks below refuse it.
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0 && data.size() < (size_t(256) << 20))
        data.insert(data.end(), chunk, chunk + got);
    std::fclose(f);
    // These readers give 0 for a position outside the data instead of reading there.
    auto u16 = [&](size_t at) {
        return at + 2 <= data.size() ? WORD(data[at] | data[at + 1] << 8) : WORD(0);
    };
    auto u32 = [&](size_t at) {
        return at + 4 <= data.size() ? DWORD(u16(at) | DWORD(u16(at + 2)) << 16) : DWORD(0);
    };
    auto u64 = [&](size_t at) { return uint64_t(u32(at)) | uint64_t(u32(at + 4)) << 32; };
    // 64 bytes is the size of the ELF header this code reads; byte 4 is the class (2 for 64-bit),
    // byte 5 the byte order (1 for little-endian). The signature is in two pieces because the E
    // would otherwise be read as part of the hexadecimal escape.
    if (data.size() < 64 ||
        std::memcmp(data.data(),
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        data[4] != 2 || data[5] != 1)
        return false;
    const uint64_t shoff = u64(0x28);
    const WORD shentsize = u16(0x3A), shnum = u16(0x3C), shstrndx = u16(0x3E);
    // The offset is compared with the size before it is subtracted, as an unsigned difference
    // would wrap. A file without sections is refused here too, since no index is below 0.
    if (shentsize < 64 || shstrndx >= shnum || shoff > data.size() ||
        uint64_t(shnum) * shentsize > data.size() - shoff)
        return false;
    // Gives the place of a section's bytes and whether they lie in the file; i must be below
    // shnum. Offset and size are tested apart, because their sum could overflow.
    auto section = [&](WORD i, uint64_t& off, uint64_t& size) {
        const size_t at = size_t(shoff + uint64_t(i) * shentsize);
        off = u64(at + 0x18);
        size = u64(at + 0x20);
        return off <= data.size() && size <= data.size() - off;
    };
    uint64_t strOff, strSize;
    if (!section(shstrndx, strOff, strSize))
        return false;
    static const char kName[] = ".movanto_version";
    for (WORD i = 0; i < shnum; ++i) {
        const DWORD name = u32(size_t(shoff + uint64_t(i) * shentsize));
        // The comparison includes the terminator, so a longer name with the same beginning does
        // not match. The length test before it keeps memcmp within the name table.
        if (name >= strSize || strSize - name < sizeof kName ||
            std::memcmp(data.data() + strOff + name, kName, sizeof kName) != 0)
            continue;
        uint64_t off, size;
        if (!section(i, off, size))
            return false;
        text.assign(reinterpret_cast<const char*>(data.data() + off), size_t(size));
        // Cuts the text at its first null byte, as a section may be padded; without one the
        // string's own terminator ends the count.
        text.resize(std::strlen(text.c_str()));
        return true;
    }
    return false;
}

bool IsProgramFile(LPCSTR fileName);

// The block of a file: the program's, or the one of its ELF section; empty with the last error.
std::vector<BYTE> FileBlock(LPCSTR fileName) {
    if (IsProgramFile(fileName))
        return ProgramBlock();
    // Only this error means that the file exists but is another one. After a bad name or a failed
    // stat the error stands for the caller.
    if (GetLastError() != ERROR_RESOURCE_TYPE_NOT_FOUND)
        return {};
    std::string text;
    if (!ReadElfVersionText(fileName, text)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return {};
    }
    return BlockFromIni(text);
}

// True when the file is the running program; false with the last error otherwise.
bool IsProgramFile(LPCSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    struct stat file, self;
    if (stat(fileName, &file) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    // Device and inode are compared, not names, so a link or another spelling of the path is
    // recognised as well.
    if (stat("/proc/self/exe", &self) == 0 && file.st_dev == self.st_dev && file.st_ino == self.st_ino)
        return true;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
}

WORD Read16(const BYTE* p) {
    // Read byte by byte, so p needs no alignment.
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

// Positions count from the start of the block, and key points into it, so a view is valid only as
// long as the block.
struct NodeView {
    size_t start = 0, end = 0; // the node's bytes within the block
    std::string_view key;
    WORD type = 0;
    size_t valueAt = 0, valueLength = 0, childrenAt = 0;
};

size_t Align4(size_t v) {
    // Rounds up to a multiple of 4: 18 becomes 20, and 20 stays.
    return (v + 3) & ~size_t(3);
}

// Reads the node at `at`, which must lie within `limit`.
bool ReadNode(const BYTE* block, size_t at, size_t limit, NodeView& n) {
    if (at + 6 > limit)
        return false;
    size_t length = Read16(block + at);
    // A length below the 6 header bytes is refused; with 0 a walk over the siblings would never
    // move on.
    if (length < 6 || at + length > limit)
        return false;
    n.start = at;
    n.end = at + length;
    n.valueLength = Read16(block + at + 2);
    n.type = Read16(block + at + 4);
    const BYTE* keyStart = block + at + 6;
    // The terminator is searched for only within the node, so a key without one cannot run into
    // the next node.
    const void* zero = std::memchr(keyStart, 0, n.end - (at + 6));
    if (!zero)
        return false;
    n.key = std::string_view(reinterpret_cast<const char*>(keyStart),
                             static_cast<size_t>(static_cast<const BYTE*>(zero) - keyStart));
    n.valueAt = Align4(at + 6 + n.key.size() + 1);
    if (n.valueAt + n.valueLength > n.end)
        return false;
    // In a node without children this may lie at or past its end; the next ReadNode then fails,
    // which ends the search for children.
    n.childrenAt = Align4(n.valueAt + n.valueLength);
    return true;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only the ASCII letters are folded, whatever the locale; other bytes must be equal.
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

struct Language {
    WORD id;
    const char* name;
};

// The first entry also serves for languages that are not listed. The names are UTF-8, so their
// lengths are in bytes: "Français (France)" has 17 characters and 18 bytes.
const Language kLanguages[] = {
    {0x0000, "Langue neutre"},
    {0x0407, "Allemand (Allemagne)"},
    {0x0409, "Anglais (États-Unis)"},
    {0x0809, "Anglais (Royaume-Uni)"},
    {0x040C, "Français (France)"},
    {0x0413, "Néerlandais (Pays-Bas)"},
    {0x0410, "Italien (Italie)"},
    {0x0411, "Japonais (Japon)"},
    {0x0415, "Polonais (Pologne)"},
    {0x0C0A, "Espagnol (Espagne)"},
    {0x041D, "Suédois (Suède)"},
    {0x0816, "Portugais (Portugal)"},
    {0x0416, "Portugais (Brésil)"},
    {0x0406, "Danois (Danemark)"},
    {0x0414, "Norvégien (Bokmål)"},
    {0x040B, "Finnois (Finlande)"},
    {0x0807, "Allemand (Suisse)"},
    {0x080C, "Français (Belgique)"},
    {0x100C, "Français (Suisse)"},
    {0x0C0C, "Français (Canada)"},
    {0x0405, "Tchèque (République tchèque)"},
    {0x0419, "Russe (Russie)"},
};

} // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
    if (handle)
        *handle = 0;
    // The block is built in full just to be measured; an empty one gives 0, with the last error
    // set by FileBlock.
    return static_cast<DWORD>(FileBlock(fileName).size());
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD size, LPVOID data) {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<BYTE> block = FileBlock(fileName);
    if (block.empty())
        return FALSE;
    // The header must fit, because its length field is rewritten when the block is cut.
    if (size < 6) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // A short buffer still succeeds, but later queries find less. With 40 bytes the root declares
    // 40 while its fixed value ends at 76, so VerQueryValueA rejects the block.
    size_t n = size < block.size() ? size : block.size();
    BYTE* out = static_cast<BYTE*>(data);
    std::memcpy(out, block.data(), n);
    if (n < block.size()) {
        // Cut to the buffer: the block says so, so that nothing past the buffer is read.
        out[0] = static_cast<BYTE>(n);
        out[1] = static_cast<BYTE>(n >> 8);
    }
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID blockPtr, LPCSTR subBlock, LPVOID* buffer, PUINT length) {
    if (length)
        *length = 0;
    if (!blockPtr || !subBlock || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BYTE* block = static_cast<const BYTE*>(blockPtr);
    NodeView node;
    // The call is given no size: the root's own length is the limit for all that follows, so the
    // caller must hold at least that many bytes.
    if (!ReadNode(block, 0, Read16(block), node)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    std::string_view path(subBlock);
    while (!path.empty()) {
        size_t sep = path.find('\\');
        std::string_view name = path.substr(0, sep);
        path = sep == std::string_view::npos ? std::string_view() : path.substr(sep + 1);
        // Empty names are skipped, so the leading backslash is optional and "\" alone stays at the
        // root, whose value is the fixed information.
        if (name.empty())
            continue;
        bool found = false;
        NodeView child;
        // Siblings are tried in order within the parent's end, each starting at the next multiple
        // of 4 after the one before. The first with the right name wins.
        for (size_t at = node.childrenAt; !found && ReadNode(block, at, node.end, child);
             at = Align4(child.end))
            found = EqualNoCase(child.key, name);
        if (!found) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
        node = child;
    }
    // Only a root without a value is an error. An inner node such as StringFileInfo is found with
    // length 0.
    if (node.valueLength == 0 && node.start == 0) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    *buffer = const_cast<BYTE*>(block + node.valueAt);
    // In bytes, terminator included for texts. The pointer leads into the caller's block, so it is
    // valid only as long as that memory.
    if (length)
        *length = static_cast<UINT>(node.valueLength);
    return TRUE;
}

DWORD VerLanguageNameA(DWORD language, LPSTR buffer, DWORD size) {
    const char* name = kLanguages[0].name;
    // Only the low 16 bits of the number are compared.
    for (const Language& l : kLanguages)
        if (l.id == (language & 0xFFFFu))
            name = l.name;
    size_t n = std::strlen(name);
    // Without a buffer the answer is the size needed, terminator included: 19 for a name of 18
    // bytes.
    if (!buffer || size == 0)
        return static_cast<DWORD>(n + 1);
    // The result tells the cases apart: with a name of 18 bytes, a buffer of 19 gives 18, while
    // one of 10 receives 9 bytes and a terminator and gives 19.
    if (n < size) {
        std::memcpy(buffer, name, n + 1);
        return static_cast<DWORD>(n);
    }
    std::memcpy(buffer, name, size - 1);
    buffer[size - 1] = '\0';
    return static_cast<DWORD>(n + 1);
}
