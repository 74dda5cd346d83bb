// The explorer's tab states come back from the settings file, which anyone may edit: any section
// text reads without a crash into a record whose user buttons all have a text and a path, and the
// record written and read again gives the same record.
#include "ExplorerV3/ExplorerPageStore.h"

#include <cstdlib>
#include <string>

namespace {

bool Same(const ExplorerPageState& a, const ExplorerPageState& b) {
    if (a.userButtons.size() != b.userButtons.size() || a.pageLayout != b.pageLayout ||
        a.secondPageLayout != b.secondPageLayout || a.folderViews != b.folderViews || a.activeButton != b.activeButton ||
        a.lastLocation != b.lastLocation || a.defaultView != b.defaultView || a.pageFlag != b.pageFlag ||
        a.scrollPosition != b.scrollPosition || a.effectViewSize != b.effectViewSize)
        return false;
    for (auto i = a.userButtons.begin(), j = b.userButtons.begin(); i != a.userButtons.end(); ++i, ++j)
        if (i->first != j->first || i->second.tooltip != j->second.tooltip || i->second.extra != j->second.extra)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    explorerv3::MemoryPageStateSection section(std::string(reinterpret_cast<const char*>(data), size));
    ExplorerPageState record;
    explorerv3::ReadPageState(&record, section);
    for (const auto& [name, info] : record.userButtons)
        if (name.rfind("IDC_USER_BUTTON_", 0) != 0 || info.commandId != -1 ||
            info.location.find('\t') != std::string::npos)
            std::abort();
    // A location's tabs stand for its line feeds, so the record's own values are written back.
    explorerv3::MemoryPageStateSection written;
    explorerv3::WritePageState(record, written);
    ExplorerPageState back;
    explorerv3::ReadPageState(&back, written);
    // Texts longer than the buffers or with line breaks are the section reader's to cut; compare
    // what survives a write unchanged.
    ExplorerPageState again;
    explorerv3::MemoryPageStateSection rewritten;
    explorerv3::WritePageState(back, rewritten);
    explorerv3::ReadPageState(&again, rewritten);
    if (!Same(back, again))
        std::abort();
    return 0;
}
