// The installation profile functions: a location code names the folder and the files a setting
// is read from (an installation default, then a file that overrides it) and written to.
#include "core/ProgramPaths.h"

#include "core/AppServices.h"
#include "core/Base64.h"
#include "core/ConfigPathText.h"
#include "core/ConfigurationManager.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace configPath;

namespace {

constexpr int kValueSize = 4096;

CString ShellFolderSlash(int csidl) {
    char path[MAX_PATH] = "";
    if (SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return CString();
    return WithSlash(CString(path));
}

CString ProgramContentFile(const char* name) {
    CConfigurationManager* manager = GetConfigurationManager();
    if (!manager)
        return CString();
    CString out;
    manager->MakeProgramContentPath(out, name, CONFIG_PATH_NONE);
    return out;
}

CString SurfaceFile() {
    return FindPathNoCase(Join(GetProgramFolder(), "bitmaps/default/surface.ini"));
}

bool IsInstallCategory(DWORD category) {
    return category == 0x03 || category == 0x07 || category == 0x08 || category == 0x09 || category == 0x0A;
}

bool SecondaryIsSettings(DWORD code) {
    return (code & 0xC) == PROFILE_SECONDARY_SETTINGS;
}

CString ReadProfile(const CString& file, const char* section, const char* key, const CString& defaultValue) {
    std::vector<char> value(kValueSize + 1);
    GetPrivateProfileStringA(section, key, defaultValue, value.data(), kValueSize, file);
    return CString(value.data());
}

} // namespace

// The installation's files are named in varying letter case ("install.cfg" and "Install.cfg",
// "bitmaps\default" and "Bitmaps\Default"): each missing part of the path is looked for without
// regard to case in its folder.
CString FindPathNoCase(const CString& path) {
    if (path.IsEmpty() || Exists(path))
        return path;
    std::string text = static_cast<const char*>(path);
    std::string found = text[0] == '/' ? "/" : "";
    size_t pos = text[0] == '/' ? 1 : 0;
    while (pos <= text.size()) {
        size_t next = text.find('/', pos);
        if (next == std::string::npos)
            next = text.size();
        std::string part = text.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty())
            continue;
        std::string candidate = found + part;
        if (!Exists(candidate.c_str())) {
            if (DIR* dir = opendir(found.empty() ? "." : found.c_str())) {
                while (dirent* entry = readdir(dir)) {
                    if (CString(entry->d_name).CompareNoCase(part.c_str()) == 0) {
                        candidate = found + entry->d_name;
                        break;
                    }
                }
                closedir(dir);
            }
        }
        found = candidate;
        if (next < text.size())
            found += "/";
    }
    return CString(found.c_str());
}

CString ProfileLocationFolder(DWORD code) {
    DWORD category = PROFILE_CATEGORY(code);
    switch (category) {
    case 0x0B:
        return Join(ShellFolderSlash(CSIDL_COMMON_APPDATA), "ORVEL/Common/EPG/");
    case 0x0E:
    case 0x30: {
        CString folder;
        ResolveUserDirectoriesPath(folder, "DeduzIduziv/", 0);
        return folder;
    }
    case 0x0F:
        return FindPathNoCase(Join(GetProgramFolder(), "Bitmaps/Default/SatFiles/"));
    case 0x10: {
        char folder[MAX_PATH] = "";
        GetProgramFolderPath(folder, "EPG", nullptr, false);
        return CString(folder);
    }
    case 0x20:
        return Join(ShellFolderSlash(CSIDL_PROGRAM_FILES_COMMON), "Orvel Shared/EPG/");
    case 0x50:
        return WithSlash(Join(ShellFolderSlash(CSIDL_PROGRAM_FILES_COMMON), "Orvel Shared"));
    default:
        return GetProgramFolder();
    }
}

CString ProfilePrimaryFile(DWORD code) {
    DWORD category = PROFILE_CATEGORY(code);
    if (IsInstallCategory(category) || category == 0x60)
        return FindPathNoCase(Join(GetProgramFolder(), "install.cfg"));
    if (category == 0x20) {
        CString folder = ProfileLocationFolder(code);
        return folder.IsEmpty() ? CString() : Join(folder, "channelidentify.ini");
    }
    return SurfaceFile();
}

CString ProfileSecondaryFile(DWORD code) {
    if ((code & 3) == PROFILE_READ_PRIMARY)
        return CString();
    if (SecondaryIsSettings(code))
        return CAppServices::GetSettingsFile();
    DWORD category = PROFILE_CATEGORY(code);
    if (category == 0x0B) {
        CString folder = ProfileLocationFolder(code);
        if (folder.IsEmpty())
            return CString();
        CString file = Join(folder, "installation.ini");
        if (CConfigurationManager* manager = GetConfigurationManager()) {
            manager->CreateFolderPath(folder);
            manager->CreateFolderPath(ParentOf(file));
        }
        return file;
    }
    if (category == 0x0E) {
        CString folder = ProfileLocationFolder(code);
        return folder.IsEmpty() ? CString() : Join(folder, "devicemanager.dat");
    }
    return ProgramContentFile("installation.ini");
}

CString ProfileReadString(DWORD code, const char* section, const char* key, const char* defaultValue) {
    CString value(defaultValue ? defaultValue : "");
    DWORD files = code & 3;
    if (files == 1 || files == 3) {
        CString primary = ProfilePrimaryFile(code);
        if (!primary.IsEmpty())
            value = ReadProfile(primary, section, key, value);
    }
    if (code & PROFILE_USE_SECONDARY) {
        if (SecondaryIsSettings(code)) {
            // The settings file is held open by the program: read it through its settings.
            if (!CAppServices::GetSettingsFile().IsEmpty())
                value = CAppServices::ReadSettingString(section, key, value);
        } else {
            CString secondary = ProfileSecondaryFile(code);
            if (!secondary.IsEmpty())
                value = ReadProfile(secondary, section, key, value);
        }
    }
    return value;
}

int ProfileReadInt(DWORD code, const char* section, const char* key, int defaultValue) {
    CString text = ProfileReadString(code, section, key, "default");
    if (text == "default")
        return defaultValue;
    return std::atoi(text);
}

int ProfileReadText(char* buffer, int size, DWORD code, const char* section, const char* key,
                    const char* defaultValue) {
    if (!buffer || size <= 0)
        return 0;
    CString text = ProfileReadString(code, section, key, defaultValue);
    int n = text.GetLength() < size - 1 ? text.GetLength() : size - 1;
    std::memcpy(buffer, static_cast<const char*>(text), n);
    buffer[n] = '\0';
    return n;
}

bool ProfileWriteString(DWORD code, const char* section, const char* key, const char* value) {
    if (!(code & PROFILE_USE_SECONDARY) || (code & 3) == PROFILE_READ_PRIMARY)
        return false;
    if (SecondaryIsSettings(code))
        return !CAppServices::GetSettingsFile().IsEmpty() &&
               CAppServices::WriteSettingString(section, key, value);
    CString secondary = ProfileSecondaryFile(code);
    if (secondary.IsEmpty())
        return false;
    return WritePrivateProfileStringA(section, key, value, secondary) != FALSE;
}

// The binary values of the installation files are stored as Base64 text.
int ProfileReadBinary(DWORD code, const char* section, const char* key, void* data, DWORD* size) {
    if (!section || !key || !data || !size || *size == 0 || *size > 0x10000000 ||
        !(code & PROFILE_USE_SECONDARY))
        return 1;
    CString file = ProfileSecondaryFile(code);
    if (file.IsEmpty())
        return 1;
    CString text = ReadProfile(file, section, key, "");
    if (text.IsEmpty() || Base64DecodedLength(text) != static_cast<int32_t>(*size))
        return 1;
    return Base64Decode(text, data, static_cast<int32_t>(*size)) == static_cast<int32_t>(*size) ? 0 : 1;
}

bool ProfileWriteBinary(DWORD code, const char* section, const char* key, const void* data, DWORD size) {
    if (!section || !key || (!data && size) || size > 0x10000000 || !(code & PROFILE_USE_SECONDARY) ||
        (code & 3) == PROFILE_READ_PRIMARY)
        return false;
    CString file = ProfileSecondaryFile(code);
    if (file.IsEmpty())
        return false;
    const std::string text = EncodeBase64(data, size);
    return WritePrivateProfileStringA(section, key, text.c_str(), file) != FALSE;
}
