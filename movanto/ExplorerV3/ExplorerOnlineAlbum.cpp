/*
 * Connects the explorer to an online photo album and carries out its operations on the active
 * list. ExplorerOnlineAlbum holds the scanner and the address, and its Open must succeed before
 * elements can be reached. The CExplorerConfigZeza methods check that the album is shown and
 * connected, turn list lines into album elements and pass these on. Locations are texts of a
 * prefix and folder names separated by line feeds, and uploads find their target by splitting such
 * a text. For album entries, local file paths are fetched on demand.
 */
#include "ExplorerV3/ExplorerOnlineAlbum.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerServices.h"

#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/CWOXExplorerPathHistory.h"
#include "explorer/engine/CWOXExplorerScannerFactory.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/ExplorerPaths.h"
#include "explorer/engine/IScanner.h"

#include "RuViCore/CoreFile.h"
#include "shell/AppObject.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {

// Four characters long; LastComponent and ParentLocation cut it off with a literal 4, so a prefix
// of another length needs changes there too.
constexpr const char* kAlbumPrefix = "oa::";
// The album service's own address, when neither the settings nor the installation data name one.
constexpr const char* kBuiltInAddress = "https://album.movanto.invalid/xml";
constexpr DWORD kInstallationData = 0x3000b;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The album element behind a scan result: a file result that is an album element too.
COAScannerElement* ElementOf(IScannerResult* result) {
    // Two steps of dynamic_cast, because the file result and the album element are separate bases
    // of one object. A null result or one of another kind gives null.
    auto* file = dynamic_cast<IFileResultBase*>(result);
    return file ? dynamic_cast<COAScannerElement*>(file) : nullptr;
}

} // namespace

ExplorerOnlineAlbum::~ExplorerOnlineAlbum() {
    // The logout needs the scanner and so comes before SetScanner drops it. A scanner that is not
    // owned is logged out as well, but not deleted.
    Close();
    SetScanner(nullptr, false);
}

void ExplorerOnlineAlbum::SetScanner(COAScanner* scanner, bool owned) {
    // Setting the same scanner again must not delete it; then only the ownership changes.
    if (m_owned && m_scanner && m_scanner != scanner)
        delete m_scanner;
    m_scanner = scanner;
    m_owned = owned;
}

bool ExplorerOnlineAlbum::IsUsableAddress(const std::string& address) {
    if (StartsWith(address, "https://"))
        return address.size() > 8;
    if (!StartsWith(address, "http://"))
        return false;
    // The host part ends at the first slash, question mark or hash. Without one, npos - 7 is still
    // larger than the text, so substr takes all the rest.
    std::string host = address.substr(7, address.find_first_of("/?#", 7) - 7);
    // What stands before the last @ is user information, not the host: "localhost@other" is judged
    // as "other" and refused.
    if (const size_t at = host.rfind('@'); at != std::string::npos)
        host = host.substr(at + 1);
    // Must come before the cut at the first colon, which would leave only "[" of this address.
    // After the bracket only the end or a port may follow.
    if (StartsWith(host, "[::1]"))
        return host.size() == 5 || host[5] == ':';
    host = host.substr(0, host.find(':'));
    if (host == "localhost")
        return true;
    // 127.0.0.0/8, written as four decimal numbers.
    unsigned a = 0, b = 0, c = 0, d = 0;
    char rest = 0;
    return std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) == 4 && a == 127 && b < 256 &&
           c < 256 && d < 256;
}

std::string ExplorerOnlineAlbum::ConfiguredAddress() {
    // The installation's value, or the built-in address in its absence, becomes the default for
    // the program settings read next; so the settings win over the installation.
    const CString installed = ProfileReadString(kInstallationData, "WEB", "SyncURL", kBuiltInAddress);
    return std::string(CNelk4App::ReadSettingString("WEB", "SyncURL", installed));
}

bool ExplorerOnlineAlbum::Open() {
    if (!m_scanner) {
        // Without a maker in the services table the offline scanner stands in, so later code has a
        // scanner to ask and simply finds it unconnected.
        COAScanner* made = ExplorerServices().createAlbumScanner ? ExplorerServices().createAlbumScanner()
                                                                 : new (std::nothrow) COfflineAlbumScanner;
        if (!made)
            return false;
        SetScanner(made, true);
    }
    if (m_scanner->IsConnected())
        return true;
    // Read at the first attempt to connect and then kept, even if it is unusable: a changed
    // setting has no effect on this object. A failed connection is tried again at the next call,
    // with the same address.
    if (!m_addressRead) {
        m_address = ConfiguredAddress();
        m_addressRead = true;
    }
    return IsUsableAddress(m_address) && m_scanner->ConnectAlbumService(m_address);
}

bool ExplorerOnlineAlbum::Close() { return m_scanner ? m_scanner->DisconnectAlbumService() : false; }

IScanner* ExplorerOnlineAlbum::CreateRootScanner() {
    return Open() ? m_scanner->CreateAlbumScanner() : nullptr;
}

std::string ExplorerOnlineAlbum::LastComponent(const std::string& location) {
    std::string text = location;
    if (!StartsWith(text, kAlbumPrefix))
        return {};
    text.erase(0, 4);
    // Line feeds at the end go first; otherwise the last one would be taken as the separator and
    // the name would come out empty.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t cut = text.rfind('\n');
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

std::string ExplorerOnlineAlbum::ParentLocation(const std::string& location) {
    if (!StartsWith(location, kAlbumPrefix))
        return {};
    std::string text = location.substr(4);
    // The leading line feed must go too: with it, "\nA" would be cut at position 0 and give
    // "oa::\n\n" instead of "oa::\n".
    while (!text.empty() && text.front() == '\n')
        text.erase(text.begin());
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (text.empty())
        return {};
    const size_t cut = text.rfind('\n');
    // "A\nB" is cut at 1 and gives "oa::\nA\n", the line feed kept at the end. "A" has no
    // separator, so its parent is the root.
    return cut == std::string::npos ? std::string(kAlbumPrefix) + "\n"
                                    : std::string(kAlbumPrefix) + "\n" + text.substr(0, cut + 1);
}

// ---- the configuration's album operations ------------------------------------------------------

bool CExplorerConfigZeza::OpenAlbumConnection() {
    if (m_album.Open())
        return true;
    // The list shows its place again, unless that place is the album itself (it is being filled).
    const std::string current = ExplorerGetLocationText(false);
    // Opening a location can lead back into this method; the flag keeps a second failure from
    // reopening the list again and again.
    if (m_album.Scanner() && !m_reshowingAfterAlbum && !current.empty() && !StartsWith(current, kAlbumPrefix)) {
        m_reshowingAfterAlbum = true;
        ExplorerOpenLocationText(current.c_str());
        m_reshowingAfterAlbum = false;
    }
    return false;
}

bool CExplorerConfigZeza::CloseAlbumConnection() { return m_album.Close(); }

void CExplorerConfigZeza::SetCurrentScheme(int scheme) {
    // Leaving for the file system or the database ends the album connection before the base class
    // switches; other schemes keep it.
    if (scheme == kSchemeFileSystem || scheme == kSchemeDatabase)
        CloseAlbumConnection();
    CWOXExplorerConfig::SetCurrentScheme(scheme);
}

IScanner* CExplorerConfigZeza::CreateAlbumRootScanner() {
    // A successful open guarantees a scanner, so it is used without a null check.
    return OpenAlbumConnection() ? m_album.Scanner()->CreateAlbumScanner() : nullptr;
}

bool CExplorerConfigZeza::IsOnlineAlbumActive() {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    // The list is tested first because the later conditions use it. A true answer therefore also
    // promises a list and a connected scanner, on which GetAlbumElement and the upload rely.
    if (!list || !list->GetPathHistory()->GetCurrentEntry() || GetCurrentScheme() != kSchemeAlbum)
        return false;
    return StartsWith(list->GetCurrentLocation(), kAlbumPrefix) && m_album.IsConnected();
}

COAScannerElement* CExplorerConfigZeza::GetAlbumElement(CWOX_WOXTLCViewItem* item) {
    if (!IsOnlineAlbumActive())
        return nullptr;
    // The list's focused line is its first selected one.
    if (!item)
        item = GetActiveFileList()->GetFirstSelectedItem();
    auto* line = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item);
    CWOXExplorerFileEntry* entry = line ? line->GetEntry() : nullptr;
    // An entry without a path counts as no element. The pointer returned below is another view of
    // the entry's scan result and lasts only as long as that result.
    if (!entry || entry->GetPath().empty())
        return nullptr;
    return ElementOf(entry->GetScanResult());
}

std::string CExplorerConfigZeza::CreateOnlineAlbum() {
    const std::string name = LoadResStringDefault(3514, "New Folder");
    COAScannerElement* parent = GetAlbumElement(nullptr);
    // Albums are made only when the focused line is a container. A parent that is not null implies
    // a connected scanner, so Scanner() can be used here; the caller gets the requested name, or
    // an empty text on failure.
    if (parent && parent->GetElementKind() == COAScannerElement::kContainer &&
        m_album.Scanner()->CreateAlbum(name, parent))
        return name;
    return {};
}

std::string ExplorerOnlineAlbum::DeleteQuestion(size_t count, const std::string& firstName) {
    char text[1024];
    // String 5346 has to take a text and 5345 a long, since the arguments must fit the formats. A
    // question longer than 1023 characters is cut off.
    if (count < 2)
        std::snprintf(text, sizeof text, LoadResString(5346), firstName.c_str());
    else
        std::snprintf(text, sizeof text, LoadResString(5345), static_cast<long>(count));
    return text;
}

bool ExplorerOnlineAlbum::DeleteElements(const std::vector<COAScannerElement*>& elements) {
    bool last = false;
    // Null elements, albums and containers are passed over. Each photo overwrites the answer, so
    // deletions answering false and then true give true.
    for (COAScannerElement* element : elements)
        if (element && element->GetElementKind() == COAScannerElement::kPhoto)
            last = m_scanner && m_scanner->DeleteAlbumItem(element);
    return last;
}

bool CExplorerConfigZeza::DeleteOnlineAlbumItems() {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (!IsOnlineAlbumActive() || !list || !list->GetFirstSelectedItem())
        return false;
    std::vector<CWOX_WOXTLCViewItem*> selected;
    // The guard above ensures at least one selected line, so front() is valid below.
    for (CWOX_WOXTLCViewItem* item = list->GetFirstSelectedItem(); item; item = list->GetNextSelectedItem(item))
        selected.push_back(item);
    std::string firstName;
    if (selected.size() < 2) {
        auto* line = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(selected.front());
        IScannerResult* result = line && line->GetEntry() ? line->GetEntry()->GetScanResult() : nullptr;
        // GetAlbumElement answers only when line, entry and scan result exist; tested first, it
        // makes the use of result possible. A single photo without a name is not deleted, as the
        // question could not name it.
        if (!GetAlbumElement(selected.front()) || !result->GetName())
            return false;
        firstName = result->GetName();
    }
    const std::string question = ExplorerOnlineAlbum::DeleteQuestion(selected.size(), firstName);
    if (!reqdlg::AskQuestion(question.c_str(), 1638, 1940, MB_ICONEXCLAMATION))
        return false;
    std::vector<COAScannerElement*> elements;
    for (CWOX_WOXTLCViewItem* item : selected)
        elements.push_back(GetAlbumElement(item));
    return m_album.DeleteElements(elements);
}

bool ExplorerOnlineAlbum::UploadIntoShownAlbum(IScanner* parentLevel, const std::string& location,
                                               const std::vector<std::string>& files) {
    const std::string shown = LastComponent(location);
    if (!parentLevel || shown.empty() || !m_scanner)
        return false;
    for (IScannerResult* result = parentLevel->First(); result; result = parentLevel->Next()) {
        // Each result is deleted at the end of its turn, also on return; the upload below still
        // runs while the matching one is alive.
        std::unique_ptr<IScannerResult> hold(result);
        const char* name = result->GetName();
        if (!name || shown != name)
            continue;
        COAScannerElement* album = ElementOf(result);
        // The first result of that name decides: if it is no album, the search ends with false
        // instead of looking for another of the same name.
        return album && album->GetElementKind() == COAScannerElement::kAlbum && m_scanner->UploadFiles(album, files);
    }
    return false;
}

void CExplorerConfigZeza::UploadToOnlineAlbum(const std::vector<std::string>& files) {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (!list || !list->GetPathHistory()->GetCurrentEntry() || !IsOnlineAlbumActive())
        return;
    // The files go into the album the list shows, whichever line has the focus; shown elsewhere
    // (the album's root, a container) nothing is uploaded.
    const std::string location = list->GetCurrentLocation();
    const std::string parent = ExplorerOnlineAlbum::ParentLocation(location);
    if (parent.empty() || !GetScannerFactory())
        return;
    // For "oa::\nA\nB\n" the level "oa::\nA\n" is scanned and the files go into its result named
    // "B".
    m_album.UploadIntoShownAlbum(GetScannerFactory()->GetScanner(parent), location, files);
}

void CExplorerConfigZeza::GetEntryLocalPath(CWOX_WOXTLCViewItem* item, std::string* path) {
    auto* line = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item);
    CWOXExplorerFileEntry* entry = line ? line->GetEntry() : nullptr;
    // On each early return *path stays as the caller set it; LocalPathOf depends on this for its
    // fallback. The entry is made available only after the cheaper tests have passed.
    if (!entry || !path || !IsOnlineAlbumActive() || !EnsureEntryAvailable(entry, TRUE) || !entry->IsFile())
        return;
    std::string local = entry->GetPath();
    // The entry's own path is used when the file exists; otherwise the scan result is asked for
    // the full path.
    if (!CoreFileExists(local.c_str())) {
        auto* file = dynamic_cast<IFileResultBase*>(entry->GetScanResult());
        if (!file || !file->GetFullPath(&local))
            return;
    }
    *path = local;
}

std::string CExplorerConfigZeza::LocalPathOf(CWOX_WOXTLCViewItem* item) {
    const CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(item);
    // The entry's own path is the default, which GetEntryLocalPath replaces only when it finds a
    // local file of the album. A line without an entry gives an empty text.
    std::string path = entry ? entry->GetPath() : std::string();
    if (entry)
        GetEntryLocalPath(item, &path);
    return path;
}

BOOL CExplorerConfigZeza::GetSelectedLocalPaths(std::vector<std::string>* paths) {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (!list || !paths)
        return FALSE;
    // Cleared only after the checks, so FALSE leaves the vector untouched. TRUE with an empty
    // vector is possible when nothing is selected; lines without an entry are left out, so
    // positions need not match the selection.
    paths->clear();
    for (CWOX_WOXTLCViewItem* item = list->GetFirstSelectedItem(); item; item = list->GetNextSelectedItem(item))
        if (CWOXExplorerWoxtlcFileList::GetItemEntry(item))
            paths->push_back(LocalPathOf(item));
    return TRUE;
}
