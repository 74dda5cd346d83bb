// The kept state of the explorer tabs in the program's settings file: five records, one for each
// tab of the main screen (the recorder screen shares the first), read once at start and written
// once at the end, one section "ExplorerV3_Tab<n>" each.
#pragma once

#include "ExplorerV3/CExplorerConfigZeza.h"

#include <map>
#include <string>
#include <vector>

namespace explorerv3 {

// One section of a settings file: which keys are present with their values, and the writes.
class PageStateSection {
public:
    virtual ~PageStateSection() = default;
    // True when the key is present; its value (cut to size - 1 characters) into value.
    virtual bool Get(const std::string& key, std::string* value, size_t size) = 0;
    // A null value removes the key.
    virtual void Put(const std::string& key, const char* value) = 0;
    // Every key the section holds now.
    virtual std::vector<std::string> Keys() = 0;
};

// The section as text lines of an ini section (key=value); writes go to the map only. Used to
// read a section once and answer every probe from memory.
class MemoryPageStateSection : public PageStateSection {
public:
    MemoryPageStateSection() = default;
    explicit MemoryPageStateSection(const std::string& iniLines);
    bool Get(const std::string& key, std::string* value, size_t size) override;
    void Put(const std::string& key, const char* value) override;
    std::vector<std::string> Keys() override;
    // Keys compare without case, as the settings file's.
    struct NoCase {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, std::string, NoCase> values;
};

// "IDC_USER_BUTTON_" with the number in five digits ("00000" when it has more).
std::string UserButtonKey(int number);
// A number right-aligned in a field of width filled with "0"; all "0" when it has more digits.
std::string ZeroFilled(int number, int width);
// A whole decimal number (blanks around it allowed) in the range of an int; false otherwise.
bool ParseIntText(const std::string& text, int* value);
// An integer key of a description or settings file: def when the key is missing or holds no number.
int ReadIntKey(const std::string& file, const char* section, const char* key, int def);

// Fills the record from the section (defaults for every missing or garbled value).
void ReadPageState(ExplorerPageState* record, PageStateSection& section);
// Writes the record: every user-button key the section held is removed first, then the record's
// buttons, layout rules, views and display settings are written.
void WritePageState(const ExplorerPageState& record, PageStateSection& section);
void ReadLayoutMap(PageStateSection& section, const std::string& prefix, std::map<std::string, std::string>* map);
void WriteLayoutMap(PageStateSection& section, const std::string& prefix,
                    const std::map<std::string, std::string>& map);

// The user buttons among the pages, keyed for the record: in the order of their chain (command
// ids 6666, 6665, ... as the tool bar numbers them; buttons without a number after them, by
// name) and numbered from 00100 down (from count - 1 when there are more than 101). None is lost.
std::map<std::string, ExplorerPageInfo> UserButtonsForSaving(const std::map<std::string, ExplorerPageInfo>& pages);
// The same into a record's map, whose entries are written over in place (the rest removed).
void PutUserButtonsForSaving(const std::map<std::string, ExplorerPageInfo>& pages,
                             std::map<std::string, ExplorerPageInfo>& saved);
// The key each user button among the pages is saved under (its name -> its key).
std::map<std::string, std::string> UserButtonSavedKeys(const std::map<std::string, ExplorerPageInfo>& pages);

} // namespace explorerv3

// The five records of the process (index 0 to 4; null otherwise).
ExplorerPageState* ExplorerPageStateRecord(int index);
// The records from and into the program's settings file ("ExplorerV3_Tab0" to "ExplorerV3_Tab4").
// Reading a null section reads nothing; writing writes only a record a main-screen explorer used.
bool ReadPageState(ExplorerPageState* record, const char* section);
bool WritePageState(ExplorerPageState* record, const char* section);
// All five records, for the program's settings loader and saver.
void ReadExplorerPageStates();
void WriteExplorerPageStates();
