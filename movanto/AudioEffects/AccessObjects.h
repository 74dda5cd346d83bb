// The small access objects the audio host hands to effects: sample reading, the placeholders of
// other products, and the noise-sample manager. Operations in slot order; each interface ends
// with a reserved operation answering 0.
#pragma once

#include "AudioEffects/ProjectAccess.h"

#include <cstdint>

// Declarations are enough here because the interfaces pass these types by pointer; the source file
// includes the full definitions.
struct VPointer;
struct ProjektInfo;
struct PlayListEntry;
struct TAsynchFillRecord;
class IAudioEffect;
class IAudioHost;
class CAudioObject;
struct TFillMarkerItem;

// Reads samples of a track through a VPointer that the caller holds and passes to each operation.
// The numbers behind the operations are their places in the table, so inserting or moving one
// would shift those after it.
class ISampleAccess {
public:
    // Null when the handle has no track; the reading operations accept that null and answer 0.
    virtual VPointer* CreateSamplePointer(TTrackHandle track, int64_t start, int64_t length, const char* file,
                                          int32_t line) = 0;                               // 0
    virtual float ReadNextSampleFloat(VPointer* pointer) = 0;                              // 1
    virtual int32_t ReadNextSampleInt(VPointer* pointer) = 0;                              // 2
    virtual void AdvanceSamplePointer(VPointer* pointer) = 0;                              // 3
    // Answers 0 without a pointer. The file and line are accepted but not used by CSampleAccess.
    virtual int32_t NextSamplePage(VPointer* pointer, const char* file, int32_t line) = 0; // 4
    virtual intptr_t Reserved() = 0;                                                       // 5

protected:
    // Protected and not virtual: users of the interface cannot delete the object through it, so
    // its lifetime stays with whoever created it. The other interfaces here do the same, except
    // the noise-sample manager.
    ~ISampleAccess() = default;
};

// Has no fields; the reading position is part of the VPointer, so several pointers can be read
// side by side through one object.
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

// Sets state flags on the first effect chain of an arrangement or object, and manages fill records
// for effects.
class ITimeStretchAccess {
public:
    // Answers what the chain's SetStateFlags returns, or 0 when there is no first chain.
    virtual uint32_t SetMasterTempoFlags(ProjektInfo* arrangement, uint32_t flags) = 0;              // 0
    virtual uint32_t SetObjectTempoFlags(PlayListEntry* object, uint32_t flags) = 0;                 // 1
    virtual intptr_t MergeTempoEffect(IAudioEffect* effect, IAudioEffect** list, int32_t count) = 0; // 2
    virtual TAsynchFillRecord* CreateFillRecord() = 0;                                               // 3
    // Accepts null. It also releases what the record holds, so FreeAccessMemory is no substitute
    // for it.
    virtual void FreeFillRecord(TAsynchFillRecord* record) = 0;                                      // 4
    // Takes the address of the caller's pointer so that it can be set to null after the block is
    // freed.
    virtual void FreeAccessMemory(void** block) = 0;                                                 // 5
    virtual intptr_t Reserved6(intptr_t, intptr_t, intptr_t) = 0;                                    // 6
    virtual intptr_t Reserved() = 0;                                                                 // 7

protected:
    ~ITimeStretchAccess() = default;
};

class CTimeStretchAccess final : public ITimeStretchAccess {
public:
    // The host is kept as a plain pointer and written into the fill records made here, so it has
    // to outlive this object and those records.
    explicit CTimeStretchAccess(IAudioHost* host) : m_host(host) {}
    uint32_t SetMasterTempoFlags(ProjektInfo* arrangement, uint32_t flags) override;
    uint32_t SetObjectTempoFlags(PlayListEntry* object, uint32_t flags) override;
    // Merging tempo effects into chains is not available here: answers 0.
    intptr_t MergeTempoEffect(IAudioEffect* effect, IAudioEffect** list, int32_t count) override;
    // A fill record of this host, prepared; null when memory is short. Freed with FreeFillRecord.
    TAsynchFillRecord* CreateFillRecord() override;
    void FreeFillRecord(TAsynchFillRecord* record) override;
    void FreeAccessMemory(void** block) override;
    // Answers -1, unlike the closing reserved operation with its 0.
    intptr_t Reserved6(intptr_t, intptr_t, intptr_t) override { return -1; }
    intptr_t Reserved() override { return 0; }

private:
    IAudioHost* m_host;
};

// The status-bar progress display.
class IWorkSimpleAccess {
public:
    // Opens the display for the range start to end. Positions are 64 bits wide but are limited to
    // the 32-bit range before they reach the status bar.
    virtual void StartProgress(int64_t start, int64_t end, int32_t textKind, int32_t n, int32_t m) = 0; // 0
    virtual void EndProgress() = 0;                                                                  // 1
    // The position is on the scale given to StartProgress, not a percentage: with a range of 0 to
    // 200, halfway is 100. The answer is that of the status-bar function.
    virtual int32_t UpdateProgress(int64_t position, int32_t pump) = 0;                              // 2
    virtual intptr_t Reserved() = 0;                                                                 // 3

protected:
    ~IWorkSimpleAccess() = default;
};

// Keeps nothing itself: the progress state lies behind the status-bar functions, so two of these
// objects drive the same display.
class CWorkSimpleAccess final : public IWorkSimpleAccess {
public:
    void StartProgress(int64_t start, int64_t end, int32_t textKind, int32_t n, int32_t m) override;
    void EndProgress() override;
    int32_t UpdateProgress(int64_t position, int32_t pump) override;
    intptr_t Reserved() override { return 0; }
};

class ISideChainSettings {
public:
    // The kind and index describe the sub-project wanted; CSideChainSettings takes them without
    // using them.
    virtual bool LookUpSubProject(intptr_t value, TProjectHandle arrangement, int32_t kind, int32_t index) = 0; // 0
    virtual intptr_t Reserved() = 0;                                                                   // 1

protected:
    ~ISideChainSettings() = default;
};

// Side-chain settings of arrangements' sub-projects: arrangements here have no sub-projects, so
// the look-up finds none (and records that) and answers false.
class CSideChainSettings final : public ISideChainSettings {
public:
    bool LookUpSubProject(intptr_t value, TProjectHandle arrangement, int32_t kind, int32_t index) override;
    intptr_t Reserved() override { return 0; }
    bool FoundSubProject() const { return m_found; }
    // Tells whether a look-up with a real project has come up empty. Once set it stays set for the
    // life of the object.
    bool MissedSubProject() const { return m_missed; }

private:
    bool m_found = false;
    bool m_missed = false;
};

// What TakeMarkers hands out per marker (160 bytes, zeroed first).
struct TMarkerInfo {
    // Derived from the name together with the information flag, so the same name can give
    // different kinds.
    int32_t kind; // the beat-marker kind of the name
    // Fills the gap that would otherwise arise before the 64-bit position, which starts at byte 8.
    int32_t zero1;
    int64_t position;
    // TakeMarkers writes the same value here as in position.
    int64_t position2;
    int64_t value;
    // At most 29 characters and a zero; filled when the kind is BEAT_MARKER_SPECIAL and empty
    // otherwise.
    char name[30]; // information markers only
    uint8_t rest[98];
};
// The sum is 4 + 4 + 3 * 8 = 32 bytes up to the name, 30 for the name and 98 for the rest. A field
// added at the end has to be taken out of rest, or the array step changes for its readers.
static_assert(sizeof(TMarkerInfo) == 160, "a marker record is 160 bytes");

// Markers of fill records: a marker is a TFillMarkerItem of the record's list.
class IBeatMarkerAccess {
public:
    // Answers the number of markers in the source, 0 without one. The destination's former markers
    // are lost.
    virtual int32_t CopyMarkers(TAsynchFillRecord* source, TAsynchFillRecord* destination) = 0;       // 0
    // Empties the record's list: after success the markers exist only in the array. False when
    // there are none, or no memory, and then the list is left as it was.
    virtual bool TakeMarkers(TAsynchFillRecord* request, TMarkerInfo** array, int32_t* count) = 0;    // 1
    virtual void FreeMarkerArray(TMarkerInfo** array) = 0;                                           // 2
    // For single items; an array from TakeMarkers goes to FreeMarkerArray instead.
    virtual void FreeMarker(TFillMarkerItem* marker) = 0;                                            // 3
    // The name may be null and is shortened to fit the marker. The kind is used as the type word,
    // where kInformationMarker is one bit.
    virtual bool AddMarker(TAsynchFillRecord* request, int64_t position, const char* name, int64_t kind) = 0; // 4
    // The marker stays in the record's list; the pointer is good until that marker is freed, taken
    // or cleared.
    virtual TFillMarkerItem* GetFirstMarker(TAsynchFillRecord* request) = 0;                         // 5
    // The result is terminated whenever the buffer has room for at least one byte, and a null
    // marker gives an empty name.
    virtual void GetMarkerName(TFillMarkerItem* marker, char* buffer, int32_t length) = 0;           // 6
    virtual int64_t GetMarkerPosition(TFillMarkerItem* marker) = 0;                                  // 7
    virtual int64_t GetMarkerValue(TFillMarkerItem* marker) = 0;                                     // 8
    virtual bool IsInformationMarker(TFillMarkerItem* marker) = 0;                                   // 9
    virtual TFillMarkerItem* GetNextMarker(TFillMarkerItem* marker) = 0;                             // 10
    virtual intptr_t Reserved() = 0;                                                                 // 11

protected:
    ~IBeatMarkerAccess() = default;
};

// The information flag of a marker's type word.
constexpr uint32_t kInformationMarker = 0x4000u;

// Holds no markers of its own: each operation works on the fill record or marker it is given, so
// one object can serve many records.
class CBeatMarkerAccess final : public IBeatMarkerAccess {
public:
    int32_t CopyMarkers(TAsynchFillRecord* source, TAsynchFillRecord* destination) override;
    bool TakeMarkers(TAsynchFillRecord* request, TMarkerInfo** array, int32_t* count) override;
    void FreeMarkerArray(TMarkerInfo** array) override;
    void FreeMarker(TFillMarkerItem* marker) override;
    bool AddMarker(TAsynchFillRecord* request, int64_t position, const char* name, int64_t kind) override;
    TFillMarkerItem* GetFirstMarker(TAsynchFillRecord* request) override;
    void GetMarkerName(TFillMarkerItem* marker, char* buffer, int32_t length) override;
    int64_t GetMarkerPosition(TFillMarkerItem* marker) override;
    int64_t GetMarkerValue(TFillMarkerItem* marker) override;
    bool IsInformationMarker(TFillMarkerItem* marker) override;
    TFillMarkerItem* GetNextMarker(TFillMarkerItem* marker) override;
    intptr_t Reserved() override { return 0; }
};

// Lets an effect reach the audio object it works on: query values, set slot parameters, switch
// slots and find the tempo effect. Slots are passed on by number, and a null object is accepted
// throughout.
class IAudioObjectAccess {
public:
    // Kind 5 gives 2.0 for a MIDI object, kind 6 gives 1.0 when the arrangement has at least three
    // beat markers; 0.0 otherwise.
    virtual double GetAudioObjectValue(CAudioObject* object, int32_t kind) = 0;                     // 0
    virtual bool CheckOwnerTempo(CAudioObject* object) = 0;                                         // 1
    // False only when there is no object; the answer says nothing about the effect of the
    // notification.
    virtual bool NotifyAudioObjectChanged(CAudioObject* object, int32_t slot, int32_t flag) = 0;    // 2
    virtual bool DetectArrangementTempo() = 0;                                                      // 3
    virtual double PassValue4(int32_t on, double real) = 0;                                         // 4
    virtual double PassValue5(int32_t on, double real) = 0;                                         // 5
    // Setting a parameter in slot 5 also sends a command to the tempo effect, so it can reach
    // beyond the slot named.
    virtual bool SetSlotParameter(CAudioObject* object, int32_t slot, int32_t id, float value, int32_t notify) = 0; // 6
    // Null without an object, otherwise the handle made by the object.
    virtual int32_t* NewSlotDisplay(CAudioObject* object, int32_t slot, int32_t index, float value, int32_t) = 0; // 7
    virtual bool SetSlotActive(CAudioObject* object, int32_t slot, int32_t on) = 0;                 // 8
    virtual bool SetSlotBypass(CAudioObject* object, int32_t slot, int32_t on) = 0;                 // 9
    virtual bool PlayAudioObjectOwner(CAudioObject* object) = 0;                                    // 10
    // False when slot 25 is empty, so a caller can tell whether there was a tempo effect to mark.
    virtual bool MarkTempoEffectChanged(CAudioObject* object) = 0;                                  // 11
    virtual IAudioEffect* GetTempoEffect(CAudioObject* object) = 0;                                 // 12
    virtual IAudioEffect* GetSlotEffectOf(CAudioObject* object, int32_t slot) = 0;                  // 13
    // Returns the object it was given when on is 0, and null otherwise, so the result must be
    // checked before use.
    virtual CAudioObject* RebuildSlots(int32_t on, CAudioObject* object, intptr_t, intptr_t, int32_t value) = 0; // 14
    virtual intptr_t Reserved() = 0;                                                                // 15

protected:
    ~IAudioObjectAccess() = default;
};

class CAudioObjectAccess final : public IAudioObjectAccess {
public:
    double GetAudioObjectValue(CAudioObject* object, int32_t kind) override;
    // Tests just that there is an object; no tempo is compared.
    bool CheckOwnerTempo(CAudioObject* object) override { return object != nullptr; }
    bool NotifyAudioObjectChanged(CAudioObject* object, int32_t slot, int32_t flag) override;
    // The tempo detection of arrangements is not part of this program: false.
    bool DetectArrangementTempo() override;
    // The number comes back unchanged whatever the switch says; PassValue5 does the same.
    double PassValue4(int32_t, double real) override { return real; }
    double PassValue5(int32_t, double real) override { return real; }
    bool SetSlotParameter(CAudioObject* object, int32_t slot, int32_t id, float value, int32_t notify) override;
    int32_t* NewSlotDisplay(CAudioObject* object, int32_t slot, int32_t index, float value, int32_t) override;
    bool SetSlotActive(CAudioObject* object, int32_t slot, int32_t on) override;
    bool SetSlotBypass(CAudioObject* object, int32_t slot, int32_t on) override;
    bool PlayAudioObjectOwner(CAudioObject* object) override;
    bool MarkTempoEffectChanged(CAudioObject* object) override;
    IAudioEffect* GetTempoEffect(CAudioObject* object) override;
    IAudioEffect* GetSlotEffectOf(CAudioObject* object, int32_t slot) override;
    CAudioObject* RebuildSlots(int32_t on, CAudioObject* object, intptr_t, intptr_t, int32_t value) override;
    intptr_t Reserved() override { return 0; }
    // Bits gather over the object's life and are not cleared by reading. RebuildSlots sets 0x1
    // when called with a non-zero on.
    uint32_t ErrorFlags() const { return m_errors; }

private:
    uint32_t m_errors = 0;
};

// The five operations take no arguments, so their place in the table is what tells them apart.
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

// A single operation that hands out a pointer, followed by the reserved one.
class IFxVisuDialog {
public:
    virtual void* Operation0() = 0;
    virtual intptr_t Reserved() = 0;

protected:
    ~IFxVisuDialog() = default;
};

class CFxVisuDialog final : public IFxVisuDialog {
public:
    // Null is the regular answer here, so a caller must be ready to go on without the result.
    void* Operation0() override { return nullptr; }
    intptr_t Reserved() override { return 0; }
};

// Unlike the other interfaces this one has a public virtual destructor, so it can be deleted
// through the interface. That destructor comes after the numbered operations and must stay there
// to keep their places.
class IDspNoiseSampleManager {
public:
    virtual bool Reserved0() = 0;                                                // 0
    virtual bool Reserved1() = 0;                                                // 1
    virtual void AddProjectReference() = 0;                                      // 2
    virtual bool Reserved3() = 0;                                                // 3
    // An even variant gives the first name, an odd one the second; an empty string when the host
    // supplies no name service.
    virtual const char* GetNoiseSampleName(int32_t variant) = 0;                 // 4
    // length is the size of the buffer with the terminator included. The path is put together from
    // the configured folder; whether the file exists is not checked.
    virtual bool GetNoiseSamplePath(char* buffer, int32_t length, intptr_t) = 0; // 5
    virtual bool UseCurrentArrangement() = 0;                                    // 6
    virtual bool SetProject(ProjektInfo* project) = 0;                           // 7
    // Follows the project set last, with 44100 before there is one.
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

    // Null until SetProject or UseCurrentArrangement has supplied a project.
    ProjektInfo* Project() const { return m_project; }

private:
    // Borrowed, not owned: nothing here keeps the project open or frees it, so it must stay valid
    // while GetSampleRate can be called.
    ProjektInfo* m_project = nullptr;
    int32_t m_spare = 0;
};
