// The files of an export: the list of written files of a writer that splits its output itself,
// the numbered names of split files, and the small file, folder and registry helpers of the
// export code.
#pragma once

#include "Formate/ExportInterfaces.h"

#include <string>
#include <utility>
#include <vector>

// The shared part of a splitting writer: the written files and the split size. The derived
// writer implements SplitFile and the reference counting.
class CExportFileSplitter : public IWOXExportFileSplitter {
public:
    CExportFileSplitter() = default;
    virtual ~CExportFileSplitter() = default;
    STDMETHODIMP SetSplitSize(uint64_t size, uint32_t flag) override;
    STDMETHODIMP ClearFiles() override;
    STDMETHODIMP GetSplitSize(uint64_t* size) override;
    STDMETHODIMP GetFileCount(uint32_t* count) override;
    // Copies at most *length - 1 characters and terminates; S_FALSE when the name was cut. With no
    // buffer *length receives the name's length plus 1.
    STDMETHODIMP GetFileInfo(int32_t index, uint64_t* value, char* buffer, uint32_t* length) override;
    HRESULT AddFile(const char* name, const uint64_t* value);

protected:
    std::vector<std::pair<std::string, uint64_t>> m_files;
    uint64_t m_splitSize = 0;
    uint32_t m_splitFlag = 0;
};

// The next numbered name of path ("film.mpg" -> "film_001.mpg", "film_001.mpg" -> "film_002.mpg")
// that does not exist; with replaceExisting (the user agreed to overwrite) the next numbered name
// is taken even when it exists and is deleted. path holds 260 characters. 0 or E_FAIL.
HRESULT MakeNextNumberedFileName(char* path, bool replaceExisting);
// The first free name "base_%03d.ext" of path with a number from first to last; path stays and
// E_FAIL when all exist or the name does not fit.
HRESULT MakeUniqueNumberedPath(char* path, int first, int last);
// The first free name "base_000.ext" .. "base_999.ext" of path; E_FAIL when all exist.
HRESULT MakeNumberedFileName(char* path);

bool IsFolder(const char* path);
bool FileExists(const char* path);
bool DeleteFileIfGiven(const char* path);
// Creates every missing folder level of the path's folder; false for a null or empty path or
// when a level cannot be made.
bool CreateMissingFolders(const char* path);
// Deletes subKey of root with everything below it. E_INVALIDARG for a null root or an empty
// sub key, E_FAIL when it does not exist or a step fails.
HRESULT DeleteRegistryTree(HKEY root, const char* subKey);
