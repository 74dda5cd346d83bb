// "WoxJpx.dll": the JPEG 2000 engine. Each file id names one picture file; setting its name reads
// the picture's side file ("<picture>.jpx"). The engine answers the side file's image size,
// orientation angle, region and captions, and renders the turn of the frames it is given into
// frames of the caller's allocator through the image library's remap. Size and region are those
// of the rendered picture; the region is not cut here (the program's geometry cuts it once).
#include "JpxSideFile.h"
#include "woxjpx/IJpxEngine.h"

#include "frames/MediaSubtypes.h"
#include "frames/VideoFrame.h"
#include "video/QuarterTurnAngles.h"
#include "video/VideoFrameAllocator.h"

#include "imaging/RuviIpl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#define WOXJPX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Raised and lowered by the engine's constructor and destructor, and read by CanUnloadNow.
std::atomic<long> g_enginesAlive{0};

bool SameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Orders ids by their raw bytes. The map needs a consistent order and no numeric meaning, so byte
// order does not matter here.
struct IdLess {
    bool operator()(const JPXFILEID& a, const JPXFILEID& b) const {
        return std::memcmp(&a, &b, sizeof a) < 0;
    }
};

// Replaces one owned reference with another; null just clears the slot. AddRef comes before
// Release because value may be the object already in the slot, whose last reference could
// otherwise go first.
template <class T> void ReleaseInto(T*& slot, T* value) {
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

// Copies UTF-8 text into a buffer of size bytes, cut on a character boundary, terminated and
// padded with zeros.
void CopyText(const std::string& text, void* buffer, size_t size) {
    char* out = static_cast<char*>(buffer);
    std::memset(out, 0, size);
    if (size == 0)
        return;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    // text[n] is the first byte that is left out. If it is a UTF-8 continuation byte, the cut
    // would split a character, so n moves back to that character's lead byte. "aé" is 3 bytes; in
    // a buffer of 3, n starts at 2, falls to 1, and "a" is copied.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u)
            --n;
    std::memcpy(out, text.data(), n);
}

// The cast truncates toward zero, so adding half with the value's sign rounds 2.5 to 3 and -2.5 to
// -3.
int64_t RoundHalfAway(double v) {
    return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5);
}

// A header over a frame's own pixels (not owned); null for anything but 24-bit uncompressed.
IplImage* FrameImage(BITMAPINFOHEADER* h, BYTE* bits) {
    if (!h || !bits || h->biCompression != BI_RGB || h->biBitCount != 24 || h->biWidth <= 0 ||
        h->biHeight == 0)
        return nullptr;
    const int height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    // A positive biHeight means that the bottom row is stored first, a negative one the top row.
    // DWORD alignment matches the row padding of a DIB: 3 pixels take 9 bytes and a row takes 12.
    IplImage* image = iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "BGR", IPL_DATA_ORDER_PIXEL,
                                           h->biHeight > 0 ? IPL_ORIGIN_BL : IPL_ORIGIN_TL, IPL_ALIGN_DWORD,
                                           h->biWidth, height);
    if (image)
        image->imageData = reinterpret_cast<char*>(bits);
    return image;
}

// The pixels belong to the video frame, so the pointer is detached first and just the header is
// freed.
void FreeFrameImage(IplImage* image) {
    if (image) {
        image->imageData = nullptr;
        iplDeallocate(image, IPL_IMAGE_HEADER);
    }
}

// Everything kept for one open id. The three interface pointers are owned references, changed
// through ReleaseInto or, for output, by taking over the allocator's reference.
struct FileState {
    bool named = false;
    JpxSideData side;
    // Off at first, so the side file's angle and region have no effect until the caller sets the
    // option.
    DWORD pictureData = 0; // option B of the picture set
    DWORD renderTurn = 1;  // option D of the picture set
    IWOXVideoFrame* input = nullptr;
    IWOXVideoAllocator* allocator = nullptr;
    IWOXVideoFrame* output = nullptr;

    ~FileState() {
        ReleaseInto<IWOXVideoFrame>(input, nullptr);
        ReleaseInto<IWOXVideoAllocator>(allocator, nullptr);
        ReleaseInto<IWOXVideoFrame>(output, nullptr);
    }

    // The stored angle counts only while the picture data option is on; the turn, the rendered
    // size and the region all follow from this one value.
    double Angle() const { return pictureData && side.hasAngle ? side.angle : 0.0; }
    // The quarter turn that rendering gives the picture (none while option D is off).
    int Turn() const { return renderTurn ? AngleToQuarterTurns(Angle()) : 0; }
    // The picture's size as rendered: the image header's size, turned.
    SIZE RenderedSize() const {
        // An odd quarter turn swaps the sides: 400 x 300 becomes 300 x 400. The casts fit because
        // the parser limits both sizes to INT32_MAX.
        const LONG w = LONG(side.width), h = LONG(side.height);
        return (Turn() & 1) ? SIZE{h, w} : SIZE{w, h};
    }
    // The region in the rendered picture scaled to width x height, or the whole of it. The side
    // file keeps the region in the picture's own orientation; it turns with the picture, so the
    // geometry that cuts it out of a rendered frame finds it where the frame shows it.
    RECT RegionIn(int64_t width, int64_t height) const {
        // Without picture data or a stored region the answer is the whole target. Past this point
        // a side file has been parsed, so the picture size is not zero and the divisions below are
        // defined.
        if (!pictureData || !side.hasRegion)
            return RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        const int64_t w = side.width, h = side.height;
        const int64_t l = side.region[0], t = side.region[1], r = side.region[2], b = side.region[3];
        int64_t turned[4] = {l, t, r, b};
        // Turning clockwise sends a point (x, y) to (h - y, x), so the old bottom edge gives the
        // new left one. In a 400 x 300 picture {10, 20, 110, 70} becomes {230, 10, 280, 110}; the
        // edges stay in left, top, right, bottom order for each turn.
        switch (Turn()) {
        case 1: // clockwise
            turned[0] = h - b, turned[1] = l, turned[2] = h - t, turned[3] = r;
            break;
        case 2:
            turned[0] = w - r, turned[1] = h - b, turned[2] = w - l, turned[3] = h - t;
            break;
        case 3:
            turned[0] = t, turned[1] = w - r, turned[2] = b, turned[3] = w - l;
            break;
        default:
            break;
        }
        const SIZE size = RenderedSize();
        // The scale is taken against the turned size, since the edges are turned by now. With the
        // 300 x 400 result of the example and a target of 600 x 800, both factors are 2 and the
        // region is {460, 20, 560, 220}.
        const double sx = double(width) / size.cx, sy = double(height) / size.cy;
        return RECT{static_cast<LONG>(RoundHalfAway(turned[0] * sx)),
                    static_cast<LONG>(RoundHalfAway(turned[1] * sy)),
                    static_cast<LONG>(RoundHalfAway(turned[2] * sx)),
                    static_cast<LONG>(RoundHalfAway(turned[3] * sy))};
    }
};

// A file goes through Open, the file name, an input frame and an allocator, then Process and
// GetOutputFrame, and last Close. The name, the frame and the allocator may be set in any order.
// One mutex guards the map and the state of all files, so a long Process on one id holds up calls
// for the others.
class CJpxEngine final : public IJpxEngine, public CUnknown {
public:
    CJpxEngine() : CUnknown("CJpxEngine", nullptr) { ++g_enginesAlive; }
    ~CJpxEngine() override { --g_enginesAlive; }

    DECLARE_IUNKNOWN

    STDMETHODIMP Open(REFGUID reserved, JPXFILEID* id, REFCLSID classId, DWORD, DWORD* value) override {
        if (!id || !SameGuid(reserved, GUID_NULL) || !SameGuid(classId, CLSID_JpxPictureFile))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_lock);
        JPXFILEID made{};
        // The serial number makes each id distinct, and the fixed text fills its last eight bytes,
        // terminators included. The other fields stay zero, which matters because ids are compared
        // byte by byte.
        made.Data1 = ++m_serial;
        std::memcpy(made.Data4, "WoxJpx\0", 8);
        m_files[made] = std::make_unique<FileState>();
        *id = made;
        if (value)
            *value = 0;
        return S_OK;
    }

    STDMETHODIMP Close(const JPXFILEID& id, DWORD) override {
        // Declared before the inner block so that it outlives the lock. Its destructor releases
        // the frames and the allocator, and those calls run foreign code that should not run while
        // the mutex is held.
        std::unique_ptr<FileState> gone;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_files.find(id);
            if (it == m_files.end())
                return E_INVALIDARG;
            gone = std::move(it->second);
            m_files.erase(it);
        }
        return S_OK; // the frames go with gone, outside the lock
    }

    STDMETHODIMP GetOption(const JPXFILEID& id, REFGUID set, REFGUID option, DWORD, DWORD,
                           DWORD* value) override {
        if (!value)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        FileState* f = Find(id);
        if (!f)
            return E_INVALIDARG;
        // The same render option id is used with two sets: for the picture it tells whether turns
        // are rendered, for text it is constantly 0.
        if (SameGuid(set, JPXSET_Picture) && SameGuid(option, JPXOPT_PictureData))
            *value = f->pictureData;
        else if (SameGuid(set, JPXSET_Picture) && SameGuid(option, JPXOPT_Render))
            *value = f->renderTurn;
        else if (SameGuid(set, JPXSET_Text) && SameGuid(option, JPXOPT_Render))
            *value = 0;
        else
            return E_INVALIDARG;
        return S_OK;
    }

    STDMETHODIMP SetOption(const JPXFILEID& id, REFGUID set, REFGUID option, DWORD, DWORD,
                           DWORD value) override {
        // The options are switches, so just 0 and 1 are accepted, whichever set is meant.
        if (value > 1)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_lock);
        FileState* f = Find(id);
        if (!f)
            return E_INVALIDARG;
        if (SameGuid(set, JPXSET_Picture) && SameGuid(option, JPXOPT_PictureData))
            f->pictureData = value;
        else if (SameGuid(set, JPXSET_Picture) && SameGuid(option, JPXOPT_Render))
            f->renderTurn = value;
        else if (SameGuid(set, JPXSET_Text) && SameGuid(option, JPXOPT_Render))
            return value ? E_NOTIMPL : S_OK; // captions are not drawn into pictures
        else
            return E_INVALIDARG;
        return S_OK;
    }

    STDMETHODIMP GetPropertyEx(const JPXFILEID& id, REFGUID set, REFGUID property, DWORD direction, DWORD,
                               JpxPropertyRecord* record) override {
        if (!record)
            return E_POINTER;
        // The record must have exactly the expected size and zero reserved fields, and this method
        // serves reads only.
        if (record->recordSize != sizeof(JpxPropertyRecord) || record->reserved[0] || record->reserved[1] ||
            !record->data || direction != JPX_PROPERTY_GET)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_lock);
        FileState* f = Find(id);
        if (!f)
            return E_INVALIDARG;
        // Until a file name has been set there is no side data to answer from.
        if (!f->named)
            return E_UNEXPECTED;
        const bool picture = SameGuid(set, JPXSET_Picture), text = SameGuid(set, JPXSET_Text);
        if (picture && SameGuid(property, JPXPROP_Angle)) {
            if (record->dataType != JPX_DATA_DOUBLE || record->dataSize != sizeof(double))
                return E_INVALIDARG;
            // Gives 0.0 while picture data is off or the side file has no angle; the render option
            // does not change this answer.
            const double angle = f->Angle();
            std::memcpy(record->data, &angle, sizeof angle);
            return S_OK;
        }
        if (picture && SameGuid(property, JPXPROP_Region)) {
            if (record->dataType != JPX_DATA_RECT || record->dataSize != 16)
                return E_INVALIDARG;
            // The record's data is input as well as output: the rectangle passed in supplies the
            // target size. Only its width and height count, so {10, 10, 610, 810} asks for 600 x
            // 800 and the answer is measured from 0, 0.
            int32_t r[4];
            std::memcpy(r, record->data, sizeof r);
            const int64_t w = int64_t{r[2]} - r[0], h = int64_t{r[3]} - r[1];
            if (w <= 0 || h <= 0)
                return E_INVALIDARG;
            const RECT region = f->RegionIn(w, h);
            const int32_t o[4] = {int32_t(region.left), int32_t(region.top), int32_t(region.right),
                                  int32_t(region.bottom)};
            std::memcpy(record->data, o, sizeof o);
            return S_OK;
        }
        if (text) {
            const std::string* source = nullptr;
            // Heading and extra have fixed sizes that the caller must match exactly. For the body
            // the caller chooses the size, so the comparison below holds by itself and only a size
            // of zero is refused.
            uint32_t type = JPX_DATA_FIXED_TEXT, size = 0;
            if (SameGuid(property, JPXPROP_CaptionHeading))
                source = &f->side.heading, size = JPX_CAPTION_HEADING_SIZE;
            else if (SameGuid(property, JPXPROP_CaptionExtra))
                source = &f->side.extra, size = JPX_CAPTION_EXTRA_SIZE;
            else if (SameGuid(property, JPXPROP_CaptionBody))
                source = &f->side.body, type = JPX_DATA_TEXT, size = record->dataSize;
            if (!source)
                return E_INVALIDARG;
            if (record->dataType != type || record->dataSize != size || size == 0)
                return E_INVALIDARG;
            CopyText(*source, record->data, size);
            // S_FALSE is still a success code; it tells that the caption is empty and the buffer
            // holds only zeros. Captions do not depend on the picture data option.
            return source->empty() ? S_FALSE : S_OK;
        }
        return E_INVALIDARG;
    }

    STDMETHODIMP SetInputFrame(const JPXFILEID& id, DWORD, REFCLSID classId, IWOXVideoFrame* frame) override {
        if (!SameGuid(classId, CLSID_JpxPictureFile))
            return E_INVALIDARG;
        if (frame) {
            // Checked when the frame is set, so that an unsupported format is reported here and
            // not first by Process. The frame's own methods are called before the lock is taken.
            BITMAPINFOHEADER* h = frame->GetBitmapInfo();
            if (!h || !frame->GetBits() || h->biCompression != BI_RGB || h->biBitCount != 24 ||
                h->biWidth <= 0 || h->biHeight == 0)
                return E_INVALIDARG;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        FileState* f = Find(id);
        if (!f)
            return E_INVALIDARG;
        // Keeps a reference until another frame is set or the id is closed; null clears the input.
        // An output frame made earlier stays available.
        ReleaseInto(f->input, frame);
        return S_OK;
    }

    STDMETHODIMP Property(const JPXFILEID& id, REFGUID property, DWORD direction, void** data,
                          DWORD* size) override {
        if (!data || !*data || !size)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        FileState* f = Find(id);
        if (!f)
            return E_INVALIDARG;
        if (SameGuid(property, JPXPROP_FileName)) {
            if (direction != JPX_PROPERTY_SET || *size != JPX_FILE_NAME_SIZE)
                return E_INVALIDARG;
            const char* name = static_cast<const char*>(*data);
            // The terminator must lie inside the fixed-size buffer before the name may be used as
            // a C string.
            if (!std::memchr(name, '\0', JPX_FILE_NAME_SIZE) || !*name)
                return E_INVALIDARG;
            // Read into a local record, so a failed read leaves the former side data and name
            // state in force.
            JpxSideData side;
            JpxSideError error = JpxSideError::None;
            if (!ReadJpxSideFile((std::string(name) + ".jpx").c_str(), &side, &error))
                return error == JpxSideError::Unreadable ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
                                                         : HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
            f->side = std::move(side);
            f->named = true;
            return S_OK;
        }
        // The remaining properties can only be read, and they describe the side file, so a name
        // must have been set.
        if (direction != JPX_PROPERTY_GET)
            return E_INVALIDARG;
        if (!f->named)
            return E_UNEXPECTED;
        if (SameGuid(property, JPXPROP_Adjustments)) {
            if (*size != 4)
                return E_INVALIDARG;
            // Only the turn is rendered; the region is cut by the program's geometry.
            const uint32_t flag = f->Turn() != 0 ? 1u : 0u;
            std::memcpy(*data, &flag, 4);
            return S_OK;
        }
        if (SameGuid(property, JPXPROP_ImageSize)) {
            if (*size != 8)
                return E_INVALIDARG;
            // The size after turning, so it changes with both picture options: a 400 x 300 picture
            // with a quarter turn is reported as 300 x 400.
            const SIZE rendered = f->RenderedSize();
            const int32_t wh[2] = {int32_t(rendered.cx), int32_t(rendered.cy)};
            std::memcpy(*data, wh, 8);
            return S_OK;
        }
        return E_INVALIDARG;
    }

    STDMETHODIMP SetAllocator(const JPXFILEID& id, IWOXVideoAllocator* allocator, DWORD) override {
        std::lock_guard<std::mutex> lock(m_lock);
        FileState* f = Find(id);
        if (!f)
            return E_INVALIDARG;
        // Takes a reference for later Process calls. Null removes the allocator, after which
        // Process returns E_UNEXPECTED.
        ReleaseInto(f->allocator, allocator);
        return S_OK;
    }

    STDMETHODIMP Process(const JPXFILEID& id, DWORD, REFCLSID classId) override {
        if (!SameGuid(classId, CLSID_JpxPictureFile))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_lock);
        FileState* f = Find(id);
        if (!f)
            return E_INVALIDARG;
        // Name, input frame and allocator are all needed, because the turn comes from the side
        // file and the output frame from the allocator.
        if (!f->named || !f->input || !f->allocator)
            return E_UNEXPECTED;
        IWOXVideoFrame* made = nullptr;
        const HRESULT hr = Render(*f, &made);
        if (FAILED(hr))
            return hr;
        // The old output is released only after rendering has succeeded, so a failed Process
        // leaves the last good frame in place.
        ReleaseInto<IWOXVideoFrame>(f->output, nullptr);
        f->output = made; // the reference of the allocator
        return S_OK;
    }

    STDMETHODIMP GetOutputFrame(const JPXFILEID& id, DWORD, IWOXVideoFrame** frame) override {
        if (!frame)
            return E_POINTER;
        *frame = nullptr;
        std::lock_guard<std::mutex> lock(m_lock);
        FileState* f = Find(id);
        if (!f)
            return E_INVALIDARG;
        if (!f->output)
            return E_UNEXPECTED;
        *frame = f->output;
        (*frame)->AddRef();
        return S_OK;
    }

private:
    // Call it with m_lock held: the pointer is valid only as long as no other thread can erase the
    // entry.
    FileState* Find(const JPXFILEID& id) {
        auto it = m_files.find(id);
        return it == m_files.end() ? nullptr : it->second.get();
    }

    // The input frame, turned, in a new frame of the allocator.
    static HRESULT Render(const FileState& f, IWOXVideoFrame** out) {
        BITMAPINFOHEADER* h = f.input->GetBitmapInfo();
        BYTE* bits = f.input->GetBits();
        if (!h || !bits)
            return E_UNEXPECTED;
        const int64_t width = h->biWidth, height = h->biHeight < 0 ? -int64_t{h->biHeight} : h->biHeight;
        // The whole picture is turned; its region stays for the geometry to cut.
        const RECT r{0, 0, LONG(width), LONG(height)};
        // ch and cw are the input's size; a quarter turn swaps them for the output.
        const int cw = int(width), ch = int(height);
        const int q = f.Turn();
        const int ow = (q & 1) ? ch : cw, oh = (q & 1) ? cw : ch;

        // The allocator is asked for a frame of the turned size, with the rectangle covering all
        // of it.
        VideoFrameRequest request{};
        request.size = sizeof request;
        request.subtype = MEDIASUBTYPE_RGB24;
        request.width = ow;
        request.height = oh;
        request.rect = RECT{0, 0, ow, oh};
        IWOXVideoFrame* made = nullptr;
        if (FAILED(f.allocator->AllocVideoFrame(&made, &request, 0, "WoxJpx.cpp", __LINE__)) || !made)
            return E_OUTOFMEMORY;
        IplImage* src = FrameImage(h, bits);
        IplImage* dst = FrameImage(made->GetBitmapInfo(), made->GetBits());
        // Two float maps of the output's size hold, for each output pixel, the source column and
        // the source row. They take the output's origin so that their rows lie in the same order
        // as its own.
        IplImage* xMap = iplCreateImageHeader(1, 0, IPL_DEPTH_32F, "GRAY", "G", IPL_DATA_ORDER_PIXEL,
                                              dst ? dst->origin : IPL_ORIGIN_BL, IPL_ALIGN_DWORD, ow, oh);
        IplImage* yMap = iplCreateImageHeader(1, 0, IPL_DEPTH_32F, "GRAY", "G", IPL_DATA_ORDER_PIXEL,
                                              dst ? dst->origin : IPL_ORIGIN_BL, IPL_ALIGN_DWORD, ow, oh);
        // This remains the result unless both frames can be wrapped, their rows run in the same
        // direction and both maps get memory.
        HRESULT hr = E_OUTOFMEMORY;
        if (src && dst && xMap && yMap && src->origin == dst->origin && iplAllocateImageFP(xMap, 0, 0.0f) &&
            iplAllocateImageFP(yMap, 0, 0.0f)) {
            // Output pixel (u, v), top-down, comes from region pixel (x, y), top-down.
            for (int v = 0; v < oh; ++v) {
                // u and v count from the top left, while the maps are filled by stored row, so a
                // bottom-up image has its rows mirrored here and for the source below.
                const int dstRow = dst->origin == IPL_ORIGIN_BL ? oh - 1 - v : v;
                for (int u = 0; u < ow; ++u) {
                    int x = u, y = v;
                    // The inverse of the turn, looking up the source of each output pixel. For a 4
                    // x 3 input turned clockwise, output (0, 0) takes x = 0, y = 2, the bottom
                    // left corner. With bottom-up rows, dstRow is 3 and srcRow is 0.
                    switch (q) {
                    case 1: // clockwise
                        x = v, y = ch - 1 - u;
                        break;
                    case 2:
                        x = cw - 1 - u, y = ch - 1 - v;
                        break;
                    case 3:
                        x = cw - 1 - v, y = u;
                        break;
                    default:
                        break;
                    }
                    const int64_t sy = r.top + y;
                    const int64_t srcRow = src->origin == IPL_ORIGIN_BL ? height - 1 - sy : sy;
                    IplFloatAt(xMap, u, dstRow) = float(r.left + x);
                    IplFloatAt(yMap, u, dstRow) = float(srcRow);
                }
            }
            // The coordinates are whole numbers, so nearest neighbour copies each pixel unchanged,
            // with no blending.
            hr = iplRemap(src, xMap, yMap, dst, IPL_INTER_NN) == IPL_StsOk ? S_OK : E_FAIL;
        }
        // The frames lose only their headers here, while the maps own their pixels and are freed
        // completely.
        FreeFrameImage(src);
        FreeFrameImage(dst);
        iplDeallocate(xMap, IPL_IMAGE_ALL);
        iplDeallocate(yMap, IPL_IMAGE_ALL);
        // Until *out is set the new frame belongs to this function, so a failure has to release
        // it.
        if (FAILED(hr)) {
            made->Release();
            return hr;
        }
        *out = made;
        return S_OK;
    }

    // Guards m_serial and m_files together with the FileState objects that the map owns.
    std::mutex m_lock;
    uint32_t m_serial = 0;
    std::map<JPXFILEID, std::unique_ptr<FileState>, IdLess> m_files;
};

} // namespace

WOXJPX_EXPORT HRESULT CreateEngine(DWORD reserved, IJpxEngine** engine) {
    if (!engine)
        return E_POINTER;
    *engine = nullptr;
    // The result pointer is already null by now, so a refused call does not leave a stale engine
    // with the caller.
    if (reserved != 0)
        return E_INVALIDARG;
    CJpxEngine* made = new (std::nothrow) CJpxEngine();
    if (!made)
        return E_OUTOFMEMORY;
    // This first reference belongs to the caller, whose last Release destroys the engine.
    made->AddRef();
    *engine = made;
    return S_OK;
}

// S_OK as soon as no engine object is left; S_FALSE asks the host to keep the module loaded.
WOXJPX_EXPORT HRESULT CanUnloadNow() {
    return g_enginesAlive.load() == 0 ? S_OK : S_FALSE;
}
