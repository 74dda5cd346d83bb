// The atom table shared by registered window messages, clipboard formats and class names.
#include "user_internal.h"

#include <cctype>

namespace win32::user {
namespace {

constexpr ATOM kFirstAtom = 0xC000;

std::vector<std::string>& Names() {
    static auto* names = new std::vector<std::string>();
    return *names;
}

} // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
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

ATOM AddAtomName(const std::string& name) {
    if (name.empty() || name.size() > 255)
        return 0;
    Lock l(UserLock());
    if (ATOM a = FindAtomName(name))
        return a;
    auto& names = Names();
    if (names.size() >= 0x3FFF)
        return 0;
    names.push_back(name);
    return static_cast<ATOM>(kFirstAtom + names.size() - 1);
}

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
