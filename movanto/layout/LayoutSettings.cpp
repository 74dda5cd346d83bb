/*
 * Reads and writes screen layouts as sections of ini files, turning bit masks and numbers into
 * table names and back. A layout's description has a section of its own, and each of its windows
 * has another named after both. Text reads pass through ReadLayoutText, which chooses between the
 * cached preset file, the settings file held by a CLayoutReadScope and the profile functions.
 * Writes pass through WriteLayoutText, which writes at once or hands the change to the thread's
 * innermost LayoutWriteBatch, and a batch rewrites each file once. Most missing keys leave their
 * field alone, so one location can be read on top of another.
 */
#include "layout/LayoutSettings.h"

#include "layout/LayoutHelpers.h"

#include "core/AppServices.h"
#include "core/IniFileReader.h"
#include "core/ProgramPaths.h"
#include "core/SettingsFileCache.h"
#include "core/TextHelpers.h"

#include "win32/filereplace.h"

#include <WOXTemplateValues.h>

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// One bit per window, in bit order, so a row's index is also its bit number. The strings are what
// stands in the files: a renamed row makes existing entries unknown, and ParseLayoutNames drops
// unknown names silently.
const LayoutNameRow g_layoutWindowNames[16] = {
    {0x0001, "LAYOUT_WINDOW_VISIBLE_MAINFRAME"},      {0x0002, "LAYOUT_WINDOW_VISIBLE_VIDEO"},
    {0x0004, "LAYOUT_WINDOW_VISIBLE_EXPLORER"},       {0x0008, "LAYOUT_WINDOW_VISIBLE_PROJECT"},
    {0x0010, "LAYOUT_WINDOW_VISIBLE_BURN"},           {0x0020, "LAYOUT_WINDOW_VISIBLE_CLIPHOLDER"},
    {0x0040, "LAYOUT_WINDOW_VISIBLE_BURN_DVDAUDIO"},  {0x0080, "LAYOUT_WINDOW_VISIBLE_IMPORT"},
    {0x0100, "LAYOUT_WINDOW_VISIBLE_VIP_SELECT"},     {0x0200, "LAYOUT_WINDOW_VISIBLE_SOUNDPOOL"},
    {0x0400, "LAYOUT_WINDOW_VISIBLE_FTP_EXPLORER"},   {0x0800, "LAYOUT_WINDOW_VISIBLE_EFFECT_EXPLORER"},
    {0x1000, "LAYOUT_WINDOW_VISIBLE_MDICLIENT"},      {0x2000, "LAYOUT_WINDOW_VISIBLE_PROJECT_FREE"},
    {0x4000, "LAYOUT_WINDOW_VISIBLE_VIDEO2"},         {0x8000, "LAYOUT_WINDOW_VISIBLE_BIN"},
};

// A bit without a row here, such as 0x4 or 0x10, is lost when options are written, because
// FormatLayoutNames can only write bits it finds in the table.
const LayoutNameRow g_layoutOptionNames[10] = {
    {0x1, "LAYOUT_OPT_EMBEDDED"},
    {0x2, "LAYOUT_OPT_FREE"},
    {0x8, "LAYOUT_OPT_VIDEOSCREEN_FULLSCREEN"},
    {0x20, "LAYOUT_OPT_CHECK_WINDOW_SIZES"},
    {0x40, "LAYOUT_OPT_READ_ONLY"},
    {0x80, "LAYOUT_OPT_ACTUAL_SET"},
    {0x200, "LAYOUT_OPT_FORCE_FREE"},
    {0x400, "LAYOUT_OPT_DONT_START_ON_PRIMARY_MONITOR"},
    {0x800, "LAYOUT_OPT_DOCKING"},
    {0x2000, "LAYOUT_OPT_INVISBLE"},
};

const LayoutNameRow g_layoutWindowFlagNames[15] = {
    {0x1, "LAYOUT_WND_FLAG_INVISIBLE_FORCE_FREE_LAYOUT"},
    {0x2, "LAYOUT_WND_FLAG_LINK_SIZE_SAME_NUMBER"},
    {0x80, "LAYOUT_WND_FLAG_LINK_POS_SAME_NUMBER"},
    {0x20, "LAYOUT_WND_FLAG_LINK_SIZE_SAME_TYPE"},
    {0x40, "LAYOUT_WND_FLAG_LINK_POS_SAME_TYPE"},
    {0x100, "LAYOUT_WND_FLAG_IGNORE_SAVED_SIZE"},
    {0x400, "LAYOUT_WND_FLAG_RULES_ONLY_FOR_DEFAULT"},
    {0x800, "LAYOUT_WND_FLAG_DESTROY_INVISIBLE"},
    {0x1000, "LAYOUT_WND_FLAG_LINK_MAX_SAME_TYPE"},
    {0x2000, "LAYOUT_WND_FLAG_LINK_MONITOR_SAME_TYPE"},
    {0x4000, "LAYOUT_WND_FLAG_ALWAYS_MAXIMIZED"},
    {0x8000, "LAYOUT_WND_FLAG_TRY_MAX_SIZE"},
    {0x10000, "LAYOUT_WND_FLAG_DONT_SAVE_POS"},
    {0x20000, "LAYOUT_WND_FLAG_CHANGE_DEFAULT_FOCUS"},
    {0x40000, "LAYOUT_WND_FLAG_DEFAULT_ON_SECONDARY_MONITOR"},
};

// Two values appear under two names: 0x200 and 0x400 are known with the LAYOUT_ and the WOXGUI_
// prefix. Both spellings are read; on writing, each set bit of these two yields both names, which
// gives the same mask again when read.
const LayoutNameRow g_layoutAlignmentNames[13] = {
    {0x80, "WOXGUI_SIZEX"},
    {0x100, "WOXGUI_SIZEY"},
    {0x1, "WOXGUI_LEFT"},
    {0x4, "WOXGUI_TOP"},
    {0x2, "WOXGUI_RIGHT"},
    {0x8, "WOXGUI_BOTTOM"},
    {0x200, "LAYOUT_CENTERX"},
    {0x400, "LAYOUT_CENTERY"},
    {0x200, "WOXGUI_CENTERX"},
    {0x400, "WOXGUI_CENTERY"},
    {0x10000000, "LAYOUT_CENTER_SCREEN"},
    {0x20000000, "LAYOUT_OBSERVE_WORKAREA"},
    {0x40000000, "LAYOUT_MAX_SCREEN"},
};

const LayoutNameRow g_layoutPositionFlagNames[5] = {
    {0x1, "POS_VALUE_ALIGNMENT_PERCENT"},  {0x2, "POS_VALUE_MAX_SIZE_PERCENT"},
    {0x4, "POS_VALUE_MIN_SIZE_PERCENT"},   {0x8, "POS_VALUE_MAX_SIZE_IS_WINDOW"},
    {0x10, "POS_VALUE_MIN_SIZE_IS_WINDOW"},
};

// Whole values rather than bits, so this table is used with single set. In the bit mode the row
// with value 0 could never match.
const LayoutNameRow g_layoutNumberNames[9] = {
    {0, "LAYOUT_NUM_IMPORT"},
    {1, "LAYOUT_NUM_EDIT"},
    {2, "LAYOUT_NUM_BURN"},
    {0xFFFFFFFFu, "LAYOUT_NUM_BURN_DVDAUDIO"},
    {0x101, "LAYOUT_NUM_MAX_ARRANGER"},
    {0xFFFFFFF0u, "LAYOUT_NUM_DEFAULT"},
    {0x102, "LAYOUT_NUM_VCR"},
    {0x103, "LAYOUT_NUM_SHOW_ARRANGER"},
    {0x104, "LAYOUT_NUM_EDIT_ALTERNATIVE"},
};

bool SameLayoutKind(uint32_t optionsA, uint32_t optionsB) {
    return (optionsA & LAYOUT_OPT_KIND_MASK) == (optionsB & LAYOUT_OPT_KIND_MASK);
}

namespace {

// Blanks inside the text go as well, so "10 20" becomes "1020". A null text gives an empty string.
std::string WithoutBlanks(const char* text) {
    std::string s;
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p != ' ' && *p != '\t')
            s += *p;
    return s;
}

// Empty pieces are kept: "a,,b" gives three pieces and an empty text gives one. ParseAlignmentRule
// depends on this, since there the position of a piece decides the field it fills.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Reads up to count comma-separated integers after the blanks are removed, as a scan would: stops
// at the first piece that is no number; answers how many were read (only those are stored).
int ScanIntegers(const char* text, int32_t* values, int count) {
    // With count 4, "640, 480x, 32" stores 640 and 480 and answers 2: the x ends the scan, so 32
    // is not looked at. Values beyond the answered count keep what the caller put there, which
    // callers use for their defaults.
    const std::string s = WithoutBlanks(text);
    const std::vector<std::string> pieces = Split(s, ',');
    int n = 0;
    for (const std::string& piece : pieces) {
        if (n >= count)
            break;
        if (piece.empty())
            break;
        char* end = nullptr;
        const long v = std::strtol(piece.c_str(), &end, 10);
        if (end == piece.c_str())
            break;
        values[n++] = static_cast<int32_t>(v);
        if (*end)
            break; // the scan stops inside the piece
    }
    return n;
}

// The preset file is read whole once and again only after it changed, so that loading every
// layout does not read the file once per key.
int g_readScopes = 0;         // GUI thread only
bool g_presetChecked = false; // the preset file was compared with its copy in this scope; GUI thread only
std::unique_ptr<CWOXIniFileReader>
    g_userReader; // the settings file while a read scope lasts; GUI thread only

// Keeps one parsed preset file between calls. Outside a read scope each call compares the file
// with the copy; inside a scope only the first successful call does. The pointer belongs to this
// function and may be replaced by the next call, so callers must not hold on to it. Null when
// there is no file or it does not load.
CWOXIniFileReader* PresetReader(DWORD location) {
    static std::unique_ptr<CWOXIniFileReader> reader;
    if (g_readScopes && g_presetChecked && reader)
        return reader.get(); // the file does not change while the layouts load
    // Set only while a scope lasts, so that reads outside a scope go on checking the file.
    g_presetChecked = g_readScopes > 0;
    static std::string path;
    static struct stat seen {};
    const std::string file = static_cast<const char*>(ProfilePrimaryFile(location));
    struct stat now {};
    if (file.empty() || ::stat(file.c_str(), &now) != 0) {
        // The copy is dropped together with its path, so a file that appears again later is loaded
        // afresh.
        reader.reset();
        path.clear();
        return nullptr;
    }
    // The inode is compared as well as time and size, which catches a file replaced by another one
    // with equal time and length.
    if (!reader || path != file || now.st_mtim.tv_sec != seen.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != seen.st_mtim.tv_nsec || now.st_size != seen.st_size || now.st_ino != seen.st_ino) {
        reader = std::make_unique<CWOXIniFileReader>();
        if (!reader->Load(file.c_str())) {
            reader.reset();
            path.clear();
            return nullptr;
        }
        path = file;
        // This is the state from before the load. Should the file change while it is being read,
        // the next comparison still finds a difference and loads it again.
        seen = now;
    }
    return reader.get();
}

// The key names of a section, each followed by a NUL, from a parsed file.
int ListKeys(CWOXIniFileReader* reader, const char* section, char* buffer, int size) {
    // The entries come as "key=value" strings, each ended by a NUL, with an empty string after the
    // last. Of each only the part before the first equals sign is copied; an entry without one is
    // copied whole.
    std::vector<char> raw(LAYOUT_SECTION_MAX * 4);
    buffer[0] = '\0';
    if (reader->GetSection(section, raw.data(), static_cast<int>(raw.size())) <= 0)
        return 0;
    int out = 0;
    for (const char* p = raw.data(); *p && out < size - 2; p += std::strlen(p) + 1) {
        const char* eq = std::strchr(p, '=');
        const size_t len = eq ? static_cast<size_t>(eq - p) : std::strlen(p);
        // Room is kept for the NUL after the key and the one that closes the list. A key that does
        // not fit ends the list instead of being cut. The keys "a" and "bc" fill the buffer with
        // a, NUL, b, c, NUL and a closing NUL; the answer is 5, without the closing one.
        if (out + static_cast<int>(len) + 2 > size)
            break;
        std::memcpy(buffer + out, p, len);
        out += static_cast<int>(len);
        buffer[out++] = '\0';
    }
    buffer[out] = '\0';
    return out;
}

// A location read from its primary file alone (the skin's surface description).
bool IsPrimaryOnly(DWORD location) {
    return (location & 3) == PROFILE_READ_PRIMARY;
}

bool IsUserLocation(DWORD location) {
    return (location & 0xC) == 4;
}

// An empty string stands for failure here, and callers test for it before they touch a file.
std::string Prefix(const char* layoutName, DWORD mode) {
    char buffer[LAYOUT_SECTION_MAX];
    if (!LayoutSectionName(layoutName, buffer, sizeof buffer, mode))
        return std::string();
    return buffer;
}

// The layout's section name, a colon and the window's table name, for example
// LAYOUT:EDIT:LAYOUT_WINDOW_VISIBLE_VIDEO. Empty when the prefix is empty or the id is not exactly
// one known window.
std::string WindowSection(const std::string& prefix, tLayoutWndID id) {
    const char* name = LayoutWindowName(id);
    if (prefix.empty() || !name)
        return std::string();
    char buffer[LAYOUT_SECTION_MAX];
    const int n = std::snprintf(buffer, sizeof buffer, "%s:%s", prefix.c_str(), name);
    // snprintf answers the length it needed, so this refuses a cut name. A shortened section name
    // could address a different section.
    if (n < 0 || n >= static_cast<int>(sizeof buffer))
        return std::string();
    return buffer;
}

// True for a key that is present but empty; out is touched only then or when there is a value.
// Callers that want to ignore empty values test for that themselves.
bool ReadKey(DWORD location, const std::string& section, const char* key, std::string* out) {
    char buffer[LAYOUT_SECTION_MAX];
    // A value that is missing is told apart from an empty one by a default no value can have.
    static const char kMissing[] = "\x01missing";
    ReadLayoutText(buffer, sizeof buffer, location, section.c_str(), key, kMissing);
    if (std::strcmp(buffer, kMissing) == 0)
        return false;
    *out = buffer;
    return true;
}

// Tries every number from 0 up to the limit, so gaps in the numbering are allowed. With align000
// and align002 present the count becomes 2, and the rules sit at indices 0 and 1 with the numbers
// 0 and 2. When no key is found, count and rules stay as they were; otherwise the new list takes
// the place of the old one instead of being added to it.
void ReadRuleList(DWORD location, const std::string& section, const char* format, int32_t* count,
                  _tAlignmentRule* rules) {
    _tAlignmentRule found[LAYOUT_MAX_RULES];
    int n = 0;
    for (int i = 0; i < LAYOUT_MAX_RULES; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, format, static_cast<long>(i));
        std::string text;
        if (!ReadKey(location, section, key, &text))
            continue;
        _tAlignmentRule rule{};
        ParseAlignmentRule(text.c_str(), &rule);
        // Set after the parse because the number comes from the key and not from the text.
        rule.number = i;
        found[n++] = rule;
    }
    if (n > 0) {
        *count = n;
        for (int i = 0; i < n; ++i)
            rules[i] = found[i];
    }
}

// Works like ReadRuleList, with fill turning the text into an entry. The key's number is not kept,
// so after a gap the later entries move up. An entry starts zeroed, so whatever fill does not set
// is 0.
template <typename Entry, typename Fill>
void ReadResList(DWORD location, const std::string& section, const char* format, int32_t* count, Entry* entries,
                 Fill fill) {
    Entry found[LAYOUT_MAX_PER_RES];
    int n = 0;
    for (int i = 0; i < LAYOUT_MAX_PER_RES; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, format, static_cast<long>(i));
        std::string text;
        if (!ReadKey(location, section, key, &text))
            continue;
        Entry e{};
        fill(text.c_str(), &e);
        found[n++] = e;
    }
    if (n > 0) {
        *count = n;
        for (int i = 0; i < n; ++i)
            entries[i] = found[i];
    }
}

// A first pass with room for four numbers cannot tell four from more, so a second pass with room
// for five must find four as well. "0, 0, 800, 600" is taken, while the same text with a fifth
// number is refused.
bool ParseFourInts(const char* text, RECT* out) {
    int values[4] = {};
    if (ParseNumbersFromString(text, values, 4) != 4)
        return false;
    // Another count of numbers leaves the rectangle as it was.
    int extra[5] = {};
    if (ParseNumbersFromString(text, extra, 5) != 4)
        return false;
    *out = RECT{values[0], values[1], values[2], values[3]};
    return true;
}

} // namespace

// Names are compared without regard to case, and unknown ones are skipped. Without single the bits
// are added to defaultValue: "layout_opt_free | LAYOUT_OPT_DOCKING" on 0 gives 0x2 | 0x800 =
// 0x802. With single the last known name wins, and defaultValue is returned when none is known.
uint32_t ParseLayoutNames(const char* text, const LayoutNameRow* table, int rowCount, bool single,
                          uint32_t defaultValue) {
    if (!text || !table)
        return defaultValue;
    uint32_t result = defaultValue;
    bool matched = false;
    for (const std::string& piece : Split(WithoutBlanks(text), '|')) {
        if (piece.empty())
            continue;
        for (int i = 0; i < rowCount; ++i) {
            if (strcasecmp(piece.c_str(), table[i].name) == 0) {
                if (single) {
                    result = table[i].value;
                    matched = true;
                } else {
                    result |= table[i].value;
                }
                // The first row with the name is enough; a second row of equal spelling would not
                // be reached.
                break;
            }
        }
    }
    if (single && !matched)
        return defaultValue;
    return result;
}

void FormatLayoutNames(uint32_t value, char* buffer, int size, const LayoutNameRow* table, int rowCount,
                       bool single) {
    if (!buffer || size <= 0)
        return;
    // Filling the whole buffer with zeros and copying at most size - 1 characters guarantees the
    // closing NUL, even when the text has to be cut.
    std::memset(buffer, 0, size);
    const std::string text = FormatLayoutNames(value, table, rowCount, single);
    std::strncpy(buffer, text.c_str(), size - 1);
}

// With single the first row of equal value gives the text; otherwise each row that shares a bit
// with value adds its name, in table order. For the alignment table 0x201 becomes
// "WOXGUI_LEFT|LAYOUT_CENTERX|WOXGUI_CENTERX".
std::string FormatLayoutNames(uint32_t value, const LayoutNameRow* table, int rowCount, bool single) {
    std::string text;
    for (int i = 0; table && i < rowCount; ++i) {
        if (single) {
            if (table[i].value == value) {
                text = table[i].name;
                break;
            }
        } else if (table[i].value & value) {
            if (!text.empty())
                text += '|';
            text += table[i].name;
        }
    }
    // "0" is no table name, so ParseLayoutNames skips it: a mask read with default 0 becomes 0
    // again, and a single value falls back to its default.
    return text.empty() ? std::string("0") : text;
}

// Matches one whole value, so 0 or a combination of several windows gives -1. ReadLayoutWindowInfo
// and WriteLayoutWindowInfo use this to refuse such ids.
int LayoutWindowIndex(tLayoutWndID id) {
    for (int i = 0; i < LAYOUT_WINDOW_COUNT; ++i)
        if (g_layoutWindowNames[i].value == id)
            return i;
    return -1;
}

const char* LayoutWindowName(tLayoutWndID id) {
    const int i = LayoutWindowIndex(id);
    return i < 0 ? nullptr : g_layoutWindowNames[i].name;
}

// Gives "LAYOUT" without a mode bit, "LAYOUT:GLOBAL" with the global one and, for the name "edit"
// with the named one, "LAYOUT:EDIT". Global wins when both bits are set. On failure the buffer is
// left untouched.
bool LayoutSectionName(const char* name, char* buffer, int size, DWORD mode) {
    if (!buffer || size <= 0)
        return false;
    std::string prefix = "LAYOUT";
    if (mode & (LAYOUT_MODE_GLOBAL | LAYOUT_MODE_NAMED)) {
        std::string base;
        if (mode & LAYOUT_MODE_GLOBAL) {
            base = "GLOBAL";
        } else {
            base = name ? name : "";
            // Too long a name is refused rather than cut, since two long names could otherwise end
            // up in one section.
            if (base.size() > LAYOUT_NAME_MAX)
                return false;
        }
        prefix += ":" + base;
    }
    // The section name is always built in upper case, so the spelling of a layout's name does not
    // matter for finding it.
    for (char& c : prefix)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (static_cast<int>(prefix.size()) + 1 > size)
        return false;
    std::memcpy(buffer, prefix.c_str(), prefix.size() + 1);
    return true;
}

// With a key it answers the value, or the default when the key is missing; without a key it lists
// the section's key names, each followed by a NUL. The source is chosen by location: primary-only
// ones use the preset copy, user ones the settings file held by a read scope, the rest the profile
// functions. Changes gathered by a LayoutWriteBatch are not consulted, so a read before the commit
// gives the old value.
int ReadLayoutText(char* buffer, int size, DWORD location, const char* section, const char* key,
                   const char* defaultValue) {
    if (!buffer || size <= 0 || !section)
        return 0;
    buffer[0] = '\0';
    if (!key) {
        // Only user locations with the secondary bit and primary-only locations can list keys; for
        // others the answer is 0.
        const bool user = IsUserLocation(location) && (location & PROFILE_USE_SECONDARY);
        if (user && !g_userReader) {
            // The settings file through the application's reads: "key=value" lines into names.
            CWOXIniFileReader section_reader;
            std::vector<char> raw(LAYOUT_SECTION_MAX * 4);
            const DWORD n =
                CAppServices::ReadSettingSectionRaw(section, raw.data(), static_cast<DWORD>(raw.size()));
            // The raw entries are put under a made-up section header so that the same parser and
            // ListKeys can handle them as they do a whole file.
            std::string text = "[s]\n";
            for (const char* p = raw.data(); p < raw.data() + n && *p; p += std::strlen(p) + 1)
                text += std::string(p) + "\n";
            section_reader.LoadFromBuffer(text.c_str(), static_cast<int>(text.size()));
            return ListKeys(&section_reader, "s", buffer, size);
        }
        CWOXIniFileReader* reader = user ? g_userReader.get() : (IsPrimaryOnly(location) ? PresetReader(location) : nullptr);
        return reader ? ListKeys(reader, section, buffer, size) : 0;
    }
    if (IsPrimaryOnly(location)) {
        CWOXIniFileReader* reader = PresetReader(location);
        const char* fallback = defaultValue ? defaultValue : "";
        if (!reader) {
            SafeStrCopy(buffer, fallback, size);
            return static_cast<int>(std::strlen(buffer));
        }
        return reader->GetString(section, key, fallback, buffer, size);
    }
    if (g_userReader && IsUserLocation(location) && (location & PROFILE_USE_SECONDARY)) {
        const int n = g_userReader->GetString(section, key, defaultValue ? defaultValue : "", buffer, size);
        // Values are stored with their line breaks encoded; the layout's values have none.
        return n;
    }
    return ProfileReadText(buffer, size, location, section, key, defaultValue ? defaultValue : "");
}

// A missing key and an empty value both give an empty string here; ReadKey is the one that tells
// them apart.
std::string ReadLayoutTextString(DWORD location, const char* section, const char* key) {
    char buffer[LAYOUT_SECTION_MAX];
    ReadLayoutText(buffer, sizeof buffer, location, section, key, "");
    return buffer;
}

// The word "default" is asked for as the fallback text, so a missing key can be told from a stored
// 0. Text that is no number reads as 0, not as defaultValue.
int ReadLayoutInt(DWORD location, const char* section, const char* key, int defaultValue) {
    if (IsPrimaryOnly(location)) {
        char text[64];
        ReadLayoutText(text, sizeof text, location, section, key, "default");
        return std::strcmp(text, "default") == 0 ? defaultValue : std::atoi(text);
    }
    if (g_userReader && IsUserLocation(location) && (location & PROFILE_USE_SECONDARY)) {
        char text[64];
        ReadLayoutText(text, sizeof text, location, section, key, "default");
        return std::strcmp(text, "default") == 0 ? defaultValue : std::atoi(text);
    }
    return ProfileReadInt(location, section, key, defaultValue);
}

namespace {

// The innermost open batch of this thread, null when writes go straight to the file. Batches on
// other threads are not affected.
thread_local LayoutWriteBatch* t_batch = nullptr;

bool SameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// The section a line opens, or false.
bool SectionOf(const std::string& line, std::string* name) {
    const std::string t = Trimmed(line);
    if (t.size() < 2 || t[0] != '[')
        return false;
    const size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    *name = Trimmed(t.substr(1, close - 1));
    return true;
}

// Split at the first equals sign: in "a=b=c" the key is a. Lines without one, or with nothing
// before it, are no keys, and ApplyIniChanges carries them over as they are.
bool KeyOf(const std::string& line, std::string* key) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    *key = Trimmed(line.substr(0, eq));
    return !key->empty();
}

// The file a write of the location goes to and the value as it is stored there; false for a
// location that is not written.
bool TargetOf(DWORD location, const char* value, std::string* file, std::string* stored) {
    // A location without the secondary bit, or one that is primary-only, has no file to write to.
    if (!(location & PROFILE_USE_SECONDARY) || (location & 3) == PROFILE_READ_PRIMARY)
        return false;
    const bool settings = (location & 0xC) == PROFILE_SECONDARY_SETTINGS;
    *file =
        static_cast<const char*>(settings ? CAppServices::GetSettingsFile() : ProfileSecondaryFile(location));
    // Only values for the settings file are encoded; other files get the value as it came.
    if (value)
        *stored = settings ? std::string(static_cast<const char*>(EncodeSettingValue(value))) : std::string(value);
    return !file->empty();
}

} // namespace

// Splits the text into sections, applies the changes in the order they were gathered and joins the
// lines again. The order matters: writers first remove a section and then add keys to it. Lines
// that no change concerns keep their text, but every line gets the same ending, and a last line
// without one receives it.
std::string ApplyIniChanges(const std::string& text, const std::vector<LayoutWriteBatch::Change>& changes) {
    struct Section {
        std::string name;
        bool named = false;
        std::vector<std::string> lines; // the header first, for a named section
    };
    // Lines end as the file's do; a new file's as the profile writer ends them (CR LF).
    const bool crlf = text.find('\n') == std::string::npos || text.find("\r\n") != std::string::npos;
    // The first section has no name and takes the lines before the first header. It is there even
    // for an empty text, so sections.back() is valid at once.
    std::vector<Section> sections(1);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string name;
        if (SectionOf(line, &name))
            sections.push_back(Section{name, true, {}});
        sections.back().lines.push_back(line);
    }
    for (const LayoutWriteBatch::Change& c : changes) {
        if (!c.hasKey) {
            // The section's lines go; the blank lines after them stay, as the profile writer
            // leaves them.
            for (Section& s : sections) {
                // Every section of that name is removed, not just the first, so none of its keys
                // can come back through a duplicate.
                if (!s.named || !SameName(s.name, c.section))
                    continue;
                // With its name gone, the remainder is no longer found by later changes. A key
                // written to the same section afterwards therefore opens a new one at the end of
                // the file.
                s.named = false;
                s.name.clear();
                s.lines.erase(std::remove_if(s.lines.begin(), s.lines.end(),
                                             [](const std::string& line) { return !Trimmed(line).empty(); }),
                              s.lines.end());
            }
            continue;
        }
        auto it = std::find_if(sections.begin(), sections.end(),
                               [&](const Section& s) { return s.named && SameName(s.name, c.section); });
        if (it == sections.end()) {
            // Deleting a key from a section that does not exist must not create the section.
            if (!c.hasValue)
                continue;
            // A blank line before a new section, as the profile writer leaves one.
            Section& previous = sections.back();
            if (!previous.lines.empty() && !Trimmed(previous.lines.back()).empty())
                previous.lines.push_back("");
            sections.push_back(Section{c.section, true, {"[" + c.section + "]"}});
            // push_back may move the elements, so the iterator has to be taken anew.
            it = sections.end() - 1;
        }
        std::vector<std::string>& lines = it->lines;
        bool done = false;
        // Starts at 1 because a named section's first line is its header. The index advances only
        // when no line was erased, as the following line then takes the same place.
        for (size_t i = 1; i < lines.size();) {
            std::string key;
            if (KeyOf(lines[i], &key) && SameName(key, c.key)) {
                // Without a value every line with the key goes; with one the first is changed and
                // later duplicates are removed, so just one remains.
                if (!c.hasValue || done) {
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                lines[i] = key + "=" + c.value; // the key keeps its spelling
                done = true;
            }
            ++i;
        }
        if (!done && c.hasValue) {
            // A new key goes after the last line with content, so the blank lines that separate
            // this section from the next stay below it. The limit of 1 keeps it under the header.
            size_t last = lines.size();
            while (last > 1 && Trimmed(lines[last - 1]).empty())
                --last;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last), c.key + "=" + c.value);
        }
    }
    std::string out;
    const char* eol = crlf ? "\r\n" : "\n";
    for (const Section& s : sections)
        for (const std::string& line : s.lines) {
            out += line;
            out += eol;
        }
    return out;
}

// Batches nest: the new one remembers the one before it and takes over the writes of this thread
// until it is destroyed. They must be destroyed in reverse order, as with local variables.
LayoutWriteBatch::LayoutWriteBatch() : outer_(t_batch) {
    t_batch = this;
}

LayoutWriteBatch::~LayoutWriteBatch() {
    // The result is lost here. A caller that needs to know whether the files were written calls
    // Commit itself; afterwards the list is empty and this call does nothing.
    Commit();
    t_batch = outer_;
}

// Changes are kept per file path and in order of arrival. False means that no batch is open.
bool LayoutWriteBatch::Gather(const std::string& file, Change change) {
    if (!t_batch)
        return false;
    t_batch->files_[file].push_back(std::move(change));
    return true;
}

// Reads each file once, applies all its changes and replaces its content. A failure with one file
// does not stop the others, but makes the answer false.
bool LayoutWriteBatch::Commit() {
    bool ok = true;
    for (auto& [file, changes] : files_) {
        std::string text;
        if (FILE* f = std::fopen(file.c_str(), "rb")) {
            char chunk[8192];
            size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
                text.append(chunk, n);
            std::fclose(f);
        }
        const std::string written = ApplyIniChanges(text, changes);
        // A file whose text comes out the same is not written.
        if (written != text && !win32::ReplaceFileContent(file, written.data(), written.size()))
            ok = false;
        // Whatever the settings file cache holds for this file must go, since the content may have
        // changed underneath it.
        settingsfile::Forget(file);
    }
    // Cleared after a failure too, so a second Commit does not try the same changes again.
    files_.clear();
    return ok;
}

// A null key removes the whole section, and a null value with a key removes that key. Inside a
// batch, true means only that the change was gathered; whether it reached the file is known from
// Commit.
bool WriteLayoutText(DWORD location, const char* section, const char* key, const char* value) {
    if (!section)
        return false;
    if (t_batch) {
        std::string file, stored;
        if (!TargetOf(location, value, &file, &stored))
            return false;
        LayoutWriteBatch::Change change;
        change.section = section;
        change.hasKey = key != nullptr;
        change.key = key ? key : "";
        change.hasValue = key && value;
        change.value = stored;
        return LayoutWriteBatch::Gather(file, std::move(change));
    }
    if (!key && !value && IsUserLocation(location) && (location & PROFILE_USE_SECONDARY))
        return CAppServices::ClearSettingSection(section);
    return ProfileWriteString(location, section, key, value);
}

bool WriteLayoutInt(DWORD location, const char* section, const char* key, long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return WriteLayoutText(location, section, key, text);
}

// Asks for the list of keys, so a section that consists of its header alone counts as not
// existing.
bool LayoutSectionExists(DWORD location, const char* section) {
    char buffer[LAYOUT_SECTION_MAX];
    return ReadLayoutText(buffer, sizeof buffer, location, section, nullptr, nullptr) > 0 && buffer[0];
}

// Saving is on unless the setting is stored as 0.
bool IsLayoutSavingEnabled() {
    return CAppServices::ReadSettingInt("SaveLayout", "SaveLayout", 1) != 0;
}

// The caller must set d->name, as it gives the section. A missing or empty key leaves its field as
// it was, except version, which then becomes 1.
bool ReadLayoutDescription(DWORD location, _tLayoutDescription* d, DWORD mode) {
    if (!d || !d->name)
        return false;
    const std::string section = Prefix(d->name, mode);
    if (section.empty())
        return false;
    std::string text;
    if (ReadKey(location, section, "number", &text) && !WithoutBlanks(text.c_str()).empty()) {
        const int32_t number = static_cast<int32_t>(
            ParseLayoutNames(text.c_str(), g_layoutNumberNames, RowCount(g_layoutNumberNames), true, 0xFFFFFFFFu));
        if (number == -1)
            return false;
        d->number = number;
    }
    // A mask is built from 0, so the file's names replace the field and a stored "0" clears it. A
    // single value passes the present one as default, so an unknown name changes nothing.
    auto names = [&](const char* key, const LayoutNameRow* table, int rows, bool single, uint32_t* field) {
        std::string value;
        if (ReadKey(location, section, key, &value) && !value.empty())
            *field = ParseLayoutNames(value.c_str(), table, rows, single, single ? *field : 0);
    };
    names("flags", g_layoutWindowNames, 16, false, &d->visibleWindows);
    names("options", g_layoutOptionNames, 10, false, &d->options);
    if (ReadKey(location, section, "wasCalculated", &text) && !text.empty()) {
        const long v = std::strtol(text.c_str(), nullptr, 10);
        // Zero is not taken over, in keeping with the writer, which leaves the key out for 0.
        if (v)
            d->wasCalculated = static_cast<int32_t>(v);
    }
    if (ReadKey(location, section, "fallbackCalculator", &text) && !text.empty())
        SafeStrCopy(d->fallbackCalculator, text.c_str(), sizeof d->fallbackCalculator);
    names("allowedWindows", g_layoutWindowNames, 16, false, &d->allowedWindows);
    names("defaultFocus", g_layoutWindowNames, 16, true, &d->defaultFocus);
    if (ReadKey(location, section, "OriginalPreset", &text) && !text.empty())
        SafeStrCopy(d->originalPreset, text.c_str(), sizeof d->originalPreset);
    d->version = static_cast<uint16_t>(ReadLayoutInt(location, section.c_str(), "version", 1));
    return true;
}

bool WriteLayoutDescription(DWORD location, const _tLayoutDescription* d, DWORD mode) {
    if (!d || !d->name)
        return false;
    const std::string section = Prefix(d->name, mode);
    if (section.empty())
        return false;
    const char* s = section.c_str();
    // The section is emptied first because some keys below are written only when they hold
    // something; an old value would otherwise stay behind.
    bool ok = WriteLayoutText(location, s, nullptr, nullptr);
    // The call stands before "&& ok" so that it is made even after an earlier write failed. The
    // other way round, the first failure would suppress all later keys.
    ok = WriteLayoutText(location, s, "flags", FormatLayoutNames(d->visibleWindows, g_layoutWindowNames, 16, false).c_str()) && ok;
    ok = WriteLayoutText(location, s, "options", FormatLayoutNames(d->options, g_layoutOptionNames, 10, false).c_str()) && ok;
    if (d->wasCalculated)
        ok = WriteLayoutInt(location, s, "wasCalculated", d->wasCalculated) && ok;
    if (d->fallbackCalculator[0])
        ok = WriteLayoutText(location, s, "fallbackCalculator", d->fallbackCalculator) && ok;
    ok = WriteLayoutText(location, s, "number",
                         FormatLayoutNames(static_cast<uint32_t>(d->number), g_layoutNumberNames, 9, true).c_str()) && ok;
    ok = WriteLayoutText(location, s, "allowedWindows", FormatLayoutNames(d->allowedWindows, g_layoutWindowNames, 16, false).c_str()) && ok;
    ok = WriteLayoutText(location, s, "defaultFocus", FormatLayoutNames(d->defaultFocus, g_layoutWindowNames, 16, true).c_str()) && ok;
    if (d->originalPreset[0])
        ok = WriteLayoutText(location, s, "OriginalPreset", d->originalPreset) && ok;
    // Written as 2 whatever d->version holds; a section without the key reads as 1.
    ok = WriteLayoutInt(location, s, "version", 2) && ok;
    return ok;
}

// Twelve pieces by position: six masks, then six numbers. "LAYOUT_WINDOW_VISIBLE_VIDEO,
// WOXGUI_RIGHT, WOXGUI_TOP, 0, 0, 0, 5" gives referenceWindows 0x2, leftAlign 0x2, topAlign 0x4,
// three empty masks and leftDistance 5. Fields without a piece keep their value, so callers pass a
// zeroed rule. True says only that text and rule were given.
bool ParseAlignmentRule(const char* text, _tAlignmentRule* rule) {
    if (!text || !rule)
        return false;
    const std::vector<std::string> pieces = Split(WithoutBlanks(text), ',');
    // The order of these two lists is the file format, and FormatAlignmentRule has to write the
    // fields in the same order.
    uint32_t* lists[6] = {&rule->referenceWindows, &rule->leftAlign, &rule->topAlign,
                          &rule->rightAlign,       &rule->bottomAlign, &rule->ruleFlags};
    int32_t* ints[6] = {&rule->leftDistance, &rule->topDistance, &rule->rightDistance,
                        &rule->bottomDistance, &rule->screenWidth, &rule->screenHeight};
    size_t i = 0;
    for (; i < pieces.size() && i < 6; ++i) {
        // The first mask names windows and the other five name alignments, so they need different
        // tables.
        if (i == 0)
            *lists[i] = ParseLayoutNames(pieces[i].c_str(), g_layoutWindowNames, 16, false, 0);
        else
            *lists[i] = ParseLayoutNames(pieces[i].c_str(), g_layoutAlignmentNames, 13, false, 0);
    }
    // i runs on from the masks, so piece 6 fills ints[0]. A piece that is no number ends the
    // parse, and the remaining numbers stay as they were.
    for (; i < pieces.size() && i < 12; ++i) {
        char* end = nullptr;
        const long v = std::strtol(pieces[i].c_str(), &end, 10);
        if (end == pieces[i].c_str())
            break;
        *ints[i - 6] = static_cast<int32_t>(v);
        if (*end)
            break;
    }
    return true;
}

std::string FormatAlignmentRule(const _tAlignmentRule& r) {
    std::string text = FormatLayoutNames(r.referenceWindows, g_layoutWindowNames, 16, false);
    for (uint32_t mask : {r.leftAlign, r.topAlign, r.rightAlign, r.bottomAlign, r.ruleFlags})
        text += ", " + FormatLayoutNames(mask, g_layoutAlignmentNames, 13, false);
    // Six 32-bit numbers of at most 11 characters, each after a comma and a blank, take 6 * 13 =
    // 78 characters, so nothing is cut.
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, ", %ld, %ld, %ld, %ld, %ld, %ld", static_cast<long>(r.leftDistance),
                  static_cast<long>(r.topDistance), static_cast<long>(r.rightDistance),
                  static_cast<long>(r.bottomDistance), static_cast<long>(r.screenWidth),
                  static_cast<long>(r.screenHeight));
    return text + numbers;
}

// Reads a window's section on top of its entry in the map, so a second location can refine what
// the first one gave. Without an entry one is created, but only when the section has keys;
// otherwise the map stays as it was and the answer is false. The work is done on a copy that is
// stored at the end.
bool ReadLayoutWindowInfo(DWORD location, const char* layoutName, tLayoutWndID windowId,
                          tLayoutWindowInfoMap& map, DWORD mode) {
    if (LayoutWindowIndex(windowId) < 0)
        return false;
    const std::string section = WindowSection(Prefix(layoutName, mode), windowId);
    if (section.empty())
        return false;
    auto it = map.find(windowId);
    if (it == map.end()) {
        if (!LayoutSectionExists(location, section.c_str()))
            return false;
        _tLayoutWindowInfo zero;
        std::memset(&zero, 0, sizeof zero);
        zero.windowId = windowId;
        it = map.emplace(windowId, zero).first;
    }
    _tLayoutWindowInfo info = it->second;
    std::string text;
    RECT r;
    // An empty rectangle is not taken as a position, while defaultPosition below accepts one.
    if (ReadKey(location, section, "position", &text) && ParseFourInts(text.c_str(), &r) && !IsRectEmpty(&r))
        info.position = r;
    if (ReadKey(location, section, "defaultPosition", &text) && ParseFourInts(text.c_str(), &r))
        info.defaultPosition = r;
    if (ReadKey(location, section, "flags", &text)) {
        const uint32_t flags = ParseLayoutNames(text.c_str(), g_layoutWindowFlagNames, 15, false, 0);
        // With the merge bit the flags add up: 0x100 in the entry and 0x4000 in the file give
        // 0x4100. Without it the file's 0x4000 replaces them.
        info.flags = (mode & LAYOUT_MODE_MERGE_FLAGS) ? (info.flags | flags) : flags;
    }
    if (ReadKey(location, section, "minSize", &text)) {
        // Filled with the present values first, so a text with a single number changes only the
        // width and keeps the height.
        int32_t v[2] = {info.minCx, info.minCy};
        ScanIntegers(text.c_str(), v, 2);
        info.minCx = v[0];
        info.minCy = v[1];
    }
    if (ReadKey(location, section, "maxSize", &text)) {
        int32_t v[2] = {info.maxCx, info.maxCy};
        ScanIntegers(text.c_str(), v, 2);
        info.maxCx = v[0];
        info.maxCy = v[1];
    }
    auto sizeFill = [](const char* t, _tLayoutResSize* e) {
        // Numbers missing from the text stay 0 here, unlike in minSize and maxSize above.
        int32_t v[4] = {};
        ScanIntegers(t, v, 4);
        *e = _tLayoutResSize{v[0], v[1], v[2], v[3]};
    };
    ReadResList(location, section, "minSizeForRes%03ld", &info.minSizeForResCount, info.minSizeForRes, sizeFill);
    ReadResList(location, section, "maxSizeForRes%03ld", &info.maxSizeForResCount, info.maxSizeForRes, sizeFill);
    ReadResList(location, section, "defaultPosForRes%03ld", &info.defaultPosForResCount, info.defaultPosForRes,
                [](const char* t, _tLayoutResRect* e) {
                    // Four numbers for the rectangle, followed by the width and height of the
                    // resolution it belongs to.
                    int32_t v[6] = {};
                    ScanIntegers(t, v, 6);
                    e->rect = RECT{v[0], v[1], v[2], v[3]};
                    e->resWidth = v[4];
                    e->resHeight = v[5];
                });
    // Each of the three lists is replaced or kept on its own: a location that has only align keys
    // leaves the alternate and screen resolution rules alone.
    ReadRuleList(location, section, "align%03ld", &info.ruleCount, info.rules);
    ReadRuleList(location, section, "alignAlternate%03ld", &info.alternateCount, info.alternateRules);
    ReadRuleList(location, section, "alignScreenRes%03ld", &info.screenResCount, info.screenResRules);
    if (ReadKey(location, section, "aspectRatio", &text))
    {
        // An unreadable or non-positive ratio is none: a negative one would turn widths over.
        const double ratio = ParseRatioText(text.c_str());
        info.aspectRatio = ratio > 0.0 ? ratio : 0.0;
    }
    if (ReadKey(location, section, "positionFlags", &text))
        info.positionFlags = ParseLayoutNames(text.c_str(), g_layoutPositionFlagNames, 5, false, 0);
    if (ReadKey(location, section, "insertAfter", &text))
        info.insertAfter = ParseLayoutNames(text.c_str(), g_layoutWindowNames, 16, false, 0);
    info.isMaximized = ReadLayoutInt(location, section.c_str(), "isMaximized", info.isMaximized) != 0;
    info.isFirstCalculated =
        ReadLayoutInt(location, section.c_str(), "isFirstCalculated", info.isFirstCalculated) != 0;
    // Unlike the keys above, a missing userFlags does not keep the entry's value but sets the
    // default, which is 1 for the free project window and 0 for others. As -1 marks the missing
    // key, a stored -1 counts as missing too.
    const int user = ReadLayoutInt(location, section.c_str(), "userFlags", -1);
    if (user == -1)
        info.userFlags = windowId == LAYOUT_WINDOW_VISIBLE_PROJECT_FREE ? 1 : 0;
    else
        info.userFlags = static_cast<uint32_t>(user);
    it->second = info;
    return true;
}

// Stores the window's state, leaving out a position or flags that preset already provides. When
// saving is switched off or the map has no entry for the window there is nothing to do, and that
// counts as success.
bool WriteLayoutWindowInfo(DWORD location, const char* layoutName, tLayoutWndID windowId,
                           const tLayoutWindowInfoMap& map, const tLayoutWindowInfoMap& preset, DWORD mode) {
    if (!IsLayoutSavingEnabled())
        return true;
    if (LayoutWindowIndex(windowId) < 0)
        return false;
    auto it = map.find(windowId);
    if (it == map.end())
        return true;
    const std::string section = WindowSection(Prefix(layoutName, mode), windowId);
    if (section.empty())
        return false;
    // Without a preset entry the comparison runs against zeros, so any position that is not empty
    // and any set flag differ from it.
    _tLayoutWindowInfo empty;
    std::memset(&empty, 0, sizeof empty);
    auto p = preset.find(windowId);
    const _tLayoutWindowInfo& base = p == preset.end() ? empty : p->second;
    const _tLayoutWindowInfo& info = it->second;
    const char* s = section.c_str();
    // Emptying the section removes every key in it, also those that are read but not written here,
    // such as minSize or align000. It also ensures that a position left out below does not survive
    // from an earlier save.
    bool ok = WriteLayoutText(location, s, nullptr, nullptr);
    // Compared with the preset's default position, not with its position. When the key is left
    // out, ReadLayoutWindowInfo keeps the position the map entry already has.
    if (!IsRectEmpty(&info.position) && !EqualRect(&info.position, &base.defaultPosition) &&
        !(info.flags & LAYOUT_WND_FLAG_DONT_SAVE_POS)) {
        char text[96];
        std::snprintf(text, sizeof text, "%ld, %ld, %ld, %ld", static_cast<long>(info.position.left),
                      static_cast<long>(info.position.top), static_cast<long>(info.position.right),
                      static_cast<long>(info.position.bottom));
        ok = WriteLayoutText(location, s, "position", text) && ok;
    }
    // The calculated bit is taken out before the comparison, so it neither counts as a difference
    // from the preset nor gets written.
    const uint32_t flags = info.flags & ~LAYOUT_WND_FLAG_CALCULATED;
    if (flags && flags != base.flags)
        ok = WriteLayoutText(location, s, "flags", FormatLayoutNames(flags, g_layoutWindowFlagNames, 15, false).c_str()) && ok;
    ok = WriteLayoutInt(location, s, "isMaximized", info.isMaximized ? 1 : 0) && ok;
    ok = WriteLayoutInt(location, s, "isFirstCalculated", info.isFirstCalculated ? 1 : 0) && ok;
    // Passing through int32_t writes a value with the top bit set as a negative number, which fits
    // the int it is read into: 0x80000000 becomes -2147483648.
    ok = WriteLayoutInt(location, s, "userFlags", static_cast<long>(static_cast<int32_t>(info.userFlags))) && ok;
    ok = WriteLayoutText(location, s, "insertAfter", FormatLayoutNames(info.insertAfter, g_layoutWindowNames, 16, false).c_str()) && ok;
    return ok;
}

CLayoutReadScope::CLayoutReadScope() {
    // Scopes nest, and only the outermost one loads the settings file. While it lasts, key reads
    // from it come from this copy and do not see later writes.
    if (g_readScopes++ == 0) {
        // Makes the first preset read of the scope compare the file once more, whatever an earlier
        // scope found.
        g_presetChecked = false;
        const std::string file = static_cast<const char*>(CAppServices::GetSettingsFile());
        auto reader = std::make_unique<CWOXIniFileReader>();
        // If the file does not load, g_userReader stays null and reads take the same way as
        // outside a scope.
        if (!file.empty() && reader->Load(file.c_str()))
            g_userReader = std::move(reader);
    }
}

CLayoutReadScope::~CLayoutReadScope() {
    // Only the settings copy is released. The preset copy stays in PresetReader, which compares it
    // with the file again on the next read.
    if (--g_readScopes == 0)
        g_userReader.reset();
}
