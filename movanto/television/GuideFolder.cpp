/*
 * Resolves the folder for the guide files: a configured path wins, the profile folder is the
 * fallback, and a non-empty result ends in '/'. PrepareGuideFolder writes the resolved path back
 * into the settings, so later GuideFolder calls take the configured branch.
 */
#include "television/GuideFolder.h"

#include "core/ProgramPaths.h"
#include "dialogs/SystemSettingsRecord.h"

#include <cstdio>
#include <filesystem>

namespace {

// The per-user "EPG" folder of the profile locations.
constexpr DWORD kGuideLocation = 0x10000A;

CString WithSlash(CString folder) {
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '/')
        folder += "/";
    return folder;
}

} // namespace

CString GuideFolder() {
    const TSystemSettings* settings = GetProgramSystemSettings();
    if (settings && settings->MyEPGPath[0])
        return WithSlash(CString(settings->MyEPGPath));
    return WithSlash(ProfileLocationFolder(kGuideLocation));
}

void PrepareGuideFolder() {
    const CString folder = GuideFolder();
    // The error-code overload reports a failed creation here instead of throwing; the path is
    // stored either way.
    std::error_code ignored;
    std::filesystem::create_directories(static_cast<const char*>(folder), ignored);
    if (TSystemSettings* settings = GetProgramSystemSettings())
        std::snprintf(settings->MyEPGPath, sizeof settings->MyEPGPath, "%s",
                      static_cast<const char*>(folder));
}
