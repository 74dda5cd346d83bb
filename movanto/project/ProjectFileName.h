// A path split once into its parts, the predicates that classify a file by its extension (two of
// them by content), and the builders of companion, backup, placeholder and numbered names.
#pragma once

#include <windows.h>

#define PFN_MAX 260

// BuildPath locations.
enum : int {
    PFN_LOC_OWN = 1,
    PFN_LOC_FOLDER = 3,      // the folder argument (own folder when null)
    PFN_LOC_HD = 4,          // configured HD folder
    PFN_LOC_EXPORT = 5,      // configured export folder
    PFN_LOC_PROGRAM = 6,     // folder of the running program file
    PFN_LOC_SLIDES = 7,      // slide folder
    PFN_LOC_ALT_HD = 12,     // "Paths" "AltHDDirectory"
    PFN_LOC_ALT_IMPORT = 13, // "Paths" "AlternateImportDirectory"
};

// BuildPath name variants.
enum : int {
    PFN_NAME_WITH_EXT = 3,     // Clip.AVI -> Clip_avi (a ".WAV" keeps its name)
    PFN_NAME_PATTERN = 4,      // as 3, then "_*"
    PFN_NAME_BAK = 5,          // name_BAK
    PFN_NAME_BAK_NUMBERED = 6, // name_BAK%ld (left for a later numbering)
    PFN_NAME_PLACEHOLDER = 7,  // name_plhld
};

// BuildPath extension variants.
enum : int {
    PFN_EXT_HDP = 2,
    PFN_EXT_AVD = 3,
    PFN_EXT_WAV = 4,
    PFN_EXT_PLACEHOLDER = 5, // own extension, last character "_"
};

class CProjectFileName {
public:
    CProjectFileName();
    explicit CProjectFileName(const char* path);
    CProjectFileName(const char* folder, const char* name);
    virtual ~CProjectFileName();
    CProjectFileName(const CProjectFileName&) = default;
    CProjectFileName& operator=(const CProjectFileName&) = default;

    // Clears every part, then copies and splits the path. A null path, or one of 260 characters
    // or more, leaves the object empty (never a cut path) and gives false.
    bool SetPath(const char* path);

    const char* GetPath() const { return m_Path; }
    const char* GetDrive() const { return m_Drive; }
    const char* GetDirectory() const { return m_Directory; }
    const char* GetName() const { return m_Name; }
    const char* GetExtension() const { return m_Extension; }
    const char* GetFileName() const { return m_FileName; }
    const char* GetFolder() const { return m_Folder; }

    void CapitaliseName();
    // 1 and out written when the path fits, 0 (out untouched) when it would reach 260 characters
    // or the location's folder is not known.
    int BuildPath(char* out, const char* driveOverride, int location, int nameVariant, int extensionVariant,
                  const char* folder) const;
    // 1 with out set to the first free candidate, 0 when none of the 1000 is free.
    int FindFreeNumberedName(char* out, int partCount) const;
    bool HasPlaceholderExtension() const;
    // out holds 260 characters.
    void GetNumberedPartPath(char* out, int index, int partCount) const;
    void StripPartSuffix();
    int GetPartNumber() const;
    // The extension (without dot, upper case) is one of the "|"-separated names of the MP4,
    // transport-stream or AAC group. Whole names only: no extension is no member.
    bool IsMp4MtsOrAacFile() const;

    virtual BOOL IsOnCdRom() const;
    virtual BOOL IsOnRemovableDrive() const;
    virtual BOOL IsEmpty() const;
    virtual BOOL IsFile() const;
    virtual BOOL HasExtension(const char* extension) const;
    virtual BOOL IsArrangementFile(BOOL byContent) const;
    virtual BOOL IsArrangementFileByContent() const;
    virtual BOOL IsDiscProjectFile() const;
    virtual BOOL IsLmsFile() const;
    virtual BOOL IsSisFile() const;
    virtual BOOL IsAlbumFile() const;
    virtual BOOL IsCtfFile() const;
    virtual BOOL IsProjectFile() const;
    virtual BOOL IsMidiFile() const;
    virtual BOOL IsSynFile() const;
    virtual BOOL IsVisFile() const;
    virtual BOOL IsWaveProjectFile() const;
    virtual BOOL IsVideoDescriptionFile() const;
    virtual BOOL IsH0File() const;
    virtual BOOL IsWaveProjectPart() const;
    virtual BOOL IsTitleFile() const;
    virtual BOOL IsAudioEffectFile() const;
    virtual BOOL Is3fxFile() const;
    virtual BOOL IsAudioEffectsFile() const;
    virtual BOOL IsVideoEffectFile() const;
    virtual BOOL Is3DEffectFile() const;
    virtual BOOL IsVideoPlugInEffectFile() const;
    virtual BOOL IsCfxFile() const;
    virtual BOOL IsEffectFile() const;
    virtual BOOL IsMediaFile() const;
    virtual BOOL IsWavFile() const;
    virtual BOOL IsOggFile() const;
    virtual BOOL IsAiffFile() const;
    virtual BOOL IsAviFile() const;
    virtual BOOL IsTakeFile() const;
    virtual BOOL IsInfFile() const;
    virtual BOOL IsTextFile() const;
    virtual BOOL IsMovieFile(BOOL byContent) const;
    virtual BOOL IsMovieFileByContent() const;
    virtual BOOL IsDiscProjectOrMovieFile() const;

private:
    void Clear();
    // Drive + directory + name + extension; false when it would not fit.
    bool Rebuild(const char* name);

    char m_Path[PFN_MAX];
    char m_Drive[PFN_MAX];
    char m_Directory[PFN_MAX];
    char m_Name[PFN_MAX];
    char m_Extension[PFN_MAX];
    char m_FileName[PFN_MAX];
    char m_Folder[PFN_MAX];
};

// Joins drive, directory, name and extension ('/' after a directory without one, '.' before an
// extension without one) into a 260-character buffer; false (out untouched) when it would not fit.
bool JoinPathParts(char* out, const char* drive, const char* directory, const char* name,
                   const char* extension);
