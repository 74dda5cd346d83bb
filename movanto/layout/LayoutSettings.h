// The layout sections of the skin's surface description and of the settings file: section names,
// the symbolic name tables, header and window sections read into and written from their records.
#pragma once

#include "layout/LayoutTypes.h"

#include <map>
#include <string>
#include <vector>

struct LayoutNameRow {
    uint32_t value;
    const char* name;
};

extern const LayoutNameRow g_layoutWindowNames[16];
extern const LayoutNameRow g_layoutOptionNames[10];
extern const LayoutNameRow g_layoutWindowFlagNames[15];
extern const LayoutNameRow g_layoutAlignmentNames[13];
extern const LayoutNameRow g_layoutPositionFlagNames[5];
extern const LayoutNameRow g_layoutNumberNames[9];

template <size_t N> constexpr int RowCount(const LayoutNameRow (&)[N]) {
    return static_cast<int>(N);
}

using tLayoutWindowInfoMap = std::map<tLayoutWndID, _tLayoutWindowInfo>;

// Names joined by "|" (blanks ignored, case ignored): with single false, defaultValue OR the values
// of all matching pieces; with single true the value of the last matching piece (default when none).
uint32_t ParseLayoutNames(const char* text, const LayoutNameRow* table, int rowCount, bool single,
                          uint32_t defaultValue);
// Every row sharing a bit with value (single: the first row equal to it), "|"-joined, never past
// size; "0" when no row matched.
void FormatLayoutNames(uint32_t value, char* buffer, int size, const LayoutNameRow* table, int rowCount,
                       bool single);
std::string FormatLayoutNames(uint32_t value, const LayoutNameRow* table, int rowCount, bool single);

// The index of a window id in the window table, -1 for anything else.
int LayoutWindowIndex(tLayoutWndID id);
// The symbolic name of a window id, null for an unknown one.
const char* LayoutWindowName(tLayoutWndID id);

// "LAYOUT", "LAYOUT:GLOBAL" or "LAYOUT:" + name, upper-cased; false when it would not fit.
bool LayoutSectionName(const char* name, char* buffer, int size, DWORD mode);

// Thin forms of the profile services. A null key lists the section's key names (zero-separated);
// a null key and value remove the section.
int ReadLayoutText(char* buffer, int size, DWORD location, const char* section, const char* key,
                   const char* defaultValue);
std::string ReadLayoutTextString(DWORD location, const char* section, const char* key);
int ReadLayoutInt(DWORD location, const char* section, const char* key, int defaultValue);
bool WriteLayoutText(DWORD location, const char* section, const char* key, const char* value);
bool WriteLayoutInt(DWORD location, const char* section, const char* key, long value);
// True when the section has at least one key.
bool LayoutSectionExists(DWORD location, const char* section);

// While one lives on a thread, that thread's layout writes are gathered instead of written one
// by one; at its end (or Commit) each file written to is replaced once, atomically, with all of
// them applied in order. Reads in between see the files as they were.
class LayoutWriteBatch {
public:
    LayoutWriteBatch();
    ~LayoutWriteBatch();
    LayoutWriteBatch(const LayoutWriteBatch&) = delete;
    LayoutWriteBatch& operator=(const LayoutWriteBatch&) = delete;
    // Writes the gathered changes; false when a file could not be replaced (it is then as it was).
    bool Commit();

    struct Change {
        std::string section;
        bool hasKey = false;
        std::string key;
        bool hasValue = false;
        std::string value;
    };
    // Gathers a change for the file; false when no batch is open on this thread.
    static bool Gather(const std::string& file, Change change);

private:
    LayoutWriteBatch* outer_ = nullptr;
    std::map<std::string, std::vector<Change>> files_;
};

// The text of an INI file with the changes applied in order: a change without key removes the
// section, one without value removes the key, others set it (the section made at the end when
// it is missing). Names are compared without case; other lines stay as they are.
std::string ApplyIniChanges(const std::string& text, const std::vector<LayoutWriteBatch::Change>& changes);

// The setting "SaveLayout" of the section "SaveLayout" (default 1).
bool IsLayoutSavingEnabled();

bool ReadLayoutDescription(DWORD location, _tLayoutDescription* description, DWORD mode);
bool WriteLayoutDescription(DWORD location, const _tLayoutDescription* description, DWORD mode);

// One window section into / from the window's record in map. The write compares with preset's
// record of the same window (an empty one when there is none).
bool ReadLayoutWindowInfo(DWORD location, const char* layoutName, tLayoutWndID windowId,
                          tLayoutWindowInfoMap& map, DWORD mode);
bool WriteLayoutWindowInfo(DWORD location, const char* layoutName, tLayoutWndID windowId,
                           const tLayoutWindowInfoMap& map, const tLayoutWindowInfoMap& preset, DWORD mode);

// One alignment rule text ("refs, left, top, right, bottom, flags, 6 integers").
bool ParseAlignmentRule(const char* text, _tAlignmentRule* rule);
std::string FormatAlignmentRule(const _tAlignmentRule& rule);

// While one exists, layout reads take both files as they were when the first scope began: each
// file is parsed once for all the keys of a load. Nothing may write the layouts meanwhile.
class CLayoutReadScope {
public:
    CLayoutReadScope();
    ~CLayoutReadScope();
    CLayoutReadScope(const CLayoutReadScope&) = delete;
    CLayoutReadScope& operator=(const CLayoutReadScope&) = delete;
};
