// Skin and dialog description files come from skin folders that people edit and share: any text,
// with any include lines between the files of one folder, must load, answer lookups within the
// caller's buffers, and save to a file that reads back as the same records.
#include "FuzzScratchFolder.h"
#include "core/IniFileReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kBuffer = 10240;

const char* const kFiles[] = {"top.ini", "inc1.ini", "inc2.ini", "sub/inc3.ini"};

// The run's scratch folder, with the sub-folder that include lines may name.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string f = fuzzscratch::Folder("fuzz_gui_description");
        mkdir((f + "sub").c_str(), 0700);
        return f;
    }();
    return folder;
}

void WriteFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

using Records = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

// The sections a save writes (a name and at least one key), in file order, with their keys.
Records Dump(CWOXIniFileReader& reader) {
    std::vector<char> names(1 << 16);
    int n = reader.GetSectionNames(names.data(), static_cast<int>(names.size()));
    Records records;
    std::vector<char> key(kBuffer), value(kBuffer);
    for (const char* p = names.data(); p < names.data() + n; p += std::strlen(p) + 1) {
        if (!*p)
            continue;
        std::vector<std::pair<std::string, std::string>> entries;
        for (bool more = reader.GetFirstKey(p, key.data(), value.data(), kBuffer); more;
             more = reader.GetNextKey(p, key.data(), value.data(), kBuffer))
            entries.emplace_back(key.data(), value.data());
        if (!entries.empty())
            records.emplace_back(p, std::move(entries));
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes split at 0x01 into the top file and the files it may include.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0x01 && parts.size() < 4)
            parts.emplace_back();
        else
            parts.back().push_back(static_cast<char>(data[i]));
    }
    const std::string& folder = Folder();
    for (size_t i = 0; i < 4; ++i) {
        std::string path = folder + kFiles[i];
        if (i < parts.size())
            WriteFile(path, parts[i]);
        else
            unlink(path.c_str());
    }

    std::string top = folder + kFiles[0];
    CWOXIniFileReader reader;
    if (!reader.Load(top.c_str()))
        std::abort(); // the top file exists: it must load
    char small[8];
    Records before = Dump(reader);
    for (const auto& section : before) {
        reader.GetString(section.first.c_str(), section.second.front().first.c_str(), "default", small,
                         sizeof small);
        reader.GetInt(section.first.c_str(), section.second.back().first.c_str(), -1);
        reader.GetSection(section.first.c_str(), small, sizeof small);
    }
    reader.GetSectionNames(small, sizeof small);

    // One edit, a save and a fresh load must give the same records.
    reader.WriteString("FuzzAdded", "key", "value");
    before = Dump(reader);
    if (!reader.SaveIfModified())
        std::abort();
    CWOXIniFileReader back;
    if (!back.Load(top.c_str()) || Dump(back) != before)
        __builtin_trap();

    // The same text held in memory: include lines are plain key lines there.
    CWOXIniFileReader memory;
    memory.LoadFromBuffer(reinterpret_cast<const char*>(data), static_cast<int>(size));
    Dump(memory);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "[dialog]\r\ncontrolTemplateFile=buttons.ini\r\n$include<inc1.ini>\r\n[IDC_OK]\r\nstyle=WS_CHILD | "
        "WS_VISIBLE\r\nrect=10,20,80,24\r\n\x01"
        "[IDC_OK]\r\ntext=\"OK\"\r\n$include<sub/inc3.ini>\r\n\x01"
        "x=1\n$include<inc2.ini>\n\x01"
        "[more]\n ;semi\n [br]\nword\n$include < inc1.ini >\n$include<top.ini>\n",
        "[a]\nkey=1\n[a]\nkey=2\n[A]\nkey=3\n[b\n=x\nkey\n$include<inc1.ini>\x01$include<inc1.ini>\nk=v\n",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
