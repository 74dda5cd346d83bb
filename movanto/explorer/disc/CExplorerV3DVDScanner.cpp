/*
 * Lists the films of a DVD, AVCHD or camcorder folder. First drops what is left of an earlier run
 * and calls Open, which classifies the folder and lets one of three steps fill m_elements; Next
 * then takes the listed elements out one by one and hands them to the caller. An element reads its
 * file's status, numbers and name when it is constructed. AVCHD elements also share one counted
 * thumbnail source, which lives until the last of them is gone.
 */
#include "explorer/disc/CExplorerV3DVDScanner.h"

#include "explorer/disc/DiscFolders.h"
#include "core/TextHelpers.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fnmatch.h>
#include <memory>
#include <new>

using namespace discfolders;

namespace {

constexpr UINT kFilmText = 8380;

FILETIME ToFileTime(const struct timespec& t) {
    // 100-ns units since 1601.
    const uint64_t units = (uint64_t(t.tv_sec) + 11644473600ULL) * 10000000ULL + uint64_t(t.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
}

// A title file's title and part numbers, read as "VTS_%d_%d".
bool ReadTitlePart(const std::string& title, int* number, int* part) {
    *number = *part = 0;
    // Leading zeros are skipped, so "VTS_01_2" gives 1 and 2. "VTS_01" gives false and leaves the
    // part at 0.
    return std::sscanf(title.c_str(), "VTS_%d_%d", number, part) == 2;
}

} // namespace

CExplorerV3DVDScannerElement::CExplorerV3DVDScannerElement(const std::string& path, int kind)
    : m_kind(kind), m_path(path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        m_statusRead = true;
        m_attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        // Both tests are needed: access succeeds for the superuser even without a write bit, while
        // the mode bits alone do not show a medium mounted read-only.
        if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || access(path.c_str(), W_OK) != 0)
            m_attributes |= FILE_ATTRIBUTE_READONLY;
        m_modified = ToFileTime(st.st_mtim);
        m_size = static_cast<uint64_t>(st.st_size);
    }
    const std::string fileName = FileNameOfPath(path);
    const std::string title = TitleOf(fileName);
    // Only a file that cannot be written, as on a finished disc, gets the volume label in its
    // name.
    const std::string label = (m_attributes & FILE_ATTRIBUTE_READONLY) ? GetVolumeLabel(path) : std::string();
    char name[512];
    switch (kind) {
    case kDvdTitle:
        ReadTitlePart(title, &m_title, &m_part);
        // A title is listed once, through its part 1, which stands for the whole film. "VTS_02_3"
        // still becomes an element, but Next passes over it.
        m_listed = m_title != 0 && m_part == 1;
        std::snprintf(name, sizeof name, "%s %s %02d", label.c_str(), LoadResString(kFilmText), m_title);
        m_name = name;
        if (m_listed)
            CollectParts();
        break;
    case kAvchdClip:
        // The number loses its leading zeros here and gets them back from %05d below: "00012" is
        // read as 12 and shown as 00012.
        m_title = std::atoi(title.c_str());
        m_part = 1;
        m_listed = true;
        std::snprintf(name, sizeof name, "%s %s %05d", label.c_str(), LoadResString(kFilmText), m_title);
        m_name = name;
        break;
    default:
        m_name = fileName;
        m_title = m_part = 1;
        m_listed = true;
        break;
    }
}

CExplorerV3DVDScannerElement::~CExplorerV3DVDScannerElement() {
    if (m_thumbnails)
        m_thumbnails->Release();
}

// Replaces the size of the single file by the sum over all parts of the title, this file included:
// parts of 1000 and 500 bytes give 1500. It needs m_title and m_path, so the constructor calls it
// after reading the numbers.
void CExplorerV3DVDScannerElement::CollectParts() {
    m_size = 0;
    m_parts.clear();
    char pattern[64];
    // Title 1 gives a pattern starting with "VTS_01_?", where the question mark stands for exactly
    // one character. It also lets part 0 through, which the check on the numbers below removes.
    std::snprintf(pattern, sizeof pattern, "VTS_%02d_?%s", m_title, ExtensionOf(FileNameOfPath(m_path)).c_str());
    const size_t cut = m_path.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string(".") : m_path.substr(0, cut);
    for (const FolderEntry& e : ListFolder(folder)) {
        if (e.folder || fnmatch(pattern, e.name.c_str(), FNM_CASEFOLD) != 0)
            continue;
        int title = 0, part = 0;
        if (!ReadTitlePart(TitleOf(e.name), &title, &part) || title == 0 || part == 0)
            continue;
        struct stat st {};
        // A file whose status cannot be read is left out of both the list and the sum, so the two
        // agree.
        if (stat(e.path.c_str(), &st) != 0)
            continue;
        m_parts.push_back(e.path);
        m_size += static_cast<uint64_t>(st.st_size);
    }
}

HBITMAP CExplorerV3DVDScannerElement::GetThumbnail() {
    // Starts as null because GetThumbImage writes it only when a picture was decoded. The bitmap
    // returned is the caller's to delete.
    HBITMAP image = nullptr;
    if (!m_thumbnails || FAILED(m_thumbnails->GetThumbImage(m_thumbnailIndex, &image)))
        return nullptr;
    return image;
}

// The new source gets its reference before the old one is released; in the other order, attaching
// the same source again could destroy it. A null source detaches the present one and returns
// FALSE.
BOOL CExplorerV3DVDScannerElement::AttachThumbnailSource(IWoxAVCHDThumbnail* source, int index) {
    if (source)
        source->AddRef();
    if (m_thumbnails)
        m_thumbnails->Release();
    m_thumbnails = source;
    m_thumbnailIndex = index;
    return source ? TRUE : FALSE;
}

BOOL CExplorerV3DVDScannerElement::GetFileSize(uint64_t* size) {
    *size = m_size;
    return IsFile();
}

BOOL CExplorerV3DVDScannerElement::GetFullPath(std::string* path) {
    *path = m_path;
    return TRUE;
}

BOOL CExplorerV3DVDScannerElement::GetLastWriteTime(FILETIME* time) {
    *time = m_modified;
    return m_statusRead ? TRUE : FALSE;
}

BOOL CExplorerV3DVDScannerElement::GetDescription(std::string* text) {
    *text = GetVolumeLabel(m_path);
    return text->empty() ? FALSE : TRUE;
}

// ---- the scanner --------------------------------------------------------------------------------

CExplorerV3DVDScanner::~CExplorerV3DVDScanner() { ClearElements(); }

void CExplorerV3DVDScanner::ClearElements() {
    // Deletes just the elements not yet handed out; those returned by Next have left the vector
    // and belong to the caller.
    for (CExplorerV3DVDScannerElement* e : m_elements)
        delete e;
    m_elements.clear();
}

IScannerResult* CExplorerV3DVDScanner::First() {
    // The open steps return at once when elements are present, so without this a second First
    // would go on with the rest of the old list.
    ClearElements();
    if (!Open(m_path) || m_elements.empty())
        return nullptr;
    // Can still be null when elements exist, namely when none of them is listed.
    return Next();
}

IScannerResult* CExplorerV3DVDScanner::Next() {
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        if ((*it)->Listed()) {
            // The pointer is saved first, because erase makes the iterator invalid. Unlisted
            // elements stay behind until ClearElements.
            CExplorerV3DVDScannerElement* e = *it;
            m_elements.erase(it);
            return e;
        }
    }
    return nullptr;
}

BOOL CExplorerV3DVDScanner::Open(const std::string& path) {
    std::string folder;
    switch (ClassifyDiscFolder(path, &folder)) {
    case kDvdVideo:
    case kDvdWithOtherContent:
        return OpenDvd(folder) ? TRUE : FALSE;
    case kAvchd:
        return OpenAvchd(folder) ? TRUE : FALSE;
    case kCamcorder:
        return OpenCamcorderXml(folder) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

void CExplorerV3DVDScanner::Append(const std::string& path, int kind) {
    auto* element = new (std::nothrow) CExplorerV3DVDScannerElement(path, kind);
    if (element)
        m_elements.push_back(element);
}

// The layout's folder was found by the bounded search of ClassifyDiscFolder; the open steps only
// read that folder.
bool CExplorerV3DVDScanner::OpenDvd(const std::string& folder) {
    if (!m_elements.empty())
        return true;
    for (const FolderEntry& e : ListFolder(folder))
        if (!e.link && IsTitleVob(e))
            Append(e.path, CExplorerV3DVDScannerElement::kDvdTitle);
    return !m_elements.empty();
}

bool CExplorerV3DVDScanner::OpenAvchd(const std::string& folder) {
    if (!m_elements.empty())
        return true;
    // Without a disc root set beforehand, the scanned path itself is given to the thumbnail
    // library.
    if (m_discRoot.empty())
        m_discRoot = m_path;
    // The step's own reference to the thumbnails; the elements keep theirs.
    struct Releasing {
        IWoxAVCHDThumbnail* p = nullptr;
        ~Releasing() {
            if (p)
                p->Release();
        }
    } thumbnails;
    bool thumbnailsTried = false;
    int nextThumbnail = 0;
    for (const FolderEntry& e : ListFolder(folder)) {
        if (e.link || !IsClip(e))
            continue;
        auto* element = new (std::nothrow) CExplorerV3DVDScannerElement(e.path, CExplorerV3DVDScannerElement::kAvchdClip);
        if (!element)
            continue;
        // The thumbnails of the disc, one per clip in the STREAM folder's order.
        if (!thumbnailsTried) {
            // Tried once, at the first clip: a folder without clips does not load the library, and
            // a failure is not repeated for each further clip.
            thumbnailsTried = true;
            thumbnails.p = new (std::nothrow) CAVCHDThumbnail(m_discRoot);
            if (thumbnails.p)
                thumbnails.p->AddRef();
            int count = 0;
            if (thumbnails.p && (FAILED(thumbnails.p->GetThumbCount(&count)) || count == 0)) {
                // This was the only reference, so the source is deleted at once, and the clips are
                // then listed without pictures.
                thumbnails.p->Release();
                thumbnails.p = nullptr;
            }
        }
        // Indexes count up from 0 with the clips. Three clips bring the count to 4; when the guard
        // leaves, 3 remain, one for each element.
        if (thumbnails.p)
            element->AttachThumbnailSource(thumbnails.p, nextThumbnail++);
        m_elements.push_back(element);
    }
    return !m_elements.empty();
}

bool CExplorerV3DVDScanner::OpenCamcorderXml(const std::string& folder) {
    if (!m_elements.empty())
        return true;
    // The clips come from the profile file, not from the folder listing, and its name is matched
    // in either case.
    for (const FolderEntry& e : ListFolder(folder))
        if (!e.folder && !e.link && EqualsNoCase(e.name, "MEDIAPRO.XML"))
            for (const std::string& clip : discfolders::ReadMediaProfileClips(e.path))
                Append(clip, CExplorerV3DVDScannerElement::kCamcorderClip);
    return !m_elements.empty();
}
