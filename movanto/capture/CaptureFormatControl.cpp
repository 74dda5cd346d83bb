// The controller's formats: the current format of its pins, setting a format, the two lists of
// what the pins offer (from their stream capabilities, by trial for Video for Windows drivers,
// by probing for the screen) and the support checks over them.

#include "capture/DSCaptureCtrl.h"

#include "capture/DeviceIdentification.h"

#include <amvideo.h>
#include <capture.h>
#include <devenum.h>
#include <dshow/DirectShowUtilities.h>
#include <dshow/DvFilters.h>
#include <uuids.h>

#include <cmath>
#include <cstring>

namespace {

template <typename T> void Drop(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Frees a type that a driver call allocated: the format block, the reference in pUnk and then the
// structure itself. Null is accepted, so a failed GetFormat or GetStreamCaps needs no test of its
// own. A type on the stack must not come here, since its own memory would be freed too.
void FreeType(AM_MEDIA_TYPE* mt) {
    if (!mt)
        return;
    CoTaskMemFree(mt->pbFormat);
    if (mt->pUnk)
        mt->pUnk->Release();
    CoTaskMemFree(mt);
}

// DV subtypes of capture pins: the standard, high and long-play forms.
constexpr GUID kDvsl = {0x6C737664, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID kDvhd = {0x64687664, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

bool PinDeliversDv(IPin* pin) {
    return pin && (dshow::PinOffersSubtype(pin, MEDIASUBTYPE_dvsd) || dshow::PinOffersSubtype(pin, kDvhd) ||
                   dshow::PinOffersSubtype(pin, kDvsl));
}

// The image size of a packed picture: rows rounded up to four bytes.
DWORD PackedImageSize(LONG width, LONG height, WORD bits) {
    // At 24 bits a row of 162 pixels takes 486 bytes and is stored in 488; one of 640 takes 1920
    // and stays so. The height counts without its sign because a top-down picture has a negative
    // one.
    return DWORD(((width * bits / 8 + 3) & ~3) * std::abs(height));
}

} // namespace

// On success the caller owns a reference and must release it. Every failure to get the interface
// is turned into one code, so S_OK alone means that config can be used, and that is what the
// callers compare with.
HRESULT CDirectShowController::FindStreamConfig(IPin* pin, IAMStreamConfig** config) {
    *config = nullptr;
    if (!pin)
        return E_POINTER;
    const HRESULT hr = pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(config));
    return SUCCEEDED(hr) && *config ? S_OK : E_NOINTERFACE;
}

STDMETHODIMP_(CaptureFormatRecord*)
CDirectShowController::GetCurrentFormat(CaptureFormatRecord* out, int which) {
    // The record is cleared before anything is asked, so a pin that is missing, unconnected or
    // silent leaves an empty record instead of old values. The answer is always the pointer passed
    // in and says nothing about success.
    if (!out)
        return out;
    ClearFormatRecord(out);
    IPin* pin = which == CAPTURE_FORMAT_CAPTURE   ? m_capturePin
                : which == CAPTURE_FORMAT_PREVIEW ? m_previewPin
                                                  : nullptr;
    // The renderer has no stream configuration to ask, so its format is the type its input pin is
    // connected with. Without a renderer, pin stays null and the cleared record goes back.
    if (which == CAPTURE_FORMAT_RENDERER && m_videoRenderer) {
        pin = dshow::FindPinOf(m_videoRenderer, PINDIR_INPUT, true);
        if (pin) {
            AM_MEDIA_TYPE mt{};
            if (SUCCEEDED(pin->ConnectionMediaType(&mt))) {
                CopyFormatBlock(out, mt);
                StoreFormatBlock(out, mt);
                // This type lives on the stack and only its block came from the task allocator, so
                // FreeType cannot be used on it.
                CoTaskMemFree(mt.pbFormat);
            }
            pin->Release();
        }
        return out;
    }
    if (!pin)
        return out;
    // For a DV pin m_currentFormat also stays as it was, and the caller gets a cleared record
    // without a size.
    if (which == CAPTURE_FORMAT_CAPTURE && PinDeliversDv(pin))
        return out; // the DV decoder decides the picture's size
    IAMStreamConfig* config = nullptr;
    if (FindStreamConfig(pin, &config) != S_OK)
        return out;
    AM_MEDIA_TYPE* mt = nullptr;
    if (SUCCEEDED(config->GetFormat(&mt)) && mt) {
        if (which == CAPTURE_FORMAT_CAPTURE) {
            // GetFormat returns a media type without capabilities. The known ones are therefore
            // carried over the clearing; otherwise each refresh would lose the ranges that
            // TrySubtype stored with the format.
            const CaptureStreamCaps caps = m_currentFormat.caps;
            ClearFormatRecord(&m_currentFormat);
            m_currentFormat.caps = caps;
            CopyFormatBlock(&m_currentFormat, *mt);
            StoreFormatBlock(&m_currentFormat, *mt);
            CopyFormatBlock(out, m_currentFormat.mt);
            out->vih = m_currentFormat.vih;
            out->caps = m_currentFormat.caps;
        } else {
            CopyFormatBlock(out, *mt);
            StoreFormatBlock(out, *mt);
        }
        FreeType(mt);
    }
    config->Release();
    return out;
}

// Sets the recorded format on the capture pin as it stands, without reading anything back.
// SetCaptureFormat uses it as its first attempt.
STDMETHODIMP CDirectShowController::ApplyStoredFormat(const CaptureFormatRecord* record) {
    if (!record)
        return E_POINTER;
    IAMStreamConfig* config = nullptr;
    if (!m_capturePin || FindStreamConfig(m_capturePin, &config) != S_OK)
        return E_FAIL;
    // The block handed over is the one built, with its own size.
    std::vector<BYTE> block = BuildStoredFormatBlock(*record);
    // The copy still points at the record's own block until the pointer is replaced below. The
    // vector owns the new block and must outlive SetFormat, so nothing here is freed by hand.
    AM_MEDIA_TYPE mt = record->mt;
    mt.pUnk = nullptr;
    mt.cbFormat = ULONG(block.size());
    mt.pbFormat = block.empty() ? nullptr : block.data();
    const HRESULT hr = config->SetFormat(&mt);
    config->Release();
    return hr;
}

// Leaves the graph stopped on every path past the two checks; a caller that wants a picture must
// start it again. A DV pin is sized through its decoder. Other pins get two attempts: the recorded
// format as it is, then the driver's own current format with size, rate and, for RGB24, the pixel
// layout written into it.
STDMETHODIMP CDirectShowController::SetCaptureFormat(const CaptureFormatRecord* record) {
    if (!record)
        return E_POINTER;
    if (!m_capturePin)
        return E_FAIL;
    CCaptureControllerBase::StopGraph();
    if (PinDeliversDv(m_capturePin)) {
        if (!m_dvDecoder)
            return E_FAIL;
        IIPDVDec* dv = nullptr;
        if (FAILED(m_dvDecoder->QueryInterface(IID_IIPDVDec, reinterpret_cast<void**>(&dv))) || !dv)
            return E_FAIL;
        // For DV the width alone chooses the decoder's resolution: 360 is half, 180 a quarter, 88
        // the DC size. Any other width, 720 and 0 included, means full. Height, rate and subtype
        // of the record are not used.
        const LONG w = record->vih.bmiHeader.biWidth;
        const int resolution = w == 360   ? DVRESOLUTION_HALF
                               : w == 180 ? DVRESOLUTION_QUARTER
                               : w == 88  ? DVRESOLUTION_DC
                                          : DVRESOLUTION_FULL;
        RunGraph();
        const HRESULT hr = dv->put_IPDisplay(resolution);
        dv->Release();
        // The graph ran just for the display call and is stopped again whether or not the decoder
        // accepted the resolution.
        CCaptureControllerBase::StopGraph();
        return hr;
    }
    HRESULT first = ApplyStoredFormat(record);
    IAMStreamConfig* config = nullptr;
    if (FindStreamConfig(m_capturePin, &config) == S_OK) {
        AM_MEDIA_TYPE* mt = nullptr;
        // The block that comes back is the driver's own, so fields the record knows nothing about
        // keep the values the driver put there.
        if (SUCCEEDED(config->GetFormat(&mt)) && mt && mt->pbFormat) {
            const LONG w = record->vih.bmiHeader.biWidth, h = record->vih.bmiHeader.biHeight;
            // VIDEOINFOHEADER and VIDEOINFOHEADER2 hold the frame time and bitmap header at
            // different offsets, so both are passed in by address. The lambda also changes mt
            // itself, which must stay in step with the header.
            auto fill = [&](REFERENCE_TIME* time, BITMAPINFOHEADER* bih) {
                *time = record->vih.AvgTimePerFrame;
                bih->biWidth = w;
                bih->biHeight = h;
                // For a subtype other than RGB24 the driver keeps its subtype and bit depth, and
                // just the size and rate change.
                if (IsEqualGUID(record->mt.subtype, MEDIASUBTYPE_RGB24)) {
                    bih->biBitCount = 24;
                    bih->biPlanes = 1;
                    bih->biCompression = BI_RGB;
                    mt->subtype = MEDIASUBTYPE_RGB24;
                    mt->bFixedSizeSamples = TRUE;
                }
                // Must follow the RGB24 step, because the size depends on the bit count that step
                // may have changed. 640x480 at 24 bits gives 921600 bytes, which is also the
                // sample size.
                bih->biSizeImage = PackedImageSize(w, h, bih->biBitCount);
                mt->lSampleSize = bih->biSizeImage;
            };
            bool known = true;
            if (IsEqualGUID(mt->formattype, FORMAT_VideoInfo) && mt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
                auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
                fill(&vih->AvgTimePerFrame, &vih->bmiHeader);
            } else if (IsEqualGUID(mt->formattype, FORMAT_VideoInfo2) &&
                       mt->cbFormat >= sizeof(VIDEOINFOHEADER2)) {
                auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(mt->pbFormat);
                fill(&vih->AvgTimePerFrame, &vih->bmiHeader);
            } else {
                // A block of another kind, or one too short for its header, is not touched, and
                // the result of the first attempt stands.
                known = false;
            }
            if (known && IsEqualGUID(mt->majortype, MEDIATYPE_Video)) {
                const HRESULT set = config->SetFormat(mt);
                // The second result counts only when the first attempt failed. A failure followed
                // by S_OK answers S_OK; a first S_OK stays even if the driver refuses the second
                // format.
                if (FAILED(first) || first == S_OK)
                    first = FAILED(first) ? set : first;
                IAMStreamConfig* preview = nullptr;
                // The preview pin is given the same type so that both pins agree; its answer does
                // not change the result.
                if (m_previewPin && FindStreamConfig(m_previewPin, &preview) == S_OK) {
                    preview->SetFormat(mt);
                    preview->Release();
                }
            }
        }
        FreeType(mt);
        config->Release();
    }
    // Called for its side effect: GetCurrentFormat reads the pin again into m_currentFormat, which
    // then shows what the driver really uses, not what was asked. The local copy is dropped.
    CaptureFormatRecord refreshed{};
    GetCurrentFormat(&refreshed, CAPTURE_FORMAT_CAPTURE);
    ClearFormatRecord(&refreshed);
    return first;
}

// Answers 0 only when the pin has no stream configuration; 1 can still come with an empty list.
// The screen probes fill the member lists themselves, so list must be the member that belongs to
// capture, as the two public builders pass it.
int CDirectShowController::BuildFormatList(IPin* pin, CaptureFormatList* list, bool capture) {
    list->Clear();
    if (IsScreenCaptureDevice())
        return capture ? ProbeCaptureFormats() : ProbePreviewFormats();
    const DWORD low = m_deviceKind & DEVICE_KIND_LOW_MASK;
    if (low == 2 || low == 3)
        return BuildFormatListByTrial(list);
    IAMStreamConfig* config = nullptr;
    if (FindStreamConfig(pin, &config) != S_OK)
        return 0;
    int count = 0, size = 0;
    // GetStreamCaps writes as many bytes as the driver reports here straight into entry.caps. A
    // different size would overrun the structure or leave part of it unset, so such a pin yields
    // no entries.
    if (SUCCEEDED(config->GetNumberOfCapabilities(&count, &size)) && size == int(sizeof(CaptureStreamCaps)) &&
        count > 0) {
        const bool dv = PinDeliversDv(pin);
        for (int i = 0; i < count; ++i) {
            CaptureFormatRecord entry{};
            AM_MEDIA_TYPE* mt = nullptr;
            const HRESULT hr = config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&entry.caps));
            if (hr == S_OK && mt) {
                CopyFormatBlock(&entry, *mt);
                StoreFormatBlock(&entry, *mt);
            } else {
                // A failed call may have written part of the capabilities, so they are zeroed. The
                // entry is still appended, which keeps the later ones in step with the driver's
                // numbering.
                std::memset(&entry.caps, 0, sizeof entry.caps);
            }
            FreeType(mt);
            if (dv) {
                // A DV pin's capability gives the full and the quarter picture of its size step.
                const SIZE max = entry.caps.MaxOutputSize;
                // Two neighbouring capabilities share one size step. With a maximum of 720x576, i
                // = 0 and 1 give 720x576 and 180x144, while i = 2 and 3 give 360x288 and 90x72.
                const int shift = i / 2;
                for (const int extra : {0, 2}) {
                    CaptureFormatRecord sized = entry;
                    // The assignment made both records point at one block. The pointer is dropped
                    // before CopyFormatBlock, so that clearing sized leaves the block of entry
                    // alone for the next round.
                    sized.mt.pbFormat = nullptr;
                    sized.mt.cbFormat = 0;
                    CopyFormatBlock(&sized, entry.mt);
                    const SIZE s{max.cx >> (shift + extra), max.cy >> (shift + extra)};
                    sized.caps.MinOutputSize = sized.caps.MaxOutputSize = s;
                    list->Append(sized);
                    ClearFormatRecord(&sized);
                }
            } else {
                list->Append(entry);
            }
            ClearFormatRecord(&entry);
        }
    }
    config->Release();
    return 1;
}

// Finds formats by really setting them: each trial goes through SetCaptureFormat, which stops the
// graph and changes the device. Five sizes, three rates and four variants make 60 trials, which is
// also the most entries the list takes here.
int CDirectShowController::BuildFormatListByTrial(CaptureFormatList* list) {
    static const CaptureSizeRate sizes[] = {{640, 480}, {704, 480}, {720, 480}, {704, 576}, {720, 576}};
    static const int32_t rates[][2] = {{25000, 1000}, {30000, 1001}, {30000, 1000}};
    for (const CaptureSizeRate& s : sizes) {
        for (const auto& r : rates) {
            // Each size and rate is tried whole, at half the rate, at half the width and height,
            // and with both halved. 640x480 at 25 pictures per second also gives 12.5, and 320x240
            // at both rates.
            const struct {
                int32_t w, h, num;
            } tries[] = {{s.width, s.height, r[0]},
                         {s.width, s.height, r[0] / 2},
                         {s.width / 2, s.height / 2, r[0]},
                         {s.width / 2, s.height / 2, r[0] / 2}};
            for (const auto& t : tries) {
                CaptureFormatRecord trial{};
                // Time per picture in units of 100 ns: 25000/1000 gives 400000 and 30000/1001
                // gives 333666. The product passes 32 bits, so it is formed in 64.
                const int64_t time = int64_t(r[1]) * 10000000LL / t.num;
                trial.vih.AvgTimePerFrame = time;
                trial.vih.bmiHeader =
                    BITMAPINFOHEADER{40, t.w, t.h, 1, 24, BI_RGB, PackedImageSize(t.w, t.h, 24), 0, 0, 0, 0};
                // Taken anew for each trial, since SetCaptureFormat refreshes m_currentFormat.
                // Block and pUnk are dropped at once because they still belong to m_currentFormat.
                trial.mt = m_currentFormat.mt;
                trial.mt.pbFormat = nullptr;
                trial.mt.cbFormat = 0;
                trial.mt.pUnk = nullptr;
                trial.mt.majortype = MEDIATYPE_Video;
                trial.mt.subtype = MEDIASUBTYPE_RGB24;
                trial.mt.formattype = FORMAT_VideoInfo;
                trial.mt.bFixedSizeSamples = TRUE;
                trial.mt.bTemporalCompression = FALSE;
                trial.mt.lSampleSize = trial.vih.bmiHeader.biSizeImage;
                if (SUCCEEDED(SetCaptureFormat(&trial)) && list->Count() < 60) {
                    CaptureFormatRecord now{};
                    // The driver may have settled on something else than was asked, so the entry
                    // is built from what it reports now. The trial's size and time fill in just
                    // where the capabilities hold zero.
                    GetCurrentFormat(&now, CAPTURE_FORMAT_CAPTURE);
                    if (now.caps.MaxOutputSize.cx == 0 || now.caps.MaxOutputSize.cy == 0)
                        now.caps.MinOutputSize = now.caps.MaxOutputSize = SIZE{t.w, t.h};
                    if (now.caps.MinFrameInterval == 0 || now.caps.MaxFrameInterval == 0)
                        now.caps.MinFrameInterval = now.caps.MaxFrameInterval = time;
                    // Entries of this list carry no format block. The pointer must be null before
                    // Append, or the list would receive one to freed memory.
                    CoTaskMemFree(now.mt.pbFormat);
                    now.mt.pbFormat = nullptr;
                    now.mt.cbFormat = 0;
                    list->Append(now);
                }
            }
        }
    }
    return 1;
}

int CDirectShowController::ProbeCaptureFormats() {
    m_captureFormats.Clear();
    const SIZE desktop = CaptureHooks().desktopSize
                             ? CaptureHooks().desktopSize()
                             : SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    for (const CaptureSizeRate& s : kProbeSizes)
        for (const auto& r : kProbeRates) {
            // A picture larger than the desktop in either direction is left out. On a desktop of
            // 1280x720, 1024x768 fails by its height.
            if (s.width > desktop.cx || s.height > desktop.cy)
                continue;
            CaptureFormatRecord e{};
            e.mt.majortype = MEDIATYPE_Video;
            e.mt.subtype = MEDIASUBTYPE_RGB24;
            e.mt.formattype = FORMAT_VideoInfo;
            e.vih.AvgTimePerFrame = int64_t(r[1]) * 10000000LL / r[0];
            e.vih.bmiHeader = BITMAPINFOHEADER{
                40, s.width, s.height, 1, 24, BI_RGB, PackedImageSize(s.width, s.height, 24), 0, 0, 0, 0};
            e.caps.MinOutputSize = e.caps.MaxOutputSize = SIZE{s.width, s.height};
            // Equal minimum and maximum make each entry stand for exactly one size and one rate.
            e.caps.MinFrameInterval = e.caps.MaxFrameInterval = e.vih.AvgTimePerFrame;
            m_captureFormats.Append(e);
        }
    return 1;
}

// The screen has one set of formats for both uses, copied from the capture list. That list must be
// built first, or the preview list stays empty.
int CDirectShowController::ProbePreviewFormats() {
    m_previewFormats.Clear();
    for (size_t i = 0; i < m_captureFormats.Count(); ++i)
        m_previewFormats.Append(m_captureFormats.At(i));
    return 1;
}

STDMETHODIMP_(int) CDirectShowController::BuildCaptureFormatList() {
    return BuildFormatList(m_capturePin, &m_captureFormats, true);
}

STDMETHODIMP_(int) CDirectShowController::BuildPreviewFormatList() {
    return BuildFormatList(m_previewPin, &m_previewFormats, false);
}

// Empty lists are built on demand, capture before preview because the screen's preview list is
// copied from the other. For a driver listed by trial, the first question therefore stops the
// graph and sets formats on the device. A preview request falls back to the capture list when
// there is no preview pin or its list is empty.
STDMETHODIMP_(int) CDirectShowController::IsFormatSupportedByList(CaptureFormatRequest request) {
    if (m_captureFormats.Empty() && m_capturePin)
        BuildCaptureFormatList();
    if (m_previewFormats.Empty() && m_previewPin)
        BuildPreviewFormatList();
    const CaptureFormatList* list = nullptr;
    if (request.list == CAPTURE_LIST_CAPTURE)
        list = &m_captureFormats;
    else if (request.list == CAPTURE_LIST_PREVIEW)
        list = !m_previewFormats.Empty() && m_previewPin ? &m_previewFormats : &m_captureFormats;
    return list ? SearchFormatByList(*list, request) : 0;
}

// Builds the lists in the same way, but a preview request is searched in the preview list alone,
// without falling back to the capture list.
STDMETHODIMP_(int) CDirectShowController::IsFormatSupportedByRange(CaptureFormatRequest request) {
    if (m_captureFormats.Empty() && m_capturePin)
        BuildCaptureFormatList();
    if (m_previewFormats.Empty() && m_previewPin)
        BuildPreviewFormatList();
    const CaptureFormatList* list = request.list == CAPTURE_LIST_CAPTURE   ? &m_captureFormats
                                    : request.list == CAPTURE_LIST_PREVIEW ? &m_previewFormats
                                                                           : nullptr;
    return list ? SearchFormatByRange(*list, request) : 0;
}

// Goes from strict to loose: the list with the subtype asked, the list with GUID_NULL instead,
// then the range search with both in the same order. The first hit ends the search. The copy of
// the request carries the same result pointer, so every pass works with the caller's record.
STDMETHODIMP_(int) CDirectShowController::IsFormatSupported(CaptureFormatRequest request) {
    if (IsScreenCaptureDevice()) {
        const SIZE desktop = CaptureHooks().desktopSize
                                 ? CaptureHooks().desktopSize()
                                 : SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        // For the screen only the size decides; rate and subtype are ignored and the result record
        // is not touched.
        return desktop.cx >= request.width && desktop.cy >= request.height ? 1 : 0;
    }
    if (IsFormatSupportedByList(request))
        return 1;
    CaptureFormatRequest any = request;
    any.subtype = GUID_NULL;
    if (IsFormatSupportedByList(any))
        return 1;
    if (IsFormatSupportedByRange(request))
        return 1;
    return IsFormatSupportedByRange(any);
}

// Answers 0 without a valid current preset. For a preset of another kind it answers 1 with an
// empty list, so the list must be checked as well.
STDMETHODIMP_(int) CDirectShowController::GetPreferredSubtypes(std::vector<GUID>* list) {
    if (!list)
        return 0;
    list->clear();
    if (m_currentPreset < 0 || size_t(m_currentPreset) >= m_presets.size())
        return 0;
    const uint32_t kind = m_presets[size_t(m_currentPreset)].kind;
    if (kind == PRESET_KIND_MPEG_PROXY)
        *list = {MEDIASUBTYPE_YV12, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_RGB24};
    else if (kind == PRESET_KIND_JPEG_FRAMES)
        *list = {MEDIASUBTYPE_YUY2, MEDIASUBTYPE_YV12, MEDIASUBTYPE_I420, MEDIASUBTYPE_RGB24};
    return 1;
}

// Looks up the current preset's size and rate with this subtype in the capture list and, on a
// match, makes that format current. On success the graph is stopped and the preview torn down, and
// the caller has to build it again.
STDMETHODIMP_(int) CDirectShowController::TrySubtype(REFGUID subtype) {
    if (m_currentPreset < 0 || size_t(m_currentPreset) >= m_presets.size())
        return 0;
    const CCapturePresetData& p = m_presets[size_t(m_currentPreset)];
    CaptureFormatRecord matched{};
    CaptureFormatRecord current{};
    GetCurrentFormat(&current, CAPTURE_FORMAT_CAPTURE);
    matched = current;
    // matched needs a block of its own before current is cleared, since the assignment left both
    // pointing at the same one.
    matched.mt.pbFormat = nullptr;
    matched.mt.cbFormat = 0;
    CopyFormatBlock(&matched, current.mt);
    ClearFormatRecord(&current);
    CaptureFormatRequest r{};
    // The rate becomes a fraction over 1000, rounded and not cut: 29.97 gives 29970/1000.
    r.numerator = int32_t(std::lround(p.frameRate * 1000.0));
    r.denominator = 1000;
    r.width = p.width;
    r.height = p.height;
    r.subtype = subtype;
    r.list = CAPTURE_LIST_CAPTURE;
    r.result = &matched;
    int answer = 0;
    if (IsFormatSupportedByList(r)) {
        CCaptureControllerBase::StopGraph();
        TearDownPreview();
        if (SUCCEEDED(SetCaptureFormat(&matched))) {
            // SetCaptureFormat has already refreshed m_currentFormat from the driver. The matched
            // record replaces it together with its capabilities, which GetCurrentFormat then
            // keeps. The block is copied again because matched is cleared below.
            ClearFormatRecord(&m_currentFormat);
            m_currentFormat = matched;
            m_currentFormat.mt.pbFormat = nullptr;
            m_currentFormat.mt.cbFormat = 0;
            CopyFormatBlock(&m_currentFormat, matched.mt);
            answer = 1;
        }
    }
    ClearFormatRecord(&matched);
    return answer;
}

STDMETHODIMP CDirectShowController::ApplyCurrentPreset() {
    if (m_currentPreset < 0 || size_t(m_currentPreset) >= m_presets.size())
        return E_FAIL;
    CCaptureControllerBase::StopGraph();
    TearDownPreview();
    const CCapturePresetData& p = m_presets[size_t(m_currentPreset)];
    // A preset without a size or rate sets no format, but the graph is stopped and the preview
    // torn down all the same.
    if (p.frameRate > 0 && p.width > 0 && p.height > 0 && m_capturePin) {
        CaptureFormatRecord r{};
        GetCurrentFormat(&r, CAPTURE_FORMAT_CAPTURE);
        r.vih.bmiHeader.biWidth = p.width;
        r.vih.bmiHeader.biHeight = p.height;
        // 25 pictures per second give 400000 units of 100 ns, and 29.97 give 333667.
        r.vih.AvgTimePerFrame = REFERENCE_TIME(10000000.0 / p.frameRate);
        r.mt.subtype = MEDIASUBTYPE_RGB24;
        SetCaptureFormat(&r);
        ClearFormatRecord(&r);
    }
    return S_OK;
}

// Answers 1 when a size was written and 0 otherwise. SUCCEEDED holds for both, so the value itself
// must be tested. Only right and bottom are set; left and top stay as the caller left them.
HRESULT CDirectShowController::GetCaptureSize(RECT* out) {
    if (!out || !m_capturePin)
        return 0;
    IAMStreamConfig* config = nullptr;
    if (FindStreamConfig(m_capturePin, &config) != S_OK)
        return 0;
    AM_MEDIA_TYPE* mt = nullptr;
    HRESULT answer = 0;
    if (config->GetFormat(&mt) == S_OK && mt && mt->pbFormat && mt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        out->right = vih->bmiHeader.biWidth;
        out->bottom = vih->bmiHeader.biHeight;
        answer = 1;
    }
    FreeType(mt);
    config->Release();
    return answer;
}
