// A video arrangement of one clip over its whole length, at 48000 Hz and 25 frames a second, as
// the preview player's tests and benchmark play it; the clip's reader comes from the engine's
// source lookup.
#pragma once

#include "model/EffectPointsServices.h"
#include "model/EffectPointsText.h"
#include "model/PlayListEntry.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <vfw.h>

#include <cstdint>

struct OneClipMovie {
    ProjektInfo arrangement{};
    SampleInfo track{};
    SampleInfo media{};
    ProjektInfo source{};
    PlayListEntry clip{};

    OneClipMovie(int32_t length, int width, int height) {
        CountedListInit(&arrangement.pi_SampleInfoList);
        arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
        arrangement.pi_Periods = 48000;
        arrangement.pi_FrameRate = 25.0;
        arrangement.pi_Res[0] = width;
        arrangement.pi_Res[1] = height;
        arrangement.pi_Size = length;
        arrangement.pi_VideoLevel = ARRANGEMENT_VIDEO_LEVEL_FULL;
        CountedListInit(&track.si_PlayListEntryList);
        ListAddTail(&arrangement.pi_SampleInfoList.list, &track.si_Node, &arrangement.pi_SampleInfoList.count,
                    0);
        media.si_Flags = SI_VIDEO;
        source.pi_Periods = 48000;
        clip.ple_Sample = &media;
        clip.ple_PI = &source;
        clip.ple_StartZeit = 0;
        clip.ple_EndZeit = clip.ple_TempEndZeit = length;
        clip.ple_EndSample = clip.ple_OrigEndSample = length; // the source from its start
        clip.ple_PictureFlags = GRAPHIC_SOLID;
        clip.ple_Volume = PLE_DEFAULT_VOLUME;
        ListAddTail(&track.si_PlayListEntryList.list, &clip.ple_Node, &track.si_PlayListEntryList.count, 0);
    }
    // The drawing handles a paint opened for these records, which no model frees.
    ~OneClipMovie() {
        for (ProjektInfo* p : {&arrangement, &source})
            for (void** handle : {&p->pi_VideoDrawHandle, &p->pi_PictureDrawDib})
                if (*handle)
                    DrawDibClose(static_cast<HDRAWDIB>(*handle)), *handle = nullptr;
    }
    OneClipMovie(const OneClipMovie&) = delete;
    OneClipMovie& operator=(const OneClipMovie&) = delete;
};
