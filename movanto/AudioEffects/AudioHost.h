// The host through which effects reach the program. The program keeps one CAudioHost, built during
// static initialisation; this edition answers the thread kinds, the block size and the sample
// formats, and the rest of the host comes with the effects' access to projects and dialogs.
#pragma once

#include <cstdint>

class IAudioHost {
public:
    virtual ~IAudioHost() = default;
    virtual int32_t GetBlockSize() = 0;                       // slot 2
    virtual int32_t IsGuiThread() = 0;                        // slot 19
    virtual bool IsThreadKindWorker(int32_t kind) = 0;        // slot 20
    virtual bool IsThreadKindGui(int32_t kind) = 0;           // slot 21
    virtual bool IsThreadKindOther(int32_t kind) = 0;         // slot 22
    virtual bool IsThreadKindNotWorker(int32_t kind) = 0;     // slot 23
    virtual bool IsSampleFormatAvailable(int32_t format) = 0; // slot 31
};

class CAudioHost : public IAudioHost {
public:
    int32_t GetBlockSize() override;
    int32_t IsGuiThread() override;
    bool IsThreadKindWorker(int32_t kind) override;
    bool IsThreadKindGui(int32_t kind) override;
    bool IsThreadKindOther(int32_t kind) override;
    bool IsThreadKindNotWorker(int32_t kind) override;
    bool IsSampleFormatAvailable(int32_t format) override;
};

// The program-wide host.
IAudioHost* GetProgramAudioHost();

// The settings record keeps its host in a 32-bit word: hosts are named there by a handle. The
// program host is handle 1; 0 names none (the effect's own host).
uint32_t AudioHostHandle(IAudioHost* host);
IAudioHost* AudioHostFromHandle(uint32_t handle);
