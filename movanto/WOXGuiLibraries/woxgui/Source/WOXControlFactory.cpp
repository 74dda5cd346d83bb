#include "WOXControlFactory.h"

#include <afxwin.h>

#include <strings.h>

#include <map>
#include <string>

namespace {

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

struct FactoryEntry {
    WOXControlFactoryOps ops;
    std::string templateClass; // ops.templateClass points here
};

std::map<std::string, FactoryEntry, NoCaseLess>& Registry() {
    static std::map<std::string, FactoryEntry, NoCaseLess> registry;
    return registry;
}

bool IsEmpty(const WOXControlFactoryOps& ops) {
    return !ops.create && !ops.destroy && !ops.setup && !ops.templateClass;
}

} // namespace

bool RegisterControlFactory(const char* className, const WOXControlFactoryOps& ops) {
    if (!className || !*className)
        return false;
    if (IsEmpty(ops)) {
        Registry().erase(className);
        return true;
    }
    if (!ops.create || !ops.setup)
        return false;
    FactoryEntry& entry = Registry()[className];
    entry.ops = ops;
    entry.templateClass = ops.templateClass ? ops.templateClass : className;
    entry.ops.templateClass = entry.templateClass.c_str();
    return true;
}

bool FindControlFactory(const char* className, WOXControlFactoryOps* ops) {
    if (!className)
        return false;
    auto it = Registry().find(className);
    if (it == Registry().end())
        return false;
    if (ops)
        *ops = it->second.ops;
    return true;
}

bool IsControlFactoryRegistered(const char* className) {
    return FindControlFactory(className, nullptr);
}

bool PlaceExistingControlWindow(CWnd* control, const WOXControlDescription& description, bool takeText) {
    if (!control || !control->GetSafeHwnd())
        return false;
    if (takeText && !description.strText.empty())
        control->SetWindowText(description.strText.c_str());
    control->MoveWindow(&description.rcPlacement, FALSE);
    return true;
}
