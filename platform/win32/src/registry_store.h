// Internal to the registry: the key tree of one store, its text form and the stores themselves.
#pragma once

#include "win32/registry.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace win32::registry {

struct Value {
    std::string name; // "" is the unnamed value
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::string name;
    bool isVolatile = false;
    FILETIME lastWrite{};
    std::vector<Value> values;                 // in creation order
    std::vector<std::unique_ptr<Key>> subKeys; // ordered by name as the registry compares names

    Key* findSubKey(std::string_view n) const;
    // Inserts a new sub-key in name order; the name must not exist yet.
    Key* addSubKey(std::string_view n, bool isVolatileKey);
    // Inserts a whole sub-tree in name order; the name must not exist yet.
    Key* adoptSubKey(std::unique_ptr<Key> child);
    bool removeSubKey(const Key* child);
    Value* findValue(std::string_view n);
    void touch();
};

// The text form of a store. Volatile keys are left out. ParseStore returns false when some lines
// could not be read (everything else is loaded).
std::string SerializeStore(const Key& root);
bool ParseStore(std::string_view text, Key& root);

enum class StoreId { User, Machine, Users };

// One store file, read again whenever another process changed it.
class Store {
public:
    explicit Store(StoreId id) : id_(id) {}

    // Brings the tree up to date with the file; returns the root.
    Key& current();
    // Runs a change against fresh data under the store's file lock; the change sets persistent when
    // it touched saved keys, and the store is then written. A change that returns an error must
    // leave the tree as it was.
    LONG modify(const std::function<LONG(Key& root, bool& persistent)>& change);
    // Forces the store to disk.
    LONG flush();

private:
    struct Stamp {
        bool exists = false;
        unsigned long long dev = 0, ino = 0, size = 0;
        long long mtimeNs = 0, ctimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::string locate() const;
    void reload(const std::string& file);
    DWORD save(const std::string& file);
    static Stamp StampOf(const std::string& file);

    StoreId id_;
    std::string file_;
    Stamp stamp_;
    bool damaged_ = false;
    std::unique_ptr<Key> root_;
};

Store& GetStore(StoreId id);

// What an open key handle stands for: a store and the names of the keys down to it.
struct KeyRef {
    StoreId store = StoreId::User;
    std::vector<std::string> path;
    REGSAM access = 0;
    bool predefined = false;
};
// False for a handle that is neither predefined nor open.
bool ResolveHandle(HKEY key, KeyRef& out);
HKEY NewHandle(KeyRef ref);
bool CloseKeyHandle(HKEY key);
// The key at the reference's path; null when it has been deleted. The root of
// HKEY_CLASSES_ROOT (Software\Classes of the machine store) is made when it is missing.
Key* FindKey(Key& root, const KeyRef& ref, bool* created = nullptr);
// The current key behind a handle opened with the given access: ERROR_INVALID_HANDLE,
// ERROR_ACCESS_DENIED or ERROR_KEY_DELETED otherwise. The caller holds the registry lock.
LONG CurrentKeyFor(HKEY key, REGSAM access, Key*& out);
// Splits a sub-key text at its backslashes (a trailing one is allowed, a leading one is not).
LONG SplitSubKey(LPCSTR subKey, std::vector<std::string>& parts);
// Every registry call runs under this lock.
std::recursive_mutex& RegistryLock();

FILETIME NowAsFileTime();

} // namespace win32::registry
