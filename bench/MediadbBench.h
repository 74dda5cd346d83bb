// What the media database benchmarks share: a home of the program's folders, whole-process runs,
// and the statements of a level-4 trace as one isql-fb script.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace mediadb_bench {

inline int Count(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

inline std::string Environment(const std::filesystem::path& home) {
    std::filesystem::create_directories(home / "data");
    std::filesystem::create_directories(home / "config");
    return "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CONFIG_HOME='" +
           (home / "config").string() + "' MOVANTO_SHARED_DIR='" + (home / "shared").string() + "' FIREBIRD='" +
           (home / "data/ORVEL/Common/Firebird").string() + "' ";
}

// A fresh folder /tmp/<name>-XXXXXX for one benchmark's files.
inline std::filesystem::path TempRoot(const std::string& name) {
    std::string pattern = "/tmp/" + name + "-XXXXXX";
    const char* dir = mkdtemp(pattern.data());
    return std::filesystem::path(dir ? dir : "/tmp/" + name);
}

// What the command prints, without its trailing line ends and semicolons.
inline std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ';'))
        out.pop_back();
    return out;
}

inline int Run(const std::string& command) {
    const int rc = std::system((command + " >/dev/null 2>&1").c_str());
    if (rc != 0 && std::getenv("MEDIADB_BENCH_VERBOSE"))
        std::fprintf(stderr, "failed (%d): %s\n", rc, command.c_str());
    return rc;
}

// The statements of a trace: those after one of the writers' prefixes, and the label-less
// procedure calls and folder updates of folder records.
inline std::string ScriptOf(const std::filesystem::path& trace, std::initializer_list<const char*> prefixes) {
    std::ifstream in(trace);
    std::string line, script;
    while (std::getline(in, line)) {
        std::string statement;
        for (const char* p : prefixes)
            if (line.rfind(p, 0) == 0)
                statement = line.substr(std::string(p).size());
        if (statement.empty() &&
            (line.rfind("EXECUTE PROCEDURE SP_GET_DIRID", 0) == 0 || line.rfind("UPDATE T_Directory", 0) == 0))
            statement = line;
        if (!statement.empty())
            script += statement + ";\n";
    }
    return script + "COMMIT;\n";
}

// The catalogue's volume 1 ("Disk", serial 1234, on /media/a) and its folders 1 "/a/" and 2 "/b/",
// as isql-fb statements.
constexpr const char* kVolumeAndTwoFolders =
    "INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_Location, C_Drive) VALUES (1, 'Disk', "
    "1234, 1, '/media/a');\n"
    "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) VALUES (1, '/a/', 1, 0);\n"
    "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) VALUES (2, '/b/', 1, 0);\n";

inline std::string IsqlCommand(const std::filesystem::path& home, const std::filesystem::path& db,
                               const std::filesystem::path& script) {
    return Environment(home) + "isql-fb -q -ch UTF8 -user ORVEL '" + db.string() + "' -i '" + script.string() + "'";
}

} // namespace mediadb_bench
