// The small access objects the audio host hands to effects: sample reading, the placeholders of
// other products, and the noise-sample manager. Operations in slot order; each interface ends
// with a reserved operation answering 0.
#pragma once

#include "AudioEffects/ProjectAccess.h"

#include <cstdint>

struct VPointer;
struct ProjektInfo;
struct PlayListEntry;
struct TAsynchFillRecord;
class IAudioEffect;
class IAudioHost;

class ISampleAccess {
public:
    virtual VPointer* CreateSamplePointer(TTrackHandle track, int64_t start, int64_t length, const char* file,
                                          int32_t line) = 0;                               // 0
    virtual float ReadNextSampleFloat(VPointer* pointer) = 0;                              // 1
    virtual int32_t ReadNextSampleInt(VPointer* pointer) = 0;                              // 2
    virtual void AdvanceSamplePointer(VPointer* pointer) = 0;                              // 3
    virtual int32_t NextSamplePage(VPointer* pointer, const char* file, int32_t line) = 0; // 4
    virtual intptr_t Reserved() = 0;                                                       // 5

protected:
    ~ISampleAccess() = default;
};

class CSampleAccess final : public ISampleAccess {
public:
    VPointer* CreateSamplePointer(TTrackHandle track, int64_t start, int64_t length, const char* file,
                                  int32_t line) override;
    float ReadNextSampleFloat(VPointer* pointer) override;
    int32_t ReadNextSampleInt(VPointer* pointer) override;
    void AdvanceSamplePointer(VPointer* pointer) override;
    int32_t NextSamplePage(VPointer* pointer, const char* file, int32_t line) override;
    intptr_t Reserved() override { return 0; }
};

class ITimeStretchAccess {
public:
    virtual uint32_t SetMasterTempoFlags(ProjektInfo* arrangement, uint32_t flags) = 0;              // 0
    virtual uint32_t SetObjectTempoFlags(PlayListEntry* object, uint32_t flags) = 0;                 // 1
    virtual intptr_t MergeTempoEffect(IAudioEffect* effect, IAudioEffect** list, int32_t count) = 0; // 2
    virtual TAsynchFillRecord* CreateFillRecord() = 0;                                               // 3
    virtual void FreeFillRecord(TAsynchFillRecord* record) = 0;                                      // 4
    virtual void FreeAccessMemory(void** block) = 0;                                                 // 5
    virtual intptr_t Reserved6(intptr_t, intptr_t, intptr_t) = 0;                                    // 6
    virtual intptr_t Reserved() = 0;                                                                 // 7

protected:
    ~ITimeStretchAccess() = default;
};

class CTimeStretchAccess final : public ITimeStretchAccess {
public:
    explicit CTimeStretchAccess(IAudioHost* host) : m_host(host) {}
    uint32_t SetMasterTempoFlags(ProjektInfo* arrangement, uint32_t flags) override;
    uint32_t SetObjectTempoFlags(PlayListEntry* object, uint32_t flags) override;
    // Merging tempo effects into chains is not available here: answers 0.
    intptr_t MergeTempoEffect(IAudioEffect* effect, IAudioEffect** list, int32_t count) override;
    // A fill record of this host, prepared; null when memory is short. Freed with FreeFillRecord.
    TAsynchFillRecord* CreateFillRecord() override;
    void FreeFillRecord(TAsynchFillRecord* record) override;
    void FreeAccessMemory(void** block) override;
    intptr_t Reserved6(intptr_t, intptr_t, intptr_t) override { return -1; }
    intptr_t Reserved() override { return 0; }

private:
    IAudioHost* m_host;
};

class IMultiSelectAccess {
public:
    virtual bool Operation0() = 0;
    virtual bool Operation1() = 0;
    virtual bool Operation2() = 0;
    virtual bool Operation3() = 0;
    virtual bool Operation4() = 0;
    virtual intptr_t Reserved() = 0;

protected:
    ~IMultiSelectAccess() = default;
};

// Multi-selection belongs to other products of the family: every operation answers false.
class CMultiSelectAccess final : public IMultiSelectAccess {
public:
    bool Operation0() override { return false; }
    bool Operation1() override { return false; }
    bool Operation2() override { return false; }
    bool Operation3() override { return false; }
    bool Operation4() override { return false; }
    intptr_t Reserved() override { return 0; }
};

class IFxVisuDialog {
public:
    virtual void* Operation0() = 0;
    virtual intptr_t Reserved() = 0;

protected:
    ~IFxVisuDialog() = default;
};

class CFxVisuDialog final : public IFxVisuDialog {
public:
    void* Operation0() override { return nullptr; }
    intptr_t Reserved() override { return 0; }
};

class IDspNoiseSampleManager {
public:
    virtual bool Reserved0() = 0;                                                // 0
    virtual bool Reserved1() = 0;                                                // 1
    virtual void AddProjectReference() = 0;                                      // 2
    virtual bool Reserved3() = 0;                                                // 3
    virtual const char* GetNoiseSampleName(int32_t variant) = 0;                 // 4
    virtual bool GetNoiseSamplePath(char* buffer, int32_t length, intptr_t) = 0; // 5
    virtual bool UseCurrentArrangement() = 0;                                    // 6
    virtual bool SetProject(ProjektInfo* project) = 0;                           // 7
    virtual int32_t GetSampleRate() = 0;                                         // 8
    virtual void Reserved9() = 0;                                                // 9
    virtual void Reserved10() = 0;                                               // 10
    virtual void* Reserved11() = 0;                                              // 11
    virtual intptr_t Reserved() = 0;                                             // 12
    // The caller owns the manager.
    virtual ~IDspNoiseSampleManager() = default;
};

class CIDspNoiseSampleManager : public IDspNoiseSampleManager {
public:
    bool Reserved0() override { return false; }
    bool Reserved1() override { return false; }
    void AddProjectReference() override;
    bool Reserved3() override { return false; }
    const char* GetNoiseSampleName(int32_t variant) override;
    bool GetNoiseSamplePath(char* buffer, int32_t length, intptr_t) override;
    bool UseCurrentArrangement() override;
    bool SetProject(ProjektInfo* project) override;
    int32_t GetSampleRate() override;
    void Reserved9() override {}
    void Reserved10() override {}
    void* Reserved11() override { return nullptr; }
    intptr_t Reserved() override { return 0; }

    ProjektInfo* Project() const { return m_project; }

private:
    ProjektInfo* m_project = nullptr;
    int32_t m_spare = 0;
};
