/*
 * Keeps a list of file names, each with a 64-bit value, next to a split size that is only stored
 * here, and offers helpers for numbered names, folders, files and registry keys. The numbering
 * functions split the path, probe one candidate after another on the disk and write the first
 * usable one back into the caller's buffer, which must hold MAX_PATH characters. They don't create
 * the file, so a caller has to do so before asking again or it may get the same name. On failure
 * the buffer stays unchanged.
 */
#include "Formate/ExportFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Folder (with its separator), base name and extension (with its point) of a path.
void SplitName(const std::string& path, std::string* folder, std::string* base, std::string* ext) {
    // "out/plan.pru" splits into "out/", "plan" and ".pru"; joined again, the three parts give the
    // input.
    size_t slash = std::string::npos;
    for (size_t i = path.size(); i-- > 0;)
        if (IsSeparator(path[i])) {
            slash = i;
            break;
        }
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    *folder = path.substr(0, nameStart);
    const std::string name = path.substr(nameStart);
    const size_t dot = name.rfind('.');
    // A leading dot starts the name, not an extension: ".pru" is all base.
    if (dot == std::string::npos || dot == 0) {
        *base = name;
        ext->clear();
    } else {
        *base = name.substr(0, dot);
        *ext = name.substr(dot);
    }
}

// True for folders as well as files; a path that stat() can't reach for whatever reason counts as
// absent.
bool PathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

STDMETHODIMP CExportFileSplitter::SetSplitSize(uint64_t size, uint32_t flag) {
    m_splitSize = size;
    m_splitFlag = flag;
    return S_OK;
}

STDMETHODIMP CExportFileSplitter::ClearFiles() {
    m_files.clear();
    return S_OK;
}

STDMETHODIMP CExportFileSplitter::GetSplitSize(uint64_t* size) {
    if (!size)
        return E_POINTER;
    *size = m_splitSize;
    return S_OK;
}

STDMETHODIMP CExportFileSplitter::GetFileCount(uint32_t* count) {
    if (!count)
        return E_POINTER;
    *count = static_cast<uint32_t>(m_files.size());
    return S_OK;
}

// Meant for two calls: without a buffer, length receives the size needed including the zero; with
// one, length is the capacity and stays unchanged. "a.pru" needs 6; a capacity of 4 yields "a.p"
// and S_FALSE.
STDMETHODIMP CExportFileSplitter::GetFileInfo(int32_t index, uint64_t* value, char* buffer,
                                              uint32_t* length) {
    if (index < 0 || static_cast<size_t>(index) >= m_files.size())
        return E_INVALIDARG;
    const auto& entry = m_files[static_cast<size_t>(index)];
    if (value)
        *value = entry.second;
    if (!length)
        return S_OK;
    if (!buffer) {
        *length = static_cast<uint32_t>(entry.first.size() + 1);
        return S_OK;
    }
    // Must come before the subtraction below, which would wrap around for a capacity of 0.
    if (*length == 0)
        return S_FALSE;
    const size_t n = std::min<size_t>(entry.first.size(), *length - 1);
    std::memcpy(buffer, entry.first.data(), n);
    buffer[n] = 0;
    return n < entry.first.size() ? S_FALSE : S_OK;
}

// A missing value is stored as 0, and a name added twice is listed twice.
HRESULT CExportFileSplitter::AddFile(const char* name, const uint64_t* value) {
    if (!name)
        return E_POINTER;
    if (!*name)
        return E_INVALIDARG;
    m_files.emplace_back(name, value ? *value : 0);
    return S_OK;
}

// The first name folder + base + "_%03d" + ext, numbers first to last, that does not exist (an
// existing one is deleted and taken with replaceExisting) into path; E_FAIL when none is free.
static HRESULT FirstFreeNumberedName(char* path, const std::string& folder, const std::string& base,
                                     const std::string& ext, int first, int last, bool replaceExisting) {
    for (int k = first; k <= last; ++k) {
        char number[16];
        std::snprintf(number, sizeof number, "_%.3d", k);
        const std::string candidate = folder + base + number + ext;
        // Higher numbers never give a shorter name, so there is no point in going on.
        if (candidate.size() >= MAX_PATH)
            return E_FAIL;
        // An existing file of that name is replaced only when the user agreed to overwrite;
        // otherwise the next number is tried, so unrelated files stay.
        if (PathExists(candidate) && !(replaceExisting && ::unlink(candidate.c_str()) == 0))
            continue;
        std::memcpy(path, candidate.c_str(), candidate.size() + 1);
        return S_OK;
    }
    return E_FAIL;
}

HRESULT MakeUniqueNumberedPath(char* path, int first, int last) {
    if (!path)
        return E_FAIL;
    std::string folder, base, ext;
    SplitName(path, &folder, &base, &ext);
    return FirstFreeNumberedName(path, folder, base, ext, first, last, false);
}

HRESULT MakeNextNumberedFileName(char* path, bool replaceExisting) {
    if (!path)
        return E_FAIL;
    std::string folder, base, ext;
    SplitName(path, &folder, &base, &ext);
    int n = 0;
    // Only an underscore and three digits after at least one other character count as a number:
    // "plan_007" goes on with "plan_008", "plan" starts at "plan_001", and "_007" becomes
    // "_007_001".
    if (base.size() > 4 && base[base.size() - 4] == '_' &&
        std::isdigit(static_cast<unsigned char>(base[base.size() - 3])) &&
        std::isdigit(static_cast<unsigned char>(base[base.size() - 2])) &&
        std::isdigit(static_cast<unsigned char>(base[base.size() - 1]))) {
        // Has to be read before the base is shortened. atoi works in decimal, so "010" is 10.
        n = std::atoi(base.c_str() + base.size() - 3);
        base.resize(base.size() - 4);
    }
    return FirstFreeNumberedName(path, folder, base, ext, n + 1, 1000, replaceExisting);
}

// Numbers from 000 without an underscore: "out/plan.pru" becomes "out/plan000.pru". Digits already
// there are not recognised, so pass the plain name each time.
HRESULT MakeNumberedFileName(char* path) {
    if (!path)
        return E_FAIL;
    std::string folder, base, ext;
    SplitName(path, &folder, &base, &ext);
    for (int k = 0; k <= 999; ++k) {
        char number[16];
        std::snprintf(number, sizeof number, "%.3d", k);
        const std::string candidate = folder + base + number + ext;
        if (candidate.size() >= MAX_PATH)
            return E_FAIL;
        if (!PathExists(candidate)) {
            std::memcpy(path, candidate.c_str(), candidate.size() + 1);
            return S_OK;
        }
    }
    return E_FAIL;
}

bool IsFolder(const char* path) {
    if (!path)
        return false;
    std::string p(path, strnlen(path, MAX_PATH));
    // One trailing separator is dropped, but not from "/" itself, which would leave nothing to
    // look up.
    if (p.size() > 1 && IsSeparator(p.back()))
        p.pop_back();
    struct stat st {};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const char* path) {
    return path && PathExists(path);
}

// Also false when there is no such file, so CExportFileDlgHelper::DeleteFile asks FileExists
// first.
bool DeleteFileIfGiven(const char* path) {
    return path && ::unlink(path) == 0;
}

// Only the part up to the last separator is created; what follows is taken for a file name.
// Folders made before a failure remain.
bool CreateMissingFolders(const char* path) {
    if (!path || !*path)
        return false;
    std::string folder, base, ext;
    SplitName(path, &folder, &base, &ext);
    if (folder.empty() || IsFolder(folder.c_str()))
        return true;
    // Goes from the outside in, as mkdir makes one level at a time: "out/a/b.pru" makes "out",
    // then "out/a". Starting at 1 skips the root separator, whose level would be empty.
    for (size_t i = 1; i < folder.size(); ++i) {
        if (!IsSeparator(folder[i]))
            continue;
        const std::string level = folder.substr(0, i);
        // EEXIST is tolerated because the folder may have appeared since the test; the final
        // IsFolder decides.
        if (!IsFolder(level.c_str()) && ::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return IsFolder(folder.c_str());
}

namespace {

// Deletes depth first, because RegDeleteKeyA refuses a key that still has subkeys. An error stops
// the walk, and what was deleted by then stays deleted.
LONG DeleteKeyTree(HKEY parent, const char* subKey) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(parent, subKey, 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS)
        return rc;
    for (;;) {
        char name[256];
        DWORD size = sizeof name;
        // The index stays 0 because each round deletes the subkey it found and the next one moves
        // up; counting on would skip some.
        rc = RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS || (rc = DeleteKeyTree(key, name)) != ERROR_SUCCESS) {
            RegCloseKey(key);
            return rc;
        }
    }
    RegCloseKey(key);
    return RegDeleteKeyA(parent, subKey);
}

} // namespace

HRESULT DeleteRegistryTree(HKEY root, const char* subKey) {
    // An empty name must not get through: it would open root itself, and the walk would delete
    // everything below it.
    if (!root || !subKey || !*subKey)
        return E_INVALIDARG;
    return DeleteKeyTree(root, subKey) == ERROR_SUCCESS ? S_OK : E_FAIL;
}
