// The filter mapper: filter registrations under the legacy filter category of HKEY_CLASSES_ROOT
// (volatile keys: filter modules register themselves in each process that looks), found by the
// types their pins take.
#include "dshow/graph.h"
#include "dshow/streams.h"
#include "win32/fileapi.h"
#include "win32/registry.h"
#include "win32/shellfolders.h"
#include "win32/strings.h"
#include "win32/sysinfo.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One pin as the registry stores it. Each type is a (major, minor) pair in which GUID_NULL stands
// for any.
struct PinRecord {
    DWORD flags = 0; // REG_PINFLAG_B_*
    std::vector<std::pair<GUID, GUID>> types;
};

// The form between the registry and the COM interfaces: both RegisterFilter versions fill one for
// WriteRecord, and ReadRecords returns them for matching. A higher merit is listed earlier.
struct FilterRecord {
    CLSID clsid{};
    // One element per UTF-16 unit, even where wchar_t is wider, so a character outside the basic
    // plane takes two elements and converts back unchanged.
    std::wstring name;
    DWORD merit = 0;
    std::vector<PinRecord> pins;
};

// Path below HKEY_CLASSES_ROOT. Each filter has one subkey here, named by its class id, so
// registering a class again overwrites its values.
std::string InstanceKey() {
    return "CLSID\\" + com::GuidToString(CLSID_LegacyAmFilterCategory) + "\\Instance";
}

std::string ToUtf8(LPCWSTR text) {
    if (!text || !*text)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminator, so 1 is an empty string and 0 a failed conversion; both
    // give empty text.
    if (n <= 1)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    // Drops the terminator that the conversion wrote: "abc" gives n = 4 and a string of 3.
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::wstring FromUtf8(const std::string& text) {
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 1)
        return {};
    // Converted as 16-bit units first and then widened one by one. The last element is the
    // terminator and is left out.
    std::vector<WCHAR> wide(static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
    return std::wstring(wide.begin(), wide.end() - 1);
}

// "FilterData": merit, pin count, then per pin its flags, its type count and the (major, minor)
// pairs, 32 bytes each. Every count is checked against what is left.
std::vector<BYTE> EncodeFilterData(const FilterRecord& f) {
    std::vector<BYTE> out;
    // Lowest byte first, matching get32 in DecodeFilterData: 258 is stored as 2, 1, 0, 0.
    auto put32 = [&](DWORD v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    auto putGuid = [&](const GUID& g) {
        const BYTE* p = reinterpret_cast<const BYTE*>(&g);
        out.insert(out.end(), p, p + sizeof(GUID));
    };
    // A filter with one pin of two types takes 8 bytes for merit and pin count, 8 for the pin's
    // flags and type count, and 2 * 32 for the types: 80 in all.
    put32(f.merit);
    put32(static_cast<DWORD>(f.pins.size()));
    for (const PinRecord& pin : f.pins) {
        put32(pin.flags);
        put32(static_cast<DWORD>(pin.types.size()));
        for (const auto& t : pin.types) {
            putGuid(t.first);
            putGuid(t.second);
        }
    }
    return out;
}

// Reads what EncodeFilterData wrote. On false, f may be partly filled and has to be thrown away.
// Bytes after the last pin are ignored.
bool DecodeFilterData(const BYTE* data, size_t size, FilterRecord* f) {
    size_t at = 0;
    auto get32 = [&](DWORD* v) {
        // at never passes size, so the subtraction cannot wrap around.
        if (size - at < 4)
            return false;
        *v = static_cast<DWORD>(data[at]) | static_cast<DWORD>(data[at + 1]) << 8 |
             static_cast<DWORD>(data[at + 2]) << 16 | static_cast<DWORD>(data[at + 3]) << 24;
        at += 4;
        return true;
    };
    DWORD pins = 0;
    // A pin takes at least 8 bytes, so a count the data cannot hold is refused before the loop. Of
    // the 80 bytes in the example above, 72 are left here, which allows at most 9 pins.
    if (!get32(&f->merit) || !get32(&pins) || pins > (size - at) / 8)
        return false;
    for (DWORD i = 0; i < pins; ++i) {
        PinRecord pin;
        DWORD types = 0;
        // Dividing what is left avoids the overflow that multiplying a large count by 32 could
        // cause. This one check covers all the reads in the loop below.
        if (!get32(&pin.flags) || !get32(&types) || types > (size - at) / 32)
            return false;
        for (DWORD t = 0; t < types; ++t) {
            GUID major, minor;
            // Copied byte by byte because the data need not be aligned for a GUID.
            std::memcpy(&major, data + at, 16);
            std::memcpy(&minor, data + at + 16, 16);
            at += 32;
            pin.types.emplace_back(major, minor);
        }
        f->pins.push_back(std::move(pin));
    }
    return true;
}

// The class container itself is a lasting key, as on every machine: made volatile as a side
// effect of a volatile registration below it, it would refuse the lasting keys of the program's
// own classes (the AutoPlay server) for the rest of the process.
void EnsureLastingClassContainer() {
    HKEY hkey = nullptr;
    // An existing key is merely opened. A failure is not reported here; the registration that
    // follows then fails or succeeds by itself.
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &hkey, nullptr) == ERROR_SUCCESS)
        RegCloseKey(hkey);
}

HRESULT WriteRecord(const FilterRecord& f) {
    // Must come before the volatile key is created, since creating a key also creates its missing
    // parents with the same option.
    EnsureLastingClassContainer();
    const std::string key = InstanceKey() + "\\" + com::GuidToString(f.clsid);
    HKEY hkey = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &hkey, nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    std::vector<WCHAR> wide(f.name.begin(), f.name.end());
    // ToUtf8 expects a terminated string.
    wide.push_back(0);
    const std::string utf8 = ToUtf8(wide.data());
    const std::string clsid = com::GuidToString(f.clsid);
    const std::vector<BYTE> data = EncodeFilterData(f);
    // The stored size counts the terminator, as REG_SZ requires.
    LONG rc = RegSetValueExA(hkey, "FriendlyName", 0, REG_SZ, reinterpret_cast<const BYTE*>(utf8.c_str()),
                             static_cast<DWORD>(utf8.size() + 1));
    // The first failed write stops the rest. A new key left without its class id or data is passed
    // over by ReadRecords.
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExA(hkey, "CLSID", 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()),
                            static_cast<DWORD>(clsid.size() + 1));
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExA(hkey, "FilterData", 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(hkey);
    return rc == ERROR_SUCCESS ? S_OK : E_FAIL;
}

// Every registration that reads back whole; broken ones are left out.
std::vector<FilterRecord> ReadRecords() {
    std::vector<FilterRecord> out;
    HKEY root = nullptr;
    // No key means that nothing is registered yet, which gives an empty list and not an error.
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, InstanceKey().c_str(), 0, KEY_READ, &root) != ERROR_SUCCESS)
        return out;
    for (DWORD i = 0;; ++i) {
        char sub[256];
        DWORD subSize = sizeof(sub);
        if (RegEnumKeyExA(root, i, sub, &subSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY hkey = nullptr;
        if (RegOpenKeyExA(root, sub, 0, KEY_READ, &hkey) != ERROR_SUCCESS)
            continue;
        FilterRecord f;
        char text[1024];
        DWORD type = 0;
        // Keeps one byte back for a terminator, because a registry string may be stored without
        // one.
        DWORD size = sizeof(text) - 1;
        bool ok = RegQueryValueExA(hkey, "CLSID", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) ==
                      ERROR_SUCCESS &&
                  type == REG_SZ;
        if (ok) {
            text[std::min<DWORD>(size, sizeof(text) - 1)] = 0;
            ok = com::GuidFromString(text, &f.clsid);
        }
        // The query before replaced size with the length it read, so the full room is set again.
        size = sizeof(text) - 1;
        // The name is optional: without it the filter is still listed, with an empty name. A
        // missing class id or missing data drops the entry.
        if (ok &&
            RegQueryValueExA(hkey, "FriendlyName", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            text[std::min<DWORD>(size, sizeof(text) - 1)] = 0;
            f.name = FromUtf8(text);
        }
        DWORD dataSize = 0;
        // Asks for the size alone first, so that the buffer fits data of any length.
        if (ok && RegQueryValueExA(hkey, "FilterData", nullptr, &type, nullptr, &dataSize) == ERROR_SUCCESS &&
            type == REG_BINARY) {
            std::vector<BYTE> data(dataSize);
            ok = RegQueryValueExA(hkey, "FilterData", nullptr, &type, data.data(), &dataSize) ==
                     ERROR_SUCCESS &&
                 DecodeFilterData(data.data(), dataSize, &f);
        } else {
            ok = false;
        }
        RegCloseKey(hkey);
        if (ok)
            out.push_back(std::move(f));
    }
    RegCloseKey(root);
    return out;
}

bool TypeMatches(const std::pair<GUID, GUID>& registered, REFCLSID major, REFCLSID minor) {
    // GUID_NULL on either side matches anything. A pin registered for video with a null minor type
    // fits a request for video of any subtype, but not one for audio.
    auto match = [](const GUID& a, const GUID& b) { return a == GUID_NULL || b == GUID_NULL || a == b; };
    return match(registered.first, major) && match(registered.second, minor);
}

// One pin has to meet all the conditions at once: direction, the renderer flag if rendered is set,
// and a matching type. A pin registered without types matches nothing, not even a request made of
// null ids.
bool HasPin(const FilterRecord& f, bool output, REFCLSID major, REFCLSID minor, bool rendered) {
    for (const PinRecord& pin : f.pins) {
        if (((pin.flags & REG_PINFLAG_B_OUTPUT) != 0) != output)
            continue;
        if (rendered && !(pin.flags & REG_PINFLAG_B_RENDERER))
            continue;
        for (const auto& t : pin.types)
            if (TypeMatches(t, major, minor))
                return true;
    }
    return false;
}

// Walks its own copy of the list, so filters registered or removed later do not change what it
// returns.
class CEnumRegFilters final : public CUnknown, public IEnumRegFilters {
public:
    explicit CEnumRegFilters(std::vector<FilterRecord> list, size_t position = 0)
        : CUnknown("CEnumRegFilters", nullptr), m_list(std::move(list)), m_position(position) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IEnumRegFilters)
            return GetInterface(static_cast<IEnumRegFilters*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP Next(ULONG count, REGFILTER** filters, ULONG* fetched) override {
        if (!filters)
            return E_POINTER;
        // Without fetched the caller could not tell how many entries of a larger request were
        // filled.
        if (count > 1 && !fetched)
            return E_INVALIDARG;
        ULONG n = 0;
        while (n < count && m_position < m_list.size()) {
            const FilterRecord& f = m_list[m_position];
            const size_t chars = f.name.size() + 1;
            // Structure and name share one block, so the caller frees both with a single
            // CoTaskMemFree on the REGFILTER. A name of 3 characters adds 4 WCHARs after the
            // structure.
            auto* block = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(REGFILTER) + chars * sizeof(WCHAR)));
            // Out of memory ends the batch early: the entries made so far are handed over with
            // S_FALSE, and the position stays at the one that failed.
            if (!block)
                break;
            auto* reg = reinterpret_cast<REGFILTER*>(block);
            reg->Clsid = f.clsid;
            reg->Name = reinterpret_cast<LPWSTR>(block + sizeof(REGFILTER));
            for (size_t i = 0; i < f.name.size(); ++i)
                reg->Name[i] = static_cast<WCHAR>(f.name[i]);
            reg->Name[f.name.size()] = 0;
            filters[n++] = reg;
            ++m_position;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        // The position stops at the end. With 3 entries left, Skip(5) moves by 3 and returns
        // S_FALSE.
        const size_t left = m_list.size() - m_position;
        m_position += std::min<size_t>(left, count);
        return count <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_position = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumRegFilters** clone) override {
        if (!clone)
            return E_POINTER;
        // The copy starts at the current position and moves on its own from there. GetInterface
        // takes the new object's first reference.
        return GetInterface(static_cast<IEnumRegFilters*>(new CEnumRegFilters(m_list, m_position)),
                            reinterpret_cast<void**>(clone));
    }

private:
    std::vector<FilterRecord> m_list;
    size_t m_position;
};

// Holds no state of its own: both interfaces read and write the same registry records, so a filter
// registered through one is found or removed through the other.
class CFilterMapper final : public CUnknown, public IFilterMapper, public IFilterMapper2 {
public:
    CFilterMapper() : CUnknown("CFilterMapper", nullptr) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IFilterMapper)
            return GetInterface(static_cast<IFilterMapper*>(this), object);
        if (riid == IID_IFilterMapper2)
            return GetInterface(static_cast<IFilterMapper2*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }

    // IFilterMapper: a filter without pins may be recorded; its pins come only through
    // IFilterMapper2.
    STDMETHODIMP RegisterFilter(CLSID clsid, LPCWSTR name, DWORD merit) override {
        FilterRecord f;
        f.clsid = clsid;
        if (name)
            for (const WCHAR* p = name; *p; ++p)
                f.name.push_back(static_cast<wchar_t>(*p));
        f.merit = merit;
        return WriteRecord(f);
    }
    STDMETHODIMP RegisterFilterInstance(CLSID, LPCWSTR, CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP RegisterPin(CLSID, LPCWSTR, BOOL, BOOL, BOOL, BOOL, CLSID, LPCWSTR) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP RegisterPinType(CLSID, LPCWSTR, CLSID, CLSID) override { return E_NOTIMPL; }
    STDMETHODIMP UnregisterFilter(CLSID filter) override { return Unregister(filter); }
    STDMETHODIMP UnregisterFilterInstance(CLSID) override { return E_NOTIMPL; }
    STDMETHODIMP UnregisterPin(CLSID, LPCWSTR) override { return E_NOTIMPL; }

    STDMETHODIMP EnumMatchingFilters(IEnumRegFilters** filters, DWORD merit, BOOL inputNeeded, CLSID inMajor,
                                     CLSID inSub, BOOL render, BOOL outputNeeded, CLSID outMajor,
                                     CLSID outSub) override {
        if (!filters)
            return E_POINTER;
        *filters = nullptr;
        // Has to run before the records are read, so that the first search in a process already
        // finds the filters of the installed modules.
        dshow::RegisterInstalledFilterModules();
        std::vector<FilterRecord> all = ReadRecords();
        std::vector<FilterRecord> list;
        for (FilterRecord& f : all) {
            // merit is the lowest value still accepted.
            if (f.merit < merit)
                continue;
            // Asking for a renderer implies an input, so the input types are checked even when
            // inputNeeded is false.
            if ((inputNeeded || render) && !HasPin(f, false, inMajor, inSub, render != FALSE))
                continue;
            if (outputNeeded && !HasPin(f, true, outMajor, outSub, false))
                continue;
            list.push_back(std::move(f));
        }
        // Highest merit first. The stable sort leaves filters of equal merit in the order the
        // registry listed them.
        std::stable_sort(list.begin(), list.end(),
                         [](const FilterRecord& a, const FilterRecord& b) { return a.merit > b.merit; });
        return GetInterface(static_cast<IEnumRegFilters*>(new CEnumRegFilters(std::move(list))),
                            reinterpret_cast<void**>(filters));
    }

    // IFilterMapper2
    STDMETHODIMP CreateCategory(REFCLSID, DWORD, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP UnregisterFilter(const CLSID* category, LPCOLESTR, REFCLSID filter) override {
        // A null category means the legacy one, the only category kept here.
        if (category && *category != CLSID_LegacyAmFilterCategory)
            return E_NOTIMPL;
        return Unregister(filter);
    }
    STDMETHODIMP RegisterFilter(REFCLSID filter, LPCWSTR name, IMoniker** moniker, const CLSID* category,
                                LPCOLESTR, const REGFILTER2* data) override {
        // Cleared before any check, so the caller's pointer is defined on failure too.
        if (moniker)
            *moniker = nullptr; // no monikers here
        if (!data || !name)
            return E_POINTER;
        if (category && *category != CLSID_LegacyAmFilterCategory)
            return E_NOTIMPL;
        FilterRecord f;
        f.clsid = filter;
        for (const WCHAR* p = name; *p; ++p)
            f.name.push_back(static_cast<wchar_t>(*p));
        f.merit = data->dwMerit;
        if (data->dwVersion == 1) {
            for (ULONG i = 0; i < data->cPins; ++i) {
                const REGFILTERPINS& p = data->rgPins[i];
                PinRecord pin;
                // Version 1 has separate booleans, which become the flag bits version 2 already
                // uses, so HasPin needs to know one form only.
                pin.flags = (p.bOutput ? REG_PINFLAG_B_OUTPUT : 0) |
                            (p.bRendered ? REG_PINFLAG_B_RENDERER : 0) | (p.bZero ? REG_PINFLAG_B_ZERO : 0) |
                            (p.bMany ? REG_PINFLAG_B_MANY : 0);
                // A missing type pointer becomes GUID_NULL, which TypeMatches accepts for any
                // request.
                for (UINT t = 0; t < p.nMediaTypes; ++t)
                    pin.types.emplace_back(
                        p.lpMediaType[t].clsMajorType ? *p.lpMediaType[t].clsMajorType : GUID_NULL,
                        p.lpMediaType[t].clsMinorType ? *p.lpMediaType[t].clsMinorType : GUID_NULL);
                f.pins.push_back(std::move(pin));
            }
        } else if (data->dwVersion == 2) {
            for (ULONG i = 0; i < data->cPins2; ++i) {
                const REGFILTERPINS2& p = data->rgPins2[i];
                PinRecord pin;
                // Stored unchanged, including bits that the search does not look at.
                pin.flags = p.dwFlags;
                for (UINT t = 0; t < p.nMediaTypes; ++t)
                    pin.types.emplace_back(
                        p.lpMediaType[t].clsMajorType ? *p.lpMediaType[t].clsMajorType : GUID_NULL,
                        p.lpMediaType[t].clsMinorType ? *p.lpMediaType[t].clsMinorType : GUID_NULL);
                f.pins.push_back(std::move(pin));
            }
        } else {
            return E_INVALIDARG;
        }
        return WriteRecord(f);
    }
    STDMETHODIMP EnumMatchingFilters(IEnumMoniker** enumerator, DWORD, BOOL, DWORD, BOOL, DWORD, const GUID*,
                                     const void*, const GUID*, BOOL, BOOL, DWORD, const GUID*, const void*,
                                     const GUID*) override {
        if (enumerator)
            *enumerator = nullptr;
        return E_NOTIMPL; // no monikers here: IFilterMapper's form lists the same filters
    }

private:
    // Serves both interfaces. Removing a filter that is not registered gives S_FALSE, which still
    // counts as success.
    static HRESULT Unregister(REFCLSID filter) {
        const std::string key = InstanceKey() + "\\" + com::GuidToString(filter);
        const LONG rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
        return rc == ERROR_SUCCESS ? S_OK : rc == ERROR_FILE_NOT_FOUND ? S_FALSE : E_FAIL;
    }
};

} // namespace

namespace dshow {

CUnknown* MakeFilterMapper() {
    return new CFilterMapper;
}

HRESULT CreateFilterMapper(IUnknown* outer, REFIID riid, void** object) {
    // Aggregation is refused, and *object is cleared so that no stale pointer is left with the
    // caller.
    if (outer) {
        if (object)
            *object = nullptr;
        return CLASS_E_NOAGGREGATION;
    }
    return QueryNewObject(MakeFilterMapper(), riid, object);
}

void RegisterInstalledFilterModules() {
    static std::once_flag once;
    // Runs once in a process, while other threads that arrive meanwhile wait. Neither
    // RegisterFilter leads back here, so a module may call them while it registers; a search from
    // within would enter the same once_flag again and hang.
    std::call_once(once, [] {
        typedef HRESULT(STDAPICALLTYPE * RegisterFn)();
        const std::string folder = win32::ProgramComponentFolder();
        // The modules write volatile server keys below it.
        EnsureLastingClassContainer();
        WIN32_FIND_DATAA found{};
        HANDLE find = FindFirstFileA((folder + "/*.ax").c_str(), &found);
        // No modules is not an error. The one run is used up all the same, so modules added to the
        // folder later are not noticed by this process.
        if (find == INVALID_HANDLE_VALUE)
            return;
        std::vector<std::string> modules;
        do {
            // A folder whose name happens to end in .ax is passed over.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                modules.push_back(folder + "/" + found.cFileName);
        } while (FindNextFileA(find, &found));
        FindClose(find);
        // The file system promises no order, so sorting makes the modules register in the same
        // order each time.
        std::sort(modules.begin(), modules.end());
        for (const std::string& path : modules) {
            HMODULE module = LoadLibraryA(path.c_str());
            // A module that does not load, or has no DllRegisterServer, is skipped without keeping
            // the others from registering.
            if (!module)
                continue;
            // Kept loaded: COM asks the same module for its classes.
            if (auto reg = reinterpret_cast<RegisterFn>(
                    reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer"))))
                reg();
        }
    });
}

} // namespace dshow
