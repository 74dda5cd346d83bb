// The page of a capture device's picture controls (CLSID_VideoProcAmpPropertyPage): a row per
// control the device has (its name, a slider over its range, the value), and "Par défaut", which
// puts back every default. Changes reach the device on Apply.
#include "CaptureFilters.h"

#include <olectl.h>
#include "dshow/PropertyPage.h"
#include "win32/dialog.h"
#include "win32/user.h"

#include "win32/commctrl.h"

#include <string>
#include <algorithm>
#include <cstring>
#include <vector>

namespace dshow {

namespace {

constexpr char kPageClass[] = "MovantoVideoProcAmpPage";
// Row i owns the slider with id kFirstSlider + i and the value text with id kFirstValue + i, so
// row 3 has 103 and 203. SetObjects makes at most ten rows, which keeps the id ranges apart from
// each other and from kDefaults.
constexpr int kWidth = 420, kRowHeight = 30, kFirstSlider = 100, kFirstValue = 200, kDefaults = 300;

const char* ControlName(long property) {
    switch (property) {
    case VideoProcAmp_Brightness:
        return "Luminosité";
    case VideoProcAmp_Contrast:
        return "Contraste";
    case VideoProcAmp_Hue:
        return "Teinte";
    case VideoProcAmp_Saturation:
        return "Saturation";
    case VideoProcAmp_Sharpness:
        return "Netteté";
    case VideoProcAmp_Gamma:
        return "Gamma";
    case VideoProcAmp_ColorEnable:
        return "Couleur";
    case VideoProcAmp_WhiteBalance:
        return "Balance des blancs";
    case VideoProcAmp_BacklightCompensation:
        return "Compensation du contre-jour";
    case VideoProcAmp_Gain:
        return "Gain";
    default:
        return "?";
    }
}

// One control as the page holds it. value is what the page shows, and it may differ from the
// device's setting until Apply sends it.
struct Row {
    long property, minimum, maximum, step, defaultValue, value;
};

// SetObjects fills m_rows from the device, Activate builds the child windows from those rows, and
// Apply writes them back. Slider moves and the defaults button change only m_rows and mark the
// page dirty.
class CVideoProcAmpPage final : public CPropertyPageBase {
public:
    CVideoProcAmpPage() : CPropertyPageBase("CVideoProcAmpPage") {}
    ~CVideoProcAmpPage() override {
        Deactivate();
        SetObjects(0, nullptr);
    }
    // Only the first object is used. The old interface and rows go before the new object is looked
    // at, so a failed call leaves the page with no device, and Activate and Apply then answer
    // E_UNEXPECTED. A count of 0 is the way to let go of the device.
    STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override {
        if (m_amp) {
            m_amp->Release();
            m_amp = nullptr;
        }
        m_rows.clear();
        m_dirty = false;
        if (count == 0)
            return S_OK;
        if (!objects || !objects[0])
            return E_POINTER;
        if (FAILED(objects[0]->QueryInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&m_amp))) ||
            !m_amp)
            return E_NOINTERFACE;
        // The loop relies on the VideoProcAmp values running without gaps from Brightness to Gain.
        for (long property = VideoProcAmp_Brightness; property <= VideoProcAmp_Gain; ++property) {
            Row r{property, 0, 0, 1, 0, 0};
            long flags = 0;
            // A control the device gives no range for gets no row. A row's index is therefore its
            // place on the page and not its property number; use r.property when talking to the
            // device.
            if (m_amp->GetRange(property, &r.minimum, &r.maximum, &r.step, &r.defaultValue, &flags) != S_OK)
                continue;
            // A control that has a range but can't be read starts at its default.
            if (m_amp->Get(property, &r.value, &flags) != S_OK)
                r.value = r.defaultValue;
            m_rows.push_back(r);
        }
        return S_OK;
    }
    STDMETHODIMP Activate(HWND parent, const RECT* rect, BOOL) override {
        if (!m_amp)
            return E_UNEXPECTED;
        // A second call while the window exists changes nothing, so the rows' windows aren't made
        // twice.
        if (m_window)
            return S_OK;
        RegisterPageClass();
        const SIZE size = PageSize();
        const RECT r = rect ? *rect : RECT{0, 0, size.cx, size.cy};
        m_window = CreateWindowExA(0, kPageClass, "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, parent, nullptr, nullptr, nullptr);
        if (!m_window)
            return E_FAIL;
        // Set before any child window exists. Messages sent during the creation above find no page
        // pointer, and WindowProc hands them to DefWindowProcA.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const int y = 6 + static_cast<int>(i) * kRowHeight;
            CreateWindowExA(0, "STATIC", ControlName(m_rows[i].property), WS_CHILD | WS_VISIBLE, 6, y + 2,
                            150, 20, m_window, nullptr, nullptr, nullptr);
            HWND slider = CreateWindowExA(
                0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 160, y, 190, 24, m_window,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstSlider + i)), nullptr, nullptr);
            // The range goes in before Show sets the position, because a trackbar clamps a
            // position to the range it has at that moment.
            SendMessageA(slider, TBM_SETRANGEMIN, FALSE, m_rows[i].minimum);
            SendMessageA(slider, TBM_SETRANGEMAX, FALSE, m_rows[i].maximum);
            SendMessageA(slider, TBM_SETLINESIZE, 0, m_rows[i].step);
            CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 356, y + 2, 58, 20, m_window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstValue + i)), nullptr, nullptr);
            Show(i);
        }
        CreateWindowExA(0, "BUTTON", "Par défaut", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 6,
                        6 + static_cast<int>(m_rows.size()) * kRowHeight, 110, 24, m_window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDefaults)), nullptr, nullptr);
        return S_OK;
    }
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
        return FillPageInfo(info, "Réglages de l'image", PageSize());
    }
    using CPropertyPageBase::Show;
    // The values to the device; one it refuses keeps the page dirty and answers its failure.
    STDMETHODIMP Apply() override {
        if (!m_amp)
            return E_UNEXPECTED;
        HRESULT result = S_OK;
        for (const Row& r : m_rows) {
            // Each row is sent, changed or not, and the flag puts the control in manual mode.
            const HRESULT hr = m_amp->Set(r.property, r.value, VideoProcAmp_Flags_Manual);
            // The first failure is the one answered, but the remaining rows are still sent.
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        }
        m_dirty = FAILED(result);
        return result;
    }

private:
    // One row more than the controls makes room for the defaults button: ten controls give 12 + 11
    // * 30 = 342 pixels. The height depends on m_rows, so it is right only after SetObjects.
    SIZE PageSize() const { return SIZE{kWidth, 12 + static_cast<int>(m_rows.size() + 1) * kRowHeight}; }
    // Copies a row's stored value to its slider and its text. It does nothing before Activate,
    // when there is no window to update.
    void Show(size_t i) {
        if (!m_window)
            return;
        SendMessageA(GetDlgItem(m_window, static_cast<int>(kFirstSlider + i)), TBM_SETPOS, TRUE,
                     m_rows[i].value);
        SetWindowTextA(GetDlgItem(m_window, static_cast<int>(kFirstValue + i)),
                       std::to_string(m_rows[i].value).c_str());
    }
    // A slider moved: its value, on the control's step.
    void Slid(size_t i) {
        Row& r = m_rows[i];
        long v = static_cast<long>(
            SendMessageA(GetDlgItem(m_window, static_cast<int>(kFirstSlider + i)), TBM_GETPOS, 0, 0));
        // A device may report a step of 0, which would divide by zero below.
        const long step = r.step > 0 ? r.step : 1;
        // Rounds to the nearest step counted from the minimum, not from 0. With minimum -64 and
        // step 5, a slider at -57 gives (7 + 2) / 5 * 5 = 5, hence -59.
        v = r.minimum + (v - r.minimum + step / 2) / step * step;
        // Rounding can pass the maximum when the range isn't a whole number of steps: with 0 to
        // 255 and step 10, 255 rounds to 260 and comes back to 255.
        v = std::min(std::max(v, r.minimum), r.maximum);
        if (v == r.value)
            return;
        r.value = v;
        Show(i);
        MarkDirty();
    }
    // Changes the page's values only; the device keeps its own until Apply. The page becomes dirty
    // once, and only if some row really differed from its default.
    void Defaults() {
        bool any = false;
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].value != m_rows[i].defaultValue) {
                m_rows[i].value = m_rows[i].defaultValue;
                Show(i);
                any = true;
            }
        if (any)
            MarkDirty();
    }
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<CVideoProcAmpPage*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        // A trackbar sends its handle in lParam, while a window's own scroll bar sends 0. The
        // handle leads to the id, and the id to the row.
        if (self && msg == WM_HSCROLL && lParam) {
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            // The lower bound comes first, because a smaller id would turn into a huge index in
            // the unsigned cast.
            if (id >= kFirstSlider && static_cast<size_t>(id - kFirstSlider) < self->m_rows.size())
                self->Slid(static_cast<size_t>(id - kFirstSlider));
            return 0;
        }
        if (self && msg == WM_COMMAND && LOWORD(wParam) == kDefaults) {
            self->Defaults();
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    // The class is registered on the first activation and shared by later pages, hence the static
    // flag.
    static void RegisterPageClass() {
        static bool registered = false;
        if (registered)
            return;
        WNDCLASSA wc{};
        wc.lpfnWndProc = &WindowProc;
        wc.lpszClassName = kPageClass;
        // A system colour serves as a class brush when passed as its index plus one.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        RegisterClassA(&wc);
        registered = true;
    }

    IAMVideoProcAmp* m_amp = nullptr;
    std::vector<Row> m_rows;
};

} // namespace

CUnknown* MakeVideoProcAmpPage(IUnknown*, const void*, HRESULT*) {
    return new CVideoProcAmpPage;
}

} // namespace dshow
