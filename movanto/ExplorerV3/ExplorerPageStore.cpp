/*
 * Keeps five page state records and moves them between memory and the settings file. A section is
 * loaded whole into a map, the page state functions probe and change that map by key, and a save
 * writes the map back as one section if a key was changed. Those functions see only the
 * PageStateSection interface, so they work the same on a section built from text lines. User
 * buttons can be renumbered for saving, so that the numbers in their keys carry their order on the
 * tool bar.
 */
#include "ExplorerV3/ExplorerPageStore.h"

#include "shell/AppObject.h"
#include "core/SettingsFileCache.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>
#include <vector>

namespace explorerv3 {

namespace {

constexpr const char* kUserButtonPrefix = "IDC_USER_BUTTON_";
constexpr size_t kTextSize = 512;      // the value buffers
constexpr size_t kActiveTabSize = 128; // "lastActiveTab"
// Counts missing keys, not missing buttons: an absent button lacks both text and path and adds 2.
// Numbers 0 to 99 absent give 200, which is still within the limit, so number 100 is probed too.
// That matters because a lone button is saved under exactly that number; a lower limit would lose
// it.
constexpr int kUserButtonMissLimit = 200;
// One miss for each index here, so an empty section is given up after the 101 indexes 0 to 100.
constexpr int kLayoutMissLimit = 100;
// Must stay within reach of the probing in ReadPageState, which gets to number 100 even when all
// the lower ones are absent.
constexpr int kFirstSavedNumber = 100;

// The sixteen views of the content folders, in reading order.
const char* const kFolderViewKeys[] = {
    "View for AFX Directory",
    "View for VintageFX Directory",
    "View for Slides Directory",
    "View for Takes Directory",
    "View for Titles Directory",
    "View for IFX Directory",
    "View for Visuals Directory",
    "View for My Audio Directory",
    "View for My Videos Directory",
    "View for My Pictures Directory",
    "View for PlayList Directory",
    "View for Capture Directory",
    "View for Styles Directory",
    "View for Intro / Outro Directory",
    "View for VezedarEZ / Deko Directory",
    "View for Episodes Directory",
};

std::string Replaced(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

bool GetText(PageStateSection& s, const std::string& key, std::string* out, size_t size = kTextSize) {
    return s.Get(key, out, size);
}

// An integer key: the default when it is missing or holds no number (or one out of range).
int GetInt(PageStateSection& s, const std::string& key, int def) {
    std::string text;
    int value = def;
    return s.Get(key, &text, kTextSize) && ParseIntText(text, &value) ? value : def;
}

void PutInt(PageStateSection& s, const std::string& key, int value) {
    s.Put(key, std::to_string(value).c_str());
}

// A prefix test without case, so it matches the bare button name as well as its _TEXT, _PATH and
// _TOOLBAR keys.
bool IsUserButtonKey(const std::string& key) {
    return key.size() >= std::strlen(kUserButtonPrefix) &&
           strncasecmp(key.c_str(), kUserButtonPrefix, std::strlen(kUserButtonPrefix)) == 0;
}

} // namespace

// Two keys that differ only in case are equal under this order and share one map entry.
bool MemoryPageStateSection::NoCase::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

MemoryPageStateSection::MemoryPageStateSection(const std::string& iniLines) {
    std::istringstream in(iniLines);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Splits at the first equals sign, so "a=b=c" gives key "a" with value "b=c". Lines
        // without a key, comments and section headers are skipped, and blanks around the sign are
        // kept.
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0 || line[0] == ';' || line[0] == '[')
            continue;
        // emplace does not replace an entry, so the first of several lines with the same key wins.
        values.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
}

bool MemoryPageStateSection::Get(const std::string& key, std::string* value, size_t size) {
    const auto it = values.find(key);
    if (it == values.end())
        return false;
    // The size counts a closing null as a character buffer would: 512 gives at most 511
    // characters. Size 0 gives an empty text, and the key still counts as present.
    if (value)
        *value = size ? it->second.substr(0, size - 1) : std::string();
    return true;
}

void MemoryPageStateSection::Put(const std::string& key, const char* value) {
    // An empty text is not a removal: the key stays present with an empty value. Only null erases
    // it.
    if (value)
        values[key] = value;
    else
        values.erase(key);
}

// Returns copies of the keys, so a caller can remove entries while it walks the result, as
// WritePageState does.
std::vector<std::string> MemoryPageStateSection::Keys() {
    std::vector<std::string> keys;
    keys.reserve(values.size());
    for (const auto& [k, v] : values)
        keys.push_back(k);
    return keys;
}

bool ParseIntText(const std::string& text, int* value) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    // strtol sets errno only on failure, so an old ERANGE from elsewhere would otherwise make a
    // good number look out of range.
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    // end == p means no digits were read, as with an empty text. The int limits matter where long
    // is wider than int, since strtol then accepts numbers an int cannot hold.
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Only blanks may follow the number: "12 " gives 12, "12px" fails. On failure the caller's
    // value is left as it was, which lets callers preset their default.
    if (*end)
        return false;
    if (value)
        *value = static_cast<int>(v);
    return true;
}

// A missing key reads as an empty text, which ParseIntText rejects, so missing and garbled values
// both end in def.
int ReadIntKey(const std::string& file, const char* section, const char* key, int def) {
    char text[64] = "";
    ::GetPrivateProfileStringA(section, key, "", text, sizeof text, file.c_str());
    int value = def;
    return ParseIntText(text, &value) ? value : def;
}

std::string ZeroFilled(int number, int width) {
    // Digits are not cut: 7 in width 3 gives "007", while 1000 gives "000". A negative number
    // gives "000" too, the same text as 0, so numbers used for keys must stay in range to remain
    // distinct.
    std::string digits = number >= 0 ? std::to_string(number) : std::string();
    if (number < 0 || static_cast<int>(digits.size()) > width)
        return std::string(static_cast<size_t>(width), '0');
    return std::string(static_cast<size_t>(width) - digits.size(), '0') + digits;
}

std::string UserButtonKey(int number) {
    return kUserButtonPrefix + ZeroFilled(number, 5);
}

void ReadLayoutMap(PageStateSection& section, const std::string& prefix, std::map<std::string, std::string>* map) {
    map->clear();
    int missed = 0;
    // Misses add up over the whole walk and a hit does not reset them, so gaps between rules are
    // stepped over until more than 100 keys were absent.
    for (int i = 0; missed <= kLayoutMissLimit; ++i) {
        const std::string key = prefix + ZeroFilled(i, 3);
        std::string value;
        if (GetText(section, key, &value))
            (*map)[key] = value;
        else
            ++missed;
        if (i >= 999) // past three digits every key would repeat the all-"0" one
            break;
    }
}

void WriteLayoutMap(PageStateSection& section, const std::string& prefix,
                    const std::map<std::string, std::string>& map) {
    for (int i = 0; i < 100; ++i)
        section.Put(prefix + ZeroFilled(i, 3), nullptr);
    for (const auto& [key, text] : map)
        section.Put(key, text.c_str());
}

void ReadPageState(ExplorerPageState* record, PageStateSection& section) {
    // User buttons: probed by number until more than 200 text or path keys were missing.
    int missed = 0;
    // The second bound keeps the number within five digits; beyond it UserButtonKey would give the
    // key of number 0 again.
    for (int n = 0; missed <= kUserButtonMissLimit && n <= 99999; ++n) {
        const std::string base = UserButtonKey(n);
        std::string text, path, toolbar;
        const bool hasText = GetText(section, base + "_TEXT", &text);
        const bool hasPath = GetText(section, base + "_PATH", &path);
        missed += !hasText + !hasPath;
        // A button needs both text and path. With only one of them it is left out and adds one
        // miss. The tool bar text is optional and stays empty when absent.
        if (hasText && hasPath) {
            GetText(section, base + "_TOOLBAR", &toolbar);
            ExplorerPageInfo info;
            info.tooltip = text;
            // A value in the file is a single line, so the line breaks of a location are stored as
            // tabs. WritePageState does the opposite replacement.
            info.location = Replaced(path, '\t', '\n');
            info.extra = toolbar;
            info.commandId = -1;
            record->userButtons[base] = info;
        }
    }
    ReadLayoutMap(section, "align", &record->pageLayout);
    ReadLayoutMap(section, "secondalign", &record->secondPageLayout);
    record->scrollPosition = GetInt(section, "lastScrollPos", 0);
    for (const char* key : kFolderViewKeys)
        record->folderViews[key] = GetInt(section, key, 3);
    record->defaultView = GetInt(section, "Default View", 1);
    std::string text;
    record->activeButton = GetText(section, "lastActiveTab", &text, kActiveTabSize) ? text : std::string();
    record->lastLocation = GetText(section, "lastActiveDirectory", &text) ? text : std::string();
    record->secondLastLocation = GetText(section, "secondlastActiveDirectory", &text) ? text : std::string();
    record->pageFlag = GetInt(section, "lastViewTree", 0) != 0;
    record->showAllFiles = GetInt(section, "showAllFiles", 0) != 0;
    // Here -1 stands for "nothing stored", so the record keeps the level it already has instead of
    // getting a default.
    const int level = GetInt(section, "databaseLogLevel", -1);
    if (level != -1)
        record->databaseTraceLevel = level;
    record->effectViewSize = GetInt(section, "effectViewSize", -1);
    record->effectViewVisible = GetInt(section, "effectViewVisible", 1) != 0;
}

void WritePageState(const ExplorerPageState& record, PageStateSection& section) {
    // Every user-button key the section holds goes first, so that a deleted button of any number
    // does not come back; then the record's buttons.
    for (const std::string& key : section.Keys())
        if (IsUserButtonKey(key))
            section.Put(key, nullptr);
    for (const auto& [base, info] : record.userButtons) {
        section.Put(base + "_TEXT", info.tooltip.c_str());
        section.Put(base + "_PATH", Replaced(info.location, '\n', '\t').c_str());
        section.Put(base + "_TOOLBAR", info.extra.c_str());
    }
    WriteLayoutMap(section, "align", record.pageLayout);
    WriteLayoutMap(section, "secondalign", record.secondPageLayout);
    for (const auto& [key, view] : record.folderViews)
        PutInt(section, key, view);
    PutInt(section, "Default View", record.defaultView);
    section.Put("lastActiveTab", record.activeButton.c_str());
    section.Put("lastActiveDirectory", record.lastLocation.c_str());
    section.Put("secondlastActiveDirectory", record.secondLastLocation.c_str());
    PutInt(section, "lastScrollPos", record.scrollPosition);
    PutInt(section, "lastViewTree", record.pageFlag ? 1 : 0);
    PutInt(section, "effectViewSize", record.effectViewSize);
    PutInt(section, "effectViewVisible", record.effectViewVisible ? 1 : 0);
}

namespace {

using SavedButtons = std::vector<std::pair<const std::string*, const ExplorerPageInfo*>>;

// The user buttons among the pages in the order they are saved in, and the number the first of
// them is saved under (the others count down from it).
SavedButtons UserButtonsInSavingOrder(const std::map<std::string, ExplorerPageInfo>& pages, int* highest) {
    // Holds pointers into pages, so the result may be used only while that map and these entries
    // exist.
    SavedButtons buttons;
    for (const auto& [name, info] : pages)
        if (IsUserButtonKey(name))
            buttons.emplace_back(&name, &info);
    // The chain's numbers count down from 6666: the higher the number the earlier the button.
    // Buttons the chain has not numbered (-1) follow, by name.
    std::stable_sort(buttons.begin(), buttons.end(), [](const auto& a, const auto& b) {
        const int ia = a.second->commandId, ib = b.second->commandId;
        // Numbered buttons come before unnumbered ones, and among the numbered the higher goes
        // first: 6665, -1, 6666 become 6666, 6665, -1. Buttons that are all -1 compare equal, and
        // the stable sort leaves them in the name order of the map.
        if ((ia < 0) != (ib < 0))
            return ib < 0;
        return ia > ib;
    });
    *highest = std::max(kFirstSavedNumber, static_cast<int>(buttons.size()) - 1);
    return buttons;
}

} // namespace

// Uses the same order and the same highest number as PutUserButtonsForSaving, so the two agree on
// the keys for the same pages. Three buttons get 00100, 00099 and 00098 in chain order.
std::map<std::string, std::string> UserButtonSavedKeys(const std::map<std::string, ExplorerPageInfo>& pages) {
    int highest = 0;
    const SavedButtons buttons = UserButtonsInSavingOrder(pages, &highest);
    std::map<std::string, std::string> keys;
    for (size_t i = 0; i < buttons.size(); ++i)
        keys[*buttons[i].first] = UserButtonKey(highest - static_cast<int>(i));
    return keys;
}

void PutUserButtonsForSaving(const std::map<std::string, ExplorerPageInfo>& pages,
                             std::map<std::string, ExplorerPageInfo>& saved) {
    int highest = 0;
    const SavedButtons buttons = UserButtonsInSavingOrder(pages, &highest);
    // The keys run from the highest number down in chain order, so that the map (in key order)
    // takes them from its end: one walk over it writes the entries it holds over in place, puts
    // the new ones beside them and drops every other one.
    std::string key = kUserButtonPrefix; // UserButtonKey, made in one buffer
    const size_t stem = key.size();
    auto at = saved.begin();
    // Runs from the last button to the first, because the last has the lowest number: three
    // buttons are visited as 00098, 00099, 00100. These rising keys are what lets the single walk
    // over the map work. The test i-- > 0 also ends correctly at once when there are no buttons.
    for (size_t i = buttons.size(); i-- > 0;) {
        key.resize(stem);
        key += ZeroFilled(highest - static_cast<int>(i), 5);
        // Entries below the wanted key cannot be wanted later, since the keys only rise from here.
        while (at != saved.end() && at->first < key)
            at = saved.erase(at);
        if (at == saved.end() || at->first != key)
            at = saved.emplace_hint(at, key, ExplorerPageInfo());
        // Copies the page's data over the entry, whether it was just made or was there before.
        at->second = *buttons[i].second;
        // The chain number is dropped, since the key now holds the order. Buttons read back by
        // ReadPageState carry -1 as well.
        at->second.commandId = -1;
        ++at;
    }
    // What is left lies above the highest number in use and belongs to no current button. With no
    // buttons at all, this empties the map.
    saved.erase(at, saved.end());
}

std::map<std::string, ExplorerPageInfo> UserButtonsForSaving(const std::map<std::string, ExplorerPageInfo>& pages) {
    std::map<std::string, ExplorerPageInfo> saved;
    PutUserButtonsForSaving(pages, saved);
    return saved;
}

} // namespace explorerv3

namespace {

ExplorerPageState g_records[5]; // GUI thread only

// A section of the program's settings file, read once and answered from memory; what was
// changed goes back to the file in one write of the whole section.
class ProgramSettingsSection : public explorerv3::MemoryPageStateSection {
public:
    explicit ProgramSettingsSection(const char* section) : m_section(section) {
        CStringArray keys, texts;
        // Fills the map directly and not through Put, so that loading does not mark the section as
        // changed.
        if (CNelk4App::ReadSettingSection(section, keys, texts))
            for (INT_PTR i = 0; i < keys.GetSize() && i < texts.GetSize(); ++i)
                values.emplace(static_cast<const char*>(keys[i]), static_cast<const char*>(texts[i]));
    }
    void Put(const std::string& key, const char* value) override {
        const auto it = values.find(key);
        // Writing an equal value or removing an absent key changes nothing, which spares the file
        // write. Removing a button key and putting it back does count as a change, so a section
        // that holds user buttons is written again at each save.
        if (value ? (it != values.end() && it->second == value) : it == values.end())
            return;
        MemoryPageStateSection::Put(key, value);
        m_changed = true;
    }
    // Writes the section when something changed; false when the file could not be written.
    bool Flush() {
        const std::string file = static_cast<const char*>(CNelk4App::GetSettingsFile());
        // Nothing to write is a success. Changes without a settings file to take them are a
        // failure.
        if (!m_changed || file.empty())
            return !m_changed;
        std::string entries;
        for (const auto& [key, value] : values) {
            entries += key + "=" + static_cast<const char*>(EncodeSettingValue(value.c_str()));
            entries.push_back('\0');
        }
        // The Windows call expects each entry to end with a null and the whole list to end with
        // one more.
        entries.push_back('\0');
        const bool ok = WritePrivateProfileSectionA(m_section.c_str(), entries.data(), file.c_str()) != FALSE;
        settingsfile::Forget(file);
        m_changed = false;
        return ok;
    }

private:
    std::string m_section;
    bool m_changed = false;
};

std::string SectionOf(int index) {
    return "ExplorerV3_Tab" + std::to_string(index);
}

} // namespace

void ReadExplorerPageStates() {
    for (int i = 0; i < 5; ++i)
        ReadPageState(&g_records[i], SectionOf(i).c_str());
}

void WriteExplorerPageStates() {
    for (int i = 0; i < 5; ++i)
        WritePageState(&g_records[i], SectionOf(i).c_str());
}

ExplorerPageState* ExplorerPageStateRecord(int index) {
    // The same bounds as the array; callers have to check for null.
    return index >= 0 && index < 5 ? &g_records[index] : nullptr;
}

bool ReadPageState(ExplorerPageState* record, const char* section) {
    if (!record || !section)
        return true;
    ProgramSettingsSection s(section);
    explorerv3::ReadPageState(record, s);
    return true;
}

bool WritePageState(ExplorerPageState* record, const char* section) {
    // A record that was not used is skipped, so its contents do not replace what the section
    // already holds.
    if (!record || !section || !record->used)
        return false;
    ProgramSettingsSection s(section);
    explorerv3::WritePageState(*record, s);
    s.Flush();
    return false;
}
