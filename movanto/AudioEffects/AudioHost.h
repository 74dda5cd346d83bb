// The host through which effects reach the program. The program keeps one CAudioHost from static
// initialisation to exit; effects (built in or from DSP libraries) hold it as an IAudioHost and
// call it from the GUI thread and from their calculation threads. Values that may carry a pointer
// or a window handle are native-width (intptr_t).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

class IAudioEffect;
struct ProjektInfo;
class CDspFXWindow;

// Filled by GetHostInfo; zeroed first.
struct THostInfo {
    int32_t words[10];        // 0, 1: layout version 2; 5, 6: interface numbers; 7: language
    char productName[128];    // "ProductName" of the version resource
    char productVersion[232]; // "ProductVersion"
};
static_assert(sizeof(THostInfo) == 400, "the host record is 400 bytes");
static_assert(offsetof(THostInfo, productName) == 40 && offsetof(THostInfo, productVersion) == 168,
              "host record texts");

// The interface numbers the host announces (the DSP libraries' interface uses the same two).
constexpr int32_t kHostInterfaceMajor = 1;
constexpr int32_t kHostInterfaceMinor = 0;

class IGlobalSsbInterface {
public:
    virtual intptr_t GetGlobalSwitch(int32_t kind, int32_t id) = 0;         // 0
    virtual intptr_t Reserved1() = 0;                                       // 1
    virtual double Reserved2() = 0;                                         // 2
    virtual bool Reserved3() = 0;                                           // 3
    virtual void Reserved4() = 0;                                           // 4
    virtual void Reserved5() = 0;                                           // 5
    virtual void Reserved6() = 0;                                           // 6
    virtual void SetGlobalSwitch(int32_t kind, int32_t id, int32_t on) = 0; // 7
    virtual intptr_t Reserved8() = 0;                                       // 8

protected:
    ~IGlobalSsbInterface() = default;
};

class CGlobalSsbInterface : public IGlobalSsbInterface {
public:
    intptr_t GetGlobalSwitch(int32_t kind, int32_t id) override;
    intptr_t Reserved1() override { return 0; }
    double Reserved2() override { return 0.0; }
    bool Reserved3() override { return false; }
    void Reserved4() override {}
    void Reserved5() override {}
    void Reserved6() override {}
    void SetGlobalSwitch(int32_t kind, int32_t id, int32_t on) override;
    intptr_t Reserved8() override { return 0; }
};
CGlobalSsbInterface* GetGlobalSsbInterface();

// Operations in slot order (0 to 40); the arguments after the object itself.
class IAudioHost {
public:
    virtual intptr_t TogglePlay() = 0;                                                                 // 0
    virtual intptr_t StopPlay() = 0;                                                                   // 1
    virtual int32_t GetBlockSize() = 0;                                                                // 2
    virtual intptr_t AddEffectDialogSystemMenu(intptr_t a, intptr_t b, intptr_t c) = 0;                // 3
    virtual intptr_t HandleEffectDialogSystemMenu(intptr_t a, intptr_t b, intptr_t c, intptr_t d) = 0; // 4
    virtual intptr_t SetEffectDialogTitle(HWND dialog, intptr_t a, intptr_t b, intptr_t c,
                                          intptr_t d) = 0;                                  // 5
    virtual intptr_t OpenDestructEffectOptions(intptr_t value) = 0;                         // 6
    virtual intptr_t SendMainWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0; // 7
    virtual intptr_t ShowHelp() = 0;                                                        // 8
    virtual bool Reserved9(intptr_t value) = 0;                                             // 9
    virtual bool IsHostFeatureAvailable(int32_t kind) = 0;                                  // 10
    virtual intptr_t ClearProjectMarks() = 0;                                               // 11
    virtual intptr_t Reserved12(intptr_t status) = 0;                                       // 12
    virtual intptr_t WriteEffectLog(const char* text, intptr_t unused) = 0;                 // 13
    virtual intptr_t SetHostSwitch(int32_t kind, const int64_t* value, intptr_t, intptr_t,
                                   intptr_t) = 0;                                                     // 14
    virtual intptr_t GetHostSwitch(int32_t kind) = 0;                                                 // 15
    virtual intptr_t UpdateTrackEffectDisplay(void* arrangement, int32_t track, intptr_t unused) = 0; // 16
    virtual bool ControlLimiterFromAudioFXMultibandDialog(intptr_t a, intptr_t b, intptr_t c,
                                                          intptr_t d) = 0;                       // 17
    virtual double GetEffectObjectPeak(IAudioEffect* effect) = 0;                                // 18
    virtual int32_t IsGuiThread() = 0;                                                           // 19
    virtual bool IsThreadKindWorker(int32_t kind) = 0;                                           // 20
    virtual bool IsThreadKindGui(int32_t kind) = 0;                                              // 21
    virtual bool IsThreadKindOther(int32_t kind) = 0;                                            // 22
    virtual bool IsThreadKindNotWorker(int32_t kind) = 0;                                        // 23
    virtual intptr_t GetContentFolder(char* buffer, const char* subFolder, intptr_t unused) = 0; // 24
    virtual intptr_t GetProgramPath(char* buffer, intptr_t unused, int32_t kind) = 0;            // 25
    virtual intptr_t GetFontName(char* buffer, int32_t length, int32_t variant) = 0;             // 26
    virtual int32_t GetLanguageCode() = 0;                                                       // 27
    virtual intptr_t GetHostInfo(THostInfo* record) = 0;                                         // 28
    virtual bool Reserved29(intptr_t a, intptr_t b) = 0;                                         // 29
    virtual bool Reserved30(intptr_t value) = 0;                                                 // 30
    virtual bool IsSampleFormatAvailable(int32_t format) = 0;                                    // 31
    virtual RECT* GetDesktopArea(RECT* rectangle) = 0;                                           // 32
    virtual void* GetMainWindow() = 0;                                                           // 33
    virtual intptr_t EffectWindowControl(int32_t kind, intptr_t window, intptr_t value, intptr_t unused,
                                         int32_t on) = 0; // 34
    virtual void* GetAccessInterface(int32_t index) = 0;  // 35
    virtual void* CreateNoiseSampleManager() = 0;         // 36
    virtual void FreeHostMemory(void** block) = 0;        // 37
    virtual bool TrackPopupMenuWithTexts(HMENU menu, UINT flags, int x, int y, HWND window,
                                         const char* const* texts, int32_t count) = 0;           // 38
    virtual int32_t IsEffectResponsive(IAudioEffect* effect) = 0;                                // 39
    virtual intptr_t Reserved40(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) = 0; // 40

protected:
    ~IAudioHost() = default;
};

class CAudioHost : public IAudioHost {
public:
    static constexpr int kAccessCount = 13;
    enum ErrorFlag : uint32_t {
        ERR_NULL_ARGUMENT = 0x1,
        ERR_NO_ARRANGEMENT = 0x2,
        ERR_OFF_GUI_THREAD = 0x4,
        ERR_NO_FONT_BUFFER = 0x8,
        ERR_NO_SERVICE = 0x10,
    };

    CAudioHost();
    ~CAudioHost();
    CAudioHost(const CAudioHost&) = delete;
    CAudioHost& operator=(const CAudioHost&) = delete;

    intptr_t TogglePlay() override;
    intptr_t StopPlay() override;
    int32_t GetBlockSize() override;
    intptr_t AddEffectDialogSystemMenu(intptr_t, intptr_t, intptr_t) override;
    intptr_t HandleEffectDialogSystemMenu(intptr_t, intptr_t, intptr_t, intptr_t) override;
    intptr_t SetEffectDialogTitle(HWND dialog, intptr_t a, intptr_t b, intptr_t c, intptr_t d) override;
    intptr_t OpenDestructEffectOptions(intptr_t value) override;
    intptr_t SendMainWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    intptr_t ShowHelp() override;
    bool Reserved9(intptr_t) override { return false; }
    bool IsHostFeatureAvailable(int32_t kind) override;
    intptr_t ClearProjectMarks() override;
    intptr_t Reserved12(intptr_t status) override { return status; }
    intptr_t WriteEffectLog(const char* text, intptr_t) override;
    intptr_t SetHostSwitch(int32_t kind, const int64_t* value, intptr_t, intptr_t, intptr_t) override;
    intptr_t GetHostSwitch(int32_t kind) override;
    intptr_t UpdateTrackEffectDisplay(void* arrangement, int32_t track, intptr_t) override;
    bool ControlLimiterFromAudioFXMultibandDialog(intptr_t, intptr_t, intptr_t, intptr_t) override;
    double GetEffectObjectPeak(IAudioEffect* effect) override;
    int32_t IsGuiThread() override;
    bool IsThreadKindWorker(int32_t kind) override;
    bool IsThreadKindGui(int32_t kind) override;
    bool IsThreadKindOther(int32_t kind) override;
    bool IsThreadKindNotWorker(int32_t kind) override;
    intptr_t GetContentFolder(char* buffer, const char* subFolder, intptr_t) override;
    intptr_t GetProgramPath(char* buffer, intptr_t, int32_t kind) override;
    intptr_t GetFontName(char* buffer, int32_t length, int32_t variant) override;
    int32_t GetLanguageCode() override;
    intptr_t GetHostInfo(THostInfo* record) override;
    bool Reserved29(intptr_t, intptr_t) override { return true; }
    bool Reserved30(intptr_t) override { return false; }
    bool IsSampleFormatAvailable(int32_t format) override;
    RECT* GetDesktopArea(RECT* rectangle) override;
    void* GetMainWindow() override;
    intptr_t EffectWindowControl(int32_t kind, intptr_t window, intptr_t value, intptr_t,
                                 int32_t on) override;
    void* GetAccessInterface(int32_t index) override;
    void* CreateNoiseSampleManager() override;
    void FreeHostMemory(void** block) override;
    bool TrackPopupMenuWithTexts(HMENU menu, UINT flags, int x, int y, HWND window, const char* const* texts,
                                 int32_t count) override;
    int32_t IsEffectResponsive(IAudioEffect* effect) override;
    intptr_t Reserved40(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override { return 0; }

    // The recorded error flags (nothing answers them to effects; tests read them).
    uint32_t ErrorFlags() const { return m_errors; }

private:
    void SetError(uint32_t flag) { m_errors |= flag; }
    // Windows and playback belong to the GUI thread: false (logged) on any other thread.
    bool RefuseOffGuiThread(const char* operation);

    void* m_access[kAccessCount] = {};
    std::atomic<uint32_t> m_errors{0};
};

// What the host reaches above the effects: the layers that own these register them at start-up
// (a null entry makes its operations answer nothing).
struct TAudioHostServices {
    int32_t (*togglePlayback)(ProjektInfo* arrangement, int32_t ignored);
    const char* (*programFontName)(int variant);
    uint32_t* flags4; // the program setting "Flags4"
    const char* (*noiseSampleName)(DWORD external);
    ProjektInfo* (*findNoiseSample)(DWORD external);
    ProjektInfo* (*findExternalNoiseSample)();
    ProjektInfo* (*findProjectByName)(const char* name, DWORD flags);
    // 1 on success: the header files, with deleteSamples the sample data too, then the project file.
    int (*deleteWaveProjectFiles)(const char* path, int deleteSamples, const char* sampleName);
    // The effect window frame of the GUI: its operations by kind, and the title of an effect
    // dialog (on its frame when it has one).
    intptr_t (*effectWindowControl)(int32_t kind, intptr_t window, intptr_t value, int32_t on);
    intptr_t (*setEffectDialogTitle)(HWND dialog, intptr_t a, intptr_t b, intptr_t c, intptr_t d);
    // The project files: the open wave project of a file in a folder, loading a wave project file,
    // whether an arrangement uses a project.
    ProjektInfo* (*findWaveProjectByPath)(const char* fileName, const char* folder);
    ProjektInfo* (*loadWaveProjectFile)(const char* path, int32_t flag);
    int (*isProjectReferencedByVip)(const ProjektInfo* arrangement, const ProjektInfo* project);
    // Playback and the views: the preview of a wave project (on starts, off stops), the current
    // track of an arrangement, the program's current message text.
    int (*previewWaveProject)(ProjektInfo* project, int32_t on);
    int32_t (*currentTrackIndex)(ProjektInfo* arrangement);
    const char* (*currentMessageText)();
};
void SetAudioHostServices(const TAudioHostServices& services);
const TAudioHostServices& GetAudioHostServices();

// The four engine-wide host switches (kinds 0 to 3).
bool GetAudioHostSwitch(int32_t kind);

// The language code of GetLanguageCode for a version-resource language id.
int32_t HostLanguageCode(WORD languageId);

// The program-wide host.
IAudioHost* GetProgramAudioHost();
CAudioHost* GetProgramCAudioHost();

// The settings record keeps its host in a 32-bit word: hosts are named there by a handle. The
// program host is handle 1; 0 names none (the effect's own host).
uint32_t AudioHostHandle(IAudioHost* host);
IAudioHost* AudioHostFromHandle(uint32_t handle);
