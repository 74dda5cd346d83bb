// The program's AutoPlay handler entries: the tables of the media events it offers to handle and
// of its handlers, and the registry writes that announce and withdraw them. HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\Software\Classes of the platform registry.
#pragma once

#include <cstddef>

struct TAutoPlayEvent {
    int type;
    const char* eventName; // the event's key under EventHandlers
    int mode;              // 0: a verb of the program's class with a drop target; 1: the class itself
    unsigned contentBits;  // the content the AutoPlay class object looks for
};

struct TAutoPlayHandler {
    int eventType;
    const char* handlerName; // the handler's key under Handlers
    const char* verb;        // null for a class registration (mode 1)
    unsigned actionTextId;   // string id of the action shown to the user
    bool registeredAtStart;  // 0: only the register switch writes it
};

// The tables, read-only.
const TAutoPlayEvent* GetAutoPlayEvents(size_t* count);
const TAutoPlayHandler* GetAutoPlayHandlers(size_t* count);

// The event record of a type, or null.
const TAutoPlayEvent* FindAutoPlayEvent(int type);
// True when some handler is written only on demand (not at start).
bool AnyHandlerOnDemand();

// onlyOnDemand false: every handler; true: only those not registered at start. Single write
// failures are logged and skipped. Nothing happens on a system older than the check requires.
void RegisterAutoPlayHandlers(bool onlyOnDemand);
// all false: only the handlers registered at start; true: everything, with the class, AppID and
// program class keys.
void UnregisterAutoPlayHandlers(bool all);

// Root names are "HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE" and the other predefined key names; a
// name not among them makes each of these answer false. valueName null is the default value.
bool SetRegistryString(const char* rootName, const char* keyPath, const char* valueName, const char* text);
bool DeleteRegistryTree(const char* rootName, const char* keyPath);
bool DeleteRegistryValue(const char* rootName, const char* keyPath, const char* valueName);

// The class identifiers and the program class the entries name.
extern const char* const kAutoPlayHandlerClass;
extern const char* const kAutoPlayAppId;
extern const char* const kAutoPlayCancelClass;
extern const char* const kAutoPlayProgId;

// Hands the two operations to the shell's start and exit steps; null takes them back.
void InstallAutoPlayHandlers();
void RemoveAutoPlayHandlers();
