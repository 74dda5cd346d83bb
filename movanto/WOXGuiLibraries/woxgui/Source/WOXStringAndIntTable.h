// The one process-wide table of the symbolic names that description files write for options,
// flags and window styles, with their 32-bit values.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct WOXStringAndIntEntry {
    std::string name;
    int32_t value = 0;
};

class CWOXStringAndIntTable {
public:
    CWOXStringAndIntTable();
    virtual ~CWOXStringAndIntTable();
    CWOXStringAndIntTable(const CWOXStringAndIntTable&) = delete;
    CWOXStringAndIntTable& operator=(const CWOXStringAndIntTable&) = delete;

    // The value of the name (exact spelling), -1 when unknown.
    int GetValue(const char* name) const;
    // ORs the values of the known names of a "|" expression into *result (never clears it);
    // false, *result untouched, for an empty text or a null result.
    bool ParseFlags(const char* text, int* result) const;
    // Appends the text of a window style: the WS_ part, then the part of the window's class.
    bool StyleToString(DWORD style, std::string* out, HWND window) const;
    bool ExStyleToString(DWORD exStyle, std::string* out) const;
    bool ButtonStyleToString(DWORD style, std::string* out) const;
    bool StaticStyleToString(DWORD style, std::string* out) const;
    bool EditStyleToString(DWORD style, std::string* out) const;
    bool ComboBoxStyleToString(DWORD style, std::string* out) const;
    bool ListBoxStyleToString(DWORD style, std::string* out) const;
    bool ScrollBarStyleToString(DWORD style, std::string* out) const;

    size_t GetCount() const { return m_Master.size(); }

private:
    std::vector<WOXStringAndIntEntry> m_Master; // sorted by name, byte order
    std::vector<WOXStringAndIntEntry> m_WindowStyles;
    std::vector<WOXStringAndIntEntry> m_ButtonStyles;
    std::vector<WOXStringAndIntEntry> m_StaticStyles;
    std::vector<WOXStringAndIntEntry> m_EditStyles;
    std::vector<WOXStringAndIntEntry> m_ComboBoxStyles;
    std::vector<WOXStringAndIntEntry> m_ListBoxStyles;
    std::vector<WOXStringAndIntEntry> m_ScrollBarStyles;
};

// The process-wide table; null before it is built and after it is freed. Callers that find it
// null skip their lookup.
extern CWOXStringAndIntTable* g_pWOXStringAndIntTable;

// The GUI library's option and flag names with their values (every group of controls and features).
struct WOXOptionName {
    const char* name;
    uint32_t value;
};
const WOXOptionName* GetWOXOptionNames(size_t* count);
