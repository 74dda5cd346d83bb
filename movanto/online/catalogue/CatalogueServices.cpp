#include "online/catalogue/CatalogueServices.h"

#include "online/catalogue/CatalogueDialog.h"
#include "online/catalogue/TaskPackages.h"

#include "core/AppServices.h"
#include "views/DocCommands.h"

namespace {

constexpr UINT kCatalogueCommand = 34408;
constexpr UINT kImportBackupCommand = 35094;

// The entries before the catalogue's: set at start-up.
bool (*g_runBefore)(ProjektInfo*, UINT) = nullptr;
bool (*g_canRunBefore)(ProjektInfo*, UINT) = nullptr;

bool RunCatalogueCommand(ProjektInfo* movie, UINT id) {
    if (id == kCatalogueCommand) {
        OpenZarkelCatalogue(CWnd::FromHandle(GetMainFrameHwnd()), true, true);
        return true;
    }
    if (id == kImportBackupCommand) {
        ImportMediaBackup();
        return true;
    }
    return g_runBefore && g_runBefore(movie, id);
}

bool CanRunCatalogueCommand(ProjektInfo* movie, UINT id) {
    if (id == kCatalogueCommand || id == kImportBackupCommand)
        return true;
    return g_canRunBefore && g_canRunBefore(movie, id);
}

int32_t OpenSuggestion(int32_t size, int32_t kind) {
    TZarkelOpenRequest request{};
    request.size = static_cast<uint32_t>(size);
    request.kind = kind;
    return OpenZarkelSuggestion(CWnd::FromHandle(GetMainFrameHwnd()), true, &request, nullptr, true);
}

} // namespace

bool TaskPackagePicture(const char* package, std::string* picture) {
    if (!package || !picture)
        return false;
    *picture = ExtractPackagePreview(package);
    return !picture->empty();
}

void RegisterCatalogueServices() {
    DocumentNeighbours doc = GetDocumentNeighbours();
    if (doc.runOnlineCommand != &RunCatalogueCommand) {
        g_runBefore = doc.runOnlineCommand;
        g_canRunBefore = doc.canRunOnlineCommand;
    }
    doc.runOnlineCommand = &RunCatalogueCommand;
    doc.canRunOnlineCommand = &CanRunCatalogueCommand;
    doc.openOnlineSuggestion = &OpenSuggestion;
    SetDocumentNeighbourServices(&doc);
}
