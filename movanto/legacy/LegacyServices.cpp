// The shell's tables of the legacy menus and controls.
#include "legacy/LegacyServices.h"

#include "SOLEN/SkinImages.h"
#include "frames/bm_cdib.h"
#include "core/ServiceSeams.h"

#include <atomic>
#include <cstdio>

namespace legacy {

namespace {
// Set at start-up (before any window exists), read on the GUI thread; ordered by the atomics.
std::atomic<const TMenuFilterServices*> g_filter{nullptr};
std::atomic<const TLegacyShellServices*> g_shell{nullptr};
// The getters return these empty tables while nothing is installed, so callers test single entries
// and need no check of the table itself.
const TMenuFilterServices kNoFilter{};
const TLegacyShellServices kNoShell{};
} // namespace

// Only the pointer is kept, so the table must outlive every later question. Passing null brings
// the empty table back.
void SetMenuFilterServices(const TMenuFilterServices* services) {
    NoteServiceSeam("SetMenuFilterServices", services != nullptr);
    NoteServiceTableSource("SetMenuFilterServices", [] { return g_filter.load(); });
    g_filter.store(services);
}

const TMenuFilterServices& MenuFilterServices() {
    const TMenuFilterServices* s = g_filter.load();
    return s ? *s : kNoFilter;
}

void SetLegacyShellServices(const TLegacyShellServices* services) {
    NoteServiceSeam("SetLegacyShellServices", services != nullptr);
    NoteServiceTableSource("SetLegacyShellServices", [] { return g_shell.load(); });
    g_shell.store(services);
}

const TLegacyShellServices& LegacyShellServices() {
    const TLegacyShellServices* s = g_shell.load();
    return s ? *s : kNoShell;
}

// The default title covers both a missing entry and an entry that returns null.
const char* ShortProgramTitle() {
    const char* title =
        LegacyShellServices().shortProgramTitle ? LegacyShellServices().shortProgramTitle() : nullptr;
    return title ? title : "Movanto";
}

std::string AppendShortcut(const char* text, UINT id) {
    // The service receives an empty string in place of a null text, so it need not handle null.
    if (auto append = LegacyShellServices().appendShortcutText)
        return append(text ? text : "", id);
    return text ? text : "";
}

std::string SkinnedProgramFile(const char* folder, const char* file) {
    char path[MAX_PATH] = "";
    // The full path is built first, because the skin step then rewrites it in place in the same
    // buffer.
    LegacyProgramFolderPath(path, folder, file, false);
    LegacyApplySkinToFileName(path, int(sizeof path));
    return path;
}

std::unique_ptr<CDIB> LoadSkinPicture(const char* path) {
    if (!path || !*path)
        return nullptr;
    char skinned[MAX_PATH] = "";
    // The skin step changes its buffer, so it works on a copy; a path longer than the buffer is
    // cut, not overrun.
    std::snprintf(skinned, sizeof skinned, "%s", path);
    LegacyApplySkinToFileName(skinned, int(sizeof skinned));
    CDIB* loaded = nullptr;
    // A reported success without a picture counts as a failure too. Otherwise the caller takes
    // ownership of the loaded picture.
    if (!LoadDIBFromFile(skinned, &loaded, false, false) || !loaded)
        return nullptr;
    return std::unique_ptr<CDIB>(loaded);
}

} // namespace legacy
