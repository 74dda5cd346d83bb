/*
 * Classifies a media file through the import controller's type query and records whether it counts
 * as surround. GetFromFile uses the remembered answer of GetIFITypeAndInfo and lets the caller's
 * options overrule the channel count. GetFromFileUncached asks again instead. The Is...TypeId
 * functions sort the resulting ids into audio, picture and video.
 */
#include "project/FileType.h"

#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "project/MediaTypeDetection.h"

#include <cstring>

CFileType::CFileType() : m_Type(-1), m_Surround(0) {
    std::memset(m_Info, 0, sizeof(m_Info));
}

CFileType::CFileType(const char* path) : CFileType() {
    GetFromFile(path, nullptr);
}

CFileType::~CFileType() = default;

int CFileType::GetFromFile(const char* path, const TImportOptions* options) {
    m_Type = GetIFITypeAndInfo(path, __FILE__, __LINE__, m_Info);
    // Either option bit settles the surround question without a channel query. With both set,
    // FILETYPE_OPT_NOT_SURROUND wins and the result is 0.
    if (options && (options->io_Flags & (FILETYPE_OPT_NOT_SURROUND | FILETYPE_OPT_SURROUND))) {
        m_Surround = (options->io_Flags & FILETYPE_OPT_NOT_SURROUND) ? 0 : 1;
        return 0;
    }
    if (m_Type == 0 || m_Type == -1 || m_Type == -2 || m_Type == -3)
        return 0;
    // Asked with logging off, because a count of 0 gets its own warning below.
    const int32_t channels = GetIFIModeChannels(path, 0);
    if (channels >= 3) {
        m_Surround = 1;
    } else if (channels == 0) {
        TraceLog("%s(%ld) CFileType::GetFromFile WARNING: can't GetIFIMode in order to decide if \"%s\" is a "
                 "surrround file or not\n",
                 __FILE__, __LINE__, static_cast<const char*>(GetFileNameString(path)));
    }
    return 0;
}

int32_t CFileType::GetFromFileUncached(const char* path, DWORD* info) {
    // The record goes in as well as out: it names the filter after which the controller continues.
    // With a null info that is m_Info, as an earlier GetFromFile left it.
    const int32_t type = GetIFIType(path, __FILE__, __LINE__, info ? info : m_Info, IFI_FLAG_NO_MEMORY);
    if (type == 0)
        return 0;
    m_Type = type;
    if (GetIFIModeChannels(path, 1) > 2)
        m_Surround = 1;
    return type;
}

bool IsAudioTypeId(int32_t id) {
    switch (id) {
    case 40:
    case 43:
    case 48:
    case 49:
    case 50:
    case 105:
    case 117:
    case 124:
    case 125:
        return true;
    default:
        return false;
    }
}

bool CFileType::IsAudioType() const {
    return IsAudioTypeId(m_Type);
}

bool IsPictureTypeId(int32_t id) {
    return id == 51;
}

bool IsVideoTypeId(int32_t id) {
    return id == 45;
}
