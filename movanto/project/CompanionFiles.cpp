/*
 * Derives the paths of side files by splitting a media path and joining its drive, folder and name
 * with another extension. The Make functions end in MakeCompanionFileName, except that a wave
 * file's project name is made by changing the extension of its own path. ListCompanionFiles picks
 * the names by the kind of file and adds them whether or not the files exist. A name that cannot
 * be made is empty text, so callers test the first character.
 */
#include "project/CompanionFiles.h"

#include "RuViCore/CoreFile.h"
#include "core/TextHelpers.h"
#include "project/MediaTypeDetection.h"
#include "project/ProjectFileName.h"

#include <cctype>
#include <cstring>
#include <string>

char* MakeCompanionFileName(char* out, const char* mediaPath, const char* companionExtension,
                            BOOL preferPlainName) {
    if (!out)
        return out;
    // Cleared before mediaPath is read, so the two must not share a buffer.
    out[0] = '\0';
    if (!mediaPath || !companionExtension || std::strlen(mediaPath) >= MAX_PATH)
        return out;
    char drive[MAX_PATH] = {}, dir[MAX_PATH] = {}, name[MAX_PATH] = {}, ext[MAX_PATH] = {};
    _splitpath(mediaPath, drive, dir, name, ext);
    // Only the value 1 asks for the plain name, and it is used only if that file exists; otherwise
    // the extended name below replaces it in out.
    if (preferPlainName == 1 && JoinPathParts(out, drive, dir, name, companionExtension) &&
        CoreFileExists(out))
        return out;
    // The old extension joins the name: Film.MPG with ".H0" gives Film_mpg.H0, which keeps it
    // apart from the side file of Film.AVI.
    std::string extended = name;
    if (ext[0] == '.') {
        extended += '_';
        for (const char* p = ext + 1; *p; ++p)
            extended += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    if (!JoinPathParts(out, drive, dir, extended.c_str(), companionExtension))
        out[0] = '\0';
    return out;
}

char* MakeH0FileName(char* out, const char* mediaPath, BOOL preferPlainName) {
    return MakeCompanionFileName(out, mediaPath, ".H0", preferPlainName);
}

char* MakeH0FileNameOld(char* out, const char* mediaPath, BOOL preferPlainName) {
    return MakeH0FileName(out, mediaPath, preferPlainName);
}

char* MakeAvdFileName(char* out, const char* mediaPath, BOOL preferPlainName) {
    return MakeCompanionFileName(out, mediaPath, ".AVD", preferPlainName);
}

char* MakeWavCompanionFileName(char* out, const char* mediaPath, BOOL preferPlainName) {
    return MakeCompanionFileName(out, mediaPath, ".WAV", preferPlainName);
}

char* MakeWaveProjectFileName(char* out, const char* mediaPath, BOOL preferPlainName) {
    // preferPlainName plays no part for a wave file.
    if (out && mediaPath && HasExtension(mediaPath, ".WAV")) {
        out[0] = '\0';
        if (std::strlen(mediaPath) < MAX_PATH) {
            std::strcpy(out, mediaPath);
            if (!SetExtensionHDP(out, true))
                out[0] = '\0';
        }
        return out;
    }
    return MakeCompanionFileName(out, mediaPath, ".HDP", preferPlainName);
}

void ListCompanionFiles(const char* path, CStringArray& companions) {
    if (!path)
        return;
    const CProjectFileName name(path);
    if (name.IsEmpty())
        return;
    char out[MAX_PATH];
    // A path that does not fit is left out of the list without a message.
    auto addSibling = [&](const char* ext) {
        if (JoinPathParts(out, name.GetDrive(), name.GetDirectory(), name.GetName(), ext))
            companions.Add(out);
    };
    // The first matching case wins: a wave file that also has an import filter gets the .AVD name
    // only.
    if (name.IsWaveProjectFile()) {
        addSibling(".WAV");
        addSibling(".H0");
    } else if (HasImportFilterForExtension(path)) {
        if (MakeAvdFileName(out, path, 1)[0])
            companions.Add(out);
    } else if (name.IsWavFile()) {
        addSibling(".HDP");
        addSibling(".H0");
    }
}

int GetFileTimes(const char* path, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    TFileTimes times{};
    // Two arguments select the other overload, so this is no recursion.
    if (!path || !GetFileTimes(path, &times))
        return 0;
    if (creation)
        *creation = times.ftCreation;
    if (lastAccess)
        *lastAccess = times.ftLastAccess;
    if (lastWrite)
        *lastWrite = times.ftLastWrite;
    return 1;
}
