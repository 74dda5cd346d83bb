// NSMParseSkin reads "mixer.ini": any text, in the layout pass and in a control pass over a panel
// of controls, parses without fault and leaves the layout record's counts inside their arrays.
#include "NewStyleMixer/nsm_skin.h"
#include "NewStyleMixer/nsm_vocab.h"
#include "NewStyleMixer/sctrl.h"

#include "FuzzHexInput.h"

// Parses the same text three times: once with no root or control table for the layout, then once
// with each control table over one shared root.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        const auto* text = reinterpret_cast<const char*>(bytes);
        // The layout is reached through a getter and outlives this call, so it is reset first and
        // no input starts from values an earlier one set.
        NSMLayoutDefaults(-1);
        NSMParseSkin(nullptr, nullptr, text, static_cast<int>(n), 1);
        const NSMLayout* l = NSMGetLayout(1);
        // The count must be exactly 13 whatever sections the text names, repeats or omits.
        if (l->sectionOrderCount != 13)
            __builtin_trap();
        auto* root = static_cast<SCtrlSurface*>(SCtrlAlloc(SCTRL_ROOT));
        SCtrlInit(root, SCTRL_ROOT, 0, 0, 600, 400);
        root->children = &root->list;
        ListInit(root->children, &root->count);
        root->surface = root;
        root->windowFlags |= SCW_NOBITMAPS;
        // Six ids with three indexes each make 18 controls.
        for (int32_t id : {200, 201, 202, 220, 301, 502})
            for (int32_t index : {0, 1, 0xFFFF}) {
                // The order of the tests matters: 200 is taken before the below-220 test, so only
                // 201 and 202 become knobs, and 301 falls through to a button.
                const int32_t kind = id == 200   ? SCTRL_VFADER
                                     : id < 220  ? SCTRL_KNOB
                                     : id == 220 ? SCTRL_METER
                                     : id == 502 ? SCTRL_SCROLLBAR
                                                 : SCTRL_BUTTON;
                SCtrl* c = SCtrlCreate(root, kind, -100, -100, 10, 10);
                SCtrlSetIds(c, id, index, 0);
            }
        // The second pass meets the controls as the first left them.
        NSMParseSkin(root, NSMTrackControls(), text, static_cast<int>(n), 0);
        NSMParseSkin(root, NSMMasterControls(), text, static_cast<int>(n), 0);
        SCtrlFree(root);
        NSMLayoutDefaults(-1);
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // The second seed ends in a quote that is never closed.
    static const char* const seeds[] = {
        "[dialog]\ncaption=1\nbbox=0,0,+635,+435\ntrack_width=132\nfader_minDB=-80\ntracks_single=1\n"
        "[GROUP_HEAD]\n[HIDEFX_BUTTON]\n",
        "[VOLUME_FADER]\ntrack=0\nbbox=8,180,+30,+200\nbitmap1=fader_thumb.bmp,0,0,+30,+20\nvbox=0,204,50,"
        "14\n"
        "[AUX_KNOB]\ntrack=1\ncolumn=1\nbbox=17,26\nvisualgroup=aux2\ncontroltype=1\nr_outside=14\n"
        "[SCROLL_BAR]\nbbox=16,419,+496,+16\nclr_scroll=1,2,3\nframes=0\n[MUTE_BUTTON]\ntrack=0\ntext=\"M\n",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}
