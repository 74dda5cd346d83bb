// Task scripts arrive in downloaded packages: any text is read, expanded and parsed without a
// fault, and a script of unknown origin never runs.
#include "shell/TaskIniParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CTaskIniParser parser;
    // Script lines are a zero-separated list ended by an empty string.
    const std::string lines = text + '\0';
    parser.LoadScriptLines(lines.c_str());
    parser.SetVariable("dir", "/nowhere");
    parser.ExpandVariables(text.c_str());
    parser.GetValue("Task", "Name", "");
    parser.Parse();
    parser.RunTask(); // the origin is unknown: refused
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "[Start]\nTask1=Copy|\n Files\n[Copy]\nFrom=#dir#/a\nTo=#dir#/b\n",
        "[Start]\nVersion=1.0-9.9\nTask1=run\n[run]\nProgram=../../bin/sh\n",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
