/*
 * Holds one list of recently used paths, newest first, and mirrors it in the settings file.
 * CreateRecentFileList builds and reads the list and hooks the freeing of projects, so that a
 * closing movie can enter itself. From then on the free functions take g_listLock, change the list
 * and write it at once. The class takes no lock itself and stores its changes only through
 * WriteList.
 */
#include "shell/RecentFiles.h"

#include "RuViCore/CoreFile.h"
#include "shell/AppObject.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace {

constexpr const char* kSection = "Recent File List";
std::unique_ptr<CRecentFileList> g_list; // guarded by g_listLock
std::mutex g_listLock;

// Indexes count from 0 but the keys from 1: index 0 gives "File1".
CString KeyOf(int i) {
    char key[16];
    std::snprintf(key, sizeof key, "File%d", i + 1);
    return CString(key);
}

// A movie that closes goes to the front of the list when its file is there, unless it was marked
// to stay out (a disc project entered itself instead).
void EnterClosedMovie(ProjektInfo* p) {
    if (!p || p->pi_Type != PI_TYPE_ARRANGEMENT || (p->pi_StateFlags & PI_STATE_NO_RECENT_FILE) ||
        !p->pi_FileName[0])
        return;
    // "C:/Films" and "Trip" join to "C:/Films/Trip"; an empty folder leaves the bare name.
    std::string path = p->pi_DirName;
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += p->pi_FileName;
    // AddToRecentFileList takes g_listLock, which is not recursive, so this hook must not run
    // while its thread holds that lock.
    if (path.size() < MAX_PATH && CoreFileExists(path.c_str()))
        AddToRecentFileList(path.c_str());
}

} // namespace

// At least one place is kept, so the path just added survives the trimming in Add.
CRecentFileList::CRecentFileList(int size) : m_size(size < 1 ? 1 : size) {}

void CRecentFileList::ReadList() {
    m_paths.RemoveAll();
    for (int i = 0; i < m_size; ++i) {
        CString path = CNelk4App::ReadSettingString(kSection, KeyOf(i), "");
        if (path.IsEmpty())
            break;
        m_paths.Add(path);
    }
}

bool CRecentFileList::WriteList() const {
    bool ok = true;
    for (int i = 0; i < m_size; ++i) {
        // The write stands before "&& ok", so one failed key does not keep the later ones from
        // being written.
        if (i < m_paths.GetSize())
            ok = CNelk4App::WriteSettingString(kSection, KeyOf(i), m_paths[i]) && ok;
        else
            ok = CNelk4App::WriteSettingString(kSection, KeyOf(i), nullptr) && ok;
    }
    return ok;
}

void CRecentFileList::Add(const char* path) {
    if (!path || !*path)
        return;
    CString entry(path);
    // Walks backwards so that RemoveAt moves only entries already checked. With four places,
    // adding C to A, B, C, D gives C, A, B, D; adding E to A, B, C, D gives E, A, B, C.
    for (int i = static_cast<int>(m_paths.GetSize()) - 1; i >= 0; --i)
        if (m_paths[i] == entry)
            m_paths.RemoveAt(i);
    m_paths.InsertAt(0, entry);
    while (m_paths.GetSize() > m_size)
        m_paths.RemoveAt(m_paths.GetSize() - 1);
}

void CRecentFileList::Remove(int index) {
    if (index >= 0 && index < m_paths.GetSize())
        m_paths.RemoveAt(index);
}

bool CRecentFileList::Remove(const char* path) {
    bool removed = false;
    for (int i = static_cast<int>(m_paths.GetSize()) - 1; i >= 0; --i)
        if (path && m_paths[i] == path) {
            m_paths.RemoveAt(i);
            removed = true;
        }
    return removed;
}

// The list keeps ownership: the pointer is good only until DestroyRecentFileList or another
// CreateRecentFileList, and its use is not covered by the lock.
CRecentFileList* GetRecentFileListObject() {
    std::lock_guard<std::mutex> g(g_listLock);
    return g_list.get();
}

void CreateRecentFileList() {
    std::lock_guard<std::mutex> g(g_listLock);
    g_list = std::make_unique<CRecentFileList>();
    g_list->ReadList();
    // The static makes the hook go in once, however often the list is created. It stays after
    // DestroyRecentFileList; AddToRecentFileList then finds no list and returns.
    static const bool hooked = AddProjektFreedHook(&EnterClosedMovie);
    (void)hooked;
}

void DestroyRecentFileList() {
    std::lock_guard<std::mutex> g(g_listLock);
    g_list.reset();
}

void AddToRecentFileList(const char* path) {
    std::lock_guard<std::mutex> g(g_listLock);
    if (!g_list || !path || !*path)
        return;
    g_list->Add(path);
    g_list->WriteList();
}

void RemoveFromRecentFileList(const char* path) {
    std::lock_guard<std::mutex> g(g_listLock);
    if (g_list && g_list->Remove(path))
        g_list->WriteList();
}

void GetRecentFileList(CStringArray& out) {
    std::lock_guard<std::mutex> g(g_listLock);
    out.RemoveAll();
    if (g_list)
        for (int i = 0; i < g_list->GetCount(); ++i)
            out.Add((*g_list)[i]);
}
