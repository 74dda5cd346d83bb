// Project access for effects: value handles that copy the figures an effect needs and carry the
// record pointer for the next call, and the project operations effects may use.
#pragma once

#include <cstdint>

// Lets an audio effect reach projects, tracks and objects through one table of virtual operations,
// without seeing the layout of the records behind them. A call hands out a small struct with
// copied figures and a raw record pointer, and the effect passes that struct back by value to name
// the same record in the next call. The figures are a snapshot, so a handle taken before a change
// keeps the old numbers until a new one is requested. CProjectAccess implements the table and
// keeps a host pointer, error bits and one path buffer, while marks, descriptions and the mixer's
// project are reached through free functions and belong to no single access object. Effects depend
// on the order of the virtual functions and on the field offsets, so both must stay as they are.
struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
class CAudioHost;
class IAudioEffect;

// 32 bytes on 32-bit and 64-bit builds alike. Copying the struct copies only the pointer, so all
// copies name the same record and none of them keeps it alive.
struct TProjectHandle {
    int32_t sampleRate;
    // The bits can be combined, so test them with a mask. A value of 0x3 carries both arrangement
    // bits, and a comparison with 0x2 alone would miss it.
    int32_t kindBits; // 0x1 open arrangement, 0x2 type arrangement, 0x4 type wave project
    int32_t trackCount;
    // Fills bytes 12 to 15, so that size starts at offset 16 even under an ABI that aligns 64-bit
    // integers to only 4 bytes.
    int32_t zero3;
    int64_t size; // pi_Size
    ProjektInfo* project;
#if INTPTR_MAX == INT32_MAX
    // Follows the 4-byte pointer at offset 24 and brings the struct to the same 32 bytes it has
    // with an 8-byte pointer.
    int32_t zero7;
#endif
};

// Four 32-bit figures and the record pointer, 24 bytes with either pointer size. GetNextTrack
// takes this struct as its only input, so the pointer is what carries a walk forward.
struct TTrackHandle {
    int32_t length;
    int32_t adding;
    int32_t bytesPerSample;
    int32_t channels;
    SampleInfo* track;
#if INTPTR_MAX == INT32_MAX
    // Fills bytes 20 to 23 behind a 4-byte pointer, which keeps the 24-byte size of the 64-bit
    // layout.
    int32_t zero5;
#endif
};

// Three start and end pairs in front of the record pointer, 56 bytes with either pointer size. The
// first pair holds times and the others hold sample positions, so values from different pairs must
// not be mixed without a conversion.
struct TObjectHandle {
    int64_t startTime; // ple_StartZeit
    int64_t endTime;   // ple_EndZeit
    int64_t startSample;
    int64_t endSample;
    int64_t origStartSample;
    int64_t origEndSample;
    PlayListEntry* object;
#if INTPTR_MAX == INT32_MAX
    // Fills the last 4 of the 56 bytes when the pointer takes only 4.
    int32_t zero13;
#endif
};

// Owned by the effect that records a side chain: where its recording lands.
struct TSideChainBuffer {
    // Like the other members, this points at a variable of the effect. The variables must stay
    // valid for as long as a recording can write through these pointers.
    int64_t* count;  // samples recorded
    int32_t* state;  // 1: complete
    // Two levels of pointer, so the effect's own buffer pointer can be set through it, not just
    // the contents of the buffer.
    void** data;     // the buffer
    // In bytes, while count is in samples: 1000 mono float samples of 4 bytes each need 4000 here.
    int64_t* size;   // its size in bytes
    // The two bits are independent: 0x3 is float stereo, 0x1 is float without stereo. Data can
    // only be read correctly with these bits at hand, since the buffer is untyped.
    uint32_t* flags; // 0x1 float, 0x2 stereo
};

// The interface objects whose operation 9 CallObjectOperation runs (the first nine are theirs).
class IObjectOperations {
public:
    // Operations 0 to 8 hold the table places in front of Operation9. Removing one, or declaring
    // another virtual function before Operation9, would make the call land on a different function
    // of the object.
    virtual intptr_t Operation0() = 0;
    virtual intptr_t Operation1() = 0;
    virtual intptr_t Operation2() = 0;
    virtual intptr_t Operation3() = 0;
    virtual intptr_t Operation4() = 0;
    virtual intptr_t Operation5() = 0;
    virtual intptr_t Operation6() = 0;
    virtual intptr_t Operation7() = 0;
    virtual intptr_t Operation8() = 0;
    // The only operation here that takes an argument.
    virtual intptr_t Operation9(intptr_t value) = 0;

protected:
    // Protected and not virtual: code holding this interface cannot delete the object through it,
    // and the destructor takes no place in the table.
    ~IObjectOperations() = default;
};

// The mark of every project: -1 when not marked.
int32_t GetProjectMark(const ProjektInfo* project);
// Passing -1 puts the project back into the unmarked state, so -1 cannot serve as a real mark.
void SetProjectMark(const ProjektInfo* project, int32_t mark);
// Every open wave project's mark := -1.
void ClearAllProjectMarks();

// What the project files keep for a project besides its record (its description text, the
// saved word and the kind byte: 0x1, 0x2, 0x8); kept beside the record and forgotten when it is
// freed. The description holds at most 99 characters.
const char* GetProjectDescription(const ProjektInfo* project);
// A buffer of 100 bytes is enough for the longest description, 99 characters and the terminator.
void SetProjectDescription(const ProjektInfo* project, const char* text);
int32_t GetProjectSavedWord(const ProjektInfo* project);
void SetProjectSavedWord(const ProjektInfo* project, int32_t saved);
uint8_t GetProjectKindByte(const ProjektInfo* project);
// This byte is separate from kindBits in TProjectHandle: 0x8 is listed only here and 0x4 only
// there, so a value from one must not be tested with the masks of the other.
void SetProjectKindByte(const ProjektInfo* project, uint8_t kind);
// Bit 0x8 of the kind byte; an arrangement (flag 0) answers that of its associated wave project
// (none here: 0), an arrangement with the flag set 0.
bool ProjectKindBit8(const ProjektInfo* project, int32_t flag);

// Whether an effect may have the files of this wave project deleted: only noise-sample projects
// in the noise-sample folder and files in the user's temporary folder.
bool IsDeletableEffectProjectPath(const char* path);

// The mixer's project (none until the mixer shows one) and its use count.
ProjektInfo* GetMixerProject();
// The mixer's project is set for the whole program and not per CProjectAccess object, which has no
// member for it. Every access object therefore sees the same one.
void SetMixerProject(ProjektInfo* project);
int32_t MixerProjectUseCount();

// Operations in slot order (0 to 57); handles by value, results that are handles written to the
// out handle and answered as it.
class IProjectAccess {
public:
    // The path goes into the caller's buffer with size as its capacity, so the text stays valid
    // independently of later calls. The next operation returns a pointer instead.
    virtual bool GetProjectFilePath(TProjectHandle project, char* buffer, int32_t size) = 0;             // 0
    virtual const char* GetProjectFilePathStatic(TProjectHandle project) = 0;                           // 1
    // The unnamed argument still takes its place in the call. Dropping it would shift secondName
    // for callers that pass arguments by position.
    virtual TProjectHandle* FindProject(TProjectHandle* out, const char* name, int32_t flags, intptr_t,
                                        const char* secondName) = 0;                                     // 2
    virtual TProjectHandle* FindProjectByPath(TProjectHandle* out, const char* fileName, intptr_t,
                                              const char* folder) = 0;                                   // 3
    virtual TProjectHandle* FindNoiseSampleProject(TProjectHandle* out, int32_t variant) = 0;            // 4
    virtual TProjectHandle* CreateNoiseSampleProject(TProjectHandle* out, TProjectHandle templ, int64_t length,
                                                     int32_t variant) = 0;                               // 5
    virtual TProjectHandle* LoadProjectFile(TProjectHandle* out, const char* file, intptr_t, int32_t flag,
                                            int32_t sampleRate, int32_t resample) = 0;                   // 6
    virtual TProjectHandle* GetExternalNoiseSampleProject(TProjectHandle* out) = 0;                      // 7
    virtual TProjectHandle* CreateWaveProjectLike(TProjectHandle* out, TProjectHandle templ, int64_t length,
                                                  const char* name, int32_t nameLength) = 0;             // 8
    virtual TProjectHandle* GetMixerProjectHandle(TProjectHandle* out) = 0;                              // 9
    // Works on a foreign object and not on a handle. The pointer must be a real IObjectOperations,
    // because the call goes through that object's own table.
    virtual intptr_t CallObjectOperation(IObjectOperations* object, intptr_t value) = 0;                      // 10
    virtual TProjectHandle* GetSourceProject(TProjectHandle* out, TObjectHandle object) = 0;             // 11
    virtual TProjectHandle* GetCurrentProjectHandle(TProjectHandle* out) = 0;                            // 12
    virtual TProjectHandle* GetFirstArrangement(TProjectHandle* out) = 0;                                // 13
    virtual TProjectHandle* GetResampledProject(TProjectHandle* out, TProjectHandle project, int32_t rate,
                                                intptr_t value, int32_t flag) = 0;                       // 14
    virtual TTrackHandle* GetTrackOfObject(TTrackHandle* out, TObjectHandle object) = 0;                 // 15
    // Results come back by two routes: a project handle in out, and the recording through the
    // pointers in buffer.
    virtual TProjectHandle* RecordSideChain(TProjectHandle* out, TProjectHandle arrangement, IAudioEffect* effect,
                                            int32_t sampleRate, int64_t length, TSideChainBuffer* buffer) = 0; // 16
    // Takes a pointer, unlike the operations that only read a handle, because a change to a
    // by-value copy would never reach the caller.
    virtual void ClearProjectHandle(TProjectHandle* handle) = 0;                                         // 17
    virtual TProjectHandle* GetProjectHandle(TProjectHandle* out, ProjektInfo* project) = 0;             // 18
    // The reverse of GetProjectHandle: one turns a record into a handle, the other gives the
    // record back.
    virtual ProjektInfo* GetProjectPointer(TProjectHandle project) = 0;                                  // 19
    virtual TObjectHandle* GetObjectAt(TObjectHandle* out, TProjectHandle arrangement, int32_t track,
                                       int64_t position) = 0;                                            // 20
    virtual TObjectHandle* GetObjectOfEffect(TObjectHandle* out, IAudioEffect* effect,
                                             TProjectHandle arrangement) = 0;                            // 21
    virtual double GetObjectStretchFactor(TObjectHandle object, int32_t mode, TProjectHandle arrangement) = 0; // 22
    virtual int32_t GetObjectStretchAlgorithm(TObjectHandle object, int32_t mode) = 0;                   // 23
    // The length stands between the two positions. To copy 1000 samples from 200 to 5000, pass
    // 200, 1000, 5000; all three are 64-bit integers, so the compiler will not notice a swap.
    virtual bool CopyProjectSamples(TProjectHandle source, TProjectHandle destination, int64_t sourcePosition,
                                    int64_t length, int64_t destinationPosition, int32_t progressKind) = 0; // 24
    virtual bool StopPlaybackForProject(TProjectHandle project) = 0;                                     // 25
    // The handle comes in by value, so the caller's copy still holds the old record pointer
    // afterwards. It must not be used again once the record is gone; ClearProjectHandle is the
    // operation that can change the caller's own copy.
    virtual void CloseProjectHandle(TProjectHandle project) = 0;                                         // 26
    virtual void ActivateProject(TProjectHandle project) = 0;                                            // 27
    virtual bool IsWaveProject(TProjectHandle project) = 0;                                              // 28
    virtual bool DeleteProjectFiles(const char* file, int32_t withData) = 0;                             // 29
    virtual bool PreviewProject(TProjectHandle project, int32_t on, intptr_t) = 0;                       // 30
    virtual int32_t SaveProjectHeader(TProjectHandle project) = 0;                                       // 31
    virtual void CloseNoiseSampleProject(TProjectHandle project) = 0;                                    // 32
    virtual void CloseProjectAndFiles(TProjectHandle project) = 0;                                       // 33
    virtual int32_t CloseMarkedProjects(TProjectHandle project) = 0;                                     // 34
    virtual void DeleteAllObjects(TProjectHandle arrangement) = 0;                                       // 35
    virtual bool SetMixerProjectHandle(TProjectHandle project) = 0;                                      // 36
    virtual bool AddMixerProjectReference() = 0;                                                         // 37
    virtual int32_t GetCurrentTrack(TProjectHandle project) = 0;                                         // 38
    virtual int64_t GetProjectRangeStart(TProjectHandle project) = 0;                                    // 39
    virtual bool CreateTempFileName(int32_t value, char* buffer) = 0;                                    // 40
    virtual bool IsProjectUsedBy(TProjectHandle arrangement, TProjectHandle project) = 0;                // 41
    // The effect is the return value, while chains is the address of a caller's variable that can
    // receive a pointer to a list of effect pointers.
    virtual IAudioEffect* GetObjectEffect(TObjectHandle object, int32_t type, int32_t create,
                                          IAudioEffect*** chains, TProjectHandle arrangement) = 0;       // 42
    // Starts a walk that GetNextTrack continues from the handle of the previous step. The position
    // lives only in that handle, so several walks can run side by side, but the track it names
    // must still exist when the next step is taken.
    virtual TTrackHandle* GetFirstTrack(TTrackHandle* out, TProjectHandle project) = 0;                  // 43
    virtual TObjectHandle* GetNextObject(TObjectHandle* out, TObjectHandle object) = 0;                  // 44
    virtual TTrackHandle* GetNextTrack(TTrackHandle* out, TTrackHandle track) = 0;                       // 45
    virtual TProjectHandle* GetNextProject(TProjectHandle* out, TProjectHandle project) = 0;             // 46
    // The kind decides which property is meant, and the result can come back as an integer, a real
    // number or text. Length belongs to the text buffer.
    virtual bool GetProjectProperty(TProjectHandle project, int32_t kind, int64_t* value, double* real, char* text,
                                    int32_t length) = 0;                                                 // 47
    virtual bool GetTrackProperty(TTrackHandle track, int32_t kind, int64_t* value) = 0;                 // 48
    virtual bool GetObjectProperty(TObjectHandle object, int32_t kind, intptr_t, intptr_t, char* text,
                                   int32_t length) = 0;                                                  // 49
    // Mirrors GetProjectProperty with the same three value routes, here const because they are
    // inputs.
    virtual bool SetProjectProperty(TProjectHandle project, int32_t kind, const int64_t* value,
                                    const double* real, const char* text, int32_t length) = 0;           // 50
    // The reserved entries keep the later operations in place. Without this one, LockTrackSample
    // would move from slot 56 to 55 and effects would call the wrong function.
    virtual bool Reserved51() = 0;                                                                       // 51
    virtual bool Reserved52() = 0;                                                                       // 52
    virtual intptr_t Reserved53(intptr_t value) = 0;                                                     // 53
    virtual intptr_t Reserved54() = 0;                                                                   // 54
    virtual bool Reserved55(TObjectHandle* object, intptr_t value, int32_t on, int32_t count) = 0;       // 55
    virtual void LockTrackSample(TTrackHandle track, int32_t lock) = 0;                                  // 56
    virtual intptr_t Reserved57() = 0;                                                                   // 57

protected:
    // Effects cannot delete the access object through the interface, and the table stays at its 58
    // entries, 0 to 57.
    ~IProjectAccess() = default;
};

// The order of the overrides below has no influence on the slots, which IProjectAccess alone
// fixes. A new virtual operation must therefore be added at the end of the interface, not merely
// here.
class CProjectAccess final : public IProjectAccess {
public:
    // Stores the pointer as it is and takes no ownership, as no destructor here releases it. The
    // host must outlive this object.
    explicit CProjectAccess(CAudioHost* host) : m_host(host) {}

    bool GetProjectFilePath(TProjectHandle project, char* buffer, int32_t size) override;
    const char* GetProjectFilePathStatic(TProjectHandle project) override;
    TProjectHandle* FindProject(TProjectHandle* out, const char* name, int32_t flags, intptr_t,
                                const char* secondName) override;
    TProjectHandle* FindProjectByPath(TProjectHandle* out, const char* fileName, intptr_t,
                                      const char* folder) override;
    TProjectHandle* FindNoiseSampleProject(TProjectHandle* out, int32_t variant) override;
    TProjectHandle* CreateNoiseSampleProject(TProjectHandle* out, TProjectHandle templ, int64_t length,
                                             int32_t variant) override;
    TProjectHandle* LoadProjectFile(TProjectHandle* out, const char* file, intptr_t, int32_t flag,
                                    int32_t sampleRate, int32_t resample) override;
    TProjectHandle* GetExternalNoiseSampleProject(TProjectHandle* out) override;
    TProjectHandle* CreateWaveProjectLike(TProjectHandle* out, TProjectHandle templ, int64_t length,
                                          const char* name, int32_t nameLength) override;
    TProjectHandle* GetMixerProjectHandle(TProjectHandle* out) override;
    intptr_t CallObjectOperation(IObjectOperations* object, intptr_t value) override;
    TProjectHandle* GetSourceProject(TProjectHandle* out, TObjectHandle object) override;
    TProjectHandle* GetCurrentProjectHandle(TProjectHandle* out) override;
    TProjectHandle* GetFirstArrangement(TProjectHandle* out) override;
    TProjectHandle* GetResampledProject(TProjectHandle* out, TProjectHandle project, int32_t rate, intptr_t,
                                        int32_t flag) override;
    TTrackHandle* GetTrackOfObject(TTrackHandle* out, TObjectHandle object) override;
    TProjectHandle* RecordSideChain(TProjectHandle* out, TProjectHandle arrangement, IAudioEffect* effect,
                                    int32_t sampleRate, int64_t length, TSideChainBuffer* buffer) override;
    void ClearProjectHandle(TProjectHandle* handle) override;
    TProjectHandle* GetProjectHandle(TProjectHandle* out, ProjektInfo* project) override;
    ProjektInfo* GetProjectPointer(TProjectHandle project) override;
    TObjectHandle* GetObjectAt(TObjectHandle* out, TProjectHandle arrangement, int32_t track,
                               int64_t position) override;
    TObjectHandle* GetObjectOfEffect(TObjectHandle* out, IAudioEffect* effect, TProjectHandle arrangement) override;
    double GetObjectStretchFactor(TObjectHandle object, int32_t mode, TProjectHandle arrangement) override;
    int32_t GetObjectStretchAlgorithm(TObjectHandle object, int32_t mode) override;
    bool CopyProjectSamples(TProjectHandle source, TProjectHandle destination, int64_t sourcePosition,
                            int64_t length, int64_t destinationPosition, int32_t progressKind) override;
    bool StopPlaybackForProject(TProjectHandle project) override;
    void CloseProjectHandle(TProjectHandle project) override;
    void ActivateProject(TProjectHandle project) override;
    bool IsWaveProject(TProjectHandle project) override;
    bool DeleteProjectFiles(const char* file, int32_t withData) override;
    bool PreviewProject(TProjectHandle project, int32_t on, intptr_t) override;
    int32_t SaveProjectHeader(TProjectHandle project) override;
    void CloseNoiseSampleProject(TProjectHandle project) override;
    void CloseProjectAndFiles(TProjectHandle project) override;
    int32_t CloseMarkedProjects(TProjectHandle project) override;
    void DeleteAllObjects(TProjectHandle arrangement) override;
    bool SetMixerProjectHandle(TProjectHandle project) override;
    bool AddMixerProjectReference() override;
    int32_t GetCurrentTrack(TProjectHandle project) override;
    int64_t GetProjectRangeStart(TProjectHandle project) override;
    bool CreateTempFileName(int32_t value, char* buffer) override;
    bool IsProjectUsedBy(TProjectHandle arrangement, TProjectHandle project) override;
    IAudioEffect* GetObjectEffect(TObjectHandle object, int32_t type, int32_t create, IAudioEffect*** chains,
                                  TProjectHandle arrangement) override;
    TTrackHandle* GetFirstTrack(TTrackHandle* out, TProjectHandle project) override;
    TObjectHandle* GetNextObject(TObjectHandle* out, TObjectHandle object) override;
    TTrackHandle* GetNextTrack(TTrackHandle* out, TTrackHandle track) override;
    TProjectHandle* GetNextProject(TProjectHandle* out, TProjectHandle project) override;
    bool GetProjectProperty(TProjectHandle project, int32_t kind, int64_t* value, double* real, char* text,
                            int32_t length) override;
    bool GetTrackProperty(TTrackHandle track, int32_t kind, int64_t* value) override;
    bool GetObjectProperty(TObjectHandle object, int32_t kind, intptr_t, intptr_t, char* text,
                           int32_t length) override;
    // Kind 8 counts a change and answers false.
    bool SetProjectProperty(TProjectHandle project, int32_t kind, const int64_t* value, const double* real,
                            const char* text, int32_t length) override;
    bool Reserved51() override { return false; }
    bool Reserved52() override { return false; }
    // Hands its argument straight back, so 5 gives 5, whereas Reserved51 and Reserved52 answer
    // false whatever happens.
    intptr_t Reserved53(intptr_t value) override { return value; }
    intptr_t Reserved54() override;
    bool Reserved55(TObjectHandle* object, intptr_t value, int32_t on, int32_t count) override;
    void LockTrackSample(TTrackHandle track, int32_t lock) override;
    intptr_t Reserved57() override { return 0; }

    // Reading does not reset the bits, so a caller that wants to know about one operation has to
    // compare the value before and after it.
    uint32_t ErrorFlags() const { return m_errors; }

private:
    CAudioHost* m_host;
    // Zero means that no error bit has been set since construction.
    uint32_t m_errors = 0;
    // Room for 259 characters and the terminator, empty at the start. There is one buffer per
    // object, so a new path written here replaces the text seen through any earlier pointer to it.
    char m_staticPath[260] = {};
};

// Returns the handle by value and needs no CProjectAccess, unlike the interface operations, which
// write to an out handle. The result borrows the record and does not extend its life.
TObjectHandle MakeObjectHandle(PlayListEntry* object);
TTrackHandle MakeTrackHandle(SampleInfo* track);
