// The folders the "Paths" section of the settings names, read with their fallback: one rule for
// every caller that asks for such a folder (plug-ins, transitions, their 3D series).
#pragma once

#include <string>

// The folder the setting "Paths"/key names, else `fallback`, with a trailing separator (a
// separator of either kind counts); empty when both are empty.
std::string ReadPathsFolderSetting(const char* key, const std::string& fallback);
