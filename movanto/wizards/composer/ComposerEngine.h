// The composer engine: the selected style, the segments of the user's arrangement, the
// preparation of a run (segments, tracks, lengths, the analysis of each emotion into patterns
// and loops) and the composition run with the placement of the music. One engine exists while
// the composer dialog is open; it reaches both arrangements only through the bridge.
#pragma once

#include "wizards/composer/ComposerInterfaces.h"

class CECAEngine {
public:
    CECAEngine();
    ~CECAEngine();

    void AttachBridge(IUserProject* user, IStyleVIP* styleSide);
    // Takes over the record's emotions (a different style) or frees them (the same style).
    void SelectStyle(SECAStyle* record, const char* path);
    bool RenderPatternThroughBridge(SECAPattern* pattern, int32_t sum, SECARenderRecord* record);
    bool RenderEmotionThroughBridge(SECARenderRecord* records, int count, int32_t position,
                                    SECARenderRecord* record);
    bool Prepare();
    bool Compose();
    int CarryOffset(int carry, const SECAEmotion* emotion) const;
    void PlaceResults();
    float BeatsBetween(int32_t a, int32_t b) const;

    SECAStyle& Style() { return m_style; }
    CECASegmentList& Segments() { return *m_segments; }
    bool StyleChanged() const { return m_styleChanged; }

    // The shortest pattern of the emotion in samples that is neither intro nor outro; 0 when
    // there is none.
    int64_t ShortestPattern(const SECAEmotion* emotion) const;

private:
    int ReadSegments();
    void ReadTracks(int32_t& rate);
    int CheckSegmentLengths();
    int DurationQuestion(float beats, SECAEmotion* emotion);
    void AnalyseEmotion(SECAEmotion* emotion);
    void FreeSegments(CECASegmentList* list);

    IUserProject* m_user = nullptr;
    IStyleVIP* m_styleSide = nullptr;
    SECAStyle m_style;
    char m_stylePath[260] = {};
    bool m_styleChanged = true;
    CECASegmentList* m_segments;
};

CECAEngine* GetComposerEngine();
void DestroyComposerEngine();
bool IsComposerBridgeAttached();
// True when the descriptor of the marker name parses and its word is "intro" or "outro".
bool IsIntroOrOutroName(const char* markerName);
