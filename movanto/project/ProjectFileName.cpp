/*
 * Splits a path into drive, directory, name and extension, builds related paths from these parts
 * and classifies the file, mostly by its extension. SetPath is the one place that fills the
 * fields, and methods that change the name go back through it, so the whole path and its parts
 * stay in step. The path builders put their result together in a local buffer and refuse one that
 * would not fit PFN_MAX instead of cutting it. Output buffers handed in by callers must therefore
 * hold PFN_MAX characters. The type questions at the end build on each other, from single
 * extensions up to broad groups.
 */
#include "project/ProjectFileName.h"

#include "RuViCore/CoreFile.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "project/FileType.h"
#include "project/MediaTypeDetection.h"
#include "project/ProjectLookup.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool IsSep(char c) {
    return c == '/' || c == '\\';
}

// The extension equals `wanted` but for ASCII case (as _stricmp compares); the classifiers ask
// many names in turn, so the first differing byte ends the comparison here.
bool ExtIs(const char* ext, const char* wanted) {
    // No extension matches nothing, not even an empty wanted text.
    if (ext[0] == '\0')
        return false;
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (;; ++ext, ++wanted) {
        if (fold(*ext) != fold(*wanted))
            return false;
        // The characters were just found equal, so wanted has ended here too, and ".AVI" does not
        // match ".AVIX".
        if (*ext == '\0')
            return true;
    }
}

// ".AVI" -> "_avi"; an extension without its dot adds nothing.
std::string ExtensionSuffix(const char* ext) {
    if (ext[0] != '.')
        return std::string();
    std::string s = "_";
    for (const char* p = ext + 1; *p; ++p)
        s += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return s;
}

// "%s_%0*d" of base and n.
std::string Numbered(const std::string& base, int n, int width) {
    // The width is a minimum, filled with zeros: "clip", 5 and width 3 give "clip_005", while 100
    // with width 2 gives "clip_100". Sixteen characters hold the underscore and any int.
    char digits[16];
    std::snprintf(digits, sizeof(digits), "_%0*d", width, n);
    return base + digits;
}

} // namespace

bool JoinPathParts(char* out, const char* drive, const char* directory, const char* name,
                   const char* extension) {
    // Built aside and copied at the end: out may be one of the parts.
    char s[PFN_MAX];
    size_t n = 0;
    const auto add = [&](const char* text, size_t length) {
        // Keeps n below PFN_MAX at all times, which leaves room for the ending null written after
        // the last part.
        if (n + length >= PFN_MAX)
            return false;
        std::memcpy(s + n, text, length);
        n += length;
        return true;
    };
    if (drive && !add(drive, std::strlen(drive)))
        return false;
    if (directory && directory[0]) {
        const size_t length = std::strlen(directory);
        // A separator is added when the directory ends in neither kind. "/media", "clip" and "WAV"
        // become "/media/clip.WAV", with the dot supplied below in the same way.
        if (!add(directory, length) || (!IsSep(directory[length - 1]) && !add("/", 1)))
            return false;
    }
    if (name && !add(name, std::strlen(name)))
        return false;
    if (extension && extension[0] &&
        ((extension[0] != '.' && !add(".", 1)) || !add(extension, std::strlen(extension))))
        return false;
    s[n] = '\0';
    // Reached when all parts fitted, so after a false result out still holds its former text.
    std::memcpy(out, s, n + 1);
    return true;
}

CProjectFileName::CProjectFileName() {
    Clear();
}

CProjectFileName::CProjectFileName(const char* path) {
    Clear();
    SetPath(path);
}

CProjectFileName::CProjectFileName(const char* folder, const char* name) {
    Clear();
    // If either part is missing the object stays empty, rather than naming a bare folder or a file
    // without its folder.
    if (folder && folder[0] && name && name[0]) {
        const std::string joined = std::string(CombinePathString(folder, name));
        SetPath(joined.c_str());
    }
}

CProjectFileName::~CProjectFileName() = default;

void CProjectFileName::Clear() {
    m_Path[0] = m_Drive[0] = m_Directory[0] = m_Name[0] = m_Extension[0] = m_FileName[0] = m_Folder[0] = '\0';
}

bool CProjectFileName::SetPath(const char* path) {
    // Clearing comes first, so a null or overlong path leaves an empty object and not the previous
    // one. It also means that path must not point into this object's own fields.
    Clear();
    if (!path)
        return false;
    // The length test is what makes the plain copy below fit, ending null included.
    if (std::strlen(path) >= PFN_MAX) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::strcpy(m_Path, path);
    _splitpath(m_Path, m_Drive, m_Directory, m_Name, m_Extension);
    SplitPathFolderFile(m_Path, m_Folder, m_FileName);
    return true;
}

bool CProjectFileName::Rebuild(const char* name) {
    // Joined in a local buffer because SetPath clears the members that the parts come from. If the
    // join fails, the object keeps its old path.
    char path[PFN_MAX];
    if (!JoinPathParts(path, m_Drive, m_Directory, name, m_Extension))
        return false;
    return SetPath(path);
}

void CProjectFileName::CapitaliseName() {
    if (m_Name[0] == '\0')
        return;
    char name[PFN_MAX];
    std::strcpy(name, m_Name);
    unsigned char* p = reinterpret_cast<unsigned char*>(name);
    // Just the first letter is looked at, and the later ones keep their case. A name that starts
    // with anything else returns early without a rebuild.
    if (p[0] >= 'a' && p[0] <= 'z') {
        p[0] = static_cast<unsigned char>(p[0] - 'a' + 'A');
    } else if (p[0] == 0xC3 && (p[1] == 0xA4 || p[1] == 0xB6 || p[1] == 0xBC)) {
        // The lead byte 0xC3 is shared by both cases, so the second byte alone changes: 0xA4 -
        // 0x20 = 0x84 turns ä into Ä.
        p[1] = static_cast<unsigned char>(p[1] - 0x20); // ä ö ü in UTF-8 -> Ä Ö Ü
    } else {
        return;
    }
    Rebuild(name);
}

int CProjectFileName::BuildPath(char* out, const char* driveOverride, int location, int nameVariant,
                                int extensionVariant, const char* folder) const {
    if (!out)
        return 0;
    // A given drive replaces the object's own, but a folder chosen by location below replaces both
    // drive and directory, the override included.
    std::string drive = driveOverride ? driveOverride : m_Drive;
    std::string dir = m_Directory;

    std::string locationFolder;
    bool hasFolder = false;
    switch (location) {
    case PFN_LOC_FOLDER:
        // Without a folder the location falls back to the object's own drive and directory, and
        // the call does not fail.
        if (folder) {
            locationFolder = folder;
            hasFolder = true;
        }
        break;
    case PFN_LOC_HD:
        locationFolder = GetHDDirectory();
        hasFolder = true;
        break;
    case PFN_LOC_PROGRAM:
        locationFolder = static_cast<const char*>(GetProgramFolder());
        hasFolder = true;
        break;
    case PFN_LOC_ALT_HD:
        locationFolder = GetAltHDDirectory();
        hasFolder = true;
        break;
    case PFN_LOC_ALT_IMPORT:
        locationFolder = GetAlternateImportDirectory();
        hasFolder = true;
        break;
    case PFN_LOC_EXPORT:
    case PFN_LOC_SLIDES:
        // No configured folder of these kinds is known to this build: refuse rather than guess.
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    default:
        break;
    }
    if (hasFolder) {
        // Checked before the split, because the two buffers it fills are PFN_MAX long.
        if (locationFolder.size() >= PFN_MAX)
            return 0;
        char d[PFN_MAX] = {}, f[PFN_MAX] = {};
        // The split counts as directory what stands before the last separator, so the folder has
        // to end in one: "/a/b/" is kept whole, while "/a/b" would give "/a/".
        _splitpath(locationFolder.c_str(), d, f, nullptr, nullptr);
        drive = d;
        dir = f;
    }

    std::string name = m_Name;
    switch (nameVariant) {
    case PFN_NAME_WITH_EXT:
    case PFN_NAME_PATTERN:
        // The old extension moves into the name, so files made for "clip.AVI" and "clip.MOV" do
        // not collide: "clip_avi" and "clip_mov". A wave file adds nothing, and the pattern
        // variant gives "clip_*" or "clip_avi_*".
        if (!IsWavFile())
            name += ExtensionSuffix(m_Extension);
        if (nameVariant == PFN_NAME_PATTERN)
            name += "_*";
        break;
    case PFN_NAME_BAK:
        name += "_BAK";
        break;
    case PFN_NAME_BAK_NUMBERED:
        // The "%ld" stays in the result as text. The caller has to replace it with the number.
        name += "_BAK%ld";
        break;
    case PFN_NAME_PLACEHOLDER:
        name += "_plhld";
        break;
    default:
        break;
    }

    std::string ext;
    switch (extensionVariant) {
    case PFN_EXT_HDP:
        ext = ".HDP";
        break;
    case PFN_EXT_AVD:
        ext = ".AVD";
        break;
    case PFN_EXT_WAV:
        ext = ".WAV";
        break;
    case PFN_EXT_PLACEHOLDER:
        ext = m_Extension;
        // An empty extension has no last character to replace and stays empty. Otherwise ".OVQ"
        // becomes ".OV_", which HasPlaceholderExtension recognises.
        if (!ext.empty())
            ext.back() = '_';
        break;
    default:
        ext = m_Extension;
        break;
    }

    // Counts the bare parts. The separator and dot that JoinPathParts may add are covered by its
    // own check.
    if (ext.size() + name.size() + dir.size() + drive.size() >= PFN_MAX)
        return 0;
    char built[PFN_MAX];
    if (!JoinPathParts(built, drive.c_str(), dir.c_str(), name.c_str(), ext.c_str()))
        return 0;
    std::strcpy(out, built);
    return 1;
}

int CProjectFileName::FindFreeNumberedName(char* out, int partCount) const {
    if (!out)
        return 0;
    // The plain name is tried first, then "_001" up to "_999". When all 1000 are taken the result
    // is 0 and out is left alone.
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate = n == 0 ? std::string(m_Name) : Numbered(m_Name, n, 3);
        char path[PFN_MAX];
        if (!JoinPathParts(path, m_Drive, m_Directory, candidate.c_str(), m_Extension))
            return 0; // every later candidate is longer still
        // Without parts there is nothing to look up: the first path that fits is returned, whether
        // or not a file of that name exists.
        if (partCount < 1) {
            std::strcpy(out, path);
            return 1;
        }
        bool free = true;
        // A candidate is free when all its parts are. With 3 parts, "clip_001" needs "clip_001_01"
        // to "clip_001_03" unused, and the path returned is the one without a part number. A
        // single part is checked under the candidate's own path.
        for (int i = 1; i <= partCount && free; ++i) {
            char partPath[PFN_MAX];
            std::strcpy(partPath, path);
            if (partCount > 1) {
                if (!JoinPathParts(partPath, m_Drive, m_Directory, Numbered(candidate, i, 2).c_str(),
                                   m_Extension))
                    return 0;
            }
            // A path also counts as taken when an open project has it, even if no such file is on
            // disk yet.
            if (CoreFileExists(partPath) || FindProjektForPath(partPath))
                free = false;
        }
        if (free) {
            std::strcpy(out, path);
            return 1;
        }
    }
    return 0;
}

bool CProjectFileName::HasPlaceholderExtension() const {
    const size_t n = std::strlen(m_Extension);
    return n > 0 && m_Extension[n - 1] == '_';
}

void CProjectFileName::GetNumberedPartPath(char* out, int index, int partCount) const {
    if (!out)
        return;
    // Uses the same two-digit form that FindFreeNumberedName checks, so index 2 of "clip.HDP"
    // gives "clip_02.HDP". With one part or none, index is ignored and the object's path is copied
    // as it is.
    if (partCount > 1) {
        if (JoinPathParts(out, m_Drive, m_Directory, Numbered(m_Name, index, 2).c_str(), m_Extension))
            return;
        out[0] = '\0'; // never a cut path
        return;
    }
    SafeStrCopy(out, m_Path, PFN_MAX);
}

void CProjectFileName::StripPartSuffix() {
    const size_t n = std::strlen(m_Name);
    // Looks for the underscore alone, third from the end: "clip_02" becomes "clip". The two
    // characters after it are not examined.
    if (n < 3 || m_Name[n - 3] != '_')
        return;
    char name[PFN_MAX];
    std::memcpy(name, m_Name, n - 3);
    name[n - 3] = '\0';
    Rebuild(name);
}

int CProjectFileName::GetPartNumber() const {
    const size_t n = std::strlen(m_Name);
    // At least one character must stand before the underscore, so a name such as "_02" has no part
    // number.
    if (n <= 3 || m_Name[n - 3] != '_')
        return 0;
    int number = 0;
    // Reads at most two digits, so "clip_07" gives 7. Letters after the underscore give 0, the
    // same answer as no part number.
    if (std::sscanf(m_Name + n - 2, "%02d", &number) != 1)
        number = 0;
    if (n >= 8) {
        std::string lower(m_Name);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Names of disc tracks end in a track number and not a part number. "track_05" and
        // "disc1_track_05" both give 0, while "mytrack_05" still gives 5.
        if (lower.compare(n - 8, 5, "track") == 0 && (n == 8 || lower.compare(0, 4, "disc") == 0))
            return 0;
    }
    return number;
}

bool CProjectFileName::IsMp4MtsOrAacFile() const {
    if (m_Extension[0] != '.')
        return false;
    // The dot is skipped because the groups below list their extensions without it, separated by
    // "|".
    const char* token = m_Extension + 1;
    static const char* const kGroups[] = {"MP4|MPEG4|MPEG-4|M4V|3GP|3G2", "M2TS|MTS", "AAC|M4A"};
    for (const char* group : kGroups)
        if (IsWholeToken(group, token))
            return true;
    return false;
}

BOOL CProjectFileName::IsOnCdRom() const {
    // An empty path answers 0 without the drive being asked.
    return m_Path[0] && IsCdRomPath(m_Path) ? 1 : 0;
}
BOOL CProjectFileName::IsOnRemovableDrive() const {
    return m_Path[0] && IsRemovableDrivePath(m_Path) ? 1 : 0;
}
BOOL CProjectFileName::IsEmpty() const {
    return m_Path[0] == '\0';
}
BOOL CProjectFileName::IsFile() const {
    // Neither an empty path nor a lone backslash names a file. Whatever else IsDirectory does not
    // report as a folder counts as one.
    if (m_Path[0] == '\0' || std::strcmp(m_Path, "\\") == 0)
        return 0;
    return IsDirectory(m_Path) ? 0 : 1;
}
BOOL CProjectFileName::HasExtension(const char* extension) const {
    return extension && ExtIs(m_Extension, extension);
}
// Without byContent the name alone decides, and ".OV_" is accepted because that is what
// BuildPath's placeholder extension makes of ".OVQ". With byContent the extension plays no part
// here and the type found by CFileType counts.
BOOL CProjectFileName::IsArrangementFile(BOOL byContent) const {
    if (byContent)
        return IsArrangementFileByContent();
    return HasExtension(".OVQ") || HasExtension(".OV_");
}
BOOL CProjectFileName::IsArrangementFileByContent() const {
    return CFileType(m_Path).m_Type == IFI_TYPE_ARRANGEMENT;
}
BOOL CProjectFileName::IsDiscProjectFile() const {
    return HasExtension(".DIP");
}
BOOL CProjectFileName::IsLmsFile() const {
    return HasExtension(".LMS");
}
BOOL CProjectFileName::IsSisFile() const {
    return HasExtension(".SIS");
}
BOOL CProjectFileName::IsAlbumFile() const {
    return HasExtension(".ALB") || HasExtension(".SLQ");
}
BOOL CProjectFileName::IsCtfFile() const {
    return HasExtension(".CTF");
}
BOOL CProjectFileName::IsProjectFile() const {
    // Goes by extension throughout, the arrangement included, so an arrangement stored under
    // another extension is not recognised. ".SIS" files are not part of the group.
    return IsArrangementFile(0) || IsDiscProjectFile() || IsLmsFile() || IsCtfFile() || IsAlbumFile();
}
BOOL CProjectFileName::IsMidiFile() const {
    return HasExtension(".MID");
}
BOOL CProjectFileName::IsSynFile() const {
    return HasExtension(".SYN");
}
BOOL CProjectFileName::IsVisFile() const {
    return HasExtension(".VIS");
}
BOOL CProjectFileName::IsWaveProjectFile() const {
    return HasExtension(".HDP");
}
BOOL CProjectFileName::IsVideoDescriptionFile() const {
    return HasExtension(".AVD");
}
BOOL CProjectFileName::IsH0File() const {
    return HasExtension(".H0");
}
BOOL CProjectFileName::IsWaveProjectPart() const {
    return IsVideoDescriptionFile() || IsWaveProjectFile() || IsH0File();
}
BOOL CProjectFileName::IsTitleFile() const {
    return HasExtension(".TFX") || HasExtension(".TPT");
}
BOOL CProjectFileName::IsAudioEffectFile() const {
    return HasExtension(".AFX");
}
BOOL CProjectFileName::Is3fxFile() const {
    return HasExtension(".3FX");
}
BOOL CProjectFileName::IsAudioEffectsFile() const {
    return IsAudioEffectFile() || Is3fxFile();
}
BOOL CProjectFileName::IsVideoEffectFile() const {
    return HasExtension(".IFX");
}
BOOL CProjectFileName::Is3DEffectFile() const {
    return HasExtension(".M3D") || HasExtension(".T3D");
}
BOOL CProjectFileName::IsVideoPlugInEffectFile() const {
    // The 3D effects are counted in here, and through this method they also belong to
    // IsEffectFile.
    return HasExtension(".VFX") || Is3DEffectFile();
}
BOOL CProjectFileName::IsCfxFile() const {
    return HasExtension(".CFX");
}
BOOL CProjectFileName::IsEffectFile() const {
    return IsAudioEffectsFile() || IsVideoEffectFile() || IsVideoPlugInEffectFile() || IsCfxFile();
}
BOOL CProjectFileName::IsMediaFile() const {
    // Decided by exclusion, so an unknown extension counts as media, and so does an empty path.
    // The test that goes by content comes last and is reached when none of the extension tests has
    // matched.
    return !IsProjectFile() && !IsEffectFile() && !IsMidiFile() && !IsDiscProjectOrMovieFile();
}
BOOL CProjectFileName::IsWavFile() const {
    return HasExtension(".WAV");
}
BOOL CProjectFileName::IsOggFile() const {
    return HasExtension(".OGG");
}
BOOL CProjectFileName::IsAiffFile() const {
    return HasExtension(".AIF") || HasExtension(".AIFF");
}
BOOL CProjectFileName::IsAviFile() const {
    return HasExtension(".AVI");
}
BOOL CProjectFileName::IsTakeFile() const {
    return HasExtension(".TAK");
}
BOOL CProjectFileName::IsInfFile() const {
    return HasExtension(".INF");
}
BOOL CProjectFileName::IsTextFile() const {
    return HasExtension(".TXT");
}
BOOL CProjectFileName::IsMovieFile(BOOL byContent) const {
    if (byContent)
        return IsMovieFileByContent();
    return HasExtension(".MFI");
}
BOOL CProjectFileName::IsMovieFileByContent() const {
    // An empty path is answered at once, with no CFileType made for it.
    if (m_Path[0] == '\0')
        return 0;
    return CFileType(m_Path).m_Type == IFI_TYPE_MOVIE_FILE;
}
BOOL CProjectFileName::IsDiscProjectOrMovieFile() const {
    // The movie half goes by content: the extension ".MFI" alone is not enough. A ".DIP" name
    // settles the answer before that.
    return IsDiscProjectFile() || IsMovieFile(1);
}
