// HD DVD menu objects from a background file changed at the places the input names (3 bytes
// each: position, value): the kind is detected, the menu written from it, and the menu file
// scanned and its highlight packs patched. Any background must give a menu or fail cleanly.
#include "FuzzHdStreams.h"
#include "FuzzScratchFolder.h"
#include "FuzzHexInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "hddvd/HdDvdMenuEvo.h"
#include "hddvd/NavPackScanner.h"
#include "mux/PsMuxer.h"
#include "support/HdBytes.h"
#include "support/HdFile.h"

namespace {

using namespace fuzzhd;
using namespace hdauthor;

// Three units of a navigation pack and two video packs at the menu mux rate.
Bytes BaseBackground() {
    // Nine zeroed packs of 2048 bytes, 18432 in all. Packs 0, 3 and 6 open a unit with navigation
    // data and the two after each carry video.
    Bytes out(9 * 2048, 0);
    for (uint32_t k = 0; k < 9; ++k) {
        uint8_t* p = out.data() + 2048 * k;
        BuildMenuPackHeader(p, k);
        if (k % 3 == 0) {
            PsWriteSystemHeader(p);
            BuildMenuNavigationPack(kHdDvdModePal, 3600, p, 3, 45000 * (k / 3 + 1), k, 1);
            // Written after the builder so that this value stands whatever the builder put there:
            // 0, 45000 and 90000 for the three units, one step behind the time passed to the
            // builder.
            HdWriteBe32(p + kDsiOffset, 45000 * (k / 3));
        } else {
            PesLayout layout;
            // Only the first video pack of a unit asks for time stamps. The header's size depends
            // on that, so the fill below takes its start and length from the returned layout.
            BuildPesHeader(p, 0x1E0, false, 0, k % 3 == 1 ? PesStamps::kPtsDts : PesStamps::kNone, 90000,
                           86400, &layout);
            // The fill byte differs from pack to pack (0x41, 0x42, 0x44 up to 0x48) and is never 0
            // or 1, so the payload holds no start code until an edit puts one there.
            std::memset(p + layout.payloadStart, 0x40 + k, layout.capacity);
        }
    }
    return out;
}

// Built on the first call and kept for the whole process. Run sets fields of its first menu and
// passes the project to the scan, so it is state shared by successive inputs.
HdDvdProject* Project() {
    static std::unique_ptr<HdDvdProject> project = [] {
        auto p = NewHdDvdProject();
        p->videoMode = kHdDvdModePal;
        p->vmg.menuCount = 2;
        for (HdDvdMenu& m : p->vmg.menus) {
            m.buttonCount = 1;
            m.buttons[0].actionCount = 1;
            m.buttons[0].actions[0] = {BTN_ACTION_JUMP_TT, 1, 0, 0};
        }
        return p;
    }();
    return project.get();
}

// Each byte of the path becomes one wide character, which holds for ASCII paths only. The open's
// result is dropped, so callers have to test the handle for null.
HANDLE Open(const std::string& path, uint32_t mode) {
    const std::wstring wide(path.begin(), path.end());
    HANDLE h = nullptr;
    FileOpenW(wide.c_str(), mode, &h);
    return h;
}

// The first byte steers the run: bit 7 picks the elementary form, bits 4 and 5 the motion value,
// the low four bits the size of the second input file. For example 0xA3 gives elementary, motion 2
// and 3 * 1013 = 3039 bytes.
void Run(const uint8_t* data, size_t size) {
    Bytes background = BaseBackground();
    const uint8_t flags = size ? data[0] : 0;
    if (flags & 0x80) // an elementary stream of the same bytes
        background[3] = 0xB3;
    // The callback maps an edit byte to 1 to 24736, so it never yields zero and can exceed the
    // whole background.
    EditStream(&background, data, size, 5, [](uint8_t v) { return v * 97u + 1; });
    const std::string folder = fuzzscratch::Folder("fuzz_hd_menu");
    WriteFile(folder + "bg", background);
    WriteFile(folder + "spu", Bytes((flags & 0x0F) * 1013u, 0x5A));
    std::remove((folder + "menu.evo").c_str());

    HANDLE video = Open(folder + "bg", HD_OPEN_READ);
    HANDLE spu = Open(folder + "spu", HD_OPEN_READ);
    HANDLE out = Open(folder + "menu.evo", HD_OPEN_TRUNCATE_RW);
    if (!video || !spu || !out)
        std::abort();
    HdDvdMenu& menu = Project()->vmg.menus[0];
    menu.motion = (flags >> 4) & 3;
    menu.loopCount = 50000;
    uint32_t kind = 0;
    HdResult r = DetectMenuBackgroundKind(video, &kind);
    // A failed detection stays in r, which skips both the writer and the scan; kind is used only
    // after success.
    if (r == HD_OK)
        r = kind == kMenuBackgroundElementary
                ? WriteMenuFromElementaryStream(menu, out, video, spu, 1, 0, 3600, false, kHdDvdModePal)
                : WriteMenuFromProgramStream(menu, out, video, spu, 1, 0, 3600, false);
    uint64_t written = 0;
    FileGetSize(out, &written);
    // All three handles are closed before the scan, which takes the menu file by its path.
    FileClose(&video);
    FileClose(&spu);
    FileClose(&out);
    // Holds after a failed write too: what is left must be whole packs, and an empty file passes.
    if (written % 2048 != 0)
        std::abort();
    if (r == HD_OK) {
        if (kind == kMenuBackgroundElementary && written > uint64_t{kMenuMaxPacks} * 2048)
            std::abort();
        const std::string name = folder + "menu.evo";
        const std::wstring wide(name.begin(), name.end());
        HdMemBlock records = nullptr;
        // The result is ignored because a refusal is a valid answer. The records start as null, so
        // the free below has a defined value either way.
        ScanAndPatchMenuFile(Project(), Project()->vmg, false, wide.c_str(), 0, &records);
        HdMemFree(&records);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, Run);
    return 0;
}
