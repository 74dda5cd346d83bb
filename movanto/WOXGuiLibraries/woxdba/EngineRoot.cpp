/*
 * Builds an engine root of the user's own from an installed Firebird engine and points the process
 * at it through FIREBIRD. PrepareEngineRoot drives the work: it finds the installed root, writes
 * the configuration when its text differs, copies the character-set files and links the remaining
 * entries. FIREBIRD is set last, so a failure reported on the way leaves the variable as it was. A
 * repeated call keeps whatever already matches.
 */
#include "EngineRoot.h"

#include "ibpp/gds.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace woxdba {

namespace {

const char* const kConf = "# Written by the media database: every process of the program opens the same file.\n"
                          "ServerMode = SuperClassic\n"
                          "UdfAccess = Restrict UDF\n";

// A file that cannot be opened reads as an empty string, so a missing firebird.conf differs from
// kConf and gets written.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

std::string EngineRootFolder() {
    char base[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base) != S_OK)
        return {};
    return std::string(base) + "/ORVEL/Common/Firebird";
}

std::string InstalledEngineRoot() {
    HKEY key = nullptr;
    // The registry value wins only when it is a string, passes the folder check and names a folder
    // holding "plugins"; otherwise the fixed paths below are tried in order.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Orvel\\Common\\Database", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char buffer[260] = {};
        // One byte is held back from the size: the buffer starts zeroed, so even a value that
        // fills it ends in a NUL.
        DWORD size = sizeof buffer - 1, type = 0;
        const LONG rc =
            RegQueryValueExA(key, "DefaultInstance", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        if (rc == ERROR_SUCCESS && type == REG_SZ && GDS::FolderIsTrusted(buffer) &&
            fs::exists(fs::path(buffer) / "plugins"))
            return buffer;
    }
    std::error_code ec;
    for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                                  "/usr/lib/firebird/3.0", "/opt/firebird"})
        if (fs::exists(fs::path(candidate) / "plugins", ec))
            return candidate;
    return {};
}

bool PrepareEngineRoot(std::string& error) {
    const std::string installed = InstalledEngineRoot();
    if (installed.empty()) {
        error = "The Firebird engine is not installed (no engine root with plugins found)";
        return false;
    }
    const std::string rootText = EngineRootFolder();
    if (rootText.empty()) {
        error = "The user's data folder cannot be found";
        return false;
    }
    const fs::path root = rootText;
    std::error_code ec;
    fs::create_directories(root / "intl", ec);
    if (ec) {
        error = "Cannot create the engine root " + root.string() + ": " + ec.message();
        return false;
    }
    chmod(root.c_str(), 0700);
    if (ReadAll(root / "firebird.conf") != kConf) {
        std::ofstream out(root / "firebird.conf", std::ios::binary | std::ios::trunc);
        out << kConf;
        if (!out) {
            error = "Cannot write " + (root / "firebird.conf").string();
            return false;
        }
    }
    // The character sets are looked for beside their real file: a link would load them from
    // the installed root, whose configuration does not know this one.
    for (const char* name : {"libfbintl.so", "fbintl.conf"}) {
        const fs::path from = fs::path(installed) / "intl" / name, to = root / "intl" / name;
        if (!fs::exists(from, ec))
            continue;
        if (!fs::exists(to, ec) || fs::file_size(fs::canonical(from, ec), ec) != fs::file_size(to, ec)) {
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                error = "Cannot copy " + from.string() + ": " + ec.message();
                return false;
            }
        }
    }
    // The configuration and the character sets are skipped because this root holds its own; a link
    // under either name would bring the installed ones back.
    for (const fs::directory_entry& entry : fs::directory_iterator(installed, ec)) {
        const std::string name = entry.path().filename().string();
        if (name == "firebird.conf" || name == "intl")
            continue;
        const fs::path link = root / name;
        // A link that already leads to the entry stays. Anything else under the name is removed
        // first, since create_symlink fails on a name that exists.
        if (fs::is_symlink(link, ec) && fs::read_symlink(link, ec) == entry.path())
            continue;
        fs::remove(link, ec);
        fs::create_symlink(entry.path(), link, ec);
    }
    // The last argument replaces a value the process inherited from its environment.
    setenv("FIREBIRD", root.c_str(), 1);
    return true;
}

} // namespace woxdba
