// The smart preview: a media file or sound-pool loop clicked in the explorer plays in step with the
// arrangement that is playing. It is placed as temporary objects on a bar line after the play
// position, on a track that is free there, swapped for the harmony variant that fits the harmony
// under the play cursor. A second click stops it; taking the file over (double click, drag, the
// explorer's insert) turns it into a real object.
#pragma once

#include "audio/TransportServices.h"
#include "wizards/SharedSoundPoolInfo.h"

#include <windows.h>

#include <cstdint>

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// The two colour pairs successive previews take.
constexpr uint32_t SMART_PREVIEW_COLOURS[2][2] = {{0xFF00FFu, 0x8A2F12u}, {0x00FFFFu, 0xCD5127u}};

class CSmartPreviewObject : public CCDSoundPoolInfo, public ISmartPreview {
public:
    CSmartPreviewObject();
    ~CSmartPreviewObject() override;

    void Reset();
    bool FindPreviewPosition(int32_t* position, int32_t* track, ProjektInfo* target, const char* file);
    bool PreparePreview(ProjektInfo* target, const char* file, bool fitHarmony, bool forPlaying);
    PlayListEntry* StartPreview(bool play, bool startPlayback, int ignored);
    PlayListEntry* CommitPreview();
    PlayListEntry* InsertFile(const char* file, bool fitHarmony);
    bool HandleKey(UINT key, WPARAM a, LPARAM b);

    // ISmartPreview: the transport's preview of a file (command 2). Declined outside the
    // arrangement preview: the transport's own file preview plays it then.
    bool Open(const char* fileName, ProjektInfo* arrangement, int viewFlag, int mode) override;
    void Start(bool play, bool continuePlay) override;
    bool IsPlaying() override;
    bool IsPlayingTrack() override;
    int CdTrackNumber(const char* name) override;

    const char* PreviewFile() const { return m_previewFile; }
    ProjektInfo* Target() const { return m_target; }
    PlayListEntry* LastInserted() const { return m_lastInserted; }
    int32_t Position() const { return m_position; }
    int32_t Track() const { return m_track; }
    bool Pending() const { return m_pending; }
    bool HarmonyFile() const { return m_harmonyFile; }
    void SetInPlaceMode(bool on) { m_inPlace = on; }
    bool InPlaceMode() const { return m_inPlace; }
    void ClearStarted() { m_started = false; }

private:
    CRITICAL_SECTION m_lock;
    char m_previewFile[260] = {};
    char m_clickedFile[260] = {}; // as clicked, before the harmony variant was chosen
    PlayListEntry* m_lastInserted = nullptr;
    int32_t m_fileType = 0;
    ProjektInfo* m_target = nullptr;
    int32_t m_track = -1; // track index of the target
    int32_t m_position = 0;
    bool m_pending = false;
    bool m_colourToggle = true;
    bool m_harmonyFile = false;
    bool m_inPlace = false;
    bool m_started = false;
    // The file last taken over and when: the button release that ends its double click is part
    // of the double click and starts no new preview.
    char m_takenFile[260] = {};
    DWORD m_takenAt = 0;
};
