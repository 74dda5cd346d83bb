// The atom table shared by registered window messages, clipboard formats and class names.
#include "user_desktop.h"
#include "user_internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace win32::user {
namespace {

// Maps strings to 16-bit atoms in two separate lists, both compared without regard to case and
// numbered from 0xC000 by position. Registered names are only added, so their atoms last as long
// as the process. Global atoms are counted, and their places are reused once the count falls to 0.
// While DesktopAtomsInUse answers true, the global functions hand over to the Desktop ones and
// leave the local list alone.
constexpr ATOM kFirstAtom = 0xC000;

// A name's index is its atom, so entries must not be removed or reordered.
std::vector<std::string>& Names() {
    static auto* names = new std::vector<std::string>();
    return *names;
}

} // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // Equal bytes skip the case folding. The cast to unsigned char is needed because tolower is
    // undefined for negative values other than EOF.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] &&
            std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

ATOM FindAtomName(const std::string& name) {
    Lock l(UserLock());
    auto& names = Names();
    for (size_t i = 0; i < names.size(); ++i)
        if (EqualNoCase(names[i], name))
            return static_cast<ATOM>(kFirstAtom + i);
    return 0;
}

// Adding a name that is already present, in whatever case, returns its existing atom. FindAtomName
// takes the user lock again inside this one, so the lock has to be recursive.
ATOM AddAtomName(const std::string& name) {
    if (name.empty() || name.size() > 255)
        return 0;
    Lock l(UserLock());
    if (ATOM a = FindAtomName(name))
        return a;
    auto& names = Names();
    // At most 0x3FFF names, so the highest atom is 0xFFFE and the sum below cannot overflow 16
    // bits.
    if (names.size() >= 0x3FFF)
        return 0;
    names.push_back(name);
    return static_cast<ATOM>(kFirstAtom + names.size() - 1);
}

// Gives an empty string for an atom outside the list; a stored name is never empty, so the two
// cannot be confused.
std::string AtomName(ATOM atom) {
    Lock l(UserLock());
    auto& names = Names();
    if (atom < kFirstAtom || atom - kFirstAtom >= static_cast<int>(names.size()))
        return std::string();
    return names[atom - kFirstAtom];
}

} // namespace win32::user

UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ATOM a = win32::user::AddAtomName(name);
    if (!a)
        SetLastError(ERROR_INVALID_PARAMETER);
    return a;
}

namespace {

// A released entry stays in the vector as a free place, because erasing it would shift the atoms
// of the entries behind it.
struct GlobalAtom {
    std::string name;
    int count = 0; // 0: a free place
};

std::vector<GlobalAtom>& GlobalAtoms() {
    static auto* atoms = new std::vector<GlobalAtom>();
    return *atoms;
}

// The place of the name; -1 when it has none. The user lock is held.
int FindGlobalAtom(std::string_view name) {
    auto& atoms = GlobalAtoms();
    for (size_t i = 0; i < atoms.size(); ++i)
        if (atoms[i].count > 0 && win32::user::EqualNoCase(atoms[i].name, name))
            return static_cast<int>(i);
    return -1;
}

} // namespace

ATOM GlobalAddAtomA(LPCSTR text) {
    const std::string_view name = text ? std::string_view(text) : std::string_view();
    if (name.empty() || name.size() > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (win32::user::DesktopAtomsInUse())
        return win32::user::DesktopAddAtom(name);
    win32::user::Lock l(win32::user::UserLock());
    auto& atoms = GlobalAtoms();
    int at = FindGlobalAtom(name);
    if (at < 0) {
        // A new name takes the first free place: with 0xC000 to 0xC002 handed out and 0xC001
        // released, it becomes 0xC001.
        for (size_t i = 0; i < atoms.size() && at < 0; ++i)
            if (atoms[i].count == 0)
                at = static_cast<int>(i);
        if (at < 0) {
            // With 0x4000 places the last atom is 0xFFFF, the most an ATOM can hold.
            if (atoms.size() >= 0x4000) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return 0;
            }
            atoms.emplace_back();
            at = static_cast<int>(atoms.size() - 1);
        }
        atoms[at].name.assign(name);
    }
    // Counts repeated adds too, so a name added twice needs two deletes before it goes.
    ++atoms[at].count;
    return static_cast<ATOM>(0xC000 + at);
}

ATOM GlobalFindAtomA(LPCSTR text) {
    if (!text || !*text)
        return 0;
    if (win32::user::DesktopAtomsInUse())
        return win32::user::DesktopFindAtom(text);
    win32::user::Lock l(win32::user::UserLock());
    const int at = FindGlobalAtom(text);
    return at < 0 ? 0 : static_cast<ATOM>(0xC000 + at);
}

UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size) {
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Emptied first, so a failed look-up leaves a valid empty string.
    buffer[0] = 0;
    std::string name;
    if (win32::user::DesktopAtomsInUse()) {
        if (!win32::user::DesktopAtomName(atom, &name)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
    } else {
        win32::user::Lock l(win32::user::UserLock());
        auto& atoms = GlobalAtoms();
        const int at = atom - 0xC000;
        if (atom < 0xC000 || at >= static_cast<int>(atoms.size()) || atoms[at].count == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        name = atoms[at].name;
    }
    // A longer name is cut to fit: "Hello" with size 4 gives "Hel" and returns 3.
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

// Returns 0 on success and the atom itself on failure.
ATOM GlobalDeleteAtom(ATOM atom) {
    if (win32::user::DesktopAtomsInUse()) {
        if (win32::user::DesktopDeleteAtom(atom))
            return 0;
        SetLastError(ERROR_INVALID_HANDLE);
        return atom;
    }
    win32::user::Lock l(win32::user::UserLock());
    auto& atoms = GlobalAtoms();
    const int at = atom - 0xC000;
    if (atom < 0xC000 || at >= static_cast<int>(atoms.size()) || atoms[at].count == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return atom;
    }
    if (--atoms[at].count == 0)
        atoms[at].name.clear();
    return 0;
}
