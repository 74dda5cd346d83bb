// Lines of the explorer's lists dragged onto the arranger: the feedback while the mouse moves and
// the drop, which inserts the files under the mouse at the track and time of the drop point or
// hands them to the window there; dragged out of the main window, they go on as a file drag to
// the other programs.
#include "ExplorerV3/ExplorerDragDrop.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerTaskPackages.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "dialogs/SystemSettingsRecord.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/IScanner.h"
#include "model/AddFileToArrangement.h"
#include "model/ArrangementServices.h"
#include "model/ObjectListServices.h"
#include "model/VideoEffectClipboard.h"
#include "model/records/ProjektInfo.h"
#include "shell/MainFrame.h"
#include "core/ProgramOptionBits.h"
#include "views/ExplorerDropPlaces.h"
#include "views/FileDrop.h"
#include "win32/filedrop.h"
#include "WOXLibraryFunctions.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace explorerv3 {

bool IsDocumentKind(int32_t kind) {
    return kind == FT_ARRANGEMENT || kind == FT_DISC_PROJECT || kind == FT_MOVIE;
}

bool IsPictureSeries(const CFileTypeArray& kinds) {
    int media = 0;
    for (INT_PTR i = 0; i < kinds.GetSize(); ++i) {
        const int32_t kind = kinds.GetAt(i);
        if (IsDocumentKind(kind))
            continue;
        if (kind != FT_PICTURE)
            return false;
        ++media;
    }
    return media >= 2;
}

namespace {

std::string Folded(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The effect presets the effect layer applies.
bool IsEffectPresetKind(int32_t kind) {
    return kind == 200 || kind == FT_VIDEO_PRESET || kind == 203;
}

} // namespace

bool IsInPluginFolder(const std::string& path, const std::string& pluginFolder) {
    if (pluginFolder.size() < 2 || pluginFolder.size() > 259)
        return false;
    const std::string prefix = Folded(pluginFolder.substr(0, pluginFolder.size() - 1));
    return Folded(path).compare(0, prefix.size(), prefix) == 0;
}

uint32_t ExplorerDropHandlerFlags(bool shift, bool ctrl, bool alt, bool storyboard) {
    return (shift ? 0x1u : 0u) | (ctrl ? 0x2u : 0u) | (alt ? 0x4u : 0u) | 0x400u | 0x1000u |
           (storyboard ? 0x80u : 0u);
}

uint32_t ExplorerDropLoaderFlags(uint32_t programFlags) {
    return views::kDropInsertFlags | 0x1000u | ((programFlags & FLAGS_SECOND_INSERT_FLAGS) ? 0x8000u : 0u);
}

int FirstEffectOrPictureFile(const CFileTypeArray& kinds) {
    for (INT_PTR i = 0; i < kinds.GetSize(); ++i) {
        const int32_t kind = kinds.GetAt(i);
        if (IsEffectPresetKind(kind) || kind == FT_MEDIA_45 || kind == FT_PICTURE)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace explorerv3

namespace {

// The cursor that refuses a drop.
constexpr UINT kRefuseCursor = 849;
// An arrangement made from a template takes dropped files through its placeholders.
constexpr uint32_t kTemplateArrangementFlag = 0x200u;
// The insert handler's answers.
constexpr HRESULT kHandlerApplyEffect = static_cast<HRESULT>(0x80042000u);
constexpr HRESULT kHandlerNotHandled = static_cast<HRESULT>(0x80041000u);

bool HasFileResult(const CWOXExplorerFileEntry* entry) {
    return entry && dynamic_cast<IFileResultBase*>(entry->GetScanResult()) != nullptr;
}

// The dragged lines of the record, in order.
std::vector<CWOXExplorerWoxtlcFileEntry*> DraggedLines(CWOX_WOXTLCDropContainer* record) {
    std::vector<CWOXExplorerWoxtlcFileEntry*> lines;
    for (CWOX_WOXTLCViewItem* item = record->GetFirstItem(); item; item = record->GetNextItem(item))
        lines.push_back(dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item));
    return lines;
}

RECT MainFrameRect() {
    RECT rect{};
    CMainFrame* frame = GetMainFrameWindow();
    if (frame && frame->GetSafeHwnd())
        ::GetWindowRect(frame->GetSafeHwnd(), &rect);
    return rect;
}

uint32_t ProgramFlags() {
    const TSystemSettings* settings = GetProgramSystemSettings();
    return settings ? settings->pv.pv_Flags : 0u;
}

uint32_t ProgramFlags2() {
    const TSystemSettings* settings = GetProgramSystemSettings();
    return settings ? settings->pv.pv_Flags2 : 0u;
}

} // namespace

BOOL CExplorerConfigZeza::IsDropTargetKind(const std::string& path, int kind) {
    if (kind == 104 || kind == 204 || kind == 206 || kind == 207)
        return TRUE;
    if (kind != FT_MEDIA_45)
        return FALSE;
    if (explorerv3::IsInPluginFolder(path, static_cast<const char*>(GetProgramFolder() + "Plugins\\")))
        return TRUE;
    const TFileListServices& files = FileListServices();
    return path.size() >= 2 && path.size() <= 259 &&
                   (path.find("\\Plugins") != std::string::npos || path.find("/Plugins") != std::string::npos) &&
                   files.pluginsFolderHasVfxFiles && files.pluginsFolderHasVfxFiles(path.c_str())
               ? TRUE
               : FALSE;
}

BOOL CExplorerConfigZeza::IsSingleSpecialFile(const CStringArray& files, const CFileTypeArray& kinds) {
    return files.GetSize() == 1 && kinds.GetSize() >= 1 &&
                   IsDropTargetKind(static_cast<const char*>(files.GetAt(0)), kinds.GetAt(0))
               ? TRUE
               : FALSE;
}

BOOL CExplorerConfigZeza::BeginDrag(CWOXExplorerWoxtlcFileEntry* line, BOOL) {
    CWOXExplorerFileEntry* entry = line ? line->GetEntry() : nullptr;
    if (entry && !HasFileResult(entry))
        return FALSE;
    // An album photo goes by its local copy, fetched now.
    if (entry && IsOnlineAlbumActive() && !EnsureEntryAvailable(entry, TRUE))
        return FALSE;
    m_dragObject.reset();
    m_dragState = 0;
    m_draggedOut = false;
    if (entry) {
        m_dragObject = views::CreateFileDragHandler(LocalPathOf(line));
        if (m_dragObject)
            m_dragObject->Begin();
    }
    ::SetCursor(::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kRefuseCursor)));
    return TRUE;
}

BOOL CExplorerConfigZeza::OnFileListDragStart(CWOXExplorerWoxtlcFileEntry* line) {
    return BeginDrag(line, TRUE);
}

BOOL CExplorerConfigZeza::OnFileListDragOver(CWOX_WOXTLCDropContainer* record, UINT* cursor) {
    if (cursor)
        *cursor = 0;
    if (!record)
        return FALSE;
    const POINT point = record->GetPoint();
    const RECT frame = MainFrameRect();
    const bool inFrame = ::PtInRect(&frame, point) != FALSE;
    if (HWND view = inFrame ? views::FindArrangementViewAt(point) : nullptr) {
        if (m_dragObject &&
            m_dragObject->DragOver(FindArrangementOfWindow(view), views::DragKeyState(), point, 0) == 1) {
            m_dragState = 2;
            return TRUE;
        }
        if (cursor)
            *cursor = kRefuseCursor;
        m_dragState = 1;
        return TRUE;
    }
    if (inFrame && ExplorerHitTest(point.x, point.y))
        return TRUE;
    // Over the frame outside the views the feedback is given once; leaving the frame always goes on
    // (a drag passing over the monitor on its way out still leaves the program).
    if (m_dragState == 3 && inFrame)
        return TRUE;
    if (m_dragState != 3) {
        m_dragState = 3;
        if (m_dragObject)
            m_dragObject->DragOver(nullptr, views::DragKeyState(), point, 0);
    }
    if (inFrame)
        return TRUE;
    // Leaving the main window, the lines go on as a file drag to the other programs; the drag ends
    // with the button, whose release then still reaches the list as a drop outside.
    m_dragState = 0;
    if (m_draggedOut)
        return TRUE; // moves that came before the release
    std::vector<std::string> paths;
    const bool album = IsOnlineAlbumActive();
    for (CWOXExplorerWoxtlcFileEntry* line : DraggedLines(record))
        if (CWOXExplorerFileEntry* entry = line ? line->GetEntry() : nullptr)
            if (HasFileResult(entry) && (!album || EnsureEntryAvailable(entry, TRUE)))
                paths.push_back(LocalPathOf(line));
    HGLOBAL block =
        paths.empty() ? nullptr : reinterpret_cast<HGLOBAL>(win32::MakeDropBlock(paths, POINT{0, 0}, false));
    if (!block)
        return TRUE;
    CWOXFileDataSource source;
    source.CacheGlobalData(CF_HDROP, block);
    DWORD effect = DROPEFFECT_NONE;
    // Set before the drag: the program's windows are served while it runs, and a move that reaches
    // the list meanwhile must not start a second one.
    m_draggedOut = true;
    const HRESULT answer = source.DoDragDrop(DROPEFFECT_LINK | DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect);
    if (answer != DRAGDROP_S_DROP && answer != DRAGDROP_S_CANCEL) {
        m_draggedOut = false;
        // No display to drag on (headless): the release stays a drop on the window under it.
        static bool told = false;
        if (!told) {
            told = true;
            GlobalLogPrintfOwnLevel("explorer drag: a drag out of the program is not available here");
        }
        return TRUE;
    }
    GlobalLogPrintfOwnLevel("explorer drag: %d paths dragged out of the program: %s, effect %u",
                            static_cast<int>(paths.size()), answer == DRAGDROP_S_DROP ? "dropped" : "cancelled",
                            static_cast<unsigned>(effect));
    return TRUE;
}

BOOL CExplorerConfigZeza::OnFileListDrop(CWOX_WOXTLCDropContainer* record) {
    if (!record)
        return FALSE;
    ::ReleaseCapture();
    if (m_draggedOut) {
        // The release that ended a drag out of the program: the other program had the drop.
        m_draggedOut = false;
        return FALSE;
    }
    const std::vector<CWOXExplorerWoxtlcFileEntry*> lines = DraggedLines(record);
    for (CWOXExplorerWoxtlcFileEntry* line : lines)
        if (line && line->GetEntry() && !HasFileResult(line->GetEntry()))
            return FALSE;
    if (lines.empty() || !lines.front())
        return FALSE;
    if (CWOXExplorerFileEntry* first = lines.front()->GetEntry();
        first && IsOnlineAlbumActive() && !EnsureEntryAvailable(first, FALSE))
        return FALSE;
    OnEntryActivated(lines.front());

    const POINT point = record->GetPoint();
    HWND view = views::FindArrangementViewAt(point);
    ProjektInfo* arrangement = view ? FindArrangementOfWindow(view) : nullptr;
    HWND window = view ? view : ::WindowFromPoint(point);

    std::vector<std::string> paths;
    std::vector<CWOXExplorerFileEntry*> missing;
    for (CWOXExplorerWoxtlcFileEntry* line : lines) {
        CWOXExplorerFileEntry* entry = line ? line->GetEntry() : nullptr;
        if (!entry)
            continue;
        if (EnsureEntryAvailable(entry, TRUE))
            paths.push_back(LocalPathOf(line)); // an album photo by its local copy
        else
            missing.push_back(entry);
    }
    if (!missing.empty())
        ReportMissingMedia(missing);
    if (paths.empty()) {
        if (m_dragObject)
            m_dragObject->Drop(arrangement, point);
        return FALSE;
    }

    CStringArray files;
    CFileTypeArray kinds;
    TFileKindCounts counts{};
    const bool expanded = views::ExpandDroppedPaths(paths, &files, &kinds, &counts);
    if (m_dragObject)
        m_dragObject->Drop(arrangement, point);
    if (!expanded)
        return FALSE;
    if (files.GetSize() > 0 && OpenProjectFiles(&files, &kinds) == S_OK)
        return TRUE;
    const bool series = explorerv3::IsPictureSeries(kinds);

    if (!arrangement) {
        // A window that shows no arrangement gets the paths as a file drop of its own.
        win32::DeliverFileDrop(paths, point);
        GlobalLogPrintfOwnLevel("explorer drop: %d paths handed to the window under the point",
                                static_cast<int>(paths.size()));
        return TRUE;
    }

    views::TDropPlace place = views::DropPlaceAtScreen(arrangement, point);
    if (m_dragObject && m_dragObject->InsertTrack() >= 0)
        place.track = m_dragObject->InsertTrack();
    if (place.storyboard)
        views::StoryboardDropPosition(arrangement, view, point, &place.position, &place.track, nullptr);

    if (views::DropEffectPresetOnObject(files, kinds, place))
        return TRUE;

    if (!IsSingleSpecialFile(files, kinds) && explorerv3::FirstEffectOrPictureFile(kinds) >= 0 &&
        (arrangement->pi_Flags & kTemplateArrangementFlag)) {
        IAddFileToArrangement* handler = nullptr;
        if (SUCCEEDED(CreateAddFileObject(CLSID_AddFileToTemplateArrangement, &handler)) && handler) {
            AddFileList list;
            for (INT_PTR i = 0; i < files.GetSize(); ++i)
                list.push_back(static_cast<const char*>(files.GetAt(i)));
            const uint32_t flags = explorerv3::ExplorerDropHandlerFlags(
                ::GetKeyState(VK_SHIFT) < 0, ::GetKeyState(VK_CONTROL) < 0, ::GetKeyState(VK_MENU) < 0,
                place.storyboard);
            const HRESULT answer = handler->Add(list, arrangement, place.position, place.track, flags);
            handler->Release();
            if (answer == S_OK) {
                ExplorerRefreshUsedMarks();
                return TRUE;
            }
            if (answer == kHandlerApplyEffect) {
                const int first = explorerv3::FirstEffectOrPictureFile(kinds);
                return DropEffectFileOnObject(files.GetAt(first), place.position, place.track) ? TRUE : FALSE;
            }
            if (answer != kHandlerNotHandled)
                return SUCCEEDED(answer) ? TRUE : FALSE;
        }
    }

    bool packageOpened = false;
    bool anyPackage = false;
    for (INT_PTR i = 0; i < files.GetSize(); ++i) {
        const std::string file = static_cast<const char*>(files.GetAt(i));
        if (!explorerv3::IsTaskPackage(file))
            continue;
        anyPackage = true;
        packageOpened = explorerv3::OpenTaskPackage(file) > 0;
    }
    if (anyPackage && packageOpened)
        return TRUE;

    views::TDropInsertRules rules;
    rules.flags = explorerv3::ExplorerDropLoaderFlags(ProgramFlags());
    rules.progressForBatch = false;
    rules.series = series;
    rules.seriesOfFrames = (ProgramFlags2() & FLAGS2_SERIES_100_FRAMES) != 0;
    rules.stopOnFailure = true;
    rules.skipImportModuleFiles = false;
    rules.followingFileMark = files.GetSize() > 1 && ExplorerIsDiscLocation();
    rules.styleFiles = true;
    // The file goes onto the track it was released on: on a storyboard's first track it joins
    // the clips at the slide under the pointer, never another track at that slide's number.
    rules.defaultTrackInStoryboard = false;
    const views::TDropOutcome out = views::InsertDroppedFiles(files, kinds, place, rules);
    RedrawDirtyTrackViews(arrangement);
    ExplorerRefreshUsedMarks();
    GlobalLogPrintfOwnLevel("explorer drop: %d files on track %d at %d: %d objects, %d failed%s%s",
                            static_cast<int>(files.GetSize()), place.track, place.position, out.inserted,
                            out.failed, series ? ", a series" : "", out.stoppedByEscape ? ", stopped by Escape" : "");
    if (window)
        ::SetFocus(window);
    return TRUE;
}
