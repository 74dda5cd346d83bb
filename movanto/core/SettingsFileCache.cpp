#include "core/SettingsFileCache.h"

#include "core/FileStamp.h"

#include <windows.h>

#include "win32/registry.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace settingsfile {
namespace {

// Rebuilding a copy while the file keeps changing gives up after this many tries.
constexpr int kBuildTries = 3;

// The file's stamp, or none while there is no file to read.
struct Identity {
    bool exists = false;
    TFileStamp stamp;

    bool operator==(const Identity&) const = default;
};

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries; // key, value as stored (quotes kept)
};

struct Copy {
    bool valid = false;
    Identity identity;
    std::vector<Section> sections;
};

// Kept past the end of main: settings may still be read while the program's statics go.
struct State {
    std::mutex lock;
    std::map<std::string, Copy> copies;
    uint64_t reads = 0;
};
State& S() {
    static State* const state = new State;
    return *state;
}

Identity IdentityOf(const std::string& file) {
    Identity id;
    id.exists = ReadFileStamp(file.c_str(), &id.stamp) && !id.stamp.isDirectory;
    if (!id.exists)
        id.stamp = {};
    return id;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A double-null list from one of the profile functions, grown until it fits.
template <typename Read> std::vector<std::string> ReadList(Read read) {
    std::string buffer(4096, '\0');
    for (;;) {
        const DWORD n = read(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n + 2 < buffer.size() || buffer.size() >= (1u << 24)) {
            buffer.resize(n);
            break;
        }
        buffer.assign(buffer.size() * 4, '\0');
    }
    std::vector<std::string> items;
    for (size_t pos = 0; pos < buffer.size();) {
        size_t end = buffer.find('\0', pos);
        if (end == std::string::npos)
            end = buffer.size();
        if (end > pos)
            items.emplace_back(buffer, pos, end - pos);
        pos = end + 1;
    }
    return items;
}

void Build(const std::string& file, Copy& copy) {
    ++S().reads;
    copy.sections.clear();
    const auto names =
        ReadList([&](char* b, DWORD n) { return GetPrivateProfileSectionNamesA(b, n, file.c_str()); });
    for (const std::string& name : names) {
        bool seen = false; // a second section of the same name is never read
        for (const Section& s : copy.sections)
            seen = seen || win32::NamesEqualNoCase(s.name, name);
        if (seen)
            continue;
        Section section{name, {}};
        for (const std::string& line : ReadList([&](char*b, DWORD n) {
                 return GetPrivateProfileSectionA(name.c_str(), b, n, file.c_str());
             })) {
            const size_t eq = line.find('=');
            section.entries.emplace_back(line.substr(0, eq),
                                         eq == std::string::npos ? "" : line.substr(eq + 1));
        }
        copy.sections.push_back(std::move(section));
    }
}

// A valid copy of the file, or null when the file kept changing while it was read.
const Copy* Current(const std::string& file) {
    Copy& copy = S().copies[file];
    Identity before = IdentityOf(file);
    if (copy.valid && copy.identity == before)
        return &copy;
    copy.valid = false;
    for (int i = 0; i < kBuildTries; ++i) {
        Build(file, copy);
        const Identity after = IdentityOf(file);
        if (after == before) {
            copy.identity = after;
            copy.valid = true;
            return &copy;
        }
        before = after;
    }
    return nullptr;
}

// The value straight from the file; false when the key is not there.
bool ReadDirect(const std::string& file, const char* section, const char* key, std::string& out) {
    // A marker default tells a missing key from an empty value.
    static const char kMissing[] = "\x01missing\x01";
    std::string buffer(4096, '\0');
    for (;;) {
        DWORD n = GetPrivateProfileStringA(section, key, kMissing, buffer.data(),
                                           static_cast<DWORD>(buffer.size()), file.c_str());
        if (n + 1 < buffer.size() || buffer.size() >= (1u << 24)) {
            buffer.resize(n);
            break;
        }
        buffer.assign(buffer.size() * 4, '\0');
    }
    if (buffer == kMissing)
        return false;
    out = std::move(buffer);
    return true;
}

} // namespace

bool Lookup(const std::string& file, const char* section, const char* key, std::string& value) {
    const std::string_view wantedSection = Trim(section), wantedKey = Trim(key);
    // A bare name lives in the configuration folder, and nameless sections and keys are not
    // listed by the section functions: these go to the file.
    if (file.find('/') == std::string::npos || wantedSection.empty() || wantedKey.empty())
        return ReadDirect(file, section, key, value);
    std::lock_guard<std::mutex> guard(S().lock);
    const Copy* copy = Current(file);
    if (!copy)
        return ReadDirect(file, section, key, value);
    for (const Section& s : copy->sections) {
        if (!win32::NamesEqualNoCase(s.name, wantedSection))
            continue;
        for (const auto& [name, stored] : s.entries)
            if (win32::NamesEqualNoCase(name, wantedKey)) {
                value = stored;
                // One pair of surrounding quotes is removed, as the profile functions do.
                const size_t n = value.size();
                if (n >= 2 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0])
                    value = value.substr(1, n - 2);
                return true;
            }
        return false;
    }
    return false;
}

void Forget(const std::string& file) {
    std::lock_guard<std::mutex> guard(S().lock);
    auto it = S().copies.find(file);
    if (it != S().copies.end())
        it->second.valid = false;
}

uint64_t ReadCount() {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().reads;
}

} // namespace settingsfile
