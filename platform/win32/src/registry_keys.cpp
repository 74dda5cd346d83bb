// Registry keys: handles, creation, opening, deletion, enumeration and key information.
#include "registry_store.h"

#include "win32/errors.h"

#include <cstring>
#include <map>

namespace win32::registry {
namespace {

constexpr DWORD kGenericRead = 0x80000000u;
constexpr DWORD kGenericWrite = 0x40000000u;
constexpr DWORD kGenericExecute = 0x20000000u;
constexpr DWORD kGenericAll = 0x10000000u;
constexpr DWORD kMaximumAllowed = 0x02000000u;
constexpr size_t kMaxKeyNameLength = 255;

// Open handles by number. The map is never destroyed, so handles can still be closed while static
// objects are torn down. It has no lock of its own; the Reg functions hold RegistryLock() around
// its use.
std::map<uintptr_t, KeyRef>& Handles() {
    static auto* const handles = new std::map<uintptr_t, KeyRef>;
    return *handles;
}

// Generic rights and maximum-allowed lie outside the mask, so they are translated into key rights
// and not kept as they are. A request of 0 gives a handle that CurrentKeyFor refuses.
REGSAM MapAccess(REGSAM desired) {
    REGSAM access = desired & 0x000F003Fu;
    if (desired & (kGenericAll | kMaximumAllowed))
        access |= KEY_ALL_ACCESS;
    if (desired & kGenericRead)
        access |= KEY_READ;
    if (desired & kGenericWrite)
        access |= KEY_WRITE;
    if (desired & kGenericExecute)
        access |= KEY_EXECUTE;
    return access;
}

// Counts the bytes that are not UTF-8 continuation bytes, so C3 A9 is one character. The name
// limit thus applies to characters, not bytes.
size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// Follows the first count names and returns null at the first missing one. A null start gives
// null, and a count of 0 gives the start key.
Key* Walk(Key* key, const std::vector<std::string>& names, size_t count) {
    for (size_t i = 0; key && i < count; ++i)
        key = key->findSubKey(names[i]);
    return key;
}

} // namespace

// Turns a handle into a store and a path, not into a Key pointer. Predefined roots get full access
// without a table entry. After false, out holds only defaults and must not be used.
bool ResolveHandle(HKEY key, KeyRef& out) {
    out = KeyRef();
    out.access = KEY_ALL_ACCESS;
    out.predefined = true;
    if (key == HKEY_CURRENT_USER) {
        out.store = StoreId::User;
        return true;
    }
    if (key == HKEY_LOCAL_MACHINE) {
        out.store = StoreId::Machine;
        return true;
    }
    if (key == HKEY_USERS) {
        out.store = StoreId::Users;
        return true;
    }
    if (key == HKEY_CLASSES_ROOT) {
        out.store = StoreId::Machine;
        out.path = {"Software", "Classes"};
        return true;
    }
    auto it = Handles().find(reinterpret_cast<uintptr_t>(key));
    if (it == Handles().end())
        return false;
    out = it->second;
    return true;
}

// Registers ref under a fresh number, the first being 0x10004. Numbers of closed handles are not
// handed out again, so a stale handle does not silently reach another key.
HKEY NewHandle(KeyRef ref) {
    static uintptr_t next = 0x10000;
    next += 4;
    // ref is often copied from a root. Left true, the flag would keep RegCloseKey from releasing
    // the handle and let FindKey recreate a deleted key.
    ref.predefined = false;
    Handles()[next] = std::move(ref);
    return reinterpret_cast<HKEY>(next);
}

bool CloseKeyHandle(HKEY key) {
    return Handles().erase(reinterpret_cast<uintptr_t>(key)) == 1;
}

// Looks the path up afresh on each use, so a handle whose key was deleted gives null instead of a
// dangling pointer. created is only ever set to true; the caller initialises it.
Key* FindKey(Key& root, const KeyRef& ref, bool* created) {
    Key* key = Walk(&root, ref.path, ref.path.size());
    if (!key && ref.predefined) {
        // The classes root: Software\Classes of the machine store.
        key = &root;
        for (const std::string& n : ref.path) {
            Key* sub = key->findSubKey(n);
            key = sub ? sub : key->addSubKey(n, false);
        }
        if (created)
            *created = true;
    }
    return key;
}

// Common start of the query functions: handle, then access, then existence. The Key pointer is
// good only while the caller holds RegistryLock().
LONG CurrentKeyFor(HKEY key, REGSAM access, Key*& out) {
    out = nullptr;
    KeyRef ref;
    if (!ResolveHandle(key, ref))
        return ERROR_INVALID_HANDLE;
    // One shared bit is enough to pass; the callers here each ask for a single right.
    if (!(ref.access & access))
        return ERROR_ACCESS_DENIED;
    out = FindKey(GetStore(ref.store).current(), ref);
    return out ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Splits at backslashes. Null or empty gives success with no parts, meaning the handle's own key.
// Doubled and trailing backslashes are ignored, so "a\\b\" gives a and b, but a leading one is an
// error.
LONG SplitSubKey(LPCSTR subKey, std::vector<std::string>& parts) {
    parts.clear();
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    if (subKey[0] == '\\')
        return ERROR_BAD_PATHNAME;
    std::string_view rest(subKey);
    while (!rest.empty()) {
        size_t sep = rest.find('\\');
        std::string_view name = rest.substr(0, sep);
        rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
        if (name.empty())
            continue;
        parts.emplace_back(name);
        if (CodePoints(parts.back()) > kMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
    }
    return ERROR_SUCCESS;
}

} // namespace win32::registry

using namespace win32::registry;

// Opens the key if the whole path exists, otherwise creates every missing part. The result stays
// null on all failures after the first check.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD options, REGSAM desired,
                     const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (options & ~0xFu)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    KeyRef ref;
    if (!ResolveHandle(key, ref))
        return ERROR_INVALID_HANDLE;
    std::vector<std::string> parts;
    LONG rc = SplitSubKey(subKey, parts);
    if (rc != ERROR_SUCCESS)
        return rc;
    const bool wantVolatile = (options & REG_OPTION_VOLATILE) != 0;
    bool madeNew = false;
    // The callback sets persistent when it changes non-volatile keys, the ones the text form of
    // the store contains.
    rc = GetStore(ref.store).modify([&](Key& root, bool& persistent) -> LONG {
        bool baseMade = false;
        Key* k = FindKey(root, ref, &baseMade);
        if (!k)
            return ERROR_KEY_DELETED;
        // Walks the existing part of the path first. For A\B\C with only A present, i stops at 1
        // and k is A; B and C are then added.
        size_t i = 0;
        for (; i < parts.size(); ++i) {
            Key* sub = k->findSubKey(parts[i]);
            if (!sub)
                break;
            k = sub;
        }
        if (i < parts.size()) {
            // Tested before anything is added, so a refused call leaves no half-made path.
            // AppendKey skips volatile subtrees, so a lasting key below one would not be written.
            if (k->isVolatile && !wantVolatile)
                return ERROR_CHILD_MUST_BE_VOLATILE;
            for (; i < parts.size(); ++i)
                k = k->addSubKey(parts[i], wantVolatile);
            madeNew = true;
            persistent = !wantVolatile;
        }
        // Creating Software\Classes on the way is a lasting change even if the requested key is
        // volatile.
        persistent = persistent || baseMade;
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    KeyRef opened = ref;
    // The new handle carries the full path and its own rights, so it keeps working after the
    // parent handle is closed.
    opened.path.insert(opened.path.end(), parts.begin(), parts.end());
    opened.access = MapAccess(desired);
    *result = NewHandle(std::move(opened));
    if (disposition)
        *disposition = madeNew ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    // Without a sub-key the caller gets the same handle back, not a second one, so closing either
    // value closes both.
    if (!subKey || !*subKey) {
        std::lock_guard<std::recursive_mutex> guard(RegistryLock());
        KeyRef ref;
        if (!ResolveHandle(key, ref))
            return ERROR_INVALID_HANDLE;
        *result = key;
        return ERROR_SUCCESS;
    }
    return RegCreateKeyExA(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, kMaximumAllowed, nullptr, result,
                           nullptr);
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    KeyRef ref;
    if (!ResolveHandle(key, ref))
        return ERROR_INVALID_HANDLE;
    std::vector<std::string> parts;
    LONG rc = SplitSubKey(subKey, parts);
    if (rc != ERROR_SUCCESS)
        return rc;
    // Two different failures: the handle's own key is gone, or it exists and the sub-key below it
    // does not.
    Key* k = FindKey(GetStore(ref.store).current(), ref);
    if (!k)
        return ERROR_KEY_DELETED;
    if (!Walk(k, parts, parts.size()))
        return ERROR_FILE_NOT_FOUND;
    KeyRef opened = ref;
    opened.path.insert(opened.path.end(), parts.begin(), parts.end());
    opened.access = MapAccess(desired);
    *result = NewHandle(std::move(opened));
    return ERROR_SUCCESS;
}

LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    if (!subKey || !*subKey) {
        std::lock_guard<std::recursive_mutex> guard(RegistryLock());
        KeyRef ref;
        if (!ResolveHandle(key, ref))
            return ERROR_INVALID_HANDLE;
        *result = key;
        return ERROR_SUCCESS;
    }
    return RegOpenKeyExA(key, subKey, 0, kMaximumAllowed, result);
}

LONG RegCloseKey(HKEY key) {
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    KeyRef ref;
    if (!ResolveHandle(key, ref))
        return ERROR_INVALID_HANDLE;
    // Closing a root succeeds and does nothing, since roots have no table entry.
    if (!ref.predefined)
        CloseKeyHandle(key);
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    KeyRef ref;
    if (!ResolveHandle(key, ref))
        return ERROR_INVALID_HANDLE;
    // Flushes the whole store that the key belongs to, not just the key.
    return GetStore(ref.store).flush();
}

namespace {

// Deletes a key below (or, for an empty sub-key, the key of) the handle: without its sub-keys
// only when it has none, or as a whole tree.
LONG DeleteKey(HKEY key, LPCSTR subKey, bool tree) {
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    KeyRef ref;
    if (!ResolveHandle(key, ref))
        return ERROR_INVALID_HANDLE;
    std::vector<std::string> parts;
    LONG rc = SplitSubKey(subKey, parts);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::string> full = ref.path;
    full.insert(full.end(), parts.begin(), parts.end());
    if (parts.empty() && ref.predefined)
        return ERROR_ACCESS_DENIED; // a root key cannot go
    return GetStore(ref.store).modify([&](Key& root, bool& persistent) -> LONG {
        // Checked separately so that a handle to a deleted key reports that, and not a missing
        // sub-key.
        Key* base = FindKey(root, ref);
        if (!base)
            return ERROR_KEY_DELETED;
        Key* parent = Walk(&root, full, full.size() - 1);
        Key* target = parent ? parent->findSubKey(full.back()) : nullptr;
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        if (!tree && !target->subKeys.empty())
            return ERROR_ACCESS_DENIED;
        // Read while target is still in the tree. A volatile key can hold only volatile sub-keys,
        // so its own flag answers for the whole subtree.
        persistent = !target->isVolatile;
        parent->removeSubKey(target);
        return ERROR_SUCCESS;
    });
}

} // namespace

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    return DeleteKey(key, subKey, false);
}

LONG RegDeleteTreeA(HKEY key, LPCSTR subKey) {
    // A named sub-key is removed together with everything below it.
    if (subKey && *subKey)
        return DeleteKey(key, subKey, true);
    // No sub-key: the key stays and loses its sub-keys and values.
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    KeyRef ref;
    if (!ResolveHandle(key, ref))
        return ERROR_INVALID_HANDLE;
    return GetStore(ref.store).modify([&](Key& root, bool& persistent) -> LONG {
        Key* k = FindKey(root, ref);
        if (!k)
            return ERROR_KEY_DELETED;
        persistent = !k->isVolatile;
        // Handles to the removed sub-keys stay in the table, but their paths no longer resolve, so
        // using them gives ERROR_KEY_DELETED.
        k->subKeys.clear();
        k->values.clear();
        k->touch();
        return ERROR_SUCCESS;
    });
}

// Shares the rule of RegDeleteTreeA: a null or empty sub-key empties the key but keeps it.
DWORD SHDeleteKeyA(HKEY key, LPCSTR subKey) {
    return static_cast<DWORD>(RegDeleteTreeA(key, subKey));
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR keyClass,
                   LPDWORD classSize, PFILETIME lastWriteTime) {
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    Key* k = nullptr;
    if (LONG rc = CurrentKeyFor(key, KEY_ENUMERATE_SUB_KEYS, k); rc != ERROR_SUCCESS)
        return rc;
    // The index is a position in the current list. Callers count up from 0 until this result.
    if (index >= k->subKeys.size())
        return ERROR_NO_MORE_ITEMS;
    const Key& sub = *k->subKeys[index];
    // The size passed in includes the NUL, the size returned does not: "Logging" needs 8 and
    // reports 7. Too small a buffer is left untouched.
    if (sub.name.size() + 1 > *nameSize)
        return ERROR_MORE_DATA;
    // Keys have no class here, so it is reported as empty. This check comes before the name is
    // copied, so a failure writes no name.
    if (keyClass && classSize) {
        if (*classSize < 1)
            return ERROR_MORE_DATA;
        keyClass[0] = '\0';
        *classSize = 0;
    }
    std::memcpy(name, sub.name.c_str(), sub.name.size() + 1);
    *nameSize = static_cast<DWORD>(sub.name.size());
    if (lastWriteTime)
        *lastWriteTime = sub.lastWrite;
    return ERROR_SUCCESS;
}

// Each output is optional and is filled only if its pointer is given. The handle needs the right
// to query values, even when only sub-keys are asked about.
LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                      LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                      PFILETIME lastWriteTime) {
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    Key* k = nullptr;
    if (LONG rc = CurrentKeyFor(key, KEY_QUERY_VALUE, k); rc != ERROR_SUCCESS)
        return rc;
    if (keyClass && classSize) {
        if (*classSize < 1)
            return ERROR_MORE_DATA;
        keyClass[0] = '\0';
    }
    if (classSize)
        *classSize = 0;
    // The maxima stay 0 for a key without sub-keys or values. Name lengths are bytes without the
    // NUL, so a buffer for RegEnumKeyExA needs one more.
    DWORD maxSub = 0, maxName = 0, maxData = 0;
    for (const auto& s : k->subKeys)
        maxSub = std::max(maxSub, static_cast<DWORD>(s->name.size()));
    for (const Value& v : k->values) {
        maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
        // Data counts as stored, terminators included: a REG_SZ of "abc" with its NUL counts 4.
        maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
    }
    if (subKeys)
        *subKeys = static_cast<DWORD>(k->subKeys.size());
    if (maxSubKeyLength)
        *maxSubKeyLength = maxSub;
    if (maxClassLength)
        *maxClassLength = 0;
    if (values)
        *values = static_cast<DWORD>(k->values.size());
    if (maxValueNameLength)
        *maxValueNameLength = maxName;
    if (maxValueLength)
        *maxValueLength = maxData;
    if (securityDescriptorSize)
        *securityDescriptorSize = 0;
    if (lastWriteTime)
        *lastWriteTime = k->lastWrite;
    return ERROR_SUCCESS;
}
