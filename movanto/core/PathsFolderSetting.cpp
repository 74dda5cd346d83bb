/*
 * Takes the folder from the settings, or the fallback when that is empty, and adds the slash last,
 * so both sources end alike.
 */
#include "core/PathsFolderSetting.h"

#include "core/AppServices.h"

std::string ReadPathsFolderSetting(const char* key, const std::string& fallback) {
    std::string folder = static_cast<const char*>(CAppServices::ReadSettingString("Paths", key, ""));
    if (folder.empty())
        folder = fallback;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}
