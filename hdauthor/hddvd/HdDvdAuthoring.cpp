// The HD DVD authoring run: the two exported entries, the order of the work, the menu files of each domain,
// the title scan and links, the information files and their backup copies.
#include "hddvd/HdDvdAuthoring.h"

#include "hdauthor.h"
#include "hddvd/DescTokenizer.h"
#include "hddvd/EvoScan.h"
#include "hddvd/HdDvdMenuEvo.h"
#include "hddvd/HdDvdProgramChains.h"
#include "hddvd/HdDvdProgress.h"
#include "hddvd/HdDvdVmgIfo.h"
#include "hddvd/HdDvdVtsIfo.h"
#include "hddvd/NavPackScanner.h"
#include "hddvd/SubpictureEncoder.h"
#include "support/HdFailurePlace.h"
#include "support/HdFile.h"
#include "support/HdRunOutputs.h"
#include "support/HdString.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace hdauthor {

namespace {

// A file handle closed on every path.
struct OwnedFile {
    HANDLE handle = nullptr;
    OwnedFile() = default;
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    ~OwnedFile() { FileClose(&handle); }
};

// The temporary subpicture stream of one menu, deleted on every path.
struct TempSubpicture {
    HdBstr name = nullptr;
    TempSubpicture() = default;
    TempSubpicture(const TempSubpicture&) = delete;
    TempSubpicture& operator=(const TempSubpicture&) = delete;
    ~TempSubpicture() {
        if (name) {
            FileDeleteW(name);
            BstrFree(&name);
        }
    }
};

// How the VMG's menus differ from a title set's.
struct MenuDomainRules {
    uint32_t titleSet = 0;        // 0 for the VMG
    HdResult createError = 0;     // the menu file cannot be created
    HdResult unknownKind = 0;     // 0: the kind detection's own error
    uint64_t subpictureLimit = 0; // 0: no bound
};

// One menu k (from 1) appended to the open menu file.
HdResult WriteOneMenu(const HdDvdProject& project, const HdDvdDomainAttributes& domain, const HdDvdMenu& menu,
                      uint32_t number, HANDLE menuFile, const MenuDomainRules& rules) {
    TempSubpicture spu;
    if (const HdResult r =
            WriteHdSubpictureFile(&domain.subpicture, menu.subpicture.c_str(), &spu.name, project.videoMode))
        return r;
    OwnedFile subpicture, background;
    if (FileOpenW(spu.name, HD_OPEN_READ, &subpicture.handle) != HD_OK)
        return kHdRunErrSpuOpen;
    if (FileOpenW(menu.background.c_str(), HD_OPEN_READ, &background.handle) != HD_OK)
        return kHdRunErrMenuOpen;
    uint32_t kind = 0;
    if (const HdResult r = DetectMenuBackgroundKind(background.handle, &kind))
        return rules.unknownKind ? rules.unknownKind : r;
    if (rules.subpictureLimit) {
        uint64_t size = 0;
        if (FileGetSize(subpicture.handle, &size) != HD_OK)
            return kHdRunErrSpuOpen;
        if (size >= rules.subpictureLimit)
            return kHdRunErrVmgSpuSize;
    }
    uint64_t written = 0;
    if (FileGetSize(menuFile, &written) != HD_OK)
        return kErrReadSource;
    const uint32_t firstSector = static_cast<uint32_t>(written / kPackSize);
    const uint32_t frameDuration = HdDvdFrameDuration(project.videoMode);
    const bool hd = IsHdDvdHdMode(project.videoMode);
    if (kind == kMenuBackgroundProgramStream)
        return WriteMenuFromProgramStream(menu, menuFile, background.handle, subpicture.handle, number,
                                          firstSector, frameDuration, hd);
    if (kind == kMenuBackgroundElementary)
        return WriteMenuFromElementaryStream(menu, menuFile, background.handle, subpicture.handle, number,
                                             firstSector, frameDuration, hd, project.videoMode);
    return rules.unknownKind ? rules.unknownKind : kMenuErrUnknownKind;
}

// Writes every menu of a domain into a new menu file, scans it and patches its highlights; *fileBytes gets
// the finished file's size and *records its scan records.
HdResult WriteMenuFile(HdDvdProject* project, const HdDvdTitleSet& set, const std::wstring& path,
                       const MenuDomainRules& rules, uint64_t* fileBytes, HdMemBlock* records) {
    const uint32_t phase = rules.titleSet == 0 ? kHdPhaseVmgMenus : kHdPhaseTitleSetMenus;
    {
        OwnedFile menuFile;
        if (FileOpenW(path.c_str(), HD_OPEN_TRUNCATE_RW, &menuFile.handle) != HD_OK)
            return rules.createError;
        const uint32_t count = set.menuCount < kHdDvdMaxMenus ? set.menuCount : kHdDvdMaxMenus;
        for (uint32_t k = 0; k < count; ++k) {
            if (const HdResult r =
                    WriteOneMenu(*project, set.menuDomain, set.menus[k], k + 1, menuFile.handle, rules))
                return r;
            if (const HdResult r =
                    ReportHdDvdProgress(project, phase, k * kHdPhaseHalf / count, rules.titleSet))
                return r;
        }
        if (FileGetSize(menuFile.handle, fileBytes) != HD_OK)
            return kErrReadSource;
    }
    return ScanAndPatchMenuFile(project, set, false, path.c_str(), rules.titleSet, records);
}

// The present sources of a title set, in order, as the scanner's path list.
struct SourceList {
    std::vector<const wchar_t*> paths;
    EvoPaths view;
    explicit SourceList(const HdDvdTitleSet& set) {
        for (const std::wstring& source : set.sources) {
            if (source.empty())
                break;
            paths.push_back(source.c_str());
        }
        view.paths = paths.data();
        view.count = static_cast<uint32_t>(paths.size());
    }
};

// The title's scan records: from its stream scan file when one is given, else by scanning.
HdResult TitleScanRecords(HdDvdProject* project, const HdDvdTitleSet& set, uint32_t number,
                          const EvoPaths& paths, HdMemBlock* records) {
    if (!set.streamScanFile.empty()) {
        uint32_t packCount = 0;
        if (const HdResult r = ReadScanInfoFile(set.streamScanFile.c_str(), records, &packCount))
            return r;
        // A scan-info file without a single unit describes no title, as a scan that finds none.
        if (HdScanRecordCount(*records) == 0)
            return kErrNoVobu;
    } else if (const HdResult r = ScanHdDvdSetStream(project, set, number, paths, HdDvdTitleScanProgress, records)) {
        return r;
    }
    // Every chapter starts in a unit of the title: the last unit's cell is the last chapter
    // reached, and one after it starts past the title's end.
    const uint32_t units = HdScanRecordCount(*records);
    const uint32_t chapters = std::min(set.chapterCount, kHdDvdMaxChapters);
    const uint32_t reached = units ? GetScanRecordWord(ScanRecordAt(*records, units - 1), kScanCell) : 0;
    if (reached < chapters) {
        NoteDescKey("", NumberedName("VTS_%u", number), NumberedName("chapter%u", reached + 1));
        return HD_ERR_CHAPTER_BEYOND_CLIP;
    }
    return HD_OK;
}

// The backup copy of an information file. A copy that fails is reported: a disc whose backup is missing must
// not pass for complete.
HdResult WriteBackup(const std::wstring& ifo, const std::wstring& bup) {
    return FileCopyW(ifo.c_str(), bup.c_str(), FALSE);
}

HdResult RunHdDvd(const wchar_t* descriptionFile, const wchar_t* outputFolder, const wchar_t* previousFolder,
                  HdDvdProgressFn progress, uintptr_t progressUser, const wchar_t* logFile) {
    std::unique_ptr<HdDvdProject> project = NewHdDvdProject();
    HdResult result = project ? HD_OK : HD_E_OUTOFMEMORY;
    if (result == HD_OK) {
        project->logFile = logFile ? logFile : L"";
        project->progressCallback = progress;
        project->callbackUser = progressUser;
        result = ReadHdDvdDescription(project.get(), descriptionFile);
    }
    if (result != HD_OK) {
        if (logFile && *logFile)
            AppendErrorToLog(result, DescUtf16Of(logFile).c_str());
        return result;
    }
    CountHdDvdUnits(project.get());
    const std::wstring output = outputFolder;
    const std::wstring previous = previousFolder ? previousFolder : L"";
    for (uint32_t n = 1; n <= project->titleSetCount && result == HD_OK; ++n)
        result = AuthorHdDvdTitleSet(project.get(), n, output);
    if (result == HD_OK)
        result = AuthorHdDvdVmg(project.get(), output, previous);
    return result;
}

} // namespace

HdResult AuthorHdDvdTitleSet(HdDvdProject* project, uint32_t number, const std::wstring& outputFolder) {
    if (!project)
        return HD_ERR_INVALIDARG_401;
    if (number == 0 || number > kHdDvdTitleSetSlots)
        return kHdRunErrTitleSetNumber;
    HdDvdTitleSet* set = project->titleSets[number].get();
    if (!set)
        return HD_OK;

    HdBlockSet<2> records; // the menus' scan records, the titles'
    HdMemBlock& menuRecords = records.b[0];
    HdMemBlock& titleRecords = records.b[1];
    uint32_t menuSectors = 0;
    if (set->menuCount > 0 && !set->skipMenu) {
        MenuDomainRules rules;
        rules.titleSet = number;
        rules.createError = kHdRunErrVtsMenuCreate;
        uint64_t menuBytes = 0;
        if (const HdResult r =
                WriteMenuFile(project, *set, TitleSetFile(outputFolder, number, L'M', 1, L"EVO"), rules,
                              &menuBytes, &menuRecords))
            return r;
        menuSectors = static_cast<uint32_t>(menuBytes / kPackSize);
    }
    if (const HdResult r = ReportHdDvdProgress(project, kHdPhaseTitleSetMenus, kHdPhaseWhole, number))
        return r;

    const SourceList sources(*set);
    if (const HdResult r = TitleScanRecords(project, *set, number, sources.view, &titleRecords))
        return r;
    const EvoScanProject scan = HdDvdScanProjectOf(project);
    if (!DriveIsCdromW(sources.paths.empty() ? nullptr : sources.paths[0])) {
        if (const HdResult r = LinkHdDvdVobus(scan, sources.view, titleRecords))
            return r;
    }
    uint32_t titleSectors = 0;
    if (const HdResult r = StreamSectors(scan, sources.view, &titleSectors))
        return r;
    if (const HdResult r = ReportHdDvdProgress(project, kHdPhaseTitleScan, kHdPhaseWhole, number))
        return r;

    const std::wstring ifo = TitleSetFile(outputFolder, number, L'I', 1, L"IFO");
    if (const HdResult r =
            WriteVtsIfo(*project, number, ifo.c_str(), menuSectors, titleSectors, menuRecords, titleRecords))
        return r;
    if (const HdResult r = ReportHdDvdProgress(project, kHdPhaseTitleSetIfo, kHdPhaseWhole, number))
        return r;
    if (const HdResult r = WriteBackup(ifo, TitleSetFile(outputFolder, number, L'I', 1, L"BUP")))
        return r;
    return ReportHdDvdProgress(project, kHdPhaseTitleSetBup, kHdPhaseWhole, number);
}

HdResult AuthorHdDvdVmg(HdDvdProject* project, const std::wstring& outputFolder,
                        const std::wstring& previousFolder) {
    if (!project)
        return HD_ERR_INVALIDARG_401;
    HdBlockSet<1> records; // the menus' scan records
    HdMemBlock& menuRecords = records.b[0];
    uint64_t menuBytes = 0;
    if (project->vmg.menuCount > 0) {
        MenuDomainRules rules;
        rules.titleSet = 0;
        rules.createError = kHdRunErrVmgMenuCreate;
        rules.unknownKind = kHdRunErrVmgMenuKind;
        rules.subpictureLimit = kHdVmgSpuLimit;
        if (const HdResult r =
                WriteMenuFile(project, project->vmg, TitleSetFile(outputFolder, 0, L'M', 2, L"EVO"), rules,
                              &menuBytes, &menuRecords))
            return r;
    }
    if (const HdResult r = ReportHdDvdProgress(project, kHdPhaseVmgMenus, kHdPhaseWhole, 0))
        return r;
    const std::wstring ifo = TitleSetFile(outputFolder, 0, L'I', 1, L"IFO");
    if (const HdResult r = WriteVmgInformation(*project, ifo.c_str(), outputFolder.c_str(),
                                               previousFolder.empty() ? nullptr : previousFolder.c_str(),
                                               menuBytes, menuRecords))
        return r;
    if (const HdResult r = ReportHdDvdProgress(project, kHdPhaseVmgIfo, kHdPhaseWhole, 0))
        return r;
    if (const HdResult r = WriteBackup(ifo, TitleSetFile(outputFolder, 0, L'I', 1, L"BUP")))
        return r;
    return ReportHdDvdProgress(project, kHdPhaseVmgBup, kHdPhaseWhole, 0);
}

} // namespace hdauthor

using namespace hdauthor;

extern "C" HDAUTHOR_API HdErrorCode ParseHDDVDDescW(const wchar_t* descriptionFile,
                                                    const wchar_t* outputFolder,
                                                    const wchar_t* previousFolder, HdDvdProgressFn progress,
                                                    uintptr_t progressUser, const wchar_t* logFile) {
    if (!descriptionFile || !outputFolder)
        return HD_E_INVALIDARG;
    // A run that fails leaves none of its files: no half-written menu file or information file
    // passes for part of a disc.
    HdRunOutputs outputs;
    try {
        const HdErrorCode result =
            RunHdDvd(descriptionFile, outputFolder, previousFolder, progress, progressUser, logFile);
        if (result == HD_OK)
            outputs.Keep();
        return result;
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

// Each path is converted into a string of its own length (no fixed buffer, nothing cut off).
extern "C" HDAUTHOR_API HdErrorCode ParseHDDVDDesc(const char* descriptionFile, const char* outputFolder,
                                                   const char* previousFolder, HdDvdProgressFn progress,
                                                   uintptr_t progressUser, const char* logFile) {
    try {
        const WideArgument desc(descriptionFile), out(outputFolder), previous(previousFolder), log(logFile);
        return ParseHDDVDDescW(desc.get(), out.get(), previous.get(), progress, progressUser, log.get());
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}
