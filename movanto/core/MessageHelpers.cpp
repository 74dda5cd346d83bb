// The internal-error box and the forwarders to the skinned message box.
#include "core/TextHelpers.h"

#include "core/AppServices.h"

#include <cstdio>
#include <ctime>
#include <string>

void ShowInternalError(const char* message, const char* sourceFile, LONG line) {
    // The main frame would get the focus first; there is no window to focus before it exists.
    char when[128] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(when, sizeof(when), "%A, %d.%B %Y; %H:%M:%S", &local);
    const char* format = "Sorry, Internal Error!\n %s\nFile: %s\nLine: %ld\nTime: %s";
    const std::string msg = message ? message : "";
    const std::string file = sourceFile ? sourceFile : "";
    const int n = std::snprintf(nullptr, 0, format, msg.c_str(), file.c_str(), static_cast<long>(line), when);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::snprintf(text.data(), text.size() + 1, format, msg.c_str(), file.c_str(),
                      static_cast<long>(line), when);
    SkinnedMessageBox(text.c_str(), MB_OK | MB_ICONERROR, 0);
}

int RequesterMessageBox(const char* text, UINT type, UINT helpId) {
    return SkinnedMessageBox(text, type, helpId);
}

int RequesterMessageBoxEx(const char* text, UINT type, UINT helpId) {
    return SkinnedMessageBox(text, type, helpId);
}

int RequesterMessage(const char* text) {
    return RequesterMessageBox(text, 0, 0);
}
