// The two sides of the composer's bridge as the engine sees them: the style arrangement
// (reading, rendering patterns and emotions) and the user's arrangement (emotion markers and
// music objects). The engine never touches an arrangement itself.
#pragma once

#include "wizards/composer/ComposerRecords.h"

struct SStyleInfo;
struct ProjektInfo;

class IStyleVIP {
public:
    virtual bool LoadStyleVIP(const char* path) = 0;
    virtual double GetStyleTempo() = 0;
    virtual bool GetNextStyleMarker(const char* ignored, int32_t& position, SECAVIPMarker* marker) = 0;
    virtual bool GetNextStyleTrack(SECATrack* track) = 0;
    virtual bool FindDominantGroup(int32_t& position, int32_t& group) = 0;
    virtual void CountGroupObjects(int32_t group, int32_t& count) = 0;
    virtual bool GetNextGroupObject(int32_t group, SECALoop* loop, int32_t& ordinal,
                                    int32_t& trackNumber) = 0;
    virtual bool Reserved() { return true; }
    virtual void GetGroupSegment(int32_t group, SECAVIPMarker* first, SECAVIPMarker* second) = 0;
    // False when the pattern could not be rendered.
    virtual bool RenderPattern(SECAPattern* pattern, int32_t sum, SECARenderRecord* record) = 0;
    // False when the emotion could not be rendered or laid into the user's arrangement.
    virtual bool RenderEmotion(SECARenderRecord* records, int count, int32_t position,
                               SECARenderRecord* record) = 0;
    virtual void CloseStyleVIP() = 0;

protected:
    ~IStyleVIP() = default;
};

class IUserProject {
public:
    // 0 a marker was reported, 1 none (or no emotion for it), 4 no style set.
    virtual int GetNextUserEmotionMarker(SECAMarkerInfo* info, int32_t& position) = 0;
    virtual int GetStyleRootFolder(char* buffer) = 0;
    virtual void SetStyle(SECAStyle* style) = 0;
    virtual void MoveComposedObject(SECARenderRecord record, int32_t segmentBegin) = 0;
    virtual void FinishComposition() = 0;
    virtual bool AddEmotionMarker(SECAEmotion* emotion, int32_t rangeStart, int32_t rangeEnd,
                                  int32_t position) = 0;
    virtual bool RemoveEmotionMarker(int32_t position) = 0;
    virtual void CheckEmotionLength(const SStyleInfo* style, SECAEmotion* emotion, int32_t rangeStart,
                                    int32_t rangeEnd, int32_t& position) = 0;
    virtual int StartPreview(const char* path) = 0;
    virtual void StopPreview() = 0;
    virtual void SetEmotionNames(const CStringArray& names) = 0;
    virtual ProjektInfo* GetUserVIP() = 0;
    virtual bool ClearComposerTrack() = 0;
    virtual void RemoveComposedObjectsNamed(const SECARenderRecord* record) = 0;
    virtual void SetEmotionMarkerColours(const COLORREF* colours, int count) = 0;
    virtual void CountStyleUse(const char* style, const char* emotion, int32_t start, int32_t end) = 0;
    virtual void RevertComposition(bool keep) = 0;
    virtual void SetVaryOnlySelected(bool varyAll) = 0;

protected:
    ~IUserProject() = default;
};
