// The BPM tools' preview on 60 s of 44.1 kHz stereo music in sample memory: one block's
// preparation (16000 frames read ahead into the ring and filled with the music and the clicks of
// the grid) beside libaubio's tempo tracker (aubio_tempo_do, window 1024, hop 512) over the same
// frames, and against the block's play time; the fill's own work for one engine buffer (8192
// frames) beside a memcpy of the buffer; the status strip's complete repaint (400 x 20 pixels)
// against a quarter of a 16.7 ms frame. Interleaved, the median of 7 runs.
#include "DspNew/BeatPreview.h"
#include "DspNew/BpmTools.h"
#include "DspNew/dialogs/WR_Status.h"

#include "audio/WaveTempoChange.h"
#include "audio/samples/SbGlobals.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include "BeatChord.h"
#include "DibSurface.h"
#include "SideBySide.h"

#include <aubio/aubio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 44100, kRuns = 7, kBlock = 16000, kBuffer = 8192;
constexpr int32_t kFrames = 60 * kRate;

template <typename A, typename B>
void Interleave(A mine, B theirs, std::vector<double>* o, std::vector<double>* p) {
    for (int r = 0; r < kRuns; ++r)
        if (r % 2) {
            o->push_back(WallSeconds(mine));
            p->push_back(WallSeconds(theirs));
        } else {
            p->push_back(WallSeconds(theirs));
            o->push_back(WallSeconds(mine));
        }
}

} // namespace

int main() {
    if (InitSampleBase() != 1)
        return 1;
    char dir[] = "/tmp/bench_bpm_preview_XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_FileName = "music.RAP";
    d.pd_Folder = dir;
    d.pd_Sample.sd_Length = kFrames;
    d.pd_Sample.sd_Flags = SI_KIND_MEMORY | SI_STEREO;
    ProjektInfo* p = NewProjekt(&d, NP_NO_SUBSAMPLES);
    if (!p)
        return 1;
    p->pi_Periods = kRate;
    p->pi_Size = kFrames;
    std::vector<float> music = BeatChordStereo(kFrames, kRate, 2000, 14000);
    std::vector<float> scaled(music.size());
    for (size_t i = 0; i < music.size(); ++i)
        scaled[i] = music[i] / 32768.0f;
    WriteTrackValues(CountedListFirst<SampleInfo>(p->pi_SampleInfoList), scaled);
    bpm::Bpm().result.tempo = 128.0f;
    bpm::Bpm().result.phase = 0;
    bpm::SetClickGain(1.0f);
    bpm::SetClicksMuted(false);

    // One block's preparation: the ring read ahead by one block and the block filled.
    std::vector<char> out(static_cast<size_t>(kBlock) * 4);
    std::vector<double> ours, peer;
    aubio_tempo_t* tempo = new_aubio_tempo("default", 1024, 512, kRate);
    fvec_t* in = new_fvec(512);
    fvec_t* beat = new_fvec(1);
    int32_t at = 0;
    bpm::PrepareBeatPreview(p, 0, kFrames);
    Interleave(
        [&] {
            for (int i = 0; i < 20; ++i) {
                bpm::FillBeatPreview(nullptr, out.data(), static_cast<int32_t>(out.size()));
                bpm::FeedBeatPreview();
            }
        },
        [&] {
            for (int i = 0; i < 20; ++i) {
                for (int32_t k = 0; k + 512 <= kBlock; k += 512, at = (at + 512) % (kFrames - 512)) {
                    for (uint_t j = 0; j < 512; ++j)
                        in->data[j] = 0.5f * (music[2 * (at + j)] + music[2 * (at + j) + 1]) / 32768.0f;
                    aubio_tempo_do(tempo, in, beat);
                }
            }
        },
        &ours, &peer);
    const double block = Median(ours) / 20, aubio = Median(peer) / 20;
    const double play = static_cast<double>(kBlock) / kRate;
    std::printf("preview block preparation / aubio_tempo_do: %.3fx (goal 1x)%s (%.3f ms, aubio %.3f ms)\n",
                block / aubio, block <= aubio ? "" : " -- goal missed", block * 1e3, aubio * 1e3);
    std::printf("preview block preparation / block play time: %.4fx (goal 0.05x)%s\n", block / play,
                block / play <= 0.05 ? "" : " -- goal missed");

    // The fill's own work for one engine buffer beside a memcpy of it (the ring read ahead
    // between the calls, outside the times), at the music gain 0.5 and at 1.
    std::vector<char> buffer(static_cast<size_t>(kBuffer) * 4), source(buffer.size(), 1);
    for (float gain : {0.5f, 1.0f}) {
        bpm::Bpm().choices.musicGain = gain;
        bpm::PublishChoices();
        std::vector<double> fill, copy;
        bpm::PrepareBeatPreview(p, 0, kFrames);
        int32_t filled = 0;
        for (int run = 0; run < kRuns; ++run) {
            double f = 0, c = 0;
            for (int i = 0; i < 30; ++i) {
                bpm::FeedBeatPreview();
                f += WallSeconds([&] {
                    filled +=
                        bpm::FillBeatPreview(nullptr, buffer.data(), static_cast<int32_t>(buffer.size()));
                });
                c += WallSeconds([&] {
                    std::memcpy(buffer.data(), source.data(), buffer.size());
                    benchmark::DoNotOptimize(buffer.data());
                    benchmark::ClobberMemory();
                });
            }
            fill.push_back(f);
            copy.push_back(c);
        }
        const double f = Median(fill) / Median(copy);
        std::printf(
            "preview fill of %d frames at music gain %.1f / memcpy: %.3fx (goal 2x)%s (%.2f us, memcpy "
            "%.2f us; %d bytes)\n",
            kBuffer, gain, f, f <= 2.0 ? "" : " -- goal missed", Median(fill) / 30 * 1e6,
            Median(copy) / 30 * 1e6, filled);
    }

    // The status strip's complete repaint.
    DibSurface surface(400, 20);
    WR_Status strip;
    strip.SetRange(0, 1000);
    const RECT r{0, 0, 400, 20};
    std::vector<double> paints;
    for (int run = 0; run < kRuns; ++run)
        paints.push_back(WallSeconds([&] {
                             for (int i = 0; i < 50; ++i) {
                                 strip.ForgetColumns();
                                 strip.SetPos(20 * i, -1);
                                 strip.PaintInto(surface.dc, r, "Analyse... 00:40");
                             }
                             ::GdiFlush();
                         }) /
                         50);
    const double frame = 16.7e-3 / 4;
    std::printf("status strip repaint / quarter frame: %.4fx (goal 1x)%s (%.3f ms)\n", Median(paints) / frame,
                Median(paints) <= frame ? "" : " -- goal missed", Median(paints) * 1e3);
    del_fvec(beat);
    del_fvec(in);
    del_aubio_tempo(tempo);
    DeleteProjekt(p);
    std::system((std::string("rm -rf ") + dir).c_str());
    return 0;
}
