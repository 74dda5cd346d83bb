/*
 * Turns a path into an open project by sending it down one of three roads, and plugs that ability
 * into the model's table of file services. The free functions build a short-lived CProjectLoader
 * and call Load once; Load tries the disc road, then the arrangement and album road, and sends
 * what is left through a check of the source, the physical load and a fitting step chosen by the
 * mode. The checks may exchange m_FileName for a copy or a file found elsewhere, so later steps
 * must read the member and not the path first asked for. Name of the last missing file, demo list
 * and module names are globals without a lock, shared by all loaders.
 */
#include "project/ProjectLoader.h"
#include "project/ProjectSaver.h"
#include "project/ObjectFileReading.h"

#include "project/DiscMediaCopy.h"
#include "project/EffectPresetFiles.h"
#include "project/LoadFlags.h"
#include "project/MediaTypeDetection.h"
#include "project/ProjectLoaderSeam.h"
#include "project/ProjectLoaderTypes.h"
#include "project/ProjectReader.h"
#include "project/ProjectTrackChunks.h"
#include "project/ProjectWriter.h"
#include "project/SaveLinks.h"
#include "project/WaveProjectLoading.h"

#include "core/AppServices.h"
#include "RuViCore/CoreFile.h"
#include "core/ConfigPathText.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "model/ModelFileServices.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/RequesterServices.h"
#include "model/records/ProjektInfo.h"

#include <afx.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Cleared by each loader that is constructed and filled when CheckProjectFile gives up, so a
// further loader built in between wipes the name before GetLastMissingProjectFile can hand it out.
std::string g_LastMissing;                        // GUI thread only
std::string g_MorphModuleName, g_TilesModuleName; // GUI thread only
std::vector<std::string> g_DemoProjects;          // GUI thread only
bool g_DemoProjectsBuilt = false;                 // GUI thread only

constexpr DWORD kInstallProfileDemo = 0x70009;
constexpr DWORD kInstallProfileModules = 0x60009;

// Goes by the extension alone and does not touch the disk, so it also answers for a title whose
// file does not exist.
bool IsTitleByName(const CProjectFileName& name) {
    return name.HasExtension(".TFX") || name.HasExtension(".TPT");
}

bool FileOpensForReading(const char* path) {
    // Sharing for reading and writing lets the test succeed while another handle has the file open
    // for writing, as long as that handle shares reading. The handle is closed at once: the answer
    // holds for this moment and reserves nothing.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return !IsDirectory(path);
}

// The pattern is used as a printf format and must contain exactly one %s, so pass one of the
// PLM_TEXT constants and never a path. The buffer takes 460 + 260 = 720 bytes with the terminator;
// anything longer is cut by snprintf. A null path prints as nothing.
std::string WithPath(const char* pattern, const char* path) {
    char text[PLM_REPORT_MAX + MAX_PATH];
    std::snprintf(text, sizeof text, pattern, path ? path : "");
    return text;
}

// The type's result: 0 and -1 unknown, -3 missing, -2 empty.
HRESULT ResultOfType(int32_t type) {
    switch (type) {
    case 0:
    case -1:
        return E_FAIL;
    case IFI_TYPE_CANNOT_OPEN:
        return PLR_FILE_NOT_FOUND;
    case PLT_EMPTY:
        return PLR_FILE_EMPTY;
    // S_OK says only that the file has been classified. Whether the road taken can load that type
    // is tested later, as LoadVirtual does for arrangements and albums.
    default:
        return S_OK;
    }
}

// The question before a video of a removable drive is copied: true for "Copier".
bool AskCopyFromRemovable() {
    // Off the GUI thread no question can be put, and the answer is the same as "Ignorer":
    // CheckMedia then keeps S_FALSE and uses the file where it lies.
    if (!IsGuiThread())
        return false;
    win32::Question q;
    q.kind = "Requester";
    q.text = PLM_TEXT_COPY_QUESTION;
    q.type = MB_ICONEXCLAMATION;
    q.buttons = {PLM_TEXT_COPY_BUTTON, "Ignorer"};
    q.defaultAnswer = 2; // unanswered, the file is used where it is
    // Answers count from 1 in the order of the buttons, so 1 is the copy button and the default of
    // 2 is "Ignorer".
    return win32::Ask(q) == 1;
}

} // namespace

// ---- construction ----

CProjectLoader::CProjectLoader(const char* path, const CFileType* knownType) {
    g_LastMissing.clear();
    SetFileName(path);
    m_OriginalFileName = m_FileName;
    // Kept apart from m_FileName because the checks may replace that name; WasFoundElsewhere needs
    // the folder as it was before.
    m_RequestedFolder = m_FileName.GetFolder();
    // A type handed in by the caller saves the classification, since DetermineImportType reads the
    // file only while m_Type is -1.
    if (knownType) {
        m_FileType.m_Type = knownType->m_Type;
        std::memcpy(m_FileType.m_Info, knownType->m_Info, sizeof(m_FileType.m_Info));
        m_FileType.m_Surround = knownType->m_Surround;
    }
}

CProjectLoader::CProjectLoader(const char* path, const char* hint1, const char* hint2, const char* hint3,
                               const char* hint4)
    : CProjectLoader(path, nullptr) {
    const char* hints[4] = {hint1, hint2, hint3, hint4};
    // A null or empty hint leaves its own slot empty and the others do not move up, because
    // CheckProjectFile reads slot 0 as the source path and slot 1 as the name beside the
    // arrangement.
    for (int i = 0; i < 4; ++i)
        if (hints[i] && *hints[i])
            m_SearchHints[i].SetPath(hints[i]);
}

bool CProjectLoader::SetFileName(const char* path) {
    // A path of 260 characters or more leaves the name empty: it is refused, never cut.
    return m_FileName.SetPath(path ? path : "");
}

// A replaced file is not enough: the folders must differ too, case ignored. A file replaced by
// another one in the folder asked for therefore gives false.
bool CProjectLoader::WasFoundElsewhere() const {
    if (!m_SourceReplaced)
        return false;
    return ComparePathsNoCase(m_FileName.GetFolder(), "", m_RequestedFolder.c_str(), "") != 0;
}

// ---- road choice ----

HRESULT CProjectLoader::Load(ProjektInfo** out, int mode, ProjektInfo* parent, DWORD loadFlags, DWORD options,
                             int32_t streamSelector, float tempo) {
    // From here on *out is null unless a road has set it, so the early returns below leave the
    // caller no stale pointer.
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Stored in a member because ReportError has no access to loadFlags.
    m_Report = (loadFlags & PLF_REPORT) != 0;
    // The name is also empty when the path was null or too long for SetFileName, so those cases
    // end here as "not found".
    if (m_FileName.IsEmpty()) {
        TraceLog("%s(%d) CProjectLoader::Load ERROR no usable path\n", __FILE__, __LINE__);
        return PLR_FILE_NOT_FOUND;
    }
    // The disc and arrangement tests come before the search for a parent. These files are projects
    // of their own and load even while no arrangement is open.
    if (m_FileName.IsDiscProjectFile() || m_FileName.IsMovieFile(TRUE))
        return LoadDisc(out, loadFlags, options);
    if (m_FileName.IsArrangementFile((options & PLO_BY_CONTENT) ? TRUE : FALSE) || m_FileName.IsAlbumFile())
        return LoadVirtual(out, mode, loadFlags, options);

    // Modes 1 to 4 load for an arrangement: the caller's, or else the current one. PLM_ALONE takes
    // the parent as given, and null is allowed there.
    if (mode != PLM_ALONE && !parent)
        parent = GetCurrentArrangement();
    if (mode != PLM_ALONE && !parent)
        return PLR_NO_ARRANGEMENT;
    // Both checks take loadFlags by reference. CheckProjectFile may add PLF_MEDIA_ELSEWHERE, and
    // LoadPhysicalFile must then receive the changed flags, so the check has to run first. The
    // other modes go on unchecked.
    HRESULT r = S_OK;
    if (mode == PLM_MEDIA)
        r = CheckMedia(loadFlags, options);
    else if (mode == PLM_WAVE_PROJECT)
        r = CheckProjectFile(loadFlags, parent);
    if (r != S_OK)
        return r;
    try {
        r = LoadPhysicalFile(out, mode, parent, loadFlags, options, streamSelector, tempo);
    } catch (CException* e) {
        // MFC throws its exceptions as pointers, and the catcher has to free them with Delete.
        // *out is reset because it may have been set before the throw.
        e->Delete();
        *out = nullptr;
        return E_FAIL;
    }
    // Fitting needs a project and an arrangement to fit it to, and exists for two modes only. For
    // media its result replaces that of the load, so a load that went well can still end with a
    // failure code here; the wave project step returns nothing.
    if (r >= 0 && *out && parent) {
        if (mode == PLM_MEDIA)
            r = PostProcessMedia(out, parent, tempo);
        else if (mode == PLM_WAVE_PROJECT)
            PostProcessWaveProject(*out);
    }
    return r;
}

HRESULT CProjectLoader::LoadDisc(ProjektInfo** out, DWORD loadFlags, DWORD options) {
    // The disc host has its own flag bits, so each option is translated one by one.
    // PLF_NOT_TO_DISC with PLO_DISC_1 and PLO_QUIET, for example, gives 0x4 + 0x1 + 0x10 = 0x15.
    DWORD discFlags = 0;
    if (loadFlags & PLF_NOT_TO_DISC)
        discFlags |= 0x4;
    if (options & PLO_DISC_1)
        discFlags |= 0x1;
    if (options & PLO_DISC_8)
        discFlags |= 0x8;
    if (options & PLO_QUIET)
        discFlags |= 0x10;
    *out = loaderseam::LoadDiscProjectFile(m_FileName.GetPath(), discFlags);
    if (!*out)
        return PLR_NO_PROJECT;
    // Counted after the null test, so a failed load does not enter the usage figures.
    CountImport();
    return S_OK;
}

HRESULT CProjectLoader::LoadVirtual(ProjektInfo** out, int mode, DWORD loadFlags, DWORD options) {
    try {
        const bool titleInModeTwo = mode == PLM_WAVE_PROJECT && IsTitleByName(m_FileName);
        if (!titleInModeTwo && !FileOpensForReading(m_FileName.GetPath())) {
            if (loadFlags & PLF_REPORT)
                ShowMessage(WithPath(PLM_TEXT_NOT_FOUND, m_FileName.GetPath()).c_str(), MB_OK | MB_ICONERROR);
            return PLR_FILE_NOT_FOUND;
        }
        const HRESULT typed = DetermineImportType(mode, loadFlags, options);
        // ReportError chooses its text from m_FileType, which DetermineImportType has just filled;
        // reporting before that call would name the wrong reason.
        if (typed != S_OK) {
            ReportError(typed, false);
            return typed;
        }
        const int32_t type = m_FileType.m_Type;
        // The name brought the file here, but the type found decides. A file named like an
        // arrangement that turns out to be something else is refused and not passed on to another
        // road.
        if (type != IFI_TYPE_ARRANGEMENT && type != PLT_ALBUM) {
            TraceLog("Trying to load virtual project of unsupported type: '%s'\n", m_FileName.GetPath());
            ReportError(E_FAIL, false);
            return E_FAIL;
        }
        // Only some bits reach the reader: 0x19 is PLF_WAVE_AS_HDP, PLF_REPORT and
        // PLF_NOT_TO_DISC, and 0x103000 holds PLO_QUIET, PLO_BY_CONTENT and 0x2000. The surround
        // choices are dropped here; they matter to the classification alone.
        const uint32_t flags = PackLoadFlags(loadFlags & 0x19, options & 0x103000);
        *out = LoadProjektFileByType(m_FileName.GetPath(), 1, (loadFlags & PLF_NOT_TO_DISC) ? 0 : 1, flags);
        if (!*out)
            return E_FAIL;
        CountImport();
        ApplyPlaceholderIni(*out);
        // The hint is for arrangement files and not for albums. A quiet load skips it, and so does
        // a user whose setting holds 1; a missing setting reads as 0 and shows it.
        if (!(options & PLO_QUIET) && m_FileName.IsArrangementFile(FALSE) &&
            CAppServices::ReadSettingInt("Hidden Dialogs", "DONT_SHOW_AGAIN_FilmLoadingHint", 0) != 1) {
            ShowMessage(
                "Votre fichier film a été chargé correctement.\nVous pouvez poursuivre l'édition de ce "
                "film normalement, mais un nouveau fichier projet sera créé lors de son "
                "enregistrement car le programme utilise un autre format de sauvegarde.\nVotre "
                "fichier film précédent ne subira aucun changement.",
                MB_OK | MB_ICONEXCLAMATION);
        }
        return S_OK;
    } catch (CException* e) {
        e->Delete();
        *out = nullptr;
        return E_FAIL;
    }
}

// ---- import type ----

HRESULT CProjectLoader::DetermineImportType(int mode, DWORD loadFlags, DWORD options) {
    // Without a media import the loader's own classification answers.
    RegisterLoaderImportController();
    // A type that is already known stays, so repeated calls within one load cost no second look at
    // the file. Whoever changes m_FileName has to set m_Type back to -1, or the new file is
    // treated as the old type.
    if (m_FileType.m_Type == -1) {
        if (mode == PLM_WAVE_PROJECT && IsTitleByName(m_FileName)) {
            // A title is recognised by its name without opening it, since for a wave project load
            // it may have no file on disk.
            m_FileType.m_Type = PLT_TITLE;
        } else {
            TImportOptions io{PackLoadFlags(loadFlags, options)};
            // The classifier gets nothing but the surround choice from the options. With both bits
            // set, 0x30000, the value becomes 0x10000.
            io.io_Flags = options & (PLO_NOT_SURROUND | PLO_SURROUND);
            if ((io.io_Flags & PLO_NOT_SURROUND) && (io.io_Flags & PLO_SURROUND))
                io.io_Flags = PLO_NOT_SURROUND; // "not surround" wins
            m_FileType.GetFromFile(m_FileName.GetPath(), &io);
        }
    }
    return ResultOfType(m_FileType.m_Type);
}

// ---- source checks ----

HRESULT CProjectLoader::CheckMedia(DWORD& loadFlags, DWORD options) {
    // The type is determined early only for files on such drives, because only a video there is a
    // candidate for copying. Other files skip the whole block.
    const bool cdRom = m_FileName.IsOnCdRom() != 0, removable = m_FileName.IsOnRemovableDrive() != 0;
    if (cdRom || removable) {
        const HRESULT typed = DetermineImportType(PLM_MEDIA, loadFlags, options);
        if (typed != S_OK)
            return typed;
        if (m_FileType.m_Type == PLT_VIDEO && !(loadFlags & PLF_NO_VIDEO_COPY) &&
            !(loadFlags & PLF_MEDIA_ELSEWHERE)) {
            char copy[MAX_PATH] = {};
            HRESULT copied = S_FALSE; // no copy: the file is used where it is
            // A removable drive is copied from in this one mode only. A removable file outside it
            // falls to the CD branch when it lies on a CD as well, and otherwise stays where it
            // is.
            if (removable && loaderseam::IsExplorerModeFive()) {
                const bool reuseFolder = (GetImportBatchRecord().ib_Flags & IMPORT_BATCH_REUSE_FOLDER) != 0;
                // The order of the terms matters: a quiet load, or an import batch that reuses its
                // folder, copies without asking, and the question is reached only when both are
                // false.
                if ((options & PLO_QUIET) || reuseFolder || AskCopyFromRemovable())
                    copied = loaderseam::CopyRemovableFile(
                        m_FileName.GetPath(), copy,
                        (options & PLO_QUIET) || reuseFolder ? IMPORT_BATCH_REUSE_FOLDER : 0);
            } else if (cdRom) {
                copied = loaderseam::CopyDvdTitle(m_FileName.GetPath(), copy);
            }
            // E_ABORT is a failure code too, so it has to be tested before FAILED or the caller
            // could not tell a cancelled copy from a broken one.
            if (copied == E_ABORT)
                return E_ABORT;
            if (FAILED(copied))
                return E_FAIL;
            if (copied == S_OK && copy[0]) {
                if (!SetFileName(copy))
                    return E_FAIL;
                // The type belonged to the file before the copy; -1 makes the next
                // DetermineImportType classify the copy itself.
                m_FileType.m_Type = -1;
                m_SourceReplaced = 1;
            }
        }
    }
    if (loadFlags & PLF_MEDIA_ELSEWHERE) {
        const HRESULT r = FindEarlierWaveProject();
        // Finding no earlier wave project is the ordinary case and no error, so PLR_NO_PROJECT
        // lets the load go on.
        if (r != S_OK && r != PLR_NO_PROJECT)
            return r;
    }
    return S_OK;
}

HRESULT CProjectLoader::CheckProjectFile(DWORD& loadFlags, ProjektInfo* parent) {
    const char* hints[4] = {m_SearchHints[0].GetPath(), m_SearchHints[1].GetPath(),
                            m_SearchHints[2].GetPath(), m_SearchHints[3].GetPath()};
    char found[MAX_PATH] = {};
    HRESULT r = S_OK;
    bool viaFinder = false, finderOfExisting = false;
    // Three cases follow: the file can be read, it is a title, or it must be searched for. Of
    // readable files only a ".HDP" needs more work, because the sound it refers to lies in a
    // second file that may be missing.
    if (m_FileName.IsFile() && FileOpensForReading(m_FileName.GetPath())) {
        if (!m_FileName.HasExtension(EXT_HDP))
            return S_OK;
        char wave[MAX_PATH] = {};
        // The finder's folder hint is the same name beside the arrangement, its replacement the source.
        r = loaderseam::CheckWaveProjectMedia(m_FileName.GetPath(), hints[1], hints[0], found, wave);
        finderOfExisting = true;
        if (r == S_OK)
            return S_OK;
        // The project file is there but its sound lies in another place. found names that sound
        // file, and the end of this method makes it the file to load.
        if (r == PLR_FOUND_ELSEWHERE) {
            loadFlags |= PLF_MEDIA_ELSEWHERE;
            viaFinder = true;
            r = S_OK;
        } else if (r == PLR_SOURCE_NAMED) {
            // The wave file is made again from its source, only in the HD folder and never over a
            // file: a shared project must not choose where the program writes.
            char target[MAX_PATH] = {};
            CProjectFileName waveName(wave);
            if (!waveName.IsEmpty() &&
                waveName.BuildPath(target, nullptr, PFN_LOC_HD, PFN_NAME_WITH_EXT, PFN_EXT_WAV, nullptr) &&
                !CoreFileExists(target)) {
                // At this point found holds the source and wave the name of the file to be made
                // again. The second check below overwrites found with the place of the rebuilt
                // file, so the source must be used before it.
                CProjectFileName source(found);
                r = source.IsOggFile() ? loaderseam::DecodeOggToWave(target, found)
                                       : (loaderseam::ConvertSourceToWave(target, found) ? S_OK : E_FAIL);
            } else {
                r = E_FAIL;
            }
            if (r < 0) {
                // fall through to the failure
            } else if (loaderseam::CheckWaveProjectMedia(m_FileName.GetPath(), hints[1], hints[0], found,
                                                         wave) == PLR_FOUND_ELSEWHERE) {
                // The rebuilt file lies in the HD folder: it is the media from now on.
                loadFlags |= PLF_MEDIA_ELSEWHERE;
                viaFinder = true;
                r = S_OK;
            } else {
                return r;
            }
        }
    } else if (IsTitleByName(m_FileName)) {
        return S_OK;
    } else {
        // The file itself is missing, so the finder gets all four hints. Only S_OK means that
        // found can be used.
        r = loaderseam::FindMissingFile(m_FileName.GetPath(), hints, parent, loadFlags & 0x80u, found);
        viaFinder = r == S_OK;
    }
    if (r != S_OK) {
        const char* hint = m_SearchHints[0].GetPath();
        // When the project file exists, what is missing is its sound, and hint 0 is the better
        // name to show the user. It has to name a file, so an empty hint, a lone backslash or a
        // folder falls back to the project's own path.
        const bool useHint =
            finderOfExisting && hint[0] && std::strcmp(hint, "\\") != 0 && !IsDirectory(hint);
        g_LastMissing = useHint ? hint : m_FileName.GetPath();
        return r;
    }
    if (viaFinder && found[0]) {
        // The found path replaces both the current and the original name, while m_RequestedFolder
        // stays, so WasFoundElsewhere can still compare with the request.
        if (!SetFileName(found))
            return PLR_FILE_NOT_FOUND;
        m_OriginalFileName = m_FileName;
        m_SourceReplaced = 1;
    }
    return S_OK;
}

// ---- counting, report, demo projects, 3D modules ----

void CProjectLoader::CountImport() {
    const char* path = m_FileName.GetPath();
    std::string ext = m_FileName.GetExtension();
    // The key needs its leading dot whichever way the extension arrives, so "wav" and ".wav" are
    // counted together.
    if (!ext.empty() && ext[0] != '.')
        ext.insert(ext.begin(), '.');
    std::string key = ext;
    char companion[MAX_PATH] = {};
    // A picture counts under its own key when a ".jpx" of the same name lies beside it; the
    // channel test is then skipped. A ".wav" with six channels, for comparison, counts as
    // ".wav_Surround".
    if (m_FileName.HasExtension(".jpg") &&
        JoinPathParts(companion, m_FileName.GetDrive(), m_FileName.GetDirectory(), m_FileName.GetName(),
                      ".jpx") &&
        CoreFileExists(companion)) {
        key = ".jpg-jpx";
    } else if (GetIFIModeChannels(path, 0) > 2) {
        key += "_Surround";
    }
    if (m_FileName.IsArrangementFile(FALSE) && IsDemoProject())
        key += "_Demo";
    if (ext.empty())
        return;
    ImportCountUsage("IMPORT_TYPES", key.c_str());
}

void CProjectLoader::ReportError(HRESULT result, bool afterBuilder) {
    (void)result;
    if (!m_Report)
        return;
    const char* path = m_FileName.GetPath();
    std::string text;
    // The type and not the result picks the text, so the message is the same whichever step
    // failed. The builder's own text and the hint about access rights go only with the
    // "unreadable" message.
    if (m_FileType.m_Type == IFI_TYPE_CANNOT_OPEN) {
        text = WithPath(PLM_TEXT_NOT_FOUND, path);
    } else if (m_FileType.m_Type == PLT_EMPTY) {
        text = WithPath(PLM_TEXT_EMPTY, path);
    } else {
        text = WithPath(PLM_TEXT_UNREADABLE, path);
        if (afterBuilder)
            text += m_Scratch;
        if (IsWindowsNT6())
            text += PLM_TEXT_NT6_HINT;
    }
    // The cut comes last, after the additions. A long path can therefore cost the end of the hint,
    // but the opening with the file name stays.
    if (text.size() > PLM_REPORT_MAX)
        text.resize(PLM_REPORT_MAX);
    RequesterMessageBoxEx(text.c_str(), 0, 0x18FF7);
}

// Tells whether the current arrangement, not the file of this loader, is one of the demo projects.
// The full paths are compared without regard to case, each demo name being taken relative to the
// user data folder. With no arrangement open the answer is 0.
int CProjectLoader::IsDemoProject() {
    if (!g_DemoProjectsBuilt) {
        // Set before reading, so an installation without demo entries is not searched again at
        // every call. The keys run from "Demo_01" to "Demo_32", and gaps between them are skipped.
        g_DemoProjectsBuilt = true;
        for (int n = 1; n <= 32; ++n) {
            char key[16];
            std::snprintf(key, sizeof key, "Demo_%02d", n);
            const CString value = ProfileReadString(kInstallProfileDemo, "Demo Projects", key, "");
            if (!value.IsEmpty())
                g_DemoProjects.emplace_back(static_cast<const char*>(value));
        }
    }
    const ProjektInfo* current = GetCurrentArrangement();
    if (!current)
        return 0;
    const std::string full =
        static_cast<const char*>(CombinePathString(current->pi_DirName, current->pi_FileName));
    CString userData;
    ResolveUserDataPath(userData, "", 0);
    for (const std::string& demo : g_DemoProjects)
        if (strcasecmp(full.c_str(), static_cast<const char*>(CombinePathString(userData, demo.c_str()))) ==
            0)
            return 1;
    return 0;
}

void CProjectLoader::GetTransitionModulePath(char* out) {
    if (!out)
        return;
    // Written first, so that a type without a module, or a name refused below, leaves an empty
    // string and not old text.
    out[0] = '\0';
    const int32_t type = m_FileType.m_Type;
    if (type != PLT_3D_EFFECT && type != PLT_3D_TRANSITION)
        return;
    // The reference picks one of two caches, so the profile is read once per module kind and a
    // later change to it has no effect until the program restarts.
    std::string& cached = type == PLT_3D_EFFECT ? g_MorphModuleName : g_TilesModuleName;
    if (cached.empty())
        cached = static_cast<const char*>(ProfileReadString(
            kInstallProfileModules, "3DTransitions", type == PLT_3D_EFFECT ? "MorphName" : "TilesName",
            type == PLT_3D_EFFECT ? "morph.dll" : "tiles.dll"));
    // Only a plain file name: the profile names a module of the program's folder, never a path.
    if (cached.empty() || cached.find_first_of("/\\") != std::string::npos || cached == "..")
        return;
    GetProgramFolderPath(out, "RegModule", cached.c_str(), false);
}

// ---- entry points ----

HRESULT LoadProjektFileEx(ProjektInfo** out, const char* path, int mode, ProjektInfo* parent, DWORD loadFlags,
                          DWORD options, int32_t streamSelector, float tempo, const CFileType* knownType) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CProjectLoader loader(path, knownType);
    return loader.Load(out, mode, parent, loadFlags, options, streamSelector, tempo);
}

ProjektInfo* LoadProjektFile(const char* path, int mode, ProjektInfo* parent, DWORD loadFlags, DWORD options,
                             int32_t streamSelector, float tempo, const CFileType* knownType) {
    ProjektInfo* p = nullptr;
    // The result code is lost here. A caller that has to tell a missing file from an unreadable
    // one should use LoadProjektFileEx.
    const HRESULT r =
        LoadProjektFileEx(&p, path, mode, parent, loadFlags, options, streamSelector, tempo, knownType);
    return r == S_OK ? p : nullptr;
}

ProjektInfo* LoadProjektFileDefault(const char* path, const CFileType* knownType, DWORD loadFlags,
                                    DWORD options) {
    return LoadProjektFile(path, PLM_ALONE, nullptr, loadFlags, options, -1, 120.0f, knownType);
}

void GetLastMissingProjectFile(char* buffer, size_t size) {
    if (!buffer || !size)
        return;
    // One byte is kept for the terminator. With a size of 5 and a name of 12 characters, 4 are
    // copied and buffer[4] ends the text.
    const size_t n = std::min(size - 1, g_LastMissing.size());
    std::memcpy(buffer, g_LastMissing.data(), n);
    buffer[n] = '\0';
}

// ---- model services ----

namespace {

ProjektInfo* LoadThroughLoader(const char* path, int mode, ProjektInfo* parent, DWORD loadFlags,
                               DWORD options, int32_t streamSelector, float tempo) {
    return LoadProjektFile(path, mode, parent, loadFlags, options, streamSelector, tempo, nullptr);
}

// The file as a wave project: an open wave project of that very path serves again (a second one of
// the same name could not be made).
ProjektInfo* LoadWaveProjectByType(const char* path, DWORD flags, DWORD kinds, DWORD loadBits) {
    (void)flags;
    (void)loadBits;
    if (!path || !(kinds & 0x20))
        return nullptr;
    // The path may also be open as a project of another type, which cannot serve as a wave
    // project, hence the test of pi_Type.
    if (ProjektInfo* open = FindProjektForPath(path); open && open->pi_Type == PI_TYPE_WAVE)
        return open;
    CProjectFileName name(path);
    if (name.HasExtension(EXT_HDP) || name.HasExtension(EXT_RAP)) {
        // Only a wave project inside: anything else is no medium, and no question either.
        const int32_t type = LoaderImportTypeOfFile(path);
        if (type != IFI_TYPE_HD_WAVE_PROJECT && type != IFI_TYPE_RAM_WAVE_PROJECT)
            return nullptr;
        return loaderseam::LoadWaveProjectFile(path, 3, 0x20);
    }
    if (LoaderImportTypeOfFile(path) != IFI_TYPE_WAVE)
        return nullptr;
    if (GetIFIModeChannels(path, 0) <= 2)
        return loaderseam::LoadWaveQuickWithTempo(path, nullptr, false);
    // More than two channels: stereo wave projects in the HD folder, one per channel pair.
    char folder[MAX_PATH] = {};
    // The surround import writes new files, so without a configured HD folder, or with a target
    // path of 260 characters or more, it is refused before anything is made.
    if (GetConfiguredDirectory(CONFIGURED_DIR_HD, GetCurrentArrangement(), folder, MAX_PATH, 0) != S_OK ||
        !folder[0])
        return nullptr;
    const CString target = CombinePathString(folder, name.GetFileName());
    if (target.GetLength() >= MAX_PATH)
        return nullptr;
    int32_t made = 0;
    return loaderseam::ImportSurroundWaveFile(path, GetCurrentArrangement(), target, &made);
}

// The sound of a file that holds audio only (no video) decoded by the readers of the import
// layer into a wave project; videos' sound waits for the media import.
int ExtractAudioOnlyFile(const char* path, ProjektInfo* arrangement, ProjektInfo** out) {
    if (out)
        *out = nullptr;
    // 0 means that *out holds a project, 2 that nothing was made. *out is cleared before this
    // test, so it is null in every case of 2 where out itself is given.
    if (!path || !out || LoaderImportTypeOfFile(path) != PLT_EXTRACTED_AUDIO)
        return 2;
    *out = LoadProjektByType(path, arrangement, WPL_KIND_MEDIA, 0x20, nullptr);
    return *out ? 0 : 2;
}

// An object file (a take, a title template) read onto the track at the position of the
// arrangement; the update flags choose redrawing and the arrangement's length update.
PlayListEntry* LoadObjectFileOntoTrack(const char* path, HMMIO file, ProjektInfo* arrangement, int32_t track,
                                       int32_t position, int32_t updateFlags, int32_t option) {
    ObjectFileInsertion q;
    q.fileName = path;
    q.file = file;
    q.arrangement = arrangement;
    q.trackIndex = track;
    q.position = position;
    q.loadFlags = static_cast<uint32_t>(option);
    // Other update bits are masked off, so only redrawing and the length update can reach the
    // reader through options; the caller's option value travels separately in loadFlags.
    q.options = static_cast<uint32_t>(updateFlags) & (OBJECT_FILE_REDRAW | OBJECT_FILE_UPDATE_LENGTH);
    return ReadObjectFile(q);
}

int32_t ImportTypeOfFile(const char* path, int32_t* surround) {
    CFileType type(path);
    if (surround)
        *surround = type.m_Surround;
    return type.m_Type;
}

} // namespace

void RegisterProjectLoaderServices() {
    RegisterLoaderImportController();
    RegisterEffectFileServices();
    // Works on a copy of the current table, so entries set by others and not named below survive.
    // Starting from an empty table would unregister them.
    TModelFileServices services = ModelFileServices();
    services.loadProjektFile = &LoadThroughLoader;
    services.loadProjektByType = &LoadWaveProjectByType;
    // A media file that no wave project holds yet (a compressed sound, a video) loaded as one, as
    // the loader loads it for the arrangement; a file that loads as anything else is closed again.
    services.importFileNameOldStyle = [](const char* path, DWORD, void*, ProjektInfo*, float,
                                         void*) -> ProjektInfo* {
        ProjektInfo* p = LoadProjektFileDefault(path, nullptr, 0, 0);
        // The load accepts any file kind, so an arrangement or another project may come back open.
        // It has to be closed here, because the caller gets null and could not do it.
        if (p && p->pi_Type != PI_TYPE_WAVE) {
            CloseProjekt(p);
            return nullptr;
        }
        return p;
    };
    services.getImportType = &ImportTypeOfFile;
    services.loadObjectFileIntoArrangement = &LoadObjectFileOntoTrack;
    // An effect preset dropped onto an object: its effects go into the object, which is redrawn.
    services.loadObjectEffectsFromFile = [](PlayListEntry* object, HMMIO file) {
        return LoadObjectEffectsFromFile(nullptr, file, object, 1, 1, 0, 0);
    };
    // The model's saves write through the project files: a wave project's header file, an
    // arrangement's movie file with the media projects it needs.
    services.saveHdpHeader = &SaveWaveProjektHeader;
    services.saveArrangementFile = &SaveArrangementWithMedia;
    // A movie copied with every medium it uses into a folder (the backup command).
    services.saveArrangementInto = [](ProjektInfo* arrangement, const char* folder,
                                      const int32_t options[8]) {
        CProjectSaver saver(arrangement);
        return saver.SaveProjectWithMedia(folder, options);
    };
    // A project read from or written to a file has the file mark: the next save writes in place.
    services.hasFileMark = &VIPHasDiscProject;
    services.setFileMark = [](ProjektInfo* p, int on) { SetVIPHasDiscProject(p, on); };
    // An extractor that is already registered wins, as this one handles files without video only.
    // The order of registration therefore decides which is used.
    if (!services.extractAudioOfVideo)
        services.extractAudioOfVideo = &ExtractAudioOnlyFile;
    // Nothing above takes effect before this call; an entry added after it would change the local
    // copy alone.
    SetModelFileServices(&services);
}
