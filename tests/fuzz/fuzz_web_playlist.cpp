// Web-stream play lists and internet shortcuts come from anywhere: any bytes must resolve to an
// address or a clean failure, as an ".asx", ".xml" or ".url" file. The shortcut's source is looked
// up but never fetched here; play-list text is parsed from memory.
#include "Formate/import/WebPlayList.h"

#include "FuzzScratchFolder.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string address;
    FindPlayListAddress(reinterpret_cast<const char*>(data), size, "fuzz", &address);
    static const char* const kNames[] = {"list.asx", "list.XML", "short.url"};
    const std::string path = fuzzscratch::Folder("fuzz_web_playlist") + kNames[size ? data[0] % 3 : 0];
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::string source;
    if (ResolveWebStreamSource(path.c_str(), &source) == S_OK && source.size() > 1024)
        __builtin_trap(); // the shortcut's value is read into 1024 characters at most
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "<asx version=\"3.0\"><entry><ref href=\"http://h/a.wma\" title=\"t\"/></entry></asx>",
        "\x02[InternetShortcut]\r\nURL=http://h/list.asx\r\n[DEFAULT]\r\nbaseurl=http://h/b.asx\r\n",
        "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"http://h/x.dtd\" [<!ENTITY e SYSTEM "
        "\"file:///etc/passwd\">"
        "<!ENTITY l \"&e;&e;\">]><a><r HREF=\"&l;x\"/>&l;</a>",
        "<ruvi><entry><href href=\"mms://h/b.wmv\"/></entry></ruvi>",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
