// Registry values: reading, writing, deleting and enumerating typed values.
#include "registry_store.h"

#include "win32/errors.h"

#include <cstring>

using namespace win32::registry;

namespace {

// Implements the value calls over the stores' key trees. Reads turn the handle into the current
// key and copy out under the registry lock. Writes check the handle and its access first, then
// hand a lambda to Store::modify, which runs it on fresh data and saves the store when the lambda
// sets persistent. The calls for the unnamed value open or create the sub-key if one is named,
// then go through the typed calls. Key and Value pointers hold only under the lock, since a later
// call may reload the tree.
constexpr size_t kMaxValueNameLength = 16383;

// Copies a value's data by the RegQueryValueEx rules: a null buffer asks for the size, a short one
// gets ERROR_MORE_DATA with the size needed.
LONG CopyData(const Value& v, LPBYTE data, LPDWORD dataSize) {
    if (!dataSize)
        return ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(v.data.size());
    if (data) {
        // Nothing is copied in part: a 5-byte value and a 3-byte buffer leave the buffer alone,
        // set the size to 5 and return ERROR_MORE_DATA.
        if (*dataSize < needed) {
            *dataSize = needed;
            return ERROR_MORE_DATA;
        }
        if (needed)
            std::memcpy(data, v.data.data(), needed);
    }
    *dataSize = needed;
    return ERROR_SUCCESS;
}

} // namespace

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) {
    if (reserved || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    Key* k = nullptr;
    if (LONG rc = CurrentKeyFor(key, KEY_QUERY_VALUE, k); rc != ERROR_SUCCESS)
        return rc;
    const Value* v = k->findValue(valueName ? valueName : "");
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    // Written before the data is copied, so a caller that gets ERROR_MORE_DATA still learns the
    // type.
    if (type)
        *type = v->type;
    return CopyData(*v, data, dataSize);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    if (!data && dataSize)
        return ERROR_NOACCESS;
    std::string name = valueName ? valueName : "";
    if (name.size() > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    KeyRef ref;
    if (!ResolveHandle(key, ref))
        return ERROR_INVALID_HANDLE;
    if (!(ref.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    return GetStore(ref.store).modify([&](Key& root, bool& persistent) -> LONG {
        bool baseMade = false;
        // The key is looked up inside the change because modify may reload the tree first, which
        // would leave an earlier Key pointer dangling.
        Key* k = FindKey(root, ref, &baseMade);
        if (!k)
            return ERROR_KEY_DELETED;
        Value* v = k->findValue(name);
        if (!v) {
            k->values.push_back(Value{name, REG_NONE, {}});
            // Taken after push_back, which may move the whole vector.
            v = &k->values.back();
        }
        v->type = type;
        v->data.assign(data, data + dataSize);
        k->touch();
        // A volatile key lives in memory only, so its change needs no save, unless FindKey had to
        // make the missing base key.
        persistent = !k->isVolatile || baseMade;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
    std::string name = valueName ? valueName : "";
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    KeyRef ref;
    if (!ResolveHandle(key, ref))
        return ERROR_INVALID_HANDLE;
    if (!(ref.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    return GetStore(ref.store).modify([&](Key& root, bool& persistent) -> LONG {
        Key* k = FindKey(root, ref);
        if (!k)
            return ERROR_KEY_DELETED;
        for (auto it = k->values.begin(); it != k->values.end(); ++it) {
            if (win32::NamesEqualNoCase(it->name, name)) {
                k->values.erase(it);
                k->touch();
                persistent = !k->isVolatile;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG dataSize) {
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    HKEY target = key;
    if (subKey && *subKey) {
        LONG rc = RegOpenKeyExA(key, subKey, 0, KEY_QUERY_VALUE, &target);
        if (rc != ERROR_SUCCESS)
            return rc;
    }
    // A negative size counts as zero; a plain cast would turn -1 into a buffer of about 4 GB.
    DWORD size = dataSize ? static_cast<DWORD>(*dataSize < 0 ? 0 : *dataSize) : 0;
    LONG rc = RegQueryValueExA(target, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(data),
                               dataSize ? &size : nullptr);
    if (rc == ERROR_FILE_NOT_FOUND) {
        // A key without an unnamed value reads as the empty text.
        size = 1;
        // The empty text still needs a byte for its terminator, so a size of 0 gives
        // ERROR_MORE_DATA and 1 as the size needed.
        if (data && dataSize && *dataSize < 1)
            rc = ERROR_MORE_DATA;
        else {
            if (data)
                data[0] = '\0';
            rc = ERROR_SUCCESS;
        }
    }
    if (dataSize && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA))
        *dataSize = static_cast<LONG>(size);
    if (target != key)
        RegCloseKey(target);
    return rc;
}

LONG RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD) {
    if (type != REG_SZ || !data)
        return ERROR_INVALID_PARAMETER;
    HKEY target = key;
    if (subKey && *subKey) {
        LONG rc = RegCreateKeyExA(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                                  &target, nullptr);
        if (rc != ERROR_SUCCESS)
            return rc;
    }
    // The length comes from the text, not from the last argument: "abc" is stored as 4 bytes,
    // terminator included.
    LONG rc = RegSetValueExA(target, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                             static_cast<DWORD>(std::strlen(data) + 1));
    if (target != key)
        RegCloseKey(target);
    return rc;
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize) {
    if (!name || !nameSize || reserved || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    Key* k = nullptr;
    if (LONG rc = CurrentKeyFor(key, KEY_QUERY_VALUE, k); rc != ERROR_SUCCESS)
        return rc;
    // A deletion moves the later values down by one index, which matters to a caller that deletes
    // while enumerating.
    if (index >= k->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& v = k->values[index];
    // The size passed in counts the terminator, the one handed back does not: "abc" needs 4 and
    // returns 3. A name that does not fit leaves the size unchanged.
    if (v.name.size() + 1 > *nameSize)
        return ERROR_MORE_DATA;
    std::memcpy(name, v.name.c_str(), v.name.size() + 1);
    *nameSize = static_cast<DWORD>(v.name.size());
    if (type)
        *type = v.type;
    return CopyData(v, data, dataSize);
}
