// The path split written the plain way (whole-string searches on std::string), as a reference for
// the splitting code, and a generator of paths that reach its edges: drive letters, both
// separators, dots in folder names, no extension, a trailing separator, parts at and around their
// field sizes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace classicsplit {

struct Split {
    std::string dir, name, ext;
};

inline Split Plain(const std::string& p) {
    const size_t lastSep = p.find_last_of("/\\");
    const size_t nameStart = lastSep == std::string::npos ? 0 : lastSep + 1;
    const size_t dot = p.find_last_of('.');
    const size_t extStart = (dot != std::string::npos && dot >= nameStart) ? dot : p.size();
    return {p.substr(0, nameStart), p.substr(nameStart, extStart - nameStart), p.substr(extStart)};
}

// The classic fields of 256 characters (terminator included) hold every part.
inline bool FitsFields(const Split& s) {
    return s.dir.size() < 256 && s.name.size() < 256 && s.ext.size() < 256;
}

// A few hundred paths, the same at every run.
inline std::vector<std::string> GeneratedPaths() {
    const std::vector<std::string> folders = {"",          "/",     "\\",    "C:",        "C:\\",
                                              "/a/",       "a\\b/", "/x.y/", "C:\\v.1\\", "//",
                                              "/a.b.c/d/", "rel/",  "./",    "../up/",    "/m\\n/o\\"};
    const std::vector<std::string> names = {
        "", "clip", ".hidden", "a.b", "clip.", "..", "name with space", "f\xC3\xA9te", "x*y?z"};
    const std::vector<std::string> exts = {"", ".avi", ".AVD", ".", ".tar.gz", ".e\\f", ".e/g"};
    std::vector<std::string> paths;
    for (const auto& f : folders)
        for (const auto& n : names)
            for (const auto& e : exts)
                paths.push_back(f + n + e);
    // Parts at and around the field sizes and the 260 characters of a whole path.
    for (size_t len : {200u, 254u, 255u, 256u, 257u, 258u, 259u, 260u, 300u}) {
        const std::string longPart(len, 'q');
        paths.push_back("/" + longPart);
        paths.push_back("/d/" + longPart + ".ext");
        paths.push_back(longPart + "/n.e");
        paths.push_back("/" + std::string(len > 4 ? len - 4 : 1, 'w') + "/");
        paths.push_back("/f/n." + longPart);
        paths.push_back("/" + std::string(len / 2, 'a') + "/" + std::string(len / 2, 'b') + "." +
                        std::string(len / 4, 'c'));
        paths.push_back("/f/" + std::string(len / 2, 'n') + "." + std::string(len / 2, 'x'));
    }
    return paths;
}

} // namespace classicsplit
