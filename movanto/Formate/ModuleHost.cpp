/*
 * Answers the questions and requests of outside modules through one object that carries three COM
 * interfaces. GetParameter and SetParameter pick the work by a numeric id; texts and fixed values
 * leave through two delivery helpers that share a query-then-fetch protocol: a call without a
 * buffer learns type and size, the next one gets the data. Requesters and help can be reached from
 * both methods and run the same code. GetVideoProperties fills a masked record from an open
 * arrangement or from defaults. Log lines go to one of three logger items created on first use.
 */
#include "Formate/ModuleHost.h"

#include "Formate/ExportEngine.h"
#include "Formate/ExportServices.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"
#include "core/ProgramPaths.h"
#include "core/SystemInfo.h"
#include "dialogs/FlexReq.h"
#include "model/ProjektConstruction.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"

#include <afxwin.h>

#include <atomic>
#include <cstring>
#include <string>

namespace {

// Created on the first call and never deleted, so a module that logs while the program shuts down
// still finds a live item. The static initialisation also settles which thread creates it.
CLoggerRegistryItem& ModulesLog() {
    static auto* item = new CLoggerRegistryItem("Export: Modules", 1);
    return *item;
}
CLoggerRegistryItem& World3DLog() {
    static auto* item = new CLoggerRegistryItem("WOX3D-World", 1);
    return *item;
}
CLoggerRegistryItem& VfxPluginsLog() {
    static auto* item = new CLoggerRegistryItem("new VFX Plugins", 1);
    return *item;
}

constexpr uint32_t kPathLimit = MAX_PATH;

// The kind of a path by its prefix: "fs::" 1, "db::" 2, "oa::" 3, "cl::" 4, "vb::" 5, "vi::" 6, else 0.
int PathKindOfPrefix(const char* path) {
    // The position in the table is the result: "oa::" stands at index 2 and gives 3. The loop
    // bound and the compared length are fixed, so a new prefix must have four characters, go at
    // the end and raise the 6.
    static const char* const kPrefixes[] = {"fs::", "db::", "oa::", "cl::", "vb::", "vi::"};
    for (int i = 0; i < 6; ++i)
        if (std::strncmp(path, kPrefixes[i], 4) == 0)
            return i + 1;
    return 0;
}

// The program file's name with ".ini" in place of its extension.
std::string ProgramIniName() {
    // The buffer starts zeroed, so a failed call reads as an empty name.
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string name = module;
    // The folder is cut before the extension, else a dot in a folder name could be taken for it.
    // "C:\App\Tool.exe" becomes "Tool.exe", then "Tool", and last "Tool.ini".
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Just the last extension goes: "a.b.exe" ends as "a.b.ini".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    // An empty name stays empty instead of turning into a bare ".ini", so the caller can test for
    // it.
    return name.empty() ? std::string() : name + ".ini";
}

// The text parameters: a null buffer asks for type and size; else the caller's size must hold
// the text with its terminator, and a too small buffer gets E_INVALIDARG with the needed size.
HRESULT DeliverText(const std::string& text, bool emptyFails, uint32_t* type, void* buffer, uint32_t* size) {
    // With emptyFails a missing path is an error already in the size query. Without it an empty
    // text is valid and delivered as its terminator alone, size 1.
    if (emptyFails && text.empty())
        return E_FAIL;
    // The terminator counts: "abc" needs 4 bytes.
    const uint32_t needed = uint32_t(text.size() + 1);
    if (!buffer) {
        *type = HOST_PARAM_TEXT;
        *size = needed;
        return S_OK;
    }
    // On a fetch the type is an input too. The needed size is written back for a wrong type as
    // well as for a short buffer, while the type is left as the caller set it.
    if (*type != HOST_PARAM_TEXT || *size < needed) {
        *size = needed;
        return E_INVALIDARG;
    }
    std::memcpy(buffer, text.c_str(), needed);
    *size = needed;
    return S_OK;
}

// Fixed-size values: a null buffer asks for type and size; else both must match.
HRESULT DeliverValue(uint32_t valueType, const void* value, uint32_t valueSize, uint32_t* type, void* buffer,
                     uint32_t* size) {
    if (!buffer) {
        *type = valueType;
        *size = valueSize;
        return S_OK;
    }
    // The size must match exactly, unlike for texts, where a larger buffer is accepted. A mismatch
    // leaves type and size unchanged; the caller learns them from a call with a null buffer.
    if (*type != valueType || *size != valueSize)
        return E_INVALIDARG;
    std::memcpy(buffer, value, valueSize);
    return S_OK;
}

// Ends the content folder so that a module can append a name directly. Paths with "db::", "oa::"
// or "vb::" (kinds 2, 3 and 5) are joined with a newline, the others with a backslash: "C:\Media"
// becomes "C:\Media\". A separator already there is not doubled, and an empty folder stays empty
// so that parameter 39 can fail for it.
std::string ContentFolderWithSeparator() {
    CString folder;
    ResolveContentPath(folder, "", 0);
    std::string path = static_cast<const char*>(folder);
    if (path.empty())
        return path;
    const int kind = PathKindOfPrefix(path.c_str());
    const char separator = (kind == 2 || kind == 3 || kind == 5) ? '\n' : '\\';
    if (path.back() != separator)
        path += separator;
    return path;
}

// The zeroed buffer makes the result an empty text when the helper writes nothing.
std::string ProgramFolderPath(const char* folder) {
    char buffer[MAX_PATH] = {};
    GetProgramFolderPath(buffer, folder, nullptr, false);
    return buffer;
}

// The 28 export type codes; the ones the program itself can write give S_OK.
HRESULT IsHostExportTypeSupported(uint8_t code) {
    // Codes outside 1 to 27 are an error, while a known code the program does not write gives
    // S_FALSE: 3 gives S_FALSE, 30 gives E_FAIL. S_FALSE passes SUCCEEDED, so a caller has to
    // compare with S_OK.
    if (code < 1 || code > 27)
        return E_FAIL;
    switch (code) {
    case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 13: case 20: case 22: case 24: case 25: case 26:
        return S_OK;
    default:
        return S_FALSE;
    }
}

// Treats a null pointer and an empty string alike.
bool HasText(const char* text) { return text && *text; }

// Checks the whole record before any window appears, shows the requester modally and writes the
// answer into the same record. The calling thread is blocked until it closes.
HRESULT ShowHostRequest(uint32_t type, const void* buffer, uint32_t size, uint32_t styleFlags) {
    if (type != HOST_PARAM_REQUEST || size != sizeof(HostRequest) || !buffer)
        return E_INVALIDARG;
    // The record is the caller's in-out buffer.
    auto* request = static_cast<HostRequest*>(const_cast<void*>(buffer));
    // The record holds pointers, so its size differs between 32-bit and 64-bit builds; its own
    // size field must agree as well as the size argument.
    if (request->size != sizeof(HostRequest))
        return E_INVALIDARG;
    const bool remembered = (request->flags & HOST_REQUEST_REMEMBERED) != 0;
    const bool checkBox = (request->flags & HOST_REQUEST_CHECKBOX) != 0;
    // The two check-box kinds exclude each other. A remembered one needs the key its answer is
    // kept under, a plain one needs its text; a remembered one without text is accepted and no
    // text is set for it.
    if ((remembered && checkBox) || (remembered && !HasText(request->rememberKey)) ||
        (checkBox && !HasText(request->checkText)))
        return E_INVALIDARG;
    CFlexReq req(nullptr, 4);
    // The calling thread's main window owns the requester: the program's on the GUI thread.
    if (CWinThread* thread = AfxGetThread())
        req.SetOwner(thread->m_pMainWnd);
    req.SetFlags(styleFlags);
    req.SetText(request->message ? request->message : "");
    for (int i = 0; i < 4; ++i)
        req.SetButtonText(i, request->buttons[i] ? request->buttons[i] : "");
    // The initial tick is passed on just when one of the two kinds was asked for;
    // HOST_REQUEST_CHECKED alone creates no box.
    if (remembered || checkBox) {
        req.SetCheckMode(remembered ? 2 : 1, remembered ? request->rememberKey : nullptr);
        if (HasText(request->checkText))
            req.SetCheckText(request->checkText);
        req.SetChecked((request->flags & HOST_REQUEST_CHECKED) != 0);
    }
    const int chosen = req.DoModal();
    request->chosen = chosen;
    // The bit carried the initial state in, so it is cleared before the final state is stored. The
    // other flags go back as they came.
    request->flags &= ~HOST_REQUEST_CHECKED;
    if (req.IsChecked())
        request->flags |= HOST_REQUEST_CHECKED;
    // Choice and flags are already in the record at this point, also when -1 is reported as a
    // failure.
    return chosen == -1 ? E_FAIL : S_OK;
}

// The topic is the first four bytes of the record; later bytes are ignored. It is compared as a
// whole and not bit by bit, so 0x10020, which combines 0x10000 and 32, opens nothing and gives
// S_FALSE.
HRESULT OpenHelp(uint32_t type, const void* buffer, uint32_t size) {
    if (type != HOST_PARAM_RECORD || !buffer || size < 4)
        return E_FAIL;
    uint32_t topic = 0;
    std::memcpy(&topic, buffer, 4);
    if (topic == 32)
        CAppServices::WinHelp(100423, HELP_CONTEXT);
    else if (topic == 0x10000 || topic == 0x2000000)
        CAppServices::WinHelp(100428, HELP_CONTEXT);
    else
        return S_FALSE;
    return S_OK;
}

// A text of at most size bytes, up to its terminator.
std::string BoundedText(const void* buffer, uint32_t size) {
    // Never reads past size, so a module may leave out the terminator: "abcde" with size 5 gives
    // five characters, "ab" followed by a zero byte gives two.
    const auto* text = static_cast<const char*>(buffer);
    return std::string(text, strnlen(text, size));
}

// IUnknown is inherited along three paths; the single set of QueryInterface, AddRef and Release
// overrides serves them all, so every interface shares one count.
class CWOXHostCommExport final : public IWOXHostComm, public IWOXParameter, public IWOXLogDelegator {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        // IUnknown is answered through the IWOXHostComm base, as COM identifies an object by
        // getting the same IUnknown pointer from each of its interfaces.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IWOXHostComm))
            *object = static_cast<IWOXHostComm*>(this);
        else if (IsEqualIID(iid, IID_IWOXParameter))
            *object = static_cast<IWOXParameter*>(this);
        else if (IsEqualIID(iid, IID_IWOXLogDelegator))
            *object = static_cast<IWOXLogDelegator*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // Only counted: the object lives as long as the program.
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++m_refs); }
    // Reaching zero deletes nothing, since the object has static storage.
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--m_refs); }

    STDMETHODIMP GetHostObject(uint32_t kind, void** object) override {
        if (!object)
            return E_FAIL;
        // The arrangement is handed out as a plain pointer with no reference taken here. S_OK is
        // returned for unknown kinds too, so a caller should set *object beforehand and test it
        // afterwards.
        if (kind == 1)
            *object = GetCurrentArrangement();
        else if (kind == 2)
            *object = nullptr;
        return S_OK;
    }

    STDMETHODIMP GetVideoProperties(const void* arrangement, HostVideoProperties* p) override {
        if (!p || p->size != sizeof(HostVideoProperties))
            return E_FAIL;
        // The pointer is checked against the open arrangements before it is read as a ProjektInfo;
        // a stale one falls back to the defaults and shows in the result as S_FALSE.
        const ProjektInfo* open =
            arrangement && IsOpenArrangement(arrangement) ? static_cast<const ProjektInfo*>(arrangement) : nullptr;
        // Mind the two numberings: here 1 means NTSC, while in the standard field below 1 is PAL
        // and 2 is NTSC.
        const bool ntsc = GetDefaultVideoStandard() == 1;
        const uint32_t mask = p->request;
        if (mask & HVP_SIZE) {
            p->width = open ? open->pi_Res[0] : 720;
            p->height = open ? open->pi_Res[1] : (ntsc ? 480 : 576);
        }
        if (mask & HVP_FRAME_RATE)
            p->frameRate = open ? open->pi_FrameRate : (ntsc ? 29.97 : 25.0);
        if (mask & HVP_ASPECT)
            p->aspectRatio = open ? open->pi_AspectRatio : 4.0 / 3.0;
        if (mask & HVP_STANDARD) {
            // The frame size decides first, so an open 720x576 arrangement reports 1 even if the
            // default is NTSC. A size of no standard, such as 1280x720, gives 0 and takes the
            // default.
            const int32_t standard = open ? IsVideoStandardSize(open->pi_Res[0], open->pi_Res[1]) : 0;
            p->standard = standard ? standard : (ntsc ? 2 : 1);
        }
        if (mask & HVP_RESERVED32)
            p->reserved32 = 0;
        // Only an open arrangement is walked: another pointer may be anything.
        if (mask & HVP_LARGE_VIDEO)
            p->largeVideo = open ? ProjectHasLargeVideo(const_cast<ProjektInfo*>(open)) : 0;
        if (mask & HVP_RESERVED56)
            p->reserved56 = 0;
        // An arrangement without a positive rate falls back to the current one.
        if (mask & HVP_SAMPLE_RATE)
            p->sampleRate = open && open->pi_Periods > 0 ? open->pi_Periods : GetCurrentSampleRate();
        if (mask & HVP_CHANNELS)
            p->channels = 2;
        // A null arrangement is a valid request for the defaults and gets S_OK.
        return arrangement && !open ? S_FALSE : S_OK;
    }

    // Type and size are in-out for the delivered parameters, so both pointers are required even
    // for a query. The flags matter for id 14 alone, where they become the requester's style.
    STDMETHODIMP GetParameter(uint32_t id, uint32_t* type, void* buffer, uint32_t* size, uint32_t flags) override {
        if (!type || !size)
            return E_INVALIDARG;
        switch (id) {
        case 2:
            return DeliverText(static_cast<const char*>(GetVersionInfoString("InternalName")), false, type, buffer,
                               size);
        case 4:
            return E_NOTIMPL;
        case 5: {
            const uint32_t words[4] = {1, 2, 0, 0};
            return DeliverValue(HOST_PARAM_WORDS, words, sizeof words, type, buffer, size);
        }
        case 6:
        case 7: {
            // The level is cut to one byte and padded with zeros, so the size to pass is 4
            // although the type says byte.
            uint8_t level[4] = {uint8_t(id == 6 ? ModulesLog().GetLevel() : GlobalLogGetLevel()), 0, 0, 0};
            return DeliverValue(HOST_PARAM_BYTE, level, sizeof level, type, buffer, size);
        }
        case 14:
            return ShowHostRequest(*type, buffer, *size, flags);
        case 28:
            // Here the buffer is input: a four-byte record whose first byte is the type code. The
            // answer is the return value, and there is no size query.
            if (*type != HOST_PARAM_RECORD || *size != 4 || !buffer)
                return E_INVALIDARG;
            return IsHostExportTypeSupported(*static_cast<const uint8_t*>(buffer));
        case 31:
            return OpenHelp(*type, buffer, *size);
        case 38:
            return DeliverText(ProgramFolderPath("Default"), false, type, buffer, size);
        case 39:
            return DeliverText(ContentFolderWithSeparator(), true, type, buffer, size);
        case 40:
        case 41: {
            CString path;
            // Both ids look for the same ini name, 40 under the user directories and 41 under the
            // program content. Without a name the path stays empty and the delivery gives E_FAIL.
            const std::string name = ProgramIniName();
            if (!name.empty()) {
                if (id == 40)
                    ResolveUserDirectoriesPath(path, name.c_str(), 0);
                else
                    ResolveProgramContentPath(path, name.c_str(), 0);
            }
            return DeliverText(static_cast<const char*>(path), true, type, buffer, size);
        }
        case 42:
            return DeliverText(ProgramFolderPath("RegModule"), false, type, buffer, size);
        case 44:
            return DeliverText(static_cast<const char*>(ProfilePrimaryFile(0x70009)), true, type, buffer, size);
        default:
            return E_INVALIDARG;
        }
    }

    STDMETHODIMP SetParameter(uint32_t id, uint32_t type, const void* buffer, uint32_t size, uint32_t flags) override {
        switch (id) {
        case 8:
            if (type != HOST_PARAM_TEXT || !buffer || size == 0)
                return E_FAIL;
            // The text goes through "%s" so that percent signs in a module's line are printed and
            // not read as formats.
            GlobalLogPrintfEx(ModulesLog().GetLevel(), flags, "%s", BoundedText(buffer, size).c_str());
            return S_OK;
        case 13:
            if (type != HOST_PARAM_TEXT || !buffer || size < 1)
                return E_FAIL;
            // Without the shell's usage counters nothing is counted.
            if (!GetExportServices().countUsage)
                return S_FALSE;
            GetExportServices().countUsage("EXPORT_TYPES", BoundedText(buffer, size).c_str(), 0x10);
            return S_OK;
        case 14:
            return ShowHostRequest(type, buffer, size, flags);
        case 31:
            return OpenHelp(type, buffer, size);
        default:
            return E_INVALIDARG;
        }
    }

    // The text must be terminated, as no length comes with it.
    STDMETHODIMP LogForModule(uint32_t channel, BOOL raised, const char* text) override {
        if (!text || (channel != 1 && channel != 2))
            return E_FAIL;
        CLoggerRegistryItem& item = channel == 1 ? World3DLog() : VfxPluginsLog();
        GlobalLogPrintfEx(item.GetLevel(), raised ? 2u : 0u, "%s", text);
        return S_OK;
    }

private:
    // Atomic because modules may take and drop references from different threads.
    std::atomic<LONG> m_refs{0};
};

CWOXHostCommExport g_host;

} // namespace

// Adds no reference; the pointer stays valid without one.
IWOXHostComm* GetHostCommObject() { return &g_host; }

// Both dimensions must match exactly: 352x288 gives 1, 1920x1088 gives 2, and 1920x1080 gives 0.
int32_t IsVideoStandardSize(int32_t width, int32_t height) {
    switch (width) {
    case 352:
        return height == 288 ? 1 : height == 240 ? 2 : 0;
    case 480:
    case 704:
    case 720:
        return height == 576 ? 1 : height == 480 ? 2 : 0;
    case 1440:
    case 1920:
        return height == 1152 ? 1 : height == 1088 ? 2 : 0;
    default:
        return 0;
    }
}
