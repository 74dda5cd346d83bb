/*
 * Turns on non-client rendering for one window through a function looked up in dwmapi.dll at run
 * time.
 */
#include "shell/WindowAppearance.h"

#include <cstdint>

namespace {

constexpr DWORD kNonClientRenderingPolicy = 2; // DWMWA_NCRENDERING_POLICY
constexpr DWORD kPolicyEnabled = 2;            // DWMNCRP_ENABLED

using SetWindowAttribute = HRESULT (*)(HWND, DWORD, const void*, DWORD);

} // namespace

HRESULT EnableNonClientRendering(HWND window) {
    if (!window || !IsWindow(window))
        return E_INVALIDARG;
    HMODULE library = LoadLibraryA("dwmapi.dll");
    if (!library)
        return E_FAIL;
    auto set = reinterpret_cast<SetWindowAttribute>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "DwmSetWindowAttribute")));
    // Stays the result when the library lacks the function.
    HRESULT result = E_FAIL;
    if (set) {
        const DWORD policy = kPolicyEnabled;
        result = set(window, kNonClientRenderingPolicy, &policy, sizeof policy);
    }
    // The function pointer is valid only while the library is loaded, so the release follows the
    // call.
    FreeLibrary(library);
    return result;
}
