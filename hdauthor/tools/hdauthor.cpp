// hdauthor: runs a disc description through the library and prints the progress.
//
//   hdauthor DESCRIPTION OUTPUT_FOLDER [--second FOLDER] [--log FILE] [-q]
//
// Blu-ray (BDMV), AVCHD and BDAV descriptions are written by ParseBluRayDesc, HD DVD descriptions (COMMON
// type "hddvd", or no type and a version other than 1.x) by ParseHDDVDDesc, with --second naming the folder
// of title sets authored earlier. Exit status 0 on success, 1 when the library fails (the file or description
// key at fault, the code and its text are printed), 2 for a wrong command line.
#include "hdauthor.h"
#include "hddvd/DescTokenizer.h"
#include "support/HdFailurePlace.h"
#include "support/HdString.h"

#include <windows.h>

#include <cerrno>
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

// The value of a key in section COMMON, through the profile functions as the library reads it.
std::string CommonValue(const std::string& path, const char* key) {
    char value[256] = {};
    GetPrivateProfileStringA("COMMON", key, "", value, sizeof value, path.c_str());
    return value;
}

// HD DVD descriptions name no disc type (or "hddvd") and carry a version of major number 2, Blu-ray ones
// name their type and a version of major number 1. A description without type goes to the HD DVD reader
// unless its version says Blu-ray (or it has none), so that each reader reports what it finds amiss.
bool IsHdDvdDescription(const std::string& path) {
    const std::string type = CommonValue(path, "type");
    if (!type.empty())
        return hdauthor::DescWordIs(hdauthor::DescUtf16Of(hdauthor::Utf8ToWide(type.c_str())), "hddvd");
    const std::string version = CommonValue(path, "version");
    if (version.empty())
        return false;
    const std::u16string text = hdauthor::DescUtf16Of(hdauthor::Utf8ToWide(version.c_str()));
    uint32_t major = 0, minor = 0;
    return hdauthor::ParseDescVersion(text.c_str(), &major, &minor) != 0 || major != 1;
}

// Texts for the codes whose library text is empty or missing: what went wrong, in the tool's words.
const char* ToolText(HdErrorCode code) {
    switch (code) {
    case 0xFFFFFFFBu:
        return "not an HD DVD video object: a unit does not start with a navigation pack";
    case 0xFFFFFFFDu:
        return "no video object unit in the stream";
    case 0x040104B0u:
        return "menu background cannot be read";
    case 0x040104B1u:
        return "menu background is neither an MPEG program stream nor an MPEG video stream";
    case 0x040104B3u:
        return "menu file cannot be written";
    case 0x040104B4u:
        return "stream not allowed in a menu";
    case 0x040104B6u:
        return "highlight pack out of range";
    case 0x040107D9u:
        return "title set files cannot be measured";
    case 0x040107DAu:
        return "VMG menu subpicture of 1.5 MB or more";
    case 0x040107DBu:
        return "title set information file cannot be created";
    case 0x04010057u:
    case 0x04030057u:
        return "invalid argument";
    default:
        return "unknown error";
    }
}

// The code's text; the tool's own where the library has none (or only "Error nnnn: ").
std::string ErrorText(HdErrorCode code) {
    char text[512] = {};
    ErrorToString(code, text, sizeof text);
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    if (s.empty() || s.back() == ':')
        s += std::string(s.empty() ? "" : " ") + ToolText(code);
    return s;
}

// What the failure is about: the file the library worked on last, else the description key it read last.
std::string FailurePlace(const hdauthor::HdFailurePlace& place, const std::string& description) {
    if (!place.file.empty())
        return place.file;
    if (!place.key.empty())
        return (place.descFile.empty() ? description : place.descFile) + " [" + place.section + "] " +
               place.key;
    return description;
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
        std::fprintf(stderr, "hdauthor: %s: %s\n", description, std::strerror(errno));
        return 1;
    }
    probe.close();
    // The library finds a bare name beside the program too; the reader choice reads it the same way.
    const std::string full = hdauthor::DescFullPath(hdauthor::Utf8ToWide(description).c_str());
    hdauthor::HdFailurePlace place;
    const hdauthor::HdFailurePlaceScope scope(&place);
    HdErrorCode code = 0;
    if (IsHdDvdDescription(full)) {
        const std::string folder = AsFolder(output);
        const std::string previous = *second ? AsFolder(second) : std::string();
        code = ParseHDDVDDesc(description, folder.c_str(), *second ? previous.c_str() : nullptr,
                              quiet ? nullptr : PrintHdDvdProgress, 0, log);
    } else {
        code = ParseBluRayDesc(description, output, second, quiet ? nullptr : PrintProgress, 0, log);
    }
    if (code != 0) {
        std::fprintf(stderr, "\nhdauthor: %s: %08x %s\n", FailurePlace(place, description).c_str(), code,
                     ErrorText(code).c_str());
        return 1;
    }
    if (!quiet)
        std::printf("%s written\n", output);
    return 0;
}
