#include "disc/DiscSpanning.h"

#include "core/ServiceSeams.h"
#include "shell/MainFrameApp.h"

#include "audio/samples/SbGlobals.h"
#include "core/TextHelpers.h"
#include "disc/DiscMaker.h"
#include "disc/DiscSizeEstimate.h"
#include "model/ArrangementCutting.h"
#include "model/Markers.h"
#include "model/NewProjects.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/Snapping.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "project/FileType.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectLoader.h"
#include "views/DocCommands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

DiscSpanningServices g_services{}; // GUI thread only

int64_t EstimateSize(ProjektInfo* a) {
    return g_services.estimateMovieSize ? g_services.estimateMovieSize(a) : EstimateMovieSizeEx(a);
}

bool DiscScreenShown() {
    return g_services.mainScreenMode && g_services.mainScreenMode() == 2;
}

void ReloadDiscProject(const char* path) {
    if (g_services.reloadDiscProject) {
        g_services.reloadDiscProject(path);
        return;
    }
    CFileType type;
    type.GetFromFile(path, nullptr);
    LoadProjektFileDefault(path, &type, 0x100000, 0);
}

std::string PieceName(const char* base, int piece) {
    char stem[MAX_PATH];
    std::snprintf(stem, sizeof stem, "%s_disc", base);
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s%d", stem, piece);
    return name;
}

void ResetRangeToObjects(ProjektInfo* a) {
    SetCursorEntry(a, nullptr, MT_START, GetStartOfFirstObject(a), 0);
    SetCursorEntry(a, nullptr, MT_END, GetEndOfLastObject(a, 1), 0);
}

// The movie writer takes every arrangement shown in a view: while a piece is saved the others
// left out of the disc project are taken out of that count.
class PieceSaveScope {
public:
    PieceSaveScope() {
        for (ProjektInfo* p = FirstArrangementOfList(); p; p = CountedListNext(p))
            if ((p->pi_StateFlags & PI_STATE_NOT_ON_DISC) && p->pi_View) {
                hidden_.emplace_back(p, p->pi_View);
                p->pi_View = nullptr;
            }
    }
    ~PieceSaveScope() {
        for (auto& [p, view] : hidden_)
            p->pi_View = view;
    }

private:
    static ProjektInfo* FirstArrangementOfList() {
        return SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList) : nullptr;
    }
    std::vector<std::pair<ProjektInfo*, decltype(ProjektInfo::pi_View)>> hidden_;
};

// Saves the disc project holding the one piece a under the piece's name.
void SavePiece(DiscProjectInfo* disc, ProjektInfo* a, const char* base, int piece, uint32_t mode, int noScreen) {
    ResetRangeToObjects(a);
    const std::string name = PieceName(base, piece) + ".MFI";
    SetDiscProjectFileName(name.c_str());
    if (!noScreen)
        EnterDiscScreenForMode(a, 0, mode, 0);
    std::string path = GetDiscProjectFolder();
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    {
        PieceSaveScope scope;
        SaveVIPWithDiscProject(disc, path.c_str(), 0);
    }
    ClearFlagOnAllArrangements(PI_STATE_NOT_ON_DISC);
}

void NameArrangement(ProjektInfo* a, const char* base, int piece) {
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", PieceName(base, piece).c_str());
    SetExtensionOVQ(name, true);
    SetProjektFileName(a, name);
}

CDocumentNeighbourTakeover g_neighbours; // GUI thread only

bool CutFromCursor(ProjektInfo* a, int32_t from, int32_t to, uint32_t flags) {
    return CutRangeToNewArrangement(a, from, to, flags, 0) != nullptr;
}

bool RunSpanningTask(ProjektInfo* p, UINT id) {
    if (id == 33600 || id == 33601) {
        SpanDiscProject(id == 33600 ? 1 : 0, 28, DISC_DEFAULT_OTHER_MIB);
        return true;
    }
    const auto before = g_neighbours.Before().runDiscTask;
    return before ? before(p, id) : false;
}

} // namespace

void SetDiscSpanningServices(const DiscSpanningServices* services) {
    NoteServiceSeam("SetDiscSpanningServices", services != nullptr);
    g_services = services ? *services : DiscSpanningServices{};
    NoteServiceTable("SetDiscSpanningServices", &g_services);
}

ProjektInfo* CutRangeToNewArrangement(ProjektInfo* s, int32_t from, int32_t to, uint32_t flags, int deleteMarkers) {
    if (!s || to <= from)
        return nullptr;
    const std::string source = GetArrangementSourcePath(s);
    // Without a free copy number the new movie could not be told apart: no cut.
    const int32_t copy = FindFreeCopyNumber(source.c_str());
    if (copy == 0)
        return nullptr;
    char base[MAX_PATH];
    SanitizeFileNameCopy(base, GetFileNameOnlyString(source.c_str()));
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s_%02ld", base, static_cast<long>(copy));
    SetExtensionOVQ(name, true);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    if (!DescribeProjekt(&d, s))
        return nullptr;
    d.pd_FileName = name; // the new movie's window is named from its description
    ProjektInfo* n = CreateNewArrangement(s, flags, &d);
    if (!n)
        return nullptr;
    CopyVideoFormat(n, s);
    SetArrangementSourcePath(n, source.c_str());
    n->pi_CopyNumber = copy;
    SetProjektFileName(n, name);

    SetCursorEntry(s, nullptr, MT_START, from, 0);
    SetCursorEntry(s, nullptr, MT_END, to, 0);
    MoveRangeToArrangement(s, n, from, to);
    ResetRangeToObjects(n);
    if (deleteMarkers)
        DeleteMarkersInRange(s, from, to, nullptr, 1);
    if (NewProjectServices().addToDiscProject)
        NewProjectServices().addToDiscProject(n);
    SetProjektChangeCount(n, 1);
    PushUndoProjekt(n);
    return n;
}

ProjektInfo* SplitOffNextDisc(ProjektInfo* a, int32_t kind, int32_t capacity) {
    if (!a)
        return nullptr;
    if (capacity == 0)
        capacity = (kind & 0xFF) == DISC_KIND_DVD ? DISC_DEFAULT_DVD_MIB : DISC_DEFAULT_OTHER_MIB;
    const int64_t size = EstimateSize(a);
    const int64_t usable = static_cast<int64_t>(capacity) - DISC_PIECE_RESERVE_MIB;
    if (size <= 0 || usable <= 0)
        return nullptr;
    const int64_t mib = size / 1048576;
    const int64_t discs = mib / usable + (mib % usable ? 1 : 0);
    if (discs <= 1)
        return nullptr;
    const int32_t last = SnapPositionToGrid(a, GetEndOfLastObject(a, 1), 0.5, 6);
    const int32_t percent = static_cast<int32_t>(100.0 * static_cast<double>(usable) / static_cast<double>(mib));
    const int32_t split =
        SnapPositionToGrid(a, static_cast<int32_t>(static_cast<int64_t>(percent) * (last / 100)), 0.5, 6);
    // A piece that would keep nothing (or everything) would never end the spanning.
    if (split <= 0 || split >= last)
        return nullptr;
    ProjektInfo* n = CutRangeToNewArrangement(a, split, last, 1, 1);
    if (n) {
        ResetRangeToObjects(n);
        n->pi_StateFlags |= PI_STATE_NOT_ON_DISC;
    }
    return n;
}

int SpanArrangementOverDiscs(DiscProjectInfo* disc, const char* base, int noScreen, int32_t kind, int32_t capacity) {
    ProjektInfo* a = GetCurrentArrangement();
    if (!a || !base)
        return 0;
    const bool discScreen = DiscScreenShown();
    if (discScreen)
        HideDiscEditTab();
    int result = 0;
    for (int piece = 1; a; ++piece) {
        const uint32_t mode = piece == 1 ? 0 : 1;
        if (piece == 1)
            NameArrangement(a, base, 1);
        for (ProjektInfo* p = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList) : nullptr; p;
             p = CountedListNext(p))
            if (p != a && IsVisibleArrangement(p))
                p->pi_StateFlags |= PI_STATE_NOT_ON_DISC;
        ProjektInfo* n = SplitOffNextDisc(a, kind, capacity);
        if (n) {
            NameArrangement(n, base, piece + 1);
            SavePiece(disc, a, base, piece, mode, noScreen);
            result = 1;
        } else if (piece != 1) {
            SavePiece(disc, a, base, piece, mode, noScreen);
        } else {
            ClearFlagOnAllArrangements(PI_STATE_NOT_ON_DISC);
        }
        a = n;
    }
    if (discScreen)
        ShowDiscEditTab(0);
    return result;
}

int SpanDiscProject(int noScreen, int32_t kind, int32_t capacity) {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    if (!disc || !HasDiscProject())
        return 0;
    char name[256];
    std::snprintf(name, sizeof name, "%s", GetDiscProjectFileName());
    std::string path = GetDiscProjectFolder();
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    if (!SaveVIPWithDiscProject(disc, path.c_str(), 0))
        return 0;
    char base[MAX_PATH];
    SanitizeFileNameCopy(base, name);
    const int result = SpanArrangementOverDiscs(disc, base, noScreen, kind, capacity);
    ReloadDiscProject(path.c_str());
    return result;
}

LRESULT OnDiscSpaceNotice(WPARAM kind, LPARAM capacity) {
    if (capacity > 0)
        SpanDiscProject(1, static_cast<int32_t>(kind), static_cast<int32_t>(capacity));
    return 0;
}

void ConnectDiscToSpanning(bool on) {
    if (!on) {
        g_neighbours.GiveBack();
        return;
    }
    // The program's own: the size estimate and the reload by default, the shell's screen.
    static const DiscSpanningServices program{nullptr, &GetMainScreenMode, nullptr};
    if (g_neighbours.Take(&DocumentNeighbours::createMovieFromRange, &CutFromCursor,
                          &DocumentNeighbours::runDiscTask, &RunSpanningTask))
        SetDiscSpanningServices(&program);
}
