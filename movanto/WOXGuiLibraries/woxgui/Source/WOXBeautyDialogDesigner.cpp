/*
 * Builds a dialog's controls from a description file and takes them down again. LoadDescription
 * reads the file, loads the template files and fills m_Descriptions; given a dialog, it then
 * creates the controls in list order and finally applies the alignment rules, which need the
 * finished control objects. Through the Fire methods listeners can refuse a type, change a
 * description, choose a parent, move a window or supply a control no factory knows. Names
 * registered before loading bind a description to an id or to an object the dialog already has.
 */
#include "WOXBeautyDialogDesigner.h"

#include "WOXBeautyDialogDesignerCache.h"
#include "WOXControlBase.h"
#include "WOXControlFactory.h"
#include "WOXDialogDescriptionCache.h"
#include "WOXLayoutManager.h"
#include "WOXLayoutManagerText.h"
#include "WOXLibraryFunctions.h"
#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateClasses.h"
#include "WOXTemplateValues.h"
#include "WOXTLCViewItem.h"

#include "core/IniFileReader.h"

#include <afxwin.h>

#include "core/IniFileReaderNames.h"

#include <strings.h>

#include <cstdio>
#include <unordered_map>

namespace {

// With the Vista style on, a description "NameDialog.ini" gives way to its variant
// "Name_vistaDialog.ini" in the same folder when that file exists.
std::string DescriptionFileToLoad(const std::string& folder, const std::string& file) {
    static constexpr char kSuffix[] = "Dialog.ini";
    // Ten characters, without the closing NUL. "LoginDialog.ini" (15 characters) is cut after
    // "Login" and becomes "Login_vistaDialog.ini"; a file named just "Dialog.ini" has nothing
    // before the suffix and keeps its name.
    constexpr size_t kSuffixLength = sizeof kSuffix - 1;
    if (!IsVistaStyleEnabled() || file.size() <= kSuffixLength ||
        strcasecmp(file.c_str() + file.size() - kSuffixLength, kSuffix) != 0)
        return file;
    const std::string variant =
        file.substr(0, file.size() - kSuffixLength) + "_vista" + file.substr(file.size() - kSuffixLength);
    // The folder is joined as it stands, so it must end with a separator. A directory with the
    // variant's name does not count as the file.
    const DWORD attributes = ::GetFileAttributesA((folder + variant).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return file;
    return variant;
}

constexpr char kDialogSection[] = "dialog";
// The position of a key here is also the index into m_strTemplateFiles and m_pTemplates, and so
// the order in which FindControlTemplate searches.
constexpr char kTemplateFileKeys[2][32] = {"controlTemplateFile", "dialogControlTemplateFile"};
// Event numbers of the listener interface (its slot numbers).
enum : unsigned {
    // The values without a number count on from 1, so kEvMessage is 12; a value put in between
    // would shift those after it away from their slots.
    kEvAccept = 1,
    kEvLoaded,
    kEvText,
    kEvParent,
    kEvConstrain,
    kEvCustomControl,
    kEvCustomWindow,
    kEvDestroyCustom,
    kEvAnnounce,
    kEvTemplateName,
    kEvCustomEntry,
    kEvMessage,
    kEvToolTip = 19,
};

// Letter case is ignored, and a null b matches nothing.
bool SameName(const std::string& a, const char* b) {
    return b && strcasecmp(a.c_str(), b) == 0;
}

// The dialog's standard command buttons keep their ids under their usual names.
int StandardButtonId(const std::string& name) {
    static const struct {
        const char* name;
        int id;
    } kButtons[] = {{"IDOK", IDOK},       {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT},
                    {"IDRETRY", IDRETRY}, {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},
                    {"IDNO", IDNO}};
    // Unlike SameName this comparison is exact: "IDOK" gives its id, while "IdOk" gives -1, which
    // SetupControl later replaces with an unused id.
    for (const auto& button : kButtons)
        if (name == button.name)
            return button.id;
    return -1;
}

} // namespace

CWOX_BeautyDialogDesigner::CWOX_BeautyDialogDesigner() = default;

CWOX_BeautyDialogDesigner::~CWOX_BeautyDialogDesigner() {
    SetSuspended(true);
    // The controls go before the template files are released, because their setup was given
    // records out of those files.
    DestroyAllControls();
    ReleaseDescription();
}

CWOX_Sender CWOX_BeautyDialogDesigner::MakeSender() const {
    DWORD id = 0;
    // The id stays 0 while there is no dialog or the dialog has no window.
    if (m_pDialog && m_pDialog->GetSafeHwnd())
        id = static_cast<DWORD>(GetDlgCtrlID(m_pDialog->GetSafeHwnd()));
    return CWOX_Sender(const_cast<CWOX_BeautyDialogDesigner*>(this), id);
}

// ---- loading ----

bool CWOX_BeautyDialogDesigner::LoadDescription(const char* folder, const char* file, CWnd* dialog) {
    RegisterBuiltInTemplateClasses();
    RegisterStandInControlFactories();
    m_strFolder = folder ? folder : "";
    m_strFile = file ? file : "";
    if (m_strFile.empty())
        return false;

    // The file goes into a new reader first, so when it cannot be read the present controls and
    // descriptions stay as they are.
    auto reader = std::make_unique<CWOXDescriptionReader>();
    if (!LoadDialogDescription((m_strFolder + DescriptionFileToLoad(m_strFolder, m_strFile)).c_str(),
                               reader.get()))
        return false;

    // DestroyControl works from the records, so the old controls must go before m_Descriptions is
    // cleared.
    DestroyAllControls();
    ReleaseDescription();
    m_Descriptions.clear();
    m_pReader = std::move(reader);
    m_ErasedSections.clear();
    m_pDialog = dialog;
    if (!LoadTemplateFiles() || !ReadDescriptions()) {
        // The earlier description has been given up by now, so a failure here leaves an empty list
        // rather than the old one.
        ReleaseDescription();
        m_Descriptions.clear();
        return false;
    }
    // The listeners hear of the description once templates and records are complete, but before
    // CreateControl has run for any of them.
    FireDescriptionLoaded();
    if (!m_strDialogTemplate.empty())
        FireEvent<CWOX_BeautyDialogDesignerListener>(
            kEvTemplateName, [&](CWOX_BeautyDialogDesignerListener* l) {
                l->OnDialogTemplateName(MakeSender(), m_strDialogTemplate.c_str());
            });
    // Without a dialog only the records and templates are loaded; there is no layout manager and
    // no control is created.
    if (!dialog)
        return true;

    m_pLayout = std::make_unique<CWOXLayoutManager>(dialog);
    // The count is asked again on each turn because a listener may add descriptions while controls
    // are being created; the loop then creates those too. A control that cannot be created does
    // not fail the load.
    for (int i = 0; i < GetControlCount(); ++i)
        CreateControl(i);
    if (ReadAlignmentRules(m_pReader.get()))
        m_pLayout->Apply();
    return true;
}

// Both file keys are optional. A missing key leaves its slot null, as ReleaseTemplateFiles set it,
// and FindControlTemplate passes over null slots.
bool CWOX_BeautyDialogDesigner::LoadTemplateFiles() {
    std::string dialogTemplate;
    ReadTemplateString(m_pReader.get(), kDialogSection, "template", &dialogTemplate);
    m_strDialogTemplate = dialogTemplate;
    for (int i = 0; i < 2; ++i) {
        std::string name;
        if (!ReadTemplateString(m_pReader.get(), kDialogSection, kTemplateFileKeys[i], &name, MAX_PATH))
            continue;
        m_strTemplateFiles[i] = name;
        m_pTemplates[i] = GetControlTemplateCacheEntry(m_strFolder.c_str(), name.c_str());
        if (!m_pTemplates[i])
            return false; // a named file without an entry fails the dialog
    }
    return true;
}

// Turns the sections other than "dialog" into records, in file order, leaving out those that are
// no control and those whose type is refused. A registered name decides the id first, then what
// ReadControlDescription gave, then the standard button names; if none of them helps the id stays
// -1 until the control is set up.
bool CWOX_BeautyDialogDesigner::ReadDescriptions() {
    // Section names in file order, NUL separated, double NUL at the end; the buffer grows until
    // every name fits.
    std::vector<char> names(1 << 12);
    int length = 0;
    for (;;) {
        length = m_pReader->GetSectionNames(names.data(), static_cast<int>(names.size()));
        // A length that reaches the buffer size less 2 is taken as a cut-off list: with the first
        // 4096 bytes that is 4094 or more. The size then doubles, and the second condition ends
        // the growth at 64 MB even if the list still does not fit.
        if (length < static_cast<int>(names.size()) - 2 || names.size() >= (1u << 26))
            break;
        names.assign(names.size() * 2, '\0');
    }
    for (int at = 0; at < length && names[at];) {
        std::string section(&names[at]);
        // Steps over the name and its NUL: for "dialog", "ok" and the final NUL, at goes 0, 7, 10
        // and the loop ends.
        at += static_cast<int>(section.size()) + 1;
        if (SameName(section, kDialogSection))
            continue;
        WOXControlDescription description;
        if (!ReadControlDescription(m_pReader.get(), section.c_str(), &description))
            continue; // not a control section
        if (!FireAcceptControlType(description.strType.c_str()))
            continue;
        // A registered id replaces the one from the file. A registered object makes CreateControl
        // set up that object instead of asking a factory for a new one.
        if (const WOXControlName* bound = FindControlName(description.strName.c_str())) {
            description.nControlId = bound->nControlId;
            description.pControl = bound->pControl;
            if (bound->pControl)
                description.hWnd = bound->pControl->GetSafeHwnd();
        } else if (description.nControlId == -1) {
            description.nControlId = StandardButtonId(description.strName);
        }
        // The listeners get the local record before it is copied into the list, so whatever they
        // change in it is what the list keeps.
        FireControlText(description.strName.c_str(), &description);
        m_Descriptions.push_back(description);
        // Neither a factory nor a registered object can provide this control. The listeners learn
        // of it here, and CreateControl asks them for the object or window later.
        if (!IsControlFactoryRegistered(description.strType.c_str()) && !description.pControl) {
            int index = GetControlCount() - 1;
            FireEvent<CWOX_BeautyDialogDesignerListener>(
                kEvCustomEntry, [&](CWOX_BeautyDialogDesignerListener* l) {
                    l->OnCustomControlEntry(MakeSender(), index, m_Descriptions[index]);
                });
        }
    }
    return true;
}

void CWOX_BeautyDialogDesigner::ReleaseTemplateFiles() {
    // The controls' shared template file stays cached for the other dialogs; the dialog's own goes.
    if (m_pTemplates[1])
        RemoveControlTemplateCacheEntry(m_strFolder.c_str(), m_strTemplateFiles[1].c_str());
    m_pTemplates[0] = m_pTemplates[1] = nullptr;
}

// Leaves m_Descriptions and the controls alone; the destructor and LoadDescription therefore
// destroy the controls before calling this.
void CWOX_BeautyDialogDesigner::ReleaseDescription() {
    m_pLayout.reset();
    ReleaseTemplateFiles();
}

// ---- alignment rules ----

// The window object of a window a listener supplied inside the dialog, which the rules align as
// they align the controls the designer made; null for others.
CWnd* CWOX_BeautyDialogDesigner::SuppliedWindow(const WOXControlDescription& d) const {
    if (!d.hWnd || !m_pDialog || ::GetParent(d.hWnd) != m_pDialog->GetSafeHwnd())
        return nullptr;
    // Only an object permanently attached to the window will do: the temporary ones FromHandle may
    // return are deleted by MFC in idle time, too soon for a placement rule.
    return CWnd::FromHandlePermanent(d.hWnd);
}

// Adds the rules of the "dialog" section to those the layout manager already has, and leaves
// applying them to the caller. A null reader changes nothing, and without a layout manager the
// answer is null.
CWOXLayoutManager* CWOX_BeautyDialogDesigner::ReadAlignmentRules(CWOXIniFileReader* reader) {
    if (!reader || !m_pLayout)
        return m_pLayout.get();
    // Each rule names one or two controls: the first description of a name (letter case
    // ignored) found through a table made once.
    std::unordered_map<std::string, CWnd*> byName;
    auto find = [this, &byName](const std::string& name) -> CWnd* {
        if (byName.empty())
            for (const WOXControlDescription& d : m_Descriptions)
                byName.emplace(iniReader::LowerAscii(d.strName), d.pControl ? d.pControl : SuppliedWindow(d));
        auto it = byName.find(iniReader::LowerAscii(name));
        // Null not only for an unknown name but also for a described control that has neither an
        // object nor a supplied window inside the dialog.
        return it == byName.end() ? nullptr : it->second;
    };
    // A cached description answers the rules parsed from it before (their names depend on the
    // name table as well).
    auto* cached = dynamic_cast<CWOXDescriptionReader*>(reader);
    const void* nameTable = g_pWOXStringAndIntTable;
    std::vector<WOXDescribedRule> rules;
    // A reader of another class cannot keep rules, so its texts are parsed on every call.
    if (!cached || !cached->FindDescribedRules(nameTable, &rules)) {
        rules.clear();
        for (int i = 1;; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "ALIGNMENT%i", i);
            std::string text;
            // The first missing number ends the list: with ALIGNMENT1, ALIGNMENT2 and ALIGNMENT4
            // only the first two are read.
            if (!ReadTemplateString(reader, kDialogSection, key, &text, 10240))
                break;
            WOXDescribedRule rule;
            rule.parsed = ParseLayoutRuleText(text.c_str(), rule.rule);
            // A text that failed to parse is kept as well, marked by parsed, so the kept list
            // covers every rule text that was read.
            rules.push_back(std::move(rule));
        }
        if (cached)
            cached->KeepDescribedRules(nameTable, rules);
    }
    const WOXControlFinder finder = find;
    // Names are turned into windows here, for kept rules too, because the control objects belong
    // to this designer while the parsed rules can serve several.
    for (const WOXDescribedRule& rule : rules)
        if (rule.parsed)
            AddParsedLayoutRule(*m_pLayout, 0, rule.rule, finder); // a bad rule is skipped
    return m_pLayout.get();
}

// ReadAlignmentRules only adds, so without the clearing a reload would leave the old rules in
// force beside the new ones. The new rules are not applied here.
CWOXLayoutManager* CWOX_BeautyDialogDesigner::ReloadAlignmentRules(CWOXIniFileReader* reader) {
    if (m_pLayout)
        m_pLayout->ClearRules();
    return ReadAlignmentRules(reader);
}

CWOXLayoutManager* CWOX_BeautyDialogDesigner::GetLayoutManager() const {
    return m_pLayout.get();
}

// ---- the description list ----

int CWOX_BeautyDialogDesigner::AddControlDescription(const WOXControlDescription* description) {
    if (!description)
        return -1;
    m_Descriptions.push_back(*description);
    return GetControlCount() - 1;
}

// Records a control that was made elsewhere. A window passed in takes precedence over the object's
// own, and the id is read from whichever is used; with no window the record keeps its default id.
int CWOX_BeautyDialogDesigner::RegisterOutsideControl(CWnd* control, const char* type, const char* name,
                                                      const char* text, const RECT& rect, HWND window) {
    if (!type || !name)
        return -1;
    WOXControlDescription description;
    description.strType = type;
    description.strName = name;
    description.strText = text ? text : "";
    description.rcPlacement = rect;
    description.pControl = control;
    description.hWnd = window ? window : (control ? control->GetSafeHwnd() : nullptr);
    if (description.hWnd)
        description.nControlId = GetDlgCtrlID(description.hWnd);
    return AddControlDescription(&description);
}

bool CWOX_BeautyDialogDesigner::EraseControlDescription(int index) {
    if (index < 0 || index >= GetControlCount())
        return false;
    // The control goes while its record can still be found. The erase then moves later records
    // down, so after erasing index 2 the former 3 is 2 and indexes held by callers no longer fit.
    DestroyControl(index);
    m_ErasedSections.push_back(m_Descriptions[index].strName);
    m_Descriptions.erase(m_Descriptions.begin() + index);
    return true;
}

int CWOX_BeautyDialogDesigner::GetControlCount() const {
    return static_cast<int>(m_Descriptions.size());
}

// The pointer leads into the vector's storage and holds only until a description is added or
// erased.
WOXControlDescription* CWOX_BeautyDialogDesigner::GetControlDescription(int index) {
    if (index < 0 || index >= GetControlCount())
        return nullptr;
    return &m_Descriptions[index];
}

// ---- names and ids ----

const WOXControlName* CWOX_BeautyDialogDesigner::FindControlName(const char* name) const {
    if (!name)
        return nullptr;
    // LoadDescription does not clear m_Names, so a registration also serves later descriptions
    // until it is taken back.
    for (const WOXControlName& entry : m_Names)
        if (SameName(entry.strName, name))
            return &entry;
    return nullptr;
}

// Takes effect on a description only when called before it is loaded, since ReadDescriptions does
// the binding. The first registration of a name wins: the same name in any letter case is refused,
// as are an empty name and the id -1, which means "no id".
bool CWOX_BeautyDialogDesigner::RegisterControlName(const char* name, int id, CWnd* control, DWORD flags) {
    if (!name || !*name || id == -1 || FindControlName(name))
        return false;
    m_Names.push_back(WOXControlName{name, id, control, flags});
    return true;
}

// Records that were already bound keep the id and object they took from the name.
bool CWOX_BeautyDialogDesigner::UnregisterControlName(const char* name) {
    for (auto it = m_Names.begin(); it != m_Names.end(); ++it)
        if (SameName(it->strName, name)) {
            m_Names.erase(it);
            return true;
        }
    return false;
}

// Answers the index of the first description with the name, or -1. info receives a copy that does
// not follow later changes, and is left untouched when nothing is found.
int CWOX_BeautyDialogDesigner::GetControlInfo(const char* name, WOXControlDescription* info) const {
    if (!name)
        return -1;
    for (int i = 0; i < GetControlCount(); ++i)
        if (SameName(m_Descriptions[i].strName, name)) {
            if (info)
                *info = m_Descriptions[i];
            return i;
        }
    return -1;
}

// Registered names answer before the descriptions, so this works for them even when no description
// is loaded.
int CWOX_BeautyDialogDesigner::GetControlId(const char* name) const {
    if (const WOXControlName* entry = FindControlName(name))
        return entry->nControlId;
    int index = GetControlInfo(name, nullptr);
    return index < 0 ? -1 : m_Descriptions[index].nControlId;
}

// -1 is turned away because several records without an id may carry it. The result points into the
// string of the list entry, so it must be copied before that list changes.
const char* CWOX_BeautyDialogDesigner::GetControlNameByID(int id) const {
    if (id == -1)
        return nullptr;
    for (const WOXControlName& entry : m_Names)
        if (entry.nControlId == id)
            return entry.strName.c_str();
    for (const WOXControlDescription& d : m_Descriptions)
        if (d.nControlId == id)
            return d.strName.c_str();
    return nullptr;
}

// A null control is turned away first, since it would match the first record whose object has not
// been made yet. The descriptions are searched before the registered names.
std::string CWOX_BeautyDialogDesigner::GetNameOfControl(const CWnd* control) const {
    if (!control)
        return std::string();
    for (const WOXControlDescription& d : m_Descriptions)
        if (d.pControl == control)
            return d.strName;
    for (const WOXControlName& entry : m_Names)
        if (entry.pControl == control)
            return entry.strName;
    return std::string();
}

// Types are held only in the descriptions, so an id known just from RegisterControlName gives
// WOXBDD_TYPE_UNKNOWN.
const char* CWOX_BeautyDialogDesigner::GetControlKind(int id) const {
    if (id != -1)
        for (const WOXControlDescription& d : m_Descriptions)
            if (d.nControlId == id)
                return d.strType.c_str();
    return WOXBDD_TYPE_UNKNOWN;
}

// After each clash the scan starts over, because an earlier record may hold the next number. If
// 1000 is offered and records without a window hold 1001 and 1000 in that order, the first pass
// moves to 1001, the second to 1002, and the third finds no holder. An offered 0 becomes -1.
int CWOX_BeautyDialogDesigner::GetNewControlID() {
    UINT id = GetUnusedControlID(m_pDialog);
    // Ids handed out but whose windows do not exist yet are taken too.
    for (bool taken = true; id != 0 && taken;) {
        taken = false;
        for (const WOXControlDescription& d : m_Descriptions)
            if (d.nControlId == static_cast<int>(id) && !d.hWnd) {
                taken = true;
                ++id;
                break;
            }
    }
    return id == 0 ? -1 : static_cast<int>(id);
}

void CWOX_BeautyDialogDesigner::SetDesignerFlags(DWORD flags) {
    m_dwFlags = flags;
}
DWORD CWOX_BeautyDialogDesigner::GetDesignerFlags() const {
    return m_dwFlags;
}

CWOXControlTemplateCacheEntry* CWOX_BeautyDialogDesigner::GetTemplateEntry(int which) const {
    return which == 0 || which == 1 ? m_pTemplates[which] : nullptr;
}

// ---- templates ----

const void* CWOX_BeautyDialogDesigner::FindControlTemplate(const char* name, const char* className,
                                                           CWOXControlTemplateCacheEntry** entry) const {
    // Cleared before the checks, so the caller gets a null entry whenever the answer is null.
    if (entry)
        *entry = nullptr;
    if (!name || !*name || !className)
        return nullptr;
    // Slot 0 comes first: when both files have a record of this name and class, the one from
    // "controlTemplateFile" is used.
    for (CWOXControlTemplateCacheEntry* candidate : m_pTemplates) {
        if (!candidate)
            continue;
        // Only a record of the class the control needs; another class's record is not used.
        if (void* record = candidate->FindTemplateRecord(name, className)) {
            if (entry)
                *entry = candidate;
            return record;
        }
    }
    return nullptr;
}

// ---- creating and destroying controls ----

bool CWOX_BeautyDialogDesigner::CreateControl(int index) {
    WOXControlDescription* d = GetControlDescription(index);
    if (!d)
        return false;
    // The object exists already, for instance one the dialog registered under this name, so it
    // only needs setting up.
    if (d->pControl)
        return SetupControl(index);
    WOXControlFactoryOps ops;
    if (!SameName(d->strType, WOXBDD_TYPE_UNKNOWN) && FindControlFactory(d->strType.c_str(), &ops)) {
        d->pControl = ops.create();
        // This mark is what lets DestroyControl delete the object later; only objects made by a
        // factory get it here.
        d->bOwnsControl = d->pControl != nullptr;
        if (!d->pControl)
            return false;
        if (SetupControl(index))
            return true;
        // Setup may have failed after the window was made. This removes window and object, so the
        // record is left as if creation had not been tried.
        DestroyControl(index);
        return false;
    }

    // A class the designer does not create: the listeners make object and window.
    CWOXControlTemplateCacheEntry* entry = nullptr;
    FindControlTemplate(d->strTemplate.c_str(), d->strType.c_str(), &entry);
    WOXCustomControlInfo info;
    info.pszName = d->strName.c_str();
    info.pszTemplate = d->strTemplate.c_str();
    info.pszType = d->strType.c_str();
    info.rcPlacement = d->rcPlacement;
    info.dwOptions = d->dwStyle;
    info.pTemplateEntry = entry;
    info.pszSection = d->strName.c_str();
    info.pDescription = m_pReader.get();
    CWnd* object = nullptr;
    FireCreateCustomControl(info, &object);
    HWND window = object ? object->GetSafeHwnd() : nullptr;
    // The listeners see 0 where the record has no id. If it is still 0 afterwards, the id is read
    // from the window below.
    UINT id = d->nControlId == -1 ? 0 : static_cast<UINT>(d->nControlId);
    if (!window)
        FireCreateCustomControlWindow(info, &window, &id);
    d = GetControlDescription(index); // a listener may have added descriptions
    if (!d || (!object && !window))
        return false;
    d->pControl = object;
    // The object stays the listener's, so DestroyControl reports its end through
    // FireDestroyCustomControl instead of deleting it.
    d->bOwnsControl = false;
    d->hWnd = window;
    if (window) {
        d->nControlId = id != 0 ? static_cast<int>(id) : GetDlgCtrlID(window);
        // A window a listener supplied inside the dialog stands where the description places the
        // control, as every described control does (one it keeps elsewhere is its own to place).
        if (m_pDialog && ::GetParent(window) == m_pDialog->GetSafeHwnd())
            PlaceControl(d, true);
    }
    // Listeners receive pointers to these copies, so what they write there does not reach the
    // record.
    HWND announced = window;
    UINT announcedId = static_cast<UINT>(d->nControlId);
    AnnounceControl(d->strName.c_str(), d->strName.c_str(), d->rcPlacement, d->dwStyle, &announced,
                    &announcedId, nullptr);
    return true;
}

// Takes an existing object, whether from a factory or from the dialog, through id, parent, window,
// template, placement and InitControl, in that order. On false it does not undo what was done;
// CreateControl cleans up after objects it made itself.
bool CWOX_BeautyDialogDesigner::SetupControl(int index) {
    WOXControlDescription* d = GetControlDescription(index);
    if (!d || !d->pControl || !m_pDialog)
        return false;
    CWnd* parent = m_pDialog;
    if (d->nControlId == -1)
        d->nControlId = GetNewControlID();
    HWND parentWindow = nullptr;
    UINT id = static_cast<UINT>(d->nControlId);
    // A listener may redirect the control to another parent window and may also change the id,
    // which is written back to the record below.
    if (FireQueryControlParent(&parentWindow, &id) && parentWindow)
        parent = CWnd::FromHandle(parentWindow);
    d->nControlId = static_cast<int>(id);

    WOXControlCreateContext context;
    context.pDescription = d;
    context.pParent = parent;
    context.nId = id;
    // An object that already has a window keeps it. Without one, the create mode leaves making the
    // window to the factory's setup, while other modes attach the object to the dialog item with
    // this id.
    context.bCreateWindow = d->nCreateMode == WOXBDD_CREATE_WINDOW && !d->pControl->GetSafeHwnd();
    if (d->nCreateMode != WOXBDD_CREATE_WINDOW && !d->pControl->GetSafeHwnd() &&
        !d->pControl->SubclassDlgItem(id, parent))
        return false; // the dialog has no such item
    // One look-up of the class serves the template class and the setup.
    WOXControlFactoryOps ops;
    const bool known = FindControlFactory(d->strType.c_str(), &ops);
    // A factory may look up its template under a class name different from the control type;
    // otherwise the type itself is the class.
    const char* templateClass = known && ops.templateClass ? ops.templateClass : d->strType.c_str();
    context.pTemplateRecord =
        FindControlTemplate(d->strTemplate.c_str(), templateClass, &context.pTemplateEntry);

    if (known) {
        if (!ops.setup(d->pControl, context))
            return false;
    } else if (!d->pControl->GetSafeHwnd()) {
        return false; // a bound object without a class the factory knows needs its window already
    }
    // Read only after the setup, which may have been what created the window.
    d->hWnd = d->pControl->GetSafeHwnd();
    PlaceControl(d);
    // InitControl comes last so that it finds the window, the id and the placement already set.
    if (auto* control = dynamic_cast<CWOX_ControlBase*>(d->pControl)) {
        control->SetControlId(d->nControlId);
        control->InitControl();
    }
    HWND window = d->hWnd;
    UINT announcedId = id;
    AnnounceControl(d->strName.c_str(), d->strName.c_str(), d->rcPlacement, d->dwStyle, &window, &announcedId,
                    context.pTemplateRecord);
    return true;
}

// Turns the placement into position and size, lets the listeners change it, and moves the window
// if needed: edges 10, 20, 110, 45 become x 10, y 20, width 100, height 25. A window the designer
// created is taken to stand there already and moves only when a listener changed a number; dialog
// items and supplied windows are always moved. The record keeps the placement from the
// description.
void CWOX_BeautyDialogDesigner::PlaceControl(WOXControlDescription* d, bool supplied) {
    if (!d->hWnd)
        return;
    WOXWindowPosition position{d->rcPlacement.left, d->rcPlacement.top,
                               d->rcPlacement.right - d->rcPlacement.left,
                               d->rcPlacement.bottom - d->rcPlacement.top};
    WOXWindowPosition asked = position;
    FireConstrainPosition(d->hWnd, &position);
    if (position.x != asked.x || position.y != asked.y || position.cx != asked.cx ||
        position.cy != asked.cy || d->nCreateMode != WOXBDD_CREATE_WINDOW || supplied)
        MoveWindow(d->hWnd, position.x, position.y, position.cx, position.cy, FALSE);
}

// What happens depends on who owns the control: a factory-made one loses window and object, a
// registered one at most its window, and one from a listener is reported to the listeners by name.
// The record stays in the list without a window, so the control can be created again.
void CWOX_BeautyDialogDesigner::DestroyControl(int index, DWORD /*flags*/) {
    WOXControlDescription* d = GetControlDescription(index);
    if (!d)
        return;
    const WOXControlName* bound = FindControlName(d->strName.c_str());
    WOXControlFactoryOps ops;
    bool known = FindControlFactory(d->strType.c_str(), &ops);
    if (d->bOwnsControl && d->pControl) {
        CWnd* control = d->pControl;
        // Cleared before the window is destroyed, so code that runs during DestroyWindow no longer
        // finds the dying object through this record.
        d->pControl = nullptr;
        if (control->GetSafeHwnd())
            control->DestroyWindow();
        if (known && ops.destroy)
            ops.destroy(control);
        else
            delete control;
    } else if (bound && bound->pControl && bound->pControl == d->pControl) {
        // The dialog's own object stays; only a window the designer made for it goes. A dialog's
        // members die before its bases destroy the controls, taking their windows with them: the
        // object is reached only while its window still names it.
        if (known && d->nCreateMode == WOXBDD_CREATE_WINDOW && d->hWnd &&
            CWnd::FromHandlePermanent(d->hWnd) == d->pControl)
            d->pControl->DestroyWindow();
    } else if (d->pControl || d->hWnd) {
        FireDestroyCustomControl(d->strName.c_str());
        d->pControl = nullptr;
    }
    d->bOwnsControl = false;
    d->hWnd = nullptr;
}

// Runs from last to first, the reverse of creation. The records remain; LoadDescription clears
// them itself.
void CWOX_BeautyDialogDesigner::DestroyAllControls() {
    for (int i = GetControlCount() - 1; i >= 0; --i)
        DestroyControl(i);
}

// The last step for a control, reached from SetupControl and from the listener branch of
// CreateControl. The template record is null for controls that listeners supplied.
void CWOX_BeautyDialogDesigner::AnnounceControl(const char* section, const char* name, const RECT& placement,
                                                DWORD flags, HWND* window, UINT* id,
                                                const void* templateRecord) {
    FireEvent<CWOX_BeautyDialogDesignerListener>(kEvAnnounce, [&](CWOX_BeautyDialogDesignerListener* l) {
        l->OnControlAnnounced(MakeSender(), section, name, placement, flags, window, id, templateRecord);
    });
}

// ---- events ----

bool CWOX_BeautyDialogDesigner::FireAcceptControlType(const char* type) {
    // On false ReadDescriptions drops the section, so it gets neither a record nor a control.
    return FireConsent<CWOX_BeautyDialogDesignerListener>(
        kEvAccept,
        [&](CWOX_BeautyDialogDesignerListener* l) { return l->AcceptControlType(MakeSender(), type); });
}

// Either template entry is null when the description does not name that file.
void CWOX_BeautyDialogDesigner::FireDescriptionLoaded() {
    FireEvent<CWOX_BeautyDialogDesignerListener>(kEvLoaded, [&](CWOX_BeautyDialogDesignerListener* l) {
        l->OnDescriptionLoaded(MakeSender(), m_pReader.get(), m_pTemplates[0], m_pTemplates[1]);
    });
}

void CWOX_BeautyDialogDesigner::FireControlText(const char* name, WOXControlDescription* description) {
    FireEvent<CWOX_BeautyDialogDesignerListener>(kEvText, [&](CWOX_BeautyDialogDesignerListener* l) {
        l->OnControlText(MakeSender(), name, description);
    });
}

bool CWOX_BeautyDialogDesigner::FireQueryControlParent(HWND* parent, UINT* id) {
    return FireQuery<CWOX_BeautyDialogDesignerListener>(kEvParent, [&](CWOX_BeautyDialogDesignerListener* l) {
        return l->OnQueryControlParent(MakeSender(), parent, id);
    });
}

void CWOX_BeautyDialogDesigner::FireConstrainPosition(HWND window, WOXWindowPosition* position) {
    FireEvent<CWOX_BeautyDialogDesignerListener>(kEvConstrain, [&](CWOX_BeautyDialogDesignerListener* l) {
        l->OnConstrainPosition(MakeSender(), window, position);
    });
}

// CreateControl does not look at the answer, only at the object written to *control.
bool CWOX_BeautyDialogDesigner::FireCreateCustomControl(const WOXCustomControlInfo& info, CWnd** control) {
    return FireQuery<CWOX_BeautyDialogDesignerListener>(
        kEvCustomControl, [&](CWOX_BeautyDialogDesignerListener* l) {
            return l->OnCreateCustomControl(MakeSender(), info, control);
        });
}

// Asked only when no object with a window came from FireCreateCustomControl; here too
// CreateControl goes by the window and id written, not by the answer.
bool CWOX_BeautyDialogDesigner::FireCreateCustomControlWindow(const WOXCustomControlInfo& info, HWND* window,
                                                              UINT* id) {
    return FireQuery<CWOX_BeautyDialogDesignerListener>(
        kEvCustomWindow, [&](CWOX_BeautyDialogDesignerListener* l) {
            return l->OnCreateCustomControlWindow(MakeSender(), info, window, id);
        });
}

void CWOX_BeautyDialogDesigner::FireDestroyCustomControl(const char* name) {
    FireEvent<CWOX_BeautyDialogDesignerListener>(kEvDestroyCustom, [&](CWOX_BeautyDialogDesignerListener* l) {
        l->OnDestroyCustomControl(MakeSender(), name);
    });
}

bool CWOX_BeautyDialogDesigner::FireDialogMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                                  LRESULT* result) {
    return FireQuery<CWOX_BeautyDialogDesignerListener>(
        kEvMessage, [&](CWOX_BeautyDialogDesignerListener* l) {
            return l->OnDialogMessage(MakeSender(), message, wParam, lParam, result);
        });
}

// The control is identified by its name, so a caller that has only the object needs
// GetNameOfControl first.
bool CWOX_BeautyDialogDesigner::FireControlToolTipText(const char* name, WOXToolTipRequest* request) {
    return FireQuery<CWOX_BeautyDialogDesignerListener>(
        kEvToolTip, [&](CWOX_BeautyDialogDesignerListener* l) {
            return l->OnControlToolTipText(MakeSender(), name, request);
        });
}
