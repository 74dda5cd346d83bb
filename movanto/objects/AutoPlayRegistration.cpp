#include "objects/AutoPlayRegistration.h"

#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "shell/ApplicationLifeCycle.h"

#include <windows.h>

#include <cstring>
#include <iterator>
#include <string>

const char* const kAutoPlayHandlerClass = "{C2AC89E2-DC8C-4EF9-ADFF-6B455B26787A}";
const char* const kAutoPlayAppId = "{44ABA99F-10EB-4D6C-B7ED-F3B7E6286F14}";
const char* const kAutoPlayCancelClass = "{3C499278-908F-4579-A325-49AEBEBFE5FD}";
const char* const kAutoPlayProgId = "Orvel.Lurek";

namespace {

const TAutoPlayEvent kEvents[] = {
    {0, "HandleCDBurningOnArrival", 0, 0x30},  {1, "ShowPicturesOnArrival", 0, 0x80},
    {2, "PlayMusicFilesOnArrival", 0, 0x100},  {3, "PlayVideoFilesOnArrival", 0, 0x200},
    {4, "PlayCDAudioOnArrival", 0, 0x4},       {5, "PlayDVDMovieOnArrival", 0, 0x8},
    {6, "VideoCameraArrival", 1, 0},           {7, "GenericVolumeArrival", 0, 0x40},
    {8, "MixedContentOnArrival", 0, 0x40},
};

constexpr unsigned kActionRecord = 3844; // "Enregistrer"
constexpr unsigned kActionImport = 3845; // "Importer "

const TAutoPlayHandler kHandlers[] = {
    {0, "WoxLurekBurningCDArrival", "Show", kActionRecord, true},
    {1, "WoxLurekShowPicturesOnArrival", "Show", kActionImport, true},
    {4, "WoxLurekShowPicturesOnArrival", "Show", kActionImport, true},
    {5, "WoxLurekPlayDVDMovieOnArrival", "Import", kActionImport, true},
    {6, "WoxLurekVideoCameraArrival", nullptr, kActionRecord, false},
    {7, "WoxLurekShowPicturesOnArrival", "Show", kActionImport, true},
    {8, "WoxLurekShowPicturesOnArrival", "Show", kActionImport, true},
};

const char kCancelKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\CancelAutoplay\\CLSID";
const char kHandlersKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\Handlers\\";
const char kEventsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\EventHandlers\\";
const char kMachine[] = "HKEY_LOCAL_MACHINE";
const char kClasses[] = "HKEY_CLASSES_ROOT";

struct TRootName {
    const char* name;
    HKEY key;
};

HKEY Predefined(ULONG_PTR value) {
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(value)));
}

// The predefined keys by name; the platform registry holds the first four, so writes under the
// others fail as on a system without them.
HKEY RootByName(const char* name) {
    static const TRootName roots[] = {
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_USERS", HKEY_USERS},
        {"HKEY_PERFORMANCE_DATA", Predefined(0x80000004u)}, {"HKEY_CURRENT_CONFIG", Predefined(0x80000005u)},
        {"HKEY_DYN_DATA", Predefined(0x80000006u)},
    };
    if (!name)
        return nullptr;
    for (const TRootName& r : roots)
        if (std::strcmp(r.name, name) == 0)
            return r.key;
    return nullptr;
}

// The class identifier as a value name: without its braces.
std::string WithoutBraces(const char* guid) {
    std::string text = guid;
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, text.size() - 2);
    return text;
}

std::string ProgramPath() {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

// A single write of the run: a failure is logged and the run goes on.
void Write(const char* root, const std::string& key, const char* value, const std::string& text) {
    if (!SetRegistryString(root, key.c_str(), value, text.c_str()))
        GlobalLogPrintfOwnLevel("AutoPlay: %s\\%s \"%s\" could not be written", root, key.c_str(),
                                value ? value : "@");
}

void RemoveTree(const char* root, const std::string& key) {
    if (!DeleteRegistryTree(root, key.c_str()))
        GlobalLogPrintfOwnLevel("AutoPlay: %s\\%s could not be removed", root, key.c_str());
}

void RemoveValue(const char* root, const std::string& key, const char* value) {
    if (!DeleteRegistryValue(root, key.c_str(), value))
        GlobalLogPrintfOwnLevel("AutoPlay: %s\\%s \"%s\" could not be removed", root, key.c_str(), value);
}

void RegisterHook(bool onlyOnDemand) {
    RegisterAutoPlayHandlers(onlyOnDemand);
}
void UnregisterHook(bool all) {
    UnregisterAutoPlayHandlers(all);
}
const CApplicationLifeCycle::TAutoPlayHooks kHooks{&RegisterHook, &UnregisterHook};

} // namespace

const TAutoPlayEvent* GetAutoPlayEvents(size_t* count) {
    if (count)
        *count = std::size(kEvents);
    return kEvents;
}

const TAutoPlayHandler* GetAutoPlayHandlers(size_t* count) {
    if (count)
        *count = std::size(kHandlers);
    return kHandlers;
}

const TAutoPlayEvent* FindAutoPlayEvent(int type) {
    for (const TAutoPlayEvent& e : kEvents)
        if (e.type == type)
            return &e;
    return nullptr;
}

bool AnyHandlerOnDemand() {
    for (const TAutoPlayHandler& h : kHandlers)
        if (!h.registeredAtStart)
            return true;
    return false;
}

bool SetRegistryString(const char* rootName, const char* keyPath, const char* valueName, const char* text) {
    HKEY root = RootByName(rootName);
    if (!root || !keyPath || !text)
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG r = RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                  static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

bool DeleteRegistryTree(const char* rootName, const char* keyPath) {
    HKEY root = RootByName(rootName);
    if (!root || !keyPath || !*keyPath)
        return false;
    return RegDeleteTreeA(root, keyPath) == ERROR_SUCCESS;
}

bool DeleteRegistryValue(const char* rootName, const char* keyPath, const char* valueName) {
    HKEY root = RootByName(rootName);
    if (!root || !keyPath)
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const LONG r = RegDeleteValueA(key, valueName);
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

void RegisterAutoPlayHandlers(bool onlyOnDemand) {
    if (!IsWindows2000OrLater() || (onlyOnDemand && !AnyHandlerOnDemand()))
        return;
    Write(kMachine, kCancelKey, WithoutBraces(kAutoPlayCancelClass).c_str(), "");

    const std::string clsid = kAutoPlayHandlerClass, appId = kAutoPlayAppId, prog = kAutoPlayProgId;
    const std::string program = ProgramPath();
    const std::string provider = static_cast<const char*>(GetProductNameString());
    Write(kClasses, "CLSID\\" + clsid, "AppID", appId);
    Write(kClasses, "AppID\\" + appId, "RunAs", "Interactive User");
    Write(kClasses, "AppID\\" + FileNameOfPath(program), "AppID", appId);

    for (const TAutoPlayHandler& h : kHandlers) {
        const TAutoPlayEvent* event = FindAutoPlayEvent(h.eventType);
        if (!event || (onlyOnDemand && h.registeredAtStart))
            continue;
        const std::string handlerKey = std::string(kHandlersKey) + h.handlerName;
        Write(kMachine, handlerKey, "Action", LoadResStringDefault(h.actionTextId, ""));
        Write(kMachine, handlerKey, "DefaultIcon", program + ",0");
        Write(kMachine, handlerKey, "Provider", provider);
        Write(kMachine, std::string(kEventsKey) + event->eventName, h.handlerName, "");
        Write(kClasses, "CLSID\\" + clsid + "\\ProgID", nullptr, prog);
        Write(kClasses, prog, nullptr, prog);
        Write(kClasses, prog + "\\CLSID", nullptr, clsid);
        if (event->mode == 1) {
            Write(kMachine, handlerKey, "ProgID", prog);
        } else {
            const std::string verb = h.verb ? h.verb : "";
            Write(kMachine, handlerKey, "InvokeProgID", prog);
            Write(kMachine, handlerKey, "InvokeVerb", verb);
            Write(kClasses, prog + "\\Shell\\" + verb + "\\DropTarget", "CLSID", clsid);
        }
    }
}

void UnregisterAutoPlayHandlers(bool all) {
    if (!IsWindows2000OrLater())
        return;
    const bool everything = all || !AnyHandlerOnDemand();
    if (everything) {
        RemoveValue(kMachine, kCancelKey, WithoutBraces(kAutoPlayCancelClass).c_str());
        const std::string clsid = kAutoPlayHandlerClass, appId = kAutoPlayAppId;
        RemoveTree(kClasses, kAutoPlayProgId);
        RemoveValue(kClasses, "CLSID\\" + clsid, "AppID");
        RemoveTree(kClasses, "AppID\\" + appId);
        RemoveTree(kClasses, "AppID\\" + FileNameOfPath(ProgramPath()));
    }
    for (const TAutoPlayHandler& h : kHandlers) {
        const TAutoPlayEvent* event = FindAutoPlayEvent(h.eventType);
        if (!event || !(all || h.registeredAtStart))
            continue;
        RemoveTree(kMachine, std::string(kHandlersKey) + h.handlerName);
        RemoveValue(kMachine, std::string(kEventsKey) + event->eventName, h.handlerName);
    }
}

void InstallAutoPlayHandlers() {
    CApplicationLifeCycle::SetAutoPlayHooks(&kHooks);
}

void RemoveAutoPlayHandlers() {
    CApplicationLifeCycle::SetAutoPlayHooks(nullptr);
}
