// The logging console (Ctrl+Alt+Shift+L, command 34229): lists the logger items, lets the user set
// each level and the global logger's level, and stores them. This is everything but the drawing:
// the dialog of the window layer (CLoggerControlDialog, resource 129) drives CLoggerControlModel
// and registers itself with SetLoggerControlDialog.
#pragma once

#include "core/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#define LOGGER_CONSOLE_COMMAND 34229
#define IDD_LOGGER_CONTROL 129
#define IDC_LOGGER_FILE 1005
#define IDC_LOGGER_GLOBAL_LEVEL 1006
#define IDC_LOGGER_ITEM_LEVEL 1008
#define IDC_LOGGER_ITEM_LIST 196

struct TLoggerControlEntry {
    CLoggerRegistryItem* pItem;
    char szName[256];
    int32_t nLevel;
};

// The record passed into and out of the dialog.
struct TLoggerControlData {
    int32_t nMaxFileSize;
    int32_t nMaxQueuedBytes;
    int32_t nLevel;
    char szFileName[MAX_PATH + 1];
    std::vector<TLoggerControlEntry> Entries;
};

// What the dialog shows and what its controls change, over one data record.
class CLoggerControlModel {
public:
    struct TListLine {
        std::string Name;
        int nEntry; // the line's item data: index into the record's entries
    };

    explicit CLoggerControlModel(TLoggerControlData& data);

    // On opening: fills the (sorted) list from the entries with a name and selects the first line.
    void OnInitDialog();
    const std::vector<TListLine>& GetListLines() const { return m_Lines; }
    int GetSelectedLine() const { return m_nSelected; } // -1 without lines
    std::string GetFileNameText() const;                // control 1005
    std::string GetGlobalLevelText() const;             // control 1006
    std::string GetItemLevelText() const;               // control 1008: the selected entry's level

    // Selection change in 196.
    void OnSelectLine(int line);
    // Text change in 1008: stores the value into the selected entry; when it had to be clamped
    // the text to show again goes to *shown and the result is true.
    bool OnItemLevelChanged(const char* text, std::string* shown);
    // OK: validates the global level (0..5); false (the dialog stays open) when it is not a
    // number in range. The file text is cut to 260 characters; it is not applied anywhere.
    bool OnOK(const char* fileText, const char* globalLevelText);

private:
    TLoggerControlData& m_Data;
    std::vector<TListLine> m_Lines;
    int m_nSelected;
};

// The window side of the console: runs modally over the record, IDOK or IDCANCEL.
class ILoggerControlDialog {
public:
    virtual ~ILoggerControlDialog() = default;
    virtual int DoModal(TLoggerControlData& data) = 0;
};

// Installs the console's dialog (null removes it); the window layer does this at start-up.
void SetLoggerControlDialog(ILoggerControlDialog* dialog);

// Fills the record from the global logger and the registered items.
void FillLoggerControlData(TLoggerControlData& data);
// After OK: the levels of the items still registered and of the global logger are set and saved.
void ApplyLoggerControlData(const TLoggerControlData& data);

extern "C" {
// 0 after OK, -2 after Cancel; -1 (last error ERROR_CALL_NOT_IMPLEMENTED) without a dialog.
int ShowLoggerControlDialog();
}
