/*
 * Keeps the list of preset files for one export type and subtype, and carries settings between
 * such files and an exporter. LoadList fills the folder with shipped presets and scans it into
 * m_entries; the calls that take an index work on that list. A preset file is the exporter's
 * status block byte for byte: Save writes what GetExporterStatusBlock gives, and Load passes the
 * bytes back through SetStatus. Inner failures are thrown as CInfoException and become logged
 * HRESULTs where LoadList, Save, Load and GetDataFromFile catch them. Save needs the folder that
 * LoadList sets.
 */
#include "Formate/ExportPresets.h"

#include "Formate/ExportFileDlgHelper.h"
#include "Formate/ExportFiles.h"
#include "Formate/ShippedPresets.h"
#include "core/Exceptions.h"
#include "core/IniFileReader.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"

#include <commdlg.h>
#include <win32/shellfolders.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace {

const char kLoadPrefix[] = "CExportPresets::Load: ";
const char kGetDataPrefix[] = "CExportPresets::GetData: ";
const char kSavePrefix[] = "CExportPresets::Save: ";
const char kMissing[] = "CExportPresets: preset doesn't exist or cannot be opened (%s)";

[[noreturn]] void Fail(HRESULT hr, const char* info = nullptr) {
    THROW_INFO_EXCEPTION_TEXT(hr, info);
}

[[noreturn]] void FailMissing(const char* name) {
    // Room for a name of MAX_PATH length plus the message around it; snprintf cuts anything
    // longer.
    char text[MAX_PATH + 96];
    std::snprintf(text, sizeof text, kMissing, name);
    Fail(E_FAIL, text);
}

// Logs a caught failure with the prefix; the answer is always a failure code.
HRESULT Caught(const CInfoException& e, const char* prefix) {
    e.Log(1, prefix);
    return e.GetResult();
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Cuts text that is too long and still terminates it, so callers for whom a cut path matters check
// the length beforehand.
void CopyText(char* out, size_t size, const std::string& text) {
    std::snprintf(out, size, "%s", text.c_str());
}

// The exporter's IWOXStatus (one reference) or the failure thrown.
IWOXStatus* StatusOf(IUnknown* exporter) {
    IWOXStatus* status = nullptr;
    const HRESULT hr = exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
    if (FAILED(hr))
        Fail(hr);
    // A success code with no pointer counts as a failure too, so callers can use the result
    // unchecked. They must release it.
    if (!status)
        Fail(E_POINTER);
    return status;
}

// Size of a regular file, or -1.
int64_t SizeOfFile(const char* path) {
    std::error_code ec;
    // The error_code forms keep filesystem exceptions out, which the CInfoException handlers would
    // not catch. An empty file gives 0, so callers test for less than zero.
    if (!std::filesystem::is_regular_file(path, ec))
        return -1;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

// Reads exactly size bytes of path.
bool ReadWhole(const char* path, void* buffer, uint32_t size) {
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    // Size 0 succeeds once the file opens. A longer file would pass as well, since only the first
    // bytes are read; that is why callers compare the file's size first.
    const size_t got = size ? std::fread(buffer, 1, size, f) : 0;
    std::fclose(f);
    return got == size;
}

std::string FileTitle(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    // Cuts at the last dot only: "a.b.pru" gives "a.b", while ".pru" stays whole because its only
    // dot comes first.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string ContentDefaultFolder() {
    // Starts empty, and callers take an empty result to mean that there is no folder.
    char folder[MAX_PATH] = "";
    GetProgramFolderPath(folder, "Default", nullptr, false);
    return folder;
}

} // namespace

// ---- Folder names -------------------------------------------------------------------------------

std::string ExportTypeFolderName(uint32_t type) {
    // Codes are compared whole, not bit by bit: 4 gives "MPEG", but 3 is not in the table and
    // gives "0x3". These names are folders on disk, so changing one cuts off the presets already
    // stored under it.
    static const struct {
        uint32_t type;
        const char* name;
    } kTypes[] = {{1, "Avi"},
                  {2, "Quicktime"},
                  {4, "MPEG"},
                  {8, "DvAvi"},
                  {32, "WindowsMedia"},
                  {256, "Real"},
                  {1024, "Woxv"},
                  {0x8000, "Ogg"},
                  {0x10000, "Gomotion"},
                  {0x20000, "BmpSeries"},
                  {0x40000, "AviRaw"},
                  {0x800000, "Wav"},
                  {0x2000000, "CkMpeg2"},
                  {0x3000000, "Mp3Surround"},
                  {0x4000000, "Still"},
                  {0x7000000, "MPEG4"},
                  {0x9000000, "AnimatedGIF"},
                  {0xB000000, "AviMJPEG"},
                  {0xD000000, "FlashVideo"},
                  {0xE000000, "MPEG4"}};
    for (const auto& t : kTypes)
        if (t.type == type)
            return t.name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", type);
    return text;
}

std::string ExportSubTypeFolderName(uint32_t subType) {
    // Some codes share a name and so share a folder, such as 59 and 65. An empty name means that
    // the type's folder gets no suffix.
    static const struct {
        uint32_t sub;
        const char* name;
    } kSubTypes[] = {{0, ""},         {67, ""},        {27, "DVD"},        {28, "VCD"},     {29, "SVCD"},
                     {31, "MiniDVD"}, {46, "DVDCapt"}, {53, "HD"},         {59, "BMP"},     {65, "BMP"},
                     {60, "JPG"},     {66, "JPG"},     {61, "3GP"},        {62, "3G2"},     {63, "MPEG4"},
                     {64, "Audio"},   {70, "SurroundAV"}, {72, "HDDVD"},   {73, "Blu-ray"}, {80, "Conversion"},
                     {92, "WebDVD"},  {93, "PCShow"},  {109, "EDL"},       {110, "EDL"},    {114, "AVCHD"}};
    for (const auto& s : kSubTypes)
        if (s.sub == subType)
            return s.name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", subType);
    return text;
}

std::string ExportPresetFolderName(uint32_t type, uint32_t subType) {
    const std::string sub = ExportSubTypeFolderName(subType);
    // Type 4 with subtype 27 gives "MPEG-DVD/", and with subtype 0 just "MPEG/". The closing slash
    // matters: LoadList and ScanFiles append file names directly.
    return ExportTypeFolderName(type) + (sub.empty() ? "" : "-") + sub + "/";
}

std::string GetPresetFolder(uint32_t type, uint32_t subType) {
    std::string folder = ContentDefaultFolder();
    if (folder.empty())
        return folder;
    if (!IsSeparator(folder.back()))
        folder += '/';
    return folder + "Presets/" + ExportPresetFolderName(type, subType);
}

bool JoinPresetPath(char* out, size_t size, const char* folder, const char* name) {
    if (!out || !size || !folder || !name)
        return false;
    // Trims separators on both sides of the joint, so "Presets//" and "/a.pru" become
    // "Presets/a.pru".
    size_t end = std::strlen(folder);
    while (end > 0 && IsSeparator(folder[end - 1]))
        --end;
    while (IsSeparator(*name))
        ++name;
    const std::string joined = std::string(folder, end) + "/" + name;
    // The terminator counts: a buffer of 260 takes 259 characters. A longer path is refused rather
    // than cut, and the buffer is left untouched.
    if (joined.size() + 1 > size)
        return false;
    std::memcpy(out, joined.c_str(), joined.size() + 1);
    return true;
}

void InstallShippedPresets(uint32_t type, uint32_t subType) {
    const std::string folder = GetPresetFolder(type, subType);
    if (folder.empty())
        return;
    const std::filesystem::path shipped =
        std::filesystem::path(win32::ProgramDataFolder()) / "Presets" / ExportPresetFolderName(type, subType);
    std::error_code ec;
    // With nothing shipped for this type the preset folder is not created here; LoadList sees to
    // that itself.
    if (!std::filesystem::is_directory(shipped, ec))
        return;
    std::filesystem::create_directories(folder, ec);
    for (const auto& entry : std::filesystem::directory_iterator(shipped, ec)) {
        const std::filesystem::path target = std::filesystem::path(folder) / entry.path().filename();
        // A file that already exists is left alone, so changed presets survive. One that was
        // removed is copied again at the next call. Errors on single files are passed over, as the
        // list can do without them.
        if (entry.is_regular_file(ec) && !std::filesystem::exists(target, ec))
            std::filesystem::copy_file(entry.path(), target, ec);
    }
}

// ---- The list -----------------------------------------------------------------------------------

CExportPresets::CExportPresets() = default;
CExportPresets::~CExportPresets() = default;

void CExportPresets::Clear() {
    m_entries.clear();
    m_type = 0;
    m_subType = 0;
    m_folder.clear();
}

int CExportPresets::GetCount() const {
    return static_cast<int>(m_entries.size());
}

HRESULT CExportPresets::GetEntry(int index, SExportPresetData* out) const {
    if (!out)
        return E_POINTER;
    // Cleared before the index is checked, so a failed call leaves an empty entry and not old
    // data.
    std::memset(out, 0, sizeof *out);
    if (index < 0 || index >= GetCount())
        return E_FAIL;
    const SExportPresetData& e = m_entries[size_t(index)];
    // Delete blanks entries in place; such a slot still counts in GetCount but fails here.
    if (!e.path[0] || !e.name[0])
        return E_FAIL;
    *out = e;
    return S_OK;
}

HRESULT CExportPresets::GetName(int index, std::string* out) const {
    SExportPresetData e;
    const HRESULT hr = GetEntry(index, &e);
    // The string may be null when the caller only wants to know whether the entry is usable.
    if (SUCCEEDED(hr) && out)
        *out = e.name;
    return hr;
}

void CExportPresets::GetFolder(std::string* out) const {
    if (out)
        *out = m_folder;
}

HRESULT CExportPresets::Reserved() {
    return E_FAIL;
}

HRESULT CExportPresets::LoadList(uint32_t type, uint32_t subType, uint32_t flags) {
    // Empties the list first, and the handler below does so again, so a failed load never leaves
    // entries of this or an earlier type behind.
    Clear();
    try {
        if (type == 0)
            Fail(E_FAIL, "no export type");
        m_type = type;
        m_subType = subType;
        // Must come before the scan, or freshly copied presets would be missing from the list.
        InstallShippedPresets(type, subType);
        m_folder = GetPresetFolder(type, subType);
        // The folder name ends in a slash; the added "x" gives the path a last part that stands
        // for a file. Without a usable folder the load still succeeds with an empty list, and Save
        // later refuses to write.
        if (m_folder.empty() || !CreateMissingFolders((m_folder + "x").c_str()))
            m_folder.clear();
        CWOXIniFileReader translation;
        if (!m_folder.empty())
            translation.Load((m_folder + "translation.ini").c_str());
        // With EXPORT_PRESETS_NO_FILES the folder is still set up, so Save works while the list
        // stays empty.
        if (!(flags & EXPORT_PRESETS_NO_FILES)) {
            // Two passes put all "prs" entries ahead of the "pru" ones.
            HRESULT hr = ScanFiles("prs", &translation);
            if (FAILED(hr))
                Fail(hr);
            hr = ScanFiles("pru", &translation);
            if (FAILED(hr))
                Fail(hr);
        }
        m_entries.shrink_to_fit();
        return S_OK;
    } catch (const CInfoException& e) {
        const HRESULT hr = Caught(e, "CExportPresets::LoadList: ");
        Clear();
        return hr;
    }
}

HRESULT CExportPresets::ScanFiles(const char* extension, CWOXIniFileReader* translation) {
    if (!extension || !extension[0])
        return E_FAIL;
    if (m_folder.empty())
        return S_OK;
    // The extension alone, in any case, decides whether a preset counts as a system one, which
    // Delete refuses to remove.
    const bool system = strcasecmp(extension, "prs") == 0;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(m_folder, ec)) {
        const std::string fileName = item.path().filename().string();
        const size_t dot = fileName.find_last_of('.');
        if (dot == std::string::npos || strcasecmp(fileName.c_str() + dot + 1, extension) != 0)
            continue;
        const std::string path = m_folder + fileName;
        // Left out rather than cut, because a shortened path would name another file. The longest
        // path taken is MAX_PATH - 1 characters.
        if (path.size() >= MAX_PATH)
            continue;
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_HIDDEN) ||
            (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        SExportPresetData entry{};
        CopyText(entry.path, sizeof entry.path, path);
        const std::string title = FileTitle(fileName);
        // The file's title is both the key for the translation and its fallback, so a preset
        // without a translation appears under its title. An empty translated name falls back to
        // the title as well.
        char name[MAX_PATH] = "";
        if (translation)
            translation->GetString(title.c_str(), "name", title.c_str(), name, sizeof name);
        CopyText(entry.name, sizeof entry.name, name[0] ? name : title);
        entry.flags = (system ? EXPORT_PRESET_SYSTEM : 0) |
                      ((attributes & FILE_ATTRIBUTE_READONLY) ? EXPORT_PRESET_READONLY : 0);
        // Grows in small steps, an eighth of the list but at least 4 and at most 1024 entries: 100
        // entries make room for 12 more. LoadList trims the rest afterwards.
        if (m_entries.size() == m_entries.capacity())
            m_entries.reserve(m_entries.size() + std::clamp<size_t>(m_entries.size() / 8, 4, 1024));
        m_entries.push_back(entry);
    }
    return S_OK;
}

HRESULT CExportPresets::Apply(int index, IUnknown* exporter, uint32_t flags) {
    if (index < 0 || index >= GetCount())
        return E_FAIL;
    // The list's subtype serves as the exporter flags. A blanked entry has an empty path, which
    // Load reports as a failure.
    return Load(m_entries[size_t(index)].path, exporter, m_subType, flags);
}

HRESULT CExportPresets::Delete(int index) {
    if (index < 0 || index >= GetCount())
        return E_FAIL;
    SExportPresetData& e = m_entries[size_t(index)];
    if (!e.path[0] || (e.flags & (EXPORT_PRESET_SYSTEM | EXPORT_PRESET_READONLY)))
        return E_FAIL;
    const bool removed = DeleteFileIfGiven(e.path);
    // Blanked, not erased, so the other presets keep their indexes until the next LoadList.
    std::memset(&e, 0, sizeof e);
    return removed ? S_OK : E_FAIL;
}

HRESULT CExportPresets::GetPresetData(int index, void* buffer, uint32_t* size, uint32_t flags) {
    if (index < 0 || index >= GetCount())
        return E_FAIL;
    return GetDataFromFile(m_entries[size_t(index)].path, buffer, size, flags);
}

HRESULT CExportPresets::SaveEntry(const SExportPresetData* entry, IUnknown* exporter, uint32_t flags) {
    if (!entry || !entry->path[0])
        return E_FAIL;
    // A working copy, because Save may write the path chosen in the dialog into its argument. It
    // needs MAX_PATH characters for that, and the caller's entry stays as it is.
    char path[MAX_PATH];
    CopyText(path, sizeof path, entry->path);
    return Save(path, exporter, flags);
}

HRESULT CExportPresets::SaveIndex(int index, IUnknown* exporter, uint32_t flags) {
    if (index < 0 || index >= GetCount())
        return E_FAIL;
    return SaveEntry(&m_entries[size_t(index)], exporter, flags);
}

HRESULT CExportPresets::AskSavePath(char* path) {
    if (!path)
        return E_POINTER;
    // An empty path is filled with the preset folder before the dialog opens. The buffer must hold
    // MAX_PATH characters. S_FALSE means that no file was chosen, which Save passes on without
    // logging a failure.
    if (!path[0])
        CopyText(path, MAX_PATH, m_folder);
    const DWORD flags = OFN_NONETWORKBUTTON | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    return CExportFileDlgHelper::BrowseTargetFile(path, "pru", nullptr, 0, flags, true) ? S_OK : S_FALSE;
}

HRESULT CExportPresets::Save(char* path, IUnknown* exporter, uint32_t flags) {
    try {
        if (m_folder.empty())
            Fail(E_FAIL, "no preset folder");
        if (!path)
            Fail(E_POINTER);
        if (!(flags & EXPORT_PRESET_NO_ASK)) {
            const HRESULT asked = AskSavePath(path);
            if (asked == S_FALSE)
                return S_FALSE;
            if (FAILED(asked))
                Fail(asked);
        }
        if (!path[0])
            Fail(E_FAIL, "no path");
        if (!exporter)
            Fail(E_INVALIDARG);
        // An existing file needs EXPORT_PRESET_REPLACE, whether the path came from the caller or
        // from the dialog.
        if (FileExists(path)) {
            if (!(flags & EXPORT_PRESET_REPLACE))
                Fail(E_FAIL, "the preset exists");
            if (!DeleteFileIfGiven(path))
                Fail(E_FAIL, "the old preset cannot be removed");
        }
        std::vector<uint8_t> block;
        const HRESULT hr = GetExporterStatusBlock(exporter, &block, 0);
        if (FAILED(hr)) {
            GlobalLogPrintf(1, "%sstatus query error (0x%X)", kSavePrefix, static_cast<unsigned>(hr));
            Fail(hr);
        }
        FILE* f = std::fopen(path, "wb");
        if (!f)
            Fail(E_FAIL, "the preset cannot be created");
        const bool written = std::fwrite(block.data(), 1, block.size(), f) == block.size();
        // Closing writes out buffered bytes, so a full disk may show only here. Both results are
        // taken before the test, which also closes the file after a short write.
        const bool closed = std::fclose(f) == 0;
        if (!written || !closed)
            Fail(E_FAIL, "the preset cannot be written");
        return S_OK;
    } catch (const CInfoException& e) {
        return Caught(e, kSavePrefix);
    }
}

int CExportPresets::FindMatchingPreset(IUnknown* exporter, uint32_t exporterFlags,
                                       std::initializer_list<const char*> candidates) const {
    // The exporter's present status is compared byte for byte with the files, so any difference in
    // the block means no match. An exporter without a status block matches nothing.
    std::vector<uint8_t> current;
    if (FAILED(GetExporterStatusBlock(exporter, &current, exporterFlags)) || current.empty())
        return -1;
    std::vector<uint8_t> stored(current.size());
    // Candidates are full paths in order of preference: the first one that is in the list and has
    // equal content wins. Empty ones are skipped and so can't hit a blanked entry.
    for (const char* candidate : candidates) {
        if (!candidate || !candidate[0])
            continue;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const SExportPresetData& e = m_entries[i];
            if (strcasecmp(e.path, candidate) != 0)
                continue;
            // The size is checked first, since ReadWhole would accept the beginning of a longer
            // file.
            if (SizeOfFile(e.path) == int64_t(current.size()) &&
                ReadWhole(e.path, stored.data(), uint32_t(stored.size())) && stored == current)
                return static_cast<int>(i);
            // This path's entry is settled, so the search goes on with the next candidate.
            break;
        }
    }
    return -1;
}

// ---- Reading and loading ------------------------------------------------------------------------

HRESULT CExportPresets::ResolvePresetPath(const char* name, char* out, size_t size, IUnknown* exporter,
                                          uint32_t exporterFlags) {
    if (!out || !size)
        return E_FAIL;
    out[0] = '\0';
    if (!name || !name[0])
        return S_FALSE;
    // Three places are tried in turn: the name as given, the "Default" folder, then the preset
    // folder for the exporter's type. The first existing file wins. S_FALSE means not found, and
    // E_FAIL that the buffer is missing or too small for the path found.
    auto found = [&](const char* candidate) { return SizeOfFile(candidate) >= 0; };
    if (found(name)) {
        if (std::strlen(name) + 1 > size)
            return E_FAIL;
        std::memcpy(out, name, std::strlen(name) + 1);
        return S_OK;
    }
    char joined[MAX_PATH];
    const std::string defaults = ContentDefaultFolder();
    if (!defaults.empty() && JoinPresetPath(joined, sizeof joined, defaults.c_str(), name) && found(joined)) {
        if (std::strlen(joined) + 1 > size)
            return E_FAIL;
        std::memcpy(out, joined, std::strlen(joined) + 1);
        return S_OK;
    }
    if (exporter) {
        IWOXVideoExport* video = nullptr;
        // An object without the video export interface just skips this last place.
        if (SUCCEEDED(exporter->QueryInterface(IID_IWOXVideoExport, reinterpret_cast<void**>(&video))) && video) {
            ExporterStreamInfo info{};
            info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
            info.vsi_ValidMask = VSI_MASK_TYPE;
            const HRESULT hr = video->GetExportInfo(&info, nullptr);
            video->Release();
            // The mask is tested again after the call, because the exporter reports in it which
            // fields it filled.
            if (SUCCEEDED(hr) && (info.vsi_ValidMask & VSI_MASK_TYPE)) {
                // The low byte of the flags is the subtype: 0x2001B gives 0x1B, which is 27, the
                // "DVD" folder.
                const std::string folder = GetPresetFolder(info.vsi_FormatCode, exporterFlags & 0xFF);
                if (!folder.empty() && JoinPresetPath(joined, sizeof joined, folder.c_str(), name) &&
                    found(joined)) {
                    if (std::strlen(joined) + 1 > size)
                        return E_FAIL;
                    std::memcpy(out, joined, std::strlen(joined) + 1);
                    return S_OK;
                }
            }
        }
    }
    return S_FALSE;
}

HRESULT CExportPresets::Load(const char* name, IUnknown* exporter, uint32_t exporterFlags, uint32_t flags) {
    if (!exporter)
        return E_INVALIDARG;
    HRESULT result = S_OK;
    // Declared outside the try block so that the handler can reset the exporter and the release
    // below runs on success and failure alike.
    IWOXStatus* status = nullptr;
    try {
        if (!name || !name[0])
            Fail(E_FAIL, "no preset name");
        status = StatusOf(exporter);
        char path[MAX_PATH];
        // S_FALSE is a success code, so the test is for S_OK itself; SUCCEEDED would let a missing
        // preset through.
        if (ResolvePresetPath(name, path, sizeof path, exporter, exporterFlags) != S_OK)
            FailMissing(name);
        const int64_t size = SizeOfFile(path);
        if (size < 0)
            FailMissing(name);
        // Checked before the block is allocated, so a wrong file can't ask for a huge buffer.
        if (size > int64_t(EXPORT_PRESET_MAX_SIZE))
            Fail(E_FAIL, "the preset is too large");
        std::vector<uint8_t> block(static_cast<size_t>(size));
        if (!ReadWhole(path, block.data(), uint32_t(size)))
            FailMissing(name);
        const HRESULT hr = status->SetStatus(block.data(), size, exporterFlags);
        if (FAILED(hr))
            Fail(hr, "the exporter refused the preset");
    } catch (const CInfoException& e) {
        result = Caught(e, kLoadPrefix);
        // Only an exporter whose status interface was obtained can be reset. It gets no data and
        // just the subtype with 0x100000 added: flags 0x2001B become 0x10001B. The result stays
        // that of the first failure.
        if (status && (flags & EXPORT_PRESET_RESET_ON_FAILURE))
            status->SetStatus(nullptr, 0, (exporterFlags & 0xFF) + 0x100000u);
    }
    if (status)
        status->Release();
    return result;
}

HRESULT CExportPresets::GetDataFromFile(const char* path, void* buffer, uint32_t* size, uint32_t) {
    try {
        if (!path || !path[0])
            Fail(E_FAIL, "no preset path");
        if (!size)
            Fail(E_INVALIDARG);
        const int64_t fileSize = SizeOfFile(path);
        if (fileSize < 0)
            FailMissing(path);
        if (fileSize > int64_t(EXPORT_PRESET_MAX_SIZE))
            Fail(E_FAIL, "the preset is too large");
        // Works in two steps: without a buffer only the size is reported, and with one *size must
        // equal the file's size exactly. For a 512-byte preset a 600-byte buffer is refused.
        if (!buffer) {
            *size = uint32_t(fileSize);
            return S_OK;
        }
        if (*size != uint32_t(fileSize))
            Fail(E_FAIL, "the buffer size differs from the preset's");
        if (!ReadWhole(path, buffer, *size))
            Fail(E_FAIL, "the preset cannot be read");
        return S_OK;
    } catch (const CInfoException& e) {
        return Caught(e, kGetDataPrefix);
    }
}

HRESULT CExportPresets::GetData(const char* path, uint8_t** buffer, uint32_t* size, uint32_t flags) {
    if (!buffer || !size)
        return E_INVALIDARG;
    // The old buffer is freed, so the caller must pass null or a pointer from new[], never an
    // uninitialised one. The new buffer is the caller's, to free with delete[]. On failure *buffer
    // is null and *size keeps its value.
    delete[] *buffer;
    *buffer = nullptr;
    uint32_t bytes = 0;
    HRESULT hr = GetDataFromFile(path, nullptr, &bytes, flags);
    if (FAILED(hr))
        return hr;
    // An empty preset still gets a block of one byte, while *size reports 0.
    uint8_t* data = new (std::nothrow) uint8_t[bytes ? bytes : 1];
    if (!data)
        return E_OUTOFMEMORY;
    // The size is compared again here, so a file that changed its length since the first call
    // fails instead of overrunning the block.
    hr = GetDataFromFile(path, data, &bytes, flags);
    if (FAILED(hr)) {
        delete[] data;
        return hr;
    }
    *buffer = data;
    *size = bytes;
    return S_OK;
}
