/*
 * Creates, fills and frees the project that the disc writers work on, and turns their progress
 * into one position for the callback. CreateBdProject comes first; the Add functions then move
 * records filled by the caller into heap copies the project owns, and FreeBdProject deletes those
 * together with the project. BdComputeProgressUnits gives the clips and then the menus a stretch
 * of one common scale, which ReportBdProgress reads, so the units have to be computed after the
 * last record is added and before the first report.
 */
#include "bluray/BdProject.h"

#include "support/HdFile.h"

#include <new>
#include <utility>

namespace {

std::wstring FolderWithSeparator(const wchar_t* folder) {
    std::wstring text = folder ? folder : L"";
    // An empty folder stays empty, since a lone separator would name the root.
    if (!text.empty() && text.back() != L'/' && text.back() != L'\\')
        text += L'/';
    return text;
}

HdResult AddRecord(std::vector<BdRecord*>& list, uint32_t limit, HdResult tooMany, BdRecord* record) {
    if (!record)
        return HD_E_INVALIDARG;
    // Checked before anything is moved, so a refused record keeps its contents.
    if (list.size() >= limit)
        return tooMany;
    BdRecord* copy = new (std::nothrow) BdRecord(std::move(*record));
    if (!copy)
        return HD_E_OUTOFMEMORY;
    // If the list cannot grow, the contents move back to the caller, who still holds a complete
    // record.
    try {
        list.push_back(copy);
    } catch (const std::bad_alloc&) {
        *record = std::move(*copy);
        delete copy;
        return HD_E_OUTOFMEMORY;
    }
    *record = BdRecord{};
    return HD_OK;
}

uint32_t FileUnits(const std::wstring& path, HdResult* result) {
    uint64_t size = 0;
    *result = FileGetInfoW(path.c_str(), &size, nullptr, nullptr, nullptr);
    if (*result != HD_OK)
        return 0;
    // Units of 64 KiB, rounded up: 65536 bytes give 1, 65537 give 2, an empty file 0.
    return static_cast<uint32_t>((size + 65535) / 65536);
}

} // namespace

HdResult CreateBdProject(const wchar_t* outputFolder, const wchar_t* secondFolder, const wchar_t* logFile,
                         BdProgressCallback callback, uintptr_t user, BdProjectContext** out) {
    if (!out)
        return HD_E_INVALIDARG;
    *out = nullptr;
    BdProjectContext* project = nullptr;
    try {
        project = new BdProjectContext;
        project->outputFolder = FolderWithSeparator(outputFolder);
        project->secondFolder = FolderWithSeparator(secondFolder);
        project->logFile = logFile ? logFile : L"";
    } catch (const std::bad_alloc&) {
        delete project;
        return HD_E_OUTOFMEMORY;
    }
    project->callback = callback;
    project->callbackUser = user;
    project->videoMode = kBdModePal;
    GetSystemTime(&project->created);
    *out = project;
    return HD_OK;
}

HdResult AddBdMenu(BdProjectContext* project, BdRecord* record) {
    if (!project)
        return HD_E_INVALIDARG;
    return AddRecord(project->menus, kBdMaxMenus, kBdErrTooManyMenus, record);
}

HdResult AddBdClip(BdProjectContext* project, BdRecord* record) {
    if (!project)
        return HD_E_INVALIDARG;
    return AddRecord(project->clips, kBdMaxClips, kBdErrTooManyClips, record);
}

HdResult AddBdMark(BdRecord* record, BdChapterMark* mark) {
    if (!record || !mark)
        return HD_E_INVALIDARG;
    try {
        record->marks.push_back(std::move(*mark));
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
    *mark = BdChapterMark{};
    return HD_OK;
}

HdResult FreeBdProject(BdProjectContext** project) {
    if (!project || !*project)
        return HD_OK;
    for (BdRecord* record : (*project)->menus)
        delete record;
    for (BdRecord* record : (*project)->clips)
        delete record;
    delete *project;
    *project = nullptr;
    return HD_OK;
}

HdResult BdComputeProgressUnits(BdProjectContext* project) {
    if (!project)
        return HD_E_INVALIDARG;
    uint32_t sum = 0;
    HdResult result = HD_OK;
    auto account = [&](BdRecord* record, const std::wstring& path) {
        record->progressBase = sum;
        record->progressUnits = FileUnits(path, &result);
        // The 2 extra units leave room for the start and done steps: a record of 10 units at base
        // 0 puts the next base at 12.
        sum += record->progressUnits + 2;
        return result == HD_OK;
    };
    for (BdRecord* clip : project->clips)
        if (!account(clip, clip->source))
            return result;
    for (BdRecord* menu : project->menus)
        if (!account(menu, menu->background))
            return result;
    project->progressTotal = sum;
    return HD_OK;
}

HdResult ReportBdProgress(BdProjectContext* project, uint32_t phase, uint32_t fraction,
                          const BdRecord* record) {
    if (!project)
        return HD_E_INVALIDARG;
    uint32_t position = 0;
    const uint32_t base = record ? record->progressBase : 0;
    const uint32_t units = record ? record->progressUnits : 0;
    switch (phase) {
    case kBdPhaseFolders:
        position = 1;
        break;
    case kBdPhaseClipScan:
    case kBdPhaseMenuScan:
        // A fraction of 65536 is the whole file; the product is taken in 64 bits because it can
        // pass 32.
        position = base + 1 + static_cast<uint32_t>(uint64_t{units} * fraction / 65536);
        break;
    case kBdPhaseClipDone:
    case kBdPhaseMenuDone:
        // For 10 units at base 0 this is 13, the same position at which the next record's scan
        // starts.
        position = base + units + 3;
        break;
    default:
        // The last record's done step is progressTotal + 1, so the end lies one above it.
        position = project->progressTotal + 2;
        break;
    }
    if (!project->callback)
        return HD_OK;
    if (project->callback(project->progressTotal + 2, position, phase, project->callbackUser) != 0)
        return kBdErrCancelled;
    return HD_OK;
}
