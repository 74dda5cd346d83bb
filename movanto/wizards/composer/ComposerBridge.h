// The composer's bridge: the one object through which the engine reads the style arrangement,
// renders the chosen patterns and emotions into WAV files through the export engine, and lays
// the music into the user's arrangement (emotion markers, music objects, the undo copy of the
// state the composer opened on). One exists while the composer dialog is open. GUI thread only.
#pragma once

#include "wizards/composer/ComposerInterfaces.h"

#include "model/Forward.h"

#include <string>
#include <vector>

class CECAWrapper final : public IStyleVIP, public IUserProject {
public:
    explicit CECAWrapper(ProjektInfo* user);
    ~CECAWrapper();
    CECAWrapper(const CECAWrapper&) = delete;
    CECAWrapper& operator=(const CECAWrapper&) = delete;

    // IStyleVIP
    bool LoadStyleVIP(const char* path) override;
    double GetStyleTempo() override;
    bool GetNextStyleMarker(const char* ignored, int32_t& position, SECAVIPMarker* marker) override;
    bool GetNextStyleTrack(SECATrack* track) override;
    bool FindDominantGroup(int32_t& position, int32_t& group) override;
    void CountGroupObjects(int32_t group, int32_t& count) override;
    bool GetNextGroupObject(int32_t group, SECALoop* loop, int32_t& ordinal, int32_t& trackNumber) override;
    void GetGroupSegment(int32_t group, SECAVIPMarker* first, SECAVIPMarker* second) override;
    bool RenderPattern(SECAPattern* pattern, int32_t sum, SECARenderRecord* record) override;
    bool RenderEmotion(SECARenderRecord* records, int count, int32_t position,
                       SECARenderRecord* record) override;
    void CloseStyleVIP() override;

    // IUserProject
    int GetNextUserEmotionMarker(SECAMarkerInfo* info, int32_t& position) override;
    int GetStyleRootFolder(char* buffer) override;
    void SetStyle(SECAStyle* style) override;
    void MoveComposedObject(SECARenderRecord record, int32_t segmentBegin) override;
    void FinishComposition() override;
    bool AddEmotionMarker(SECAEmotion* emotion, int32_t rangeStart, int32_t rangeEnd,
                          int32_t position) override;
    bool RemoveEmotionMarker(int32_t position) override;
    void CheckEmotionLength(const SStyleInfo* style, SECAEmotion* emotion, int32_t rangeStart,
                            int32_t rangeEnd, int32_t& position) override;
    int StartPreview(const char* path) override;
    void StopPreview() override;
    void SetEmotionNames(const CStringArray& names) override;
    ProjektInfo* GetUserVIP() override { return m_user; }
    bool ClearComposerTrack() override;
    void RemoveComposedObjectsNamed(const SECARenderRecord* record) override;
    void SetEmotionMarkerColours(const COLORREF* colours, int count) override;
    void CountStyleUse(const char* style, const char* emotion, int32_t start, int32_t end) override;
    void RevertComposition(bool keep) override;
    void SetVaryOnlySelected(bool varyAll) override { m_varyAll = varyAll; }

    ProjektInfo* StyleVIP() const { return m_styleVIP; }
    int ComposerTrack() const { return m_composerTrack; }
    // The files of removed music, deleted when the bridge goes.
    const std::vector<std::string>& DiscardedFiles() const { return m_discarded; }
    // The music id of a composed object, -1 for any other.
    int MusicIdOf(const PlayListEntry* object) const;
    // The user arrangement is being freed: the bridge forgets it.
    void ForgetUser() {
        m_user = nullptr;
        m_undoCopy = nullptr;
    }

private:
    int32_t UserToStyle(int32_t position) const;
    int32_t StyleToUser(int32_t position) const;
    PlayListEntry* FindMusicObject(int id, SampleInfo** track) const;
    void DiscardObject(SampleInfo* track, PlayListEntry* object);
    void RemoveMarkedMusic();

    bool m_styleSet = false;
    SECAStyle m_styleCopy; // shares the engine's emotion and instrument records
    ProjektInfo* m_styleVIP = nullptr;
    ProjektInfo* m_patternVIP = nullptr;
    ProjektInfo* m_user;
    ProjektInfo* m_undoCopy = nullptr;
    std::string m_patternFolder;
    std::string m_emotionFolder;
    int32_t m_patternCursor = 0; // where the next pattern begins in the pattern arrangement
    int32_t m_pendingOffset = 0;
    int32_t m_pendingTail = 0;
    int m_composerTrack = -1;
    bool m_varyAll = true;
    std::vector<std::string> m_discarded;
    std::vector<std::string> m_patternFiles; // of the emotion being rendered
};

// The composer's record of an object, the object's own 464-byte block (copied with the object
// and its undo copies, freed with it): the music id of a composed object. Made zeroed on demand
// (its first word -1); null without one when create is false.
struct ComposerObjectRecord {
    int32_t unused; // -1
    int32_t musicId;
};
ComposerObjectRecord* GetObjectComposerRecord(PlayListEntry* object, bool create);

// Exports the arrangement's sound as a 16-bit WAV file at the rate through the export engine;
// false (and no file) when the export failed.
bool ExportComposerWav(ProjektInfo* arrangement, const char* path, int32_t rate);
