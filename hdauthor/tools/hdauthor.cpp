// hdauthor: runs a disc description through the library and prints the progress.
//
//   hdauthor DESCRIPTION OUTPUT_FOLDER [--second FOLDER] [--log FILE] [-q]
//
// Blu-ray (BDMV), AVCHD and BDAV descriptions are written by ParseBluRayDesc, HD DVD descriptions (COMMON
// type "hddvd", or no type and version 2.x) by ParseHDDVDDesc, with --second naming the folder of title sets
// authored earlier. Exit status 0 on success, 1 when the library fails (its code and text are printed), 2 for
// a wrong command line.
#include "hdauthor.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const char* const kPhases[] = {
    "", "folders", "scanning clip", "clip written", "scanning menu", "menu written", "done"};
const char* const kHdDvdPhases[] = {"",          "title menus", "title scan", "title IFO",
                                    "title BUP", "VMG menus",   "VMG IFO",    "done"};

void PrintPercent(uint32_t total, uint32_t position, const char* what, bool last) {
    const unsigned percent = total ? static_cast<unsigned>(uint64_t{position} * 100 / total) : 0;
    std::fprintf(stderr, "\r%3u%%  %-14s", percent > 100 ? 100 : percent, what);
    if (last)
        std::fputc('\n', stderr);
}

uint32_t PrintProgress(uint32_t total, uint32_t position, uint32_t phase, uintptr_t /*user*/) {
    PrintPercent(total, position, phase < 7 ? kPhases[phase] : "", phase == 6);
    return 0;
}

uint32_t PrintHdDvdProgress(uint32_t total, uint32_t position, uint32_t phase, uintptr_t /*user*/) {
    PrintPercent(total, position, phase < 8 ? kHdDvdPhases[phase] : "", phase == 7 && position >= total);
    return 0;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The value of a key in section COMMON, lower case; empty when the file has none.
std::string CommonValue(const char* path, const char* key) {
    std::ifstream in(path);
    std::string line;
    bool common = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (!line.empty() && line[0] == '[') {
            common = Lower(line) == "[common]";
            continue;
        }
        const size_t eq = line.find('=');
        if (common && eq != std::string::npos && Lower(Trim(line.substr(0, eq))) == key)
            return Lower(Trim(line.substr(eq + 1)));
    }
    return {};
}

// HD DVD descriptions carry no disc type (or "hddvd") and a version of major number 2; a description that
// names another type, or none with another version, goes to the Blu-ray reader, which reports what is
// missing.
bool IsHdDvdDescription(const char* path) {
    const std::string type = CommonValue(path, "type");
    if (type == "hddvd")
        return true;
    const std::string version = CommonValue(path, "version");
    return type.empty() && version.size() >= 2 && version[0] == '2' && version[1] == '.';
}

// The library uses the output folder as a prefix of its file names.
std::string AsFolder(const char* path) {
    std::string folder = path;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

int Usage() {
    std::fprintf(stderr, "usage: hdauthor DESCRIPTION OUTPUT_FOLDER [--second "
                         "FOLDER] [--log FILE] [-q]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* description = nullptr;
    const char* output = nullptr;
    const char* second = "";
    const char* log = nullptr;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--second" && i + 1 < argc)
            second = argv[++i];
        else if (arg == "--log" && i + 1 < argc)
            log = argv[++i];
        else if (arg == "-q")
            quiet = true;
        else if (!arg.empty() && arg[0] == '-')
            return Usage();
        else if (!description)
            description = argv[i];
        else if (!output)
            output = argv[i];
        else
            return Usage();
    }
    if (!description || !output)
        return Usage();
    std::ifstream probe(description);
    if (!probe) {
        std::fprintf(stderr, "hdauthor: cannot read %s\n", description);
        return 1;
    }
    HdErrorCode code = 0;
    if (IsHdDvdDescription(description)) {
        const std::string folder = AsFolder(output);
        const std::string previous = *second ? AsFolder(second) : std::string();
        code = ParseHDDVDDesc(description, folder.c_str(), *second ? previous.c_str() : nullptr,
                              quiet ? nullptr : PrintHdDvdProgress, 0, log);
    } else {
        code = ParseBluRayDesc(description, output, second, quiet ? nullptr : PrintProgress, 0, log);
    }
    if (code != 0) {
        char text[512] = {};
        ErrorToString(code, text, sizeof text);
        std::fprintf(stderr, "\nhdauthor: %08x %s\n", code, text);
        return 1;
    }
    if (!quiet)
        std::printf("%s written\n", output);
    return 0;
}
