// The album list: classifying, collecting and grouping the items the client fetches, and the
// album and tag interfaces through which it reads them.
#include "online/OrvelOxu.h"

#include "core/TextHelpers.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/MediaTypeDetection.h"

#include <windows.h>
#include "win32/fileapi.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Gives the extension in lower case with its dot, or an empty string when the file name has none.
// The later of the two separators marks where the name starts, so a dot in a folder name is not
// taken for an extension: "a.b/Clip.MP4" gives ".mp4" and "a.b/clip" gives "".
std::string LowerExtension(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    const char* name = std::max(slash ? slash + 1 : path, back ? back + 1 : path);
    const char* dot = std::strrchr(name, '.');
    std::string ext = dot ? dot : "";
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string FileNameOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    return std::max(slash ? slash + 1 : path, back ? back + 1 : path);
}

// Cuts at the last dot only: "Trip.v2.mvd" becomes "Trip.v2", and a name without a dot is returned
// whole.
std::string TitleOf(const char* name) {
    std::string title = FileNameOf(name);
    const size_t dot = title.rfind('.');
    return dot == std::string::npos ? title : title.substr(0, dot);
}

// The folder that directly holds the file: "C:\Media\Trip\a.jpg" gives "Trip", and "Trip/a.jpg"
// gives the same. A path without a separator gives an empty string, which AddItem takes as the
// sign to use its last fallback.
std::string LastFolderName(const char* path) {
    std::string text(path);
    const size_t end = text.find_last_of("/\\");
    if (end == std::string::npos)
        return {};
    text.resize(end);
    const size_t start = text.find_last_of("/\\");
    return start == std::string::npos ? text : text.substr(start + 1);
}

// Null and empty paths are turned down before stat sees them, and a folder does not count as a
// file.
bool FileExists(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

constexpr int32_t kProjectImportType = 100;

bool IsProjectExtension(const std::string& ext) {
    return ext == ".mvd" || ext == ".kvor";
}

} // namespace

// The extension settles MP3, WMV and WMA before the import detection is asked, so for these, for a
// missing path and for project files the flag stays false. The video argument matters for project
// files alone, where it picks between the video and the audio project type.
int32_t ClassifyFile(const char* path, bool* flag, bool video) {
    if (flag)
        *flag = false;
    if (!path || !*path)
        return kOxuTypeNone;
    const std::string ext = LowerExtension(path);
    if (ext == ".mp3")
        return kOxuTypeMp3;
    if (ext == ".wmv")
        return kOxuTypeWmv;
    if (ext == ".wma")
        return kOxuTypeWma;
    DWORD info[4] = {};
    const int32_t importType = GetIFITypeAndInfo(path, __FILE__, __LINE__, info);
    if (importType == kProjectImportType || IsProjectExtension(ext))
        return video ? kOxuTypeProjectVideo : kOxuTypeProjectAudio;
    // The flag is set ahead of the DP4, FLV and MP4 tests, so those types are returned with it
    // filled in. Moving it below them would leave it false for all three.
    if (flag)
        *flag = HasImportPropertyBit3(info[0], info[1], info[2], info[3]) != 0;
    if (ext == ".dp4")
        return kOxuTypeDp4;
    if (ext == ".flv")
        return kOxuTypeFlv;
    if (ext == ".mp4")
        return kOxuTypeMp4;
    switch (importType) {
    case 51:
        return kOxuTypePicture;
    case 45:
        return kOxuTypeVideo45;
    case 40:
    case 43:
    case 48:
    case 49:
    case 50:
    case 105:
    case 117:
    case 124:
    case 125:
        return kOxuTypeAudio;
    default:
        return kOxuTypeNone;
    }
}

bool IsOxuPictureType(int32_t type) {
    return type == kOxuTypePicture;
}

// Withholding projects is how callers ask for real media files only: with false, a movie's project
// file counts as neither sound nor video.
bool IsOxuAudioType(int32_t type, bool withProjects) {
    return type == kOxuTypeMp3 || type == kOxuTypeAudio || (withProjects && type == kOxuTypeProjectAudio);
}

bool IsOxuVideoType(int32_t type, bool withProjects) {
    if (type == kOxuTypeWmv || type == kOxuTypeVideo45)
        return true;
    if (type == kOxuTypeProjectVideo)
        return withProjects;
    // The extra formats this program offers: MP4 with both flag bits, never FLV.
    return type == kOxuTypeMp4;
}

// With bits given, the type's category is merged into the value found there and the merged value
// is returned; without it the plain category is. The range test over 1 to 11 stands last so that
// it takes only types that no earlier branch has named.
int32_t CategoryOfType(int32_t type, int32_t* bits) {
    int32_t value = 0;
    if (type == kOxuTypePicture)
        value = kOxuCategoryPictures;
    else if (type == kOxuTypeMp3 || type == kOxuTypeProjectAudio || type == kOxuTypeAudio)
        value = kOxuCategoryAudio;
    else if (type == kOxuTypeWma)
        value = 0;
    else if (type == kOxuTypeDp4)
        value = kOxuCategoryDisc;
    else if (type >= 1 && type <= 11)
        value = kOxuCategoryVideo;
    if (bits) {
        // A value of 0 takes over the new category, 16 and 32 stay as they are whatever is added,
        // and any other value that differs from the new one turns into kOxuCategoryMixed.
        if (*bits == 0)
            *bits = value;
        else if (*bits == 16 || *bits == 32) {
        } else if (*bits != value)
            *bits = kOxuCategoryMixed;
        return *bits;
    }
    return value;
}

// Serves the usual pair of calls: one with a null buffer to learn the length, one with the buffer
// to fetch the data. For the text "a.jpg" the first call reports 6, as callers pass the length
// with the closing zero. A buffer that is too small stays untouched, and size then holds the
// length needed; after a successful copy it holds the bytes written.
HRESULT CopyBySizeProtocol(const void* value, int32_t length, void* buffer, int32_t* size) {
    if (!size)
        return E_POINTER;
    if (!buffer) {
        *size = length;
        return S_OK;
    }
    if (*size < length) {
        *size = length;
        return OXU_E_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, value, static_cast<size_t>(length));
    *size = length;
    return S_OK;
}

// A null path becomes an empty one, which AddItem refuses.
bool COrvelOxu::AddFile(const char* path, bool video, int32_t mode) {
    TItemEntry entry;
    entry.path = path ? path : "";
    return AddItem(entry, video, mode);
}

// Expects the item to be in m_Items already and files its index under an album. Albums hold
// indexes rather than pointers, so they stay right when m_Items grows.
void COrvelOxu::AppendToAlbum(int32_t index, bool combineCategories) {
    _TExtPicInfo& added = m_Items[static_cast<size_t>(index)];
    bool matched = false;
    for (auto& album : m_Albums) {
        // The first member speaks for the whole album, since members share its name apart from
        // upper and lower case: "Trip" and "TRIP" end up together.
        if (album.empty() ||
            m_Items[static_cast<size_t>(album.front())].strAlbum.CompareNoCase(added.strAlbum) != 0)
            continue;
        album.push_back(index);
        matched = true;
        if (combineCategories)
            for (int32_t member : album) {
                // Each member's own category is merged with the type of the new item. The new item
                // is in the list by now too, but it already carries that category and so does not
                // change.
                _TExtPicInfo& item = m_Items[static_cast<size_t>(member)];
                CategoryOfType(added.nType, &item.nCategory);
            }
        break;
    }
    if (!matched)
        m_Albums.push_back({index});
}

bool COrvelOxu::AddItem(const TItemEntry& entry, bool video, int32_t) {
    _TExtPicInfo item;
    item.pProject = entry.project;
    item.pObject = entry.object;
    item.strSourcePath = entry.path;
    item.bEdited = entry.edited;
    item.strFile = entry.path;
    // The refusals come before anything is stored, so a false result leaves m_Items and m_Albums
    // as they were.
    if (item.strFile.IsEmpty())
        return false;
    bool flag = false;
    item.nType = ClassifyFile(item.strFile, &flag, video);
    if (item.nType == kOxuTypeNone)
        return false;
    if (IsOxuPictureType(item.nType)) {
        // A picture may have a companion file beside it with the same name and the extension .jpx:
        // "photo.jpg" looks for "photo.jpx". The slash test keeps a dot in a folder name from
        // cutting the path, so "a.b/photo" looks for "a.b/photo.jpx". GetItemProperty later reads
        // the picture's comment from this file.
        std::string companion(item.strFile);
        const size_t dot = companion.rfind('.');
        const size_t slash = companion.find_last_of("/\\");
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            companion.resize(dot);
        companion += ".jpx";
        if (FileExists(companion.c_str()))
            item.strCompanion = companion.c_str();
    }
    item.strTitle = FileNameOf(item.strFile).c_str();
    std::string album;
    // The album name is looked for in three steps: the file title of the item's project, or of the
    // current arrangement when the item has none; then the folder of the file; then a resource
    // text. Files added under one named movie therefore share an album even when they come from
    // different folders.
    const ProjektInfo* arrangement = item.pProject ? item.pProject : GetCurrentArrangement();
    if (arrangement && arrangement->pi_FileName[0])
        album = TitleOf(arrangement->pi_FileName);
    if (album.empty())
        album = LastFolderName(item.strFile);
    if (album.empty())
        // The fallback for every kind: the pictures' name (the audio and video names have no text).
        album = LoadResString(3837);
    item.strAlbum = album.c_str();
    item.nCategory = CategoryOfType(item.nType, nullptr);
    m_Items.push_back(item);
    // The index is taken after the push, when the new item is the last one.
    AppendToAlbum(static_cast<int32_t>(m_Items.size() - 1), true);
    return true;
}

// Unlike AddItem, this takes the album name from the disc project and gives every item the disc
// category whatever its type is.
bool COrvelOxu::AddDiscProjectFile(ProjektInfo* project, const char* path, const char* discProjectName) {
    if (!path || !*path || !discProjectName || !*discProjectName)
        return false;
    _TExtPicInfo item;
    item.pProject = project;
    item.strSourcePath = path;
    item.strFile = path;
    bool flag = false;
    item.nType = ClassifyFile(path, &flag, true);
    if (item.nType == kOxuTypeNone)
        return false;
    item.strTitle = FileNameOf(path).c_str();
    item.strAlbum = TitleOf(discProjectName).c_str();
    item.nCategory = kOxuCategoryDisc;
    m_Items.push_back(item);
    // Merging is turned off here, because it would let the types of later files change the disc
    // category of the earlier ones.
    AppendToAlbum(static_cast<int32_t>(m_Items.size() - 1), false);
    return true;
}

// The common range check for the readers below: both numbers come from the caller, and null stands
// for an album or item that does not exist.
const COrvelOxu::_TExtPicInfo* COrvelOxu::Item(int32_t album, int32_t item) const {
    if (album < 0 || album >= AlbumCount())
        return nullptr;
    const auto& members = m_Albums[static_cast<size_t>(album)];
    if (item < 0 || item >= static_cast<int32_t>(members.size()))
        return nullptr;
    return &m_Items[static_cast<size_t>(members[static_cast<size_t>(item)])];
}

// Dropping const is legitimate because this method itself runs on an object that may be changed.
COrvelOxu::_TExtPicInfo* COrvelOxu::ItemAt(int32_t album, int32_t item) {
    return const_cast<_TExtPicInfo*>(Item(album, item));
}

HRESULT COrvelOxu::GetAlbumCount(int32_t* count) {
    if (!count)
        return E_POINTER;
    *count = AlbumCount();
    return S_OK;
}

HRESULT COrvelOxu::GetAlbumName(int32_t album, char* buffer, int32_t* size) {
    // AppendToAlbum starts each album with a member, so asking for item 0 also checks the album
    // number.
    const _TExtPicInfo* first = Item(album, 0);
    if (!first)
        return E_INVALIDARG;
    return CopyBySizeProtocol(static_cast<const char*>(first->strAlbum), first->strAlbum.GetLength() + 1,
                              buffer, size);
}

HRESULT COrvelOxu::GetItemCount(int32_t album, int32_t* count) {
    if (album < 0 || album >= AlbumCount())
        return E_INVALIDARG;
    if (!count)
        return E_POINTER;
    *count = static_cast<int32_t>(m_Albums[static_cast<size_t>(album)].size());
    return S_OK;
}

// Each kind delivers its value through CopyBySizeProtocol, so a caller can ask for the length
// first with a null buffer. Kinds not listed, and kinds that do not suit the item's type, give
// E_FAIL, while a bad album or item number gives E_INVALIDARG.
HRESULT COrvelOxu::GetItemProperty(int32_t album, int32_t item, int32_t kind, void* buffer, int32_t* size) {
    _TExtPicInfo* info = ItemAt(album, item);
    if (!info)
        return E_INVALIDARG;
    auto text = [&](const CString& value) {
        return CopyBySizeProtocol(static_cast<const char*>(value), value.GetLength() + 1, buffer, size);
    };
    struct stat st {};
    switch (kind) {
    case 0:
    case 6:
        return text(info->strTitle);
    case 1:
        return text(info->strFile);
    case 2: {
        // The added constant is the number of seconds between the start of Windows file time and
        // the start of Unix time, so a file stamped with Unix time 0 yields 116444736000000000.
        if (stat(info->strFile, &st) != 0)
            return E_FAIL;
        // 100 ns steps since 1601.
        const uint64_t stamp = (static_cast<uint64_t>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
                               static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
        return CopyBySizeProtocol(&stamp, 8, buffer, size);
    }
    case 3: {
        if (stat(info->strFile, &st) != 0)
            return E_FAIL;
        const uint64_t bytes = static_cast<uint64_t>(st.st_size);
        return CopyBySizeProtocol(&bytes, 8, buffer, size);
    }
    case 5: {
        if (info->nType != kOxuTypePicture)
            return E_FAIL;
        TOXUExportResult probe{};
        if (FAILED(GetItemFileInfo(*info, &probe, false)))
            return E_FAIL;
        // Only the header is delivered, without pixels. The image size counts rows filled up to
        // four bytes: a width of 5 needs 15 bytes, rounded up to 16, so a height of 4 gives 64.
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = probe.part.nWidth;
        header.biHeight = probe.part.nHeight;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biSizeImage = static_cast<DWORD>(((probe.part.nWidth * 3 + 3) & ~3) * probe.part.nHeight);
        return CopyBySizeProtocol(&header, sizeof header, buffer, size);
    }
    case 7: {
        if (info->nType != kOxuTypePicture || info->strCompanion.IsEmpty())
            return E_FAIL;
        char comment[1025] = {};
        GetPrivateProfileStringA("Description", "Comment", "", comment, sizeof comment, info->strCompanion);
        // An absent comment and an empty one both end here as E_FAIL, since the default text is
        // empty.
        if (!comment[0])
            return E_FAIL;
        return CopyBySizeProtocol(comment, static_cast<int32_t>(std::strlen(comment)) + 1, buffer, size);
    }
    case 8:
        return CopyBySizeProtocol(&info->nType, 4, buffer, size);
    case 9: {
        if (!IsOxuVideoType(info->nType, false) && !IsOxuAudioType(info->nType, false))
            return E_FAIL;
        // The media block: the size known from the item; the rest stays 0 for a plain file.
        uint8_t block[44] = {};
        // The fields are copied to fixed offsets, so the layout does not depend on how a compiler
        // would pad a struct. Bytes 16 to 23 and 32 to 35 are not written and stay 0.
        std::memcpy(block, &info->nDuration, 8);
        std::memcpy(block + 8, &info->nWidth, 4);
        std::memcpy(block + 12, &info->nHeight, 4);
        std::memcpy(block + 24, &info->nSampleRate, 4);
        std::memcpy(block + 28, &info->nFrameRate, 4);
        std::memcpy(block + 36, &info->dAspect, 8);
        return CopyBySizeProtocol(block, 44, buffer, size);
    }
    default:
        return E_FAIL;
    }
}

HRESULT COrvelOxu::FreeBuffer(void* block) {
    std::free(block);
    return S_OK;
}

namespace {

// The tag record: size, the date text, and the sub-record of ten empty entries.
void FillTagRecord(uint8_t* record, const ProjektInfo* project) {
    // The record must offer at least 12000 bytes. The size takes bytes 0 to 3, the date text has
    // 128 bytes from offset 4, and the sub-record therefore begins at 132 with its own size.
    std::memset(record, 0, 12000);
    const int32_t size = 12000;
    std::memcpy(record, &size, 4);
    if (project) {
        // The date is the day of the call in local time; without a project the text stays empty.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::snprintf(reinterpret_cast<char*>(record + 4), 128, "%04d-%02d-%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday);
    }
    const int32_t sub = 10840;
    std::memcpy(record + 132, &sub, 4);
}

} // namespace

// Here the size comes by value, so a caller is not told how much room it lacks. Kinds 1 and 2 fail
// when the buffer is too small, while kinds 3 and 4 copy as much of their record as fits.
HRESULT COrvelOxu::GetItemTag(int32_t album, int32_t item, int32_t kind, void* buffer, int32_t size) {
    const _TExtPicInfo* info = Item(album, item);
    if (!info || !buffer || size <= 0)
        return E_INVALIDARG;
    switch (kind) {
    case 1: {
        // CopyBySizeProtocol writes to its size argument, so it gets a local copy.
        int32_t inOut = size;
        return CopyBySizeProtocol(static_cast<const char*>(info->strAlbum), info->strAlbum.GetLength() + 1,
                                  buffer, &inOut);
    }
    case 2:
        if (size < 4)
            return OXU_E_BUFFER_TOO_SMALL;
        std::memcpy(buffer, &info->nCategory, 4);
        return S_OK;
    case 3: {
        uint8_t block[1028] = {};
        const int32_t blockSize = 1028;
        std::memcpy(block, &blockSize, 4);
        std::memcpy(buffer, block, static_cast<size_t>(std::min(size, 1028)));
        return S_OK;
    }
    case 4: {
        std::vector<uint8_t> record(12000);
        FillTagRecord(record.data(), info->pProject);
        std::memcpy(buffer, record.data(), static_cast<size_t>(std::min(size, 12000)));
        return S_OK;
    }
    default:
        return E_FAIL;
    }
}

HRESULT COrvelOxu::GetProjectTag(int32_t, void* buffer, int32_t size) {
    if (!buffer || size <= 0)
        return E_INVALIDARG;
    // The disc project's tags come with the disc host's upload; without one there is none.
    return E_FAIL;
}
