// Files of any name and content through the file-import controller: the module search in its
// three modes, the extension test and the filter texts answer without a fault. The input's first
// line is the file name, the rest its content.
#include "Formate/import/ImportController.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

CFileImportController* Controller() {
    static CFileImportController* controller = [] {
        CreateFileImportController();
        return GetImportController();
    }();
    return controller;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = fuzzscratch::Folder("fuzz_find_import_module");
    CFileImportController* controller = Controller();
    if (!controller)
        return 0;
    WithFuzzBytes(data, size, [&](const uint8_t* bytes, size_t count) {
        size_t cut = 0;
        while (cut < count && bytes[cut] != '\n')
            ++cut;
        std::string name(reinterpret_cast<const char*>(bytes), cut);
        // The name as it stands, looked up inside the scratch folder without a file behind it.
        GUID id = {};
        controller->FindImportModule((folder + name).c_str(), &id, 0);
        HasImportExtension(name.c_str(), 0, 0);
        HasImportExtension((folder + name).c_str(), IMI_KIND_AUDIO, IMI_KIND_OWN_FORMATS);
        // As a file of its own: one path component, kept short enough for the file system.
        for (char& c : name)
            if (c == '/' || c == '\0')
                c = '_';
        if (name.size() > 200)
            name.resize(200);
        if (name.empty() || name == "." || name == "..")
            name.append(1, 'x');
        const std::string path = folder + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return;
        if (cut < count)
            std::fwrite(bytes + cut + 1, 1, count - cut - 1, f);
        std::fclose(f);
        for (uint32_t mode : {0u, FIND_IMPORT_BY_EXTENSION, FIND_IMPORT_NEXT}) {
            GUID module = {};
            const int32_t type = controller->FindImportModule(path.c_str(), &module, mode);
            if (type > 0)
                controller->FindImportModule(path.c_str(), &module, FIND_IMPORT_NEXT);
        }
        std::remove(path.c_str());
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "clip.avi\nRIFF\x10\x00\x00\x00"
        "AVI LIST",
        "song.mid\nMThd\x00\x00\x00\x06\x00\x01",
        "tone.WAV\nRIFF\x24\x00\x00\x00WAVEfmt ",
        "picture\nBM\x3a\x00\x00\x00",
        "a.JPE\n\xff\xd8\xff\xe0",
        "noext.\n",
        "..\nx",
        "effect.VXX\n\x7f"
        "ELF",
        "a.b.c.ttl\nhello",
        "x.pe\n",
        "Hffd8ffe000104a464946",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}
