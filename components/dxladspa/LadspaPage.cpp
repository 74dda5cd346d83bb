// The generic property page: one child window holding, per port, its name, a trackbar and an
// edit field. Changes stay on the page until Apply writes them to the filter.
#include "LadspaPage.h"

#include "LadspaFilter.h"

#include "dshow/PropertyPage.h"
#include "win32/commctrl.h"
#include "win32/dialog.h"
#include "win32/strings.h"
#include "win32/user.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace dxladspa {

namespace {

// {xxxxxxxx-6C61-6473-7061-2D7061676573}: Data1 carries the page number.
constexpr GUID kPageNamespace = {0, 0x6C61, 0x6473, {0x70, 0x61, 0x2D, 0x70, 0x61, 0x67, 0x65, 0x73}};
constexpr char kPageClass[] = "DxLadspaPage";
constexpr int kRowHeight = 26;
constexpr int kWidth = 460;
constexpr int kFirstSlider = 1000; // control ids: slider 1000 + row, field 2000 + row
constexpr int kFirstField = 2000;

// Gives the slider a range even where the plug-in declares none: a missing lower bound becomes 0,
// a missing upper one lower + 1. Bounds given in multiples of the rate are scaled, so an upper
// bound of 0.5 at 48000 becomes 24000.
void Bounds(const LADSPA_PortRangeHint& hint, unsigned long rate, float* lower, float* upper) {
    const LADSPA_PortRangeHintDescriptor h = hint.HintDescriptor;
    if (LADSPA_IS_HINT_TOGGLED(h)) {
        *lower = 0.0f;
        *upper = 1.0f;
        return;
    }
    const float scale = LADSPA_IS_HINT_SAMPLE_RATE(h) ? static_cast<float>(rate) : 1.0f;
    *lower = LADSPA_IS_HINT_BOUNDED_BELOW(h) ? hint.LowerBound * scale : 0.0f;
    *upper = LADSPA_IS_HINT_BOUNDED_ABOVE(h) ? hint.UpperBound * scale : *lower + 1.0f;
    // An empty or reversed range is widened, because the slider formulas divide by upper - lower.
    // Written as a negation, the test also catches NaN.
    if (!(*upper > *lower))
        *upper = *lower + 1.0f;
}

// A logarithmic scale needs a positive lower bound, as the formulas divide by it and take
// logarithms. Other ports fall back to a linear slider despite the hint.
bool Logarithmic(const LADSPA_PortRangeHint& hint, float lower, float upper) {
    return LADSPA_IS_HINT_LOGARITHMIC(hint.HintDescriptor) && lower > 0.0f && upper > lower;
}

std::string ValueText(float value) {
    char text[32];
    // Four significant digits: 0.123456 shows as 0.1235 and 12345.6 as 1.235e+04, a form strtof
    // reads back.
    std::snprintf(text, sizeof text, "%.4g", static_cast<double>(value));
    return text;
}

// SetObjects comes first: it takes a reference on the filter and fills m_pending with one value
// per row. Activate then builds the window, user input goes through WindowProc and Changed into
// m_pending, and Apply hands the values to the filter.
class LadspaPage final : public CPropertyPageBase {
public:
    explicit LadspaPage(unsigned page) : CPropertyPageBase("LadspaPage"), m_page(page) {}
    ~LadspaPage() override {
        // Deactivate runs while the filter is still held; SetObjects with no objects then releases
        // the reference.
        Deactivate();
        SetObjects(0, nullptr);
    }

    STDMETHODIMP Activate(HWND parent, const RECT* rect, BOOL) override {
        if (!m_controls)
            return E_UNEXPECTED;
        // A second activation with the window still there succeeds without building the rows
        // twice.
        if (m_window)
            return S_OK;
        RegisterPageClass();
        const RECT r = rect ? *rect : RECT{0, 0, kWidth, kRowHeight * static_cast<int>(kPortsPerPage) + 8};
        m_window = CreateWindowExA(0, kPageClass, "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, parent, nullptr, nullptr, nullptr);
        if (!m_window)
            return E_FAIL;
        // Set only after creation, so messages sent while the window is being made find no page
        // and get the default handling.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        const Plugin* plugin = m_controls->GetPlugin();
        const unsigned long rate = m_controls->GetSampleRate();
        for (unsigned row = 0; row < Rows(); ++row) {
            // Three numberings meet here: the row on the page, the index among the input controls,
            // and the plug-in's port number. At 12 ports a page, row 3 of page 1 is control 15,
            // and controlIn[15] gives its port.
            const unsigned index = First() + row;
            const unsigned long port = plugin->controlIn[index];
            const LADSPA_PortRangeHint& hint = plugin->descriptor->PortRangeHints[port];
            const int y = 4 + static_cast<int>(row) * kRowHeight;
            CreateWindowExA(0, "STATIC", plugin->descriptor->PortNames[port], WS_CHILD | WS_VISIBLE, 4, y,
                            170, 20, m_window, nullptr, nullptr, nullptr);
            HWND slider = CreateWindowExA(
                0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 180, y, 190, 22, m_window,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstSlider + row)), nullptr, nullptr);
            SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, kSliderSteps));
            HWND field = CreateWindowExA(
                WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 376, y, 76, 22, m_window,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstField + row)), nullptr, nullptr);
            (void)field;
            // Relies on SetObjects having given m_pending an entry for each row.
            m_pending[row] = m_controls->GetControl(index);
            Show(row, hint, rate);
        }
        return S_OK;
    }

    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
        const std::string title = "Paramètres " + std::to_string(m_page + 1);
        return FillPageInfo(info, title.c_str(),
                            SIZE{kWidth, kRowHeight * static_cast<int>(kPortsPerPage) + 8});
    }

    STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override {
        // The earlier filter is released before anything else, so calling with a count of 0 is how
        // the page lets go of it. Of several objects only the first is used.
        if (m_controls) {
            m_controls->Release();
            m_controls = nullptr;
        }
        m_pending.clear();
        m_dirty = false;
        if (count == 0)
            return S_OK;
        if (!objects || !objects[0])
            return E_POINTER;
        HRESULT hr = objects[0]->QueryInterface(IID_ILadspaControls, reinterpret_cast<void**>(&m_controls));
        if (FAILED(hr))
            return E_NOINTERFACE;
        // Every later lookup in controlIn starts at First(), so a page beyond the last control is
        // refused here and left without a filter.
        if (First() >= m_controls->GetPlugin()->controlIn.size()) {
            m_controls->Release();
            m_controls = nullptr;
            return E_INVALIDARG; // the plug-in has no ports for this page
        }
        for (unsigned row = 0; row < Rows(); ++row)
            m_pending.push_back(m_controls->GetControl(First() + row));
        return S_OK;
    }

    using CPropertyPageBase::Show;
    STDMETHODIMP Apply() override {
        if (!m_controls)
            return E_UNEXPECTED;
        for (unsigned row = 0; row < m_pending.size(); ++row) {
            // If the filter refuses a value, the rows before it are already set, and the page
            // stays marked as changed.
            HRESULT hr = m_controls->SetControl(First() + row, m_pending[row]);
            if (FAILED(hr))
                return hr;
        }
        m_dirty = false;
        if (m_site)
            m_site->OnStatusChange(PROPPAGESTATUS_CLEAN);
        return S_OK;
    }

private:
    unsigned First() const { return m_page * kPortsPerPage; }
    // Rows in use on this page: with 30 controls at 12 a page, pages 0 and 1 have 12 and page 2
    // has 6. Without a filter the answer is 0.
    unsigned Rows() const {
        if (!m_controls)
            return 0;
        const size_t n = m_controls->GetPlugin()->controlIn.size();
        return First() >= n ? 0 : static_cast<unsigned>(std::min<size_t>(kPortsPerPage, n - First()));
    }
    // Needs a filter and a row below Rows(), neither of which is checked here.
    const LADSPA_PortRangeHint& HintOf(unsigned row) const {
        const Plugin* plugin = m_controls->GetPlugin();
        return plugin->descriptor->PortRangeHints[plugin->controlIn[First() + row]];
    }

    void Show(unsigned row, const LADSPA_PortRangeHint& hint, unsigned long rate) {
        // Setting the controls can send notifications back to the parent window. WindowProc
        // ignores them while this flag is up, so they are not taken for user input.
        m_updating = true;
        SendMessageA(GetDlgItem(m_window, kFirstSlider + static_cast<int>(row)), TBM_SETPOS, TRUE,
                     SliderFromValue(hint, rate, m_pending[row]));
        SetWindowTextA(GetDlgItem(m_window, kFirstField + static_cast<int>(row)),
                       ValueText(m_pending[row]).c_str());
        m_updating = false;
    }

    // The value is brought into the port's range first and then shown in both controls, so slider
    // and field agree. Typing 5 for an on/off port stores and shows 1.
    void Changed(unsigned row, float value) {
        const unsigned long rate = m_controls->GetSampleRate();
        m_pending[row] = ClampToHints(HintOf(row), rate, value);
        Show(row, HintOf(row), rate);
        MarkDirty();
    }

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* page = reinterpret_cast<LadspaPage*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (page && page->m_controls && !page->m_updating) {
            // A trackbar passes its own window handle in lParam; a zero there means the window's
            // own scroll bar.
            if (msg == WM_HSCROLL && lParam) {
                const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
                const unsigned row = static_cast<unsigned>(id - kFirstSlider);
                // An id below kFirstSlider would wrap to a huge row, hence the first test. Ids of
                // edit fields start 1000 higher and fail the second.
                if (id >= kFirstSlider && row < page->Rows()) {
                    const int position =
                        static_cast<int>(SendMessageA(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0));
                    page->Changed(
                        row, ValueFromSlider(page->HintOf(row), page->m_controls->GetSampleRate(), position));
                    return 0;
                }
            }
            // A typed value is taken when the field loses the focus, so a half-finished number
            // such as "-" is not judged at each key.
            if (msg == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS) {
                const int id = LOWORD(wParam);
                const unsigned row = static_cast<unsigned>(id - kFirstField);
                if (id >= kFirstField && row < page->Rows()) {
                    char text[64] = {};
                    GetWindowTextA(reinterpret_cast<HWND>(lParam), text, sizeof text);
                    char* end = nullptr;
                    const float value = std::strtof(text, &end);
                    // Text with no leading number leaves end at the start, and a number too large
                    // for a float comes back as infinity; both are turned down. "12abc" counts as
                    // 12.
                    if (end != text && std::isfinite(value))
                        page->Changed(row, value);
                    else
                        page->Show(row, page->HintOf(row),
                                   page->m_controls->GetSampleRate()); // back to the value
                    return 0;
                }
            }
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }

    static void RegisterPageClass() {
        // A window class belongs to the process, so one flag serves all pages. This has to run
        // before the first CreateWindowExA with that class name.
        static bool registered = false;
        if (registered)
            return;
        WNDCLASSA wc{};
        wc.lpfnWndProc = &WindowProc;
        wc.lpszClassName = kPageClass;
        // Windows takes a system colour plus one in place of a brush handle.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        RegisterClassA(&wc);
        registered = true;
    }

    unsigned m_page;
    ILadspaControls* m_controls = nullptr;
    std::vector<float> m_pending;
    bool m_updating = false;
};

} // namespace

// Page 3 gets the shared id with Data1 set to 3. IsPageClsid does the reverse.
CLSID PageClsid(unsigned page) {
    CLSID c = kPageNamespace;
    c.Data1 = page;
    return c;
}

bool IsPageClsid(REFCLSID clsid, unsigned* page) {
    CLSID c = clsid;
    const DWORD n = c.Data1;
    // With Data1 cleared, the rest must equal the shared id. The output is written only on
    // success.
    c.Data1 = 0;
    if (c != kPageNamespace || n >= 1000)
        return false;
    *page = n;
    return true;
}

unsigned PageCount(const Plugin& plugin) {
    // Rounds up, so a partly filled page counts: at 12 a page, 0 controls give 0 pages, 12 give 1
    // and 13 give 2.
    return static_cast<unsigned>((plugin.controlIn.size() + kPortsPerPage - 1) / kPortsPerPage);
}

float ClampToHints(const LADSPA_PortRangeHint& hint, unsigned long rate, float value) {
    float lower, upper;
    Bounds(hint, rate, &lower, &upper);
    const LADSPA_PortRangeHintDescriptor h = hint.HintDescriptor;
    if (LADSPA_IS_HINT_TOGGLED(h))
        return value > 0.5f ? 1.0f : 0.0f;
    // Only bounds the plug-in declares are enforced. The substitutes from Bounds limit the slider,
    // so a typed value may lie beyond them.
    if (LADSPA_IS_HINT_BOUNDED_BELOW(h))
        value = std::max(value, lower);
    if (LADSPA_IS_HINT_BOUNDED_ABOVE(h))
        value = std::min(value, upper);
    if (LADSPA_IS_HINT_INTEGER(h))
        value = std::round(value);
    return value;
}

int SliderFromValue(const LADSPA_PortRangeHint& hint, unsigned long rate, float value) {
    float lower, upper;
    Bounds(hint, rate, &lower, &upper);
    // Clamped first, as a value past a substitute bound, or 0 on a logarithmic scale, has no place
    // on the slider.
    value = std::clamp(value, lower, upper);
    // The share of the way from lower to upper. On a linear 0 to 10 range, 2.5 gives 0.25; on a
    // logarithmic 20 to 20000 range, about 632.5 gives 0.5.
    double t = Logarithmic(hint, lower, upper) ? std::log(value / lower) / std::log(upper / lower)
                                               : (value - lower) / (upper - lower);
    return static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * kSliderSteps));
}

// The inverse of SliderFromValue: halfway on a logarithmic 20 to 20000 range is 20 * sqrt(1000),
// about 632.5. The final ClampToHints makes integer and on/off ports land on values they accept.
float ValueFromSlider(const LADSPA_PortRangeHint& hint, unsigned long rate, int position) {
    float lower, upper;
    Bounds(hint, rate, &lower, &upper);
    const double t = std::clamp(position, 0, kSliderSteps) / static_cast<double>(kSliderSteps);
    const double v =
        Logarithmic(hint, lower, upper) ? lower * std::pow(upper / lower, t) : lower + (upper - lower) * t;
    return ClampToHints(hint, rate, static_cast<float>(v));
}

// The page number is not checked here; SetObjects refuses it if the filter has too few controls.
CUnknown* CreatePage(unsigned page) {
    return new LadspaPage(page);
}

} // namespace dxladspa
