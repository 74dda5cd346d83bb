// Dialog data exchange and validation (DDX_/DDV_) and CWnd::UpdateData.
#include "win_internal.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// The data exchange's messages: the string resource when the program has one, else ours.
CString PromptText(UINT id) {
    CString text = afx::LoadResString(id);
    if (!text.IsEmpty())
        return text;
    switch (id) {
    case AFX_IDP_PARSE_INT:
        return "Veuillez entrer un nombre entier.";
    case AFX_IDP_PARSE_REAL:
        return "Veuillez entrer un nombre.";
    // FailWith puts the lower bound in place of %1 and the upper bound in place of %2, so a
    // resource text that replaces this one needs the same two placeholders.
    case AFX_IDP_PARSE_INT_RANGE:
        return "Veuillez entrer un nombre entier compris entre %1 et %2.";
    case AFX_IDP_PARSE_REAL_RANGE:
        return "Veuillez entrer un nombre compris entre %1 et %2.";
    case AFX_IDP_PARSE_STRING_SIZE:
        return "Veuillez entrer au plus %1 caractères.";
    case AFX_IDP_PARSE_RADIO_BUTTON:
        return "Veuillez sélectionner un bouton.";
    // The limits are written into the text because TextUnsigned calls FailWith without bounds.
    case AFX_IDP_PARSE_BYTE:
        return "Veuillez entrer un nombre entier compris entre 0 et 255.";
    case AFX_IDP_PARSE_UINT:
        return "Veuillez entrer un nombre entier positif.";
    default:
        return CString();
    }
}

// Fills the placeholders, shows the message and leaves through CDataExchange::Fail, which throws.
// Callers rely on this: the statement after a failed check never runs, so a rejected value is
// never stored. A null argument leaves its placeholder as it is. With the built-in range text and
// the bounds "1" and "10", the user reads "Veuillez entrer un nombre entier compris entre 1 et
// 10."
[[noreturn]] void FailWith(CDataExchange* pDX, UINT id, const char* first = nullptr,
                           const char* second = nullptr) {
    CString prompt = PromptText(id);
    if (first)
        prompt.Replace("%1", first);
    if (second)
        prompt.Replace("%2", second);
    // The box has to come before Fail: Fail throws, so nothing after it would run, and the focus
    // it sets should land on the field once the box is closed.
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    pDX->Fail();
}

// Reads a window's text through an exactly sized buffer. An empty text, or a length of 0 for
// another reason, gives an empty string.
CString ControlText(HWND hWnd) {
    CString text;
    // The length excludes the terminator, which is why the copy below is given length + 1.
    int length = ::GetWindowTextLengthA(hWnd);
    if (length > 0) {
        ::GetWindowTextA(hWnd, text.GetBufferSetLength(length), length + 1);
        // Windows may report a length larger than the text really copied; ReleaseBuffer sets the
        // string's length again from the terminator.
        text.ReleaseBuffer();
    }
    return text;
}

// Sets the text only when it changes (no flicker, no needless change notification).
void SetControlText(HWND hWnd, LPCTSTR text) {
    if (ControlText(hWnd) != text)
        ::SetWindowTextA(hWnd, text);
}

// The whole text (blanks around allowed) as a signed or unsigned integer in range.
bool ParseSigned(const CString& text, long long minValue, long long maxValue, long long* out) {
    const char* s = text;
    while (*s == ' ' || *s == '\t')
        s++;
    // An empty or blank field is an error, not a zero.
    if (!*s)
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    long long value = std::strtoll(s, &end, 10);
    // end == s means that no digit was read, as for "abc" or a lone "-". ERANGE catches numbers
    // beyond 64 bits, which strtoll would otherwise return clamped to the nearest limit.
    if (end == s || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        end++;
    // Anything left after the number refuses the whole text: "3.5" stops at the point and "12 kg"
    // at the k. *out is written only after this check, so a failure leaves it unchanged.
    if (*end || value < minValue || value > maxValue)
        return false;
    *out = value;
    return true;
}

// The unsigned counterpart of ParseSigned, with the same treatment of blanks, overflow and
// trailing text. Only an upper limit is needed because a minus sign is refused outright.
bool ParseUnsigned(const CString& text, unsigned long long maxValue, unsigned long long* out) {
    const char* s = text;
    while (*s == ' ' || *s == '\t')
        s++;
    // strtoull accepts a minus sign and wraps the result, so "-1" would come back as the largest
    // 64-bit value. It has to be stopped before the conversion.
    if (!*s || *s == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(s, &end, 10);
    if (end == s || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        end++;
    if (*end || value > maxValue)
        return false;
    *out = value;
    return true;
}

// Reads the whole text as a double, blanks around it allowed. strtod follows the C locale's
// decimal separator: where that is a point, "1,5" stops at the comma and is refused.
bool ParseReal(const CString& text, double* out) {
    const char* s = text;
    while (*s == ' ' || *s == '\t')
        s++;
    if (!*s)
        return false;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(s, &end);
    // ERANGE refuses magnitudes a double cannot hold, such as 1e400, instead of passing on an
    // infinity.
    if (end == s || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        end++;
    if (*end)
        return false;
    *out = value;
    return true;
}

// Exchanges a signed integer of type T with an edit control, in the direction given by
// m_bSaveAndValidate. On saving, unreadable text and values outside T both end in the failId
// message.
template <class T> void TextSigned(CDataExchange* pDX, int nIDC, T& value, UINT failId) {
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long parsed = 0;
        // The limits of T do the range check while the number is still 64 bits wide. For a short
        // they are -32768 and 32767, so "40000" fails here instead of wrapping to -25536 in the
        // cast below.
        if (!ParseSigned(ControlText(hWnd), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                         &parsed))
            FailWith(pDX, failId);
        value = static_cast<T>(parsed);
    } else {
        // The longest 64-bit value, -9223372036854775808, takes 20 characters and a terminator.
        char text[32];
        std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
        SetControlText(hWnd, text);
    }
}

// The same exchange as TextSigned for unsigned types, through the unsigned parser, so that the
// upper half of ULONGLONG can be read and shown.
template <class T> void TextUnsigned(CDataExchange* pDX, int nIDC, T& value, UINT failId) {
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        unsigned long long parsed = 0;
        // For a BYTE the limit is 255: "255" is stored, "256" and "-1" fail with failId.
        if (!ParseUnsigned(ControlText(hWnd), std::numeric_limits<T>::max(), &parsed))
            FailWith(pDX, failId);
        value = static_cast<T>(parsed);
    } else {
        char text[32];
        std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
        SetControlText(hWnd, text);
    }
}

// Exchanges a float or double with an edit control. The digits argument affects only the text
// shown; on saving, the text is parsed as a double and then converted to T.
template <class T> void TextReal(CDataExchange* pDX, int nIDC, T& value, int digits) {
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double parsed = 0;
        if (!ParseReal(ControlText(hWnd), &parsed))
            FailWith(pDX, AFX_IDP_PARSE_REAL);
        value = static_cast<T>(parsed);
    } else {
        char text[64];
        // %g drops trailing zeros and limits the significant digits. With 6 digits the float
        // nearest to 0.1 is shown as "0.1", not as 0.100000001, and 1234567 becomes "1.23457e+06".
        std::snprintf(text, sizeof(text), "%.*g", digits, static_cast<double>(value));
        SetControlText(hWnd, text);
    }
}

// Does nothing while loading or when the value lies in the range, both ends included. Otherwise it
// formats the bounds and fails. It takes no control id: Fail returns to the control prepared last,
// so a DDV_ call must directly follow the DDX_ call of its own field.
template <class T> void RangeInteger(CDataExchange* pDX, T value, T minVal, T maxVal, UINT failId) {
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    char low[32], high[32];
    // Signed and unsigned types need different formats: the DWORD bound 4294967295 has to be
    // printed as it is, and a negative int bound with its sign.
    if constexpr (std::numeric_limits<T>::is_signed) {
        std::snprintf(low, sizeof(low), "%lld", static_cast<long long>(minVal));
        std::snprintf(high, sizeof(high), "%lld", static_cast<long long>(maxVal));
    } else {
        std::snprintf(low, sizeof(low), "%llu", static_cast<unsigned long long>(minVal));
        std::snprintf(high, sizeof(high), "%llu", static_cast<unsigned long long>(maxVal));
    }
    FailWith(pDX, failId, low, high);
}

// The counterpart of RangeInteger for reals, with the bounds shown to the given number of
// significant digits.
template <class T> void RangeReal(CDataExchange* pDX, T value, T minVal, T maxVal, int digits) {
    // Written as a test for being inside the range: a NaN, which strtod can read from the text
    // "nan", makes both comparisons false and is therefore refused.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    char low[64], high[64];
    std::snprintf(low, sizeof(low), "%.*g", digits, static_cast<double>(minVal));
    std::snprintf(high, sizeof(high), "%.*g", digits, static_cast<double>(maxVal));
    FailWith(pDX, AFX_IDP_PARSE_REAL_RANGE, low, high);
}

} // namespace

// TRUE moves data from the controls into the variables and validates it; FALSE moves it from the
// variables into the controls. The DDX_ and DDV_ functions all read their direction from this one
// flag.
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

// Finds a control and makes it the current one, which Fail and some DDV_ functions use afterwards.
// A missing control is a mismatch between code and template, not a user's mistake, so it throws a
// different exception from the one Fail uses.
HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND hWndCtrl = nullptr;
    if (m_pDlgWnd)
        m_pDlgWnd->GetDlgItem(nIDC, &hWndCtrl);
    if (!hWndCtrl) {
        std::fprintf(stderr, "[DDX] no control with id %d\n", nIDC);
        AfxThrowNotSupportedException();
    }
    // Recorded only once the control is found, so a failed lookup leaves the previous control
    // current.
    m_idLastControl = static_cast<UINT>(nIDC);
    m_bEditLastControl = FALSE;
    return hWndCtrl;
}

// PrepareCtrl for controls that hold editable text.
HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND hWndCtrl = PrepareCtrl(nIDC);
    // Has to follow PrepareCtrl, which clears the flag. With it set, Fail selects the control's
    // text and DDV_MaxChars may limit its length.
    m_bEditLastControl = TRUE;
    return hWndCtrl;
}

// Ends the exchange by throwing; UpdateData catches the exception and returns FALSE. The focus
// moves only while saving, and only when a control has been prepared.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_idLastControl != 0 && m_pDlgWnd) {
        // The offending field gets the focus back, its text selected.
        HWND hWndLast = nullptr;
        m_pDlgWnd->GetDlgItem(static_cast<int>(m_idLastControl), &hWndLast);
        if (hWndLast) {
            ::SetFocus(hWndLast);
            // EM_SETSEL from 0 to -1 selects the whole text, so that typing replaces the bad
            // entry. The message belongs to edit controls and is not sent to others.
            if (m_bEditLastControl)
                ::SendMessageA(hWndLast, EM_SETSEL, 0, -1);
        }
    }
    // A user exception tells UpdateData that the message has been shown already, so it adds none
    // of its own.
    AfxThrowUserException();
}

// ---------------------------------------------------------------------------------------------

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    // A CString takes whatever the control holds, so no parsing can fail here. A length limit
    // comes from a DDV_MaxChars call after this one.
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = ControlText(hWnd);
    else
        SetControlText(hWnd, value);
}
// The numeric overloads differ in the helper, the message and the type of value, from which the
// helper takes its limits.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    TextSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    TextUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_UINT);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
    TextSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT);
}
// BYTE goes through the unsigned helper as a number: the text "65" gives 65, not the character
// codes of its digits.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
    TextUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_BYTE);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, LONGLONG& value) {
    TextSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, ULONGLONG& value) {
    TextUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_UINT);
}
// digits10 is 6 for a float, the number of decimal digits it keeps reliably.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
    TextReal(pDX, nIDC, value, std::numeric_limits<float>::digits10);
}
// digits10 is 15 for a double, so 0.1 + 0.2 is shown as 0.3.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    TextReal(pDX, nIDC, value, std::numeric_limits<double>::digits10);
}

// Exchanges a button's check state: 0 is unchecked, 1 checked and 2 indeterminate.
void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageA(hWnd, BM_GETCHECK, 0, 0));
    } else {
        // A value outside 0 to 2 is corrected in the caller's variable as well, since value is a
        // reference: loading 5 leaves 0 in both places.
        if (value < 0 || value > 2)
            value = 0; // not a check state
        ::SendMessageA(hWnd, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// Maps a group of radio buttons to the zero-based index of the checked one, or -1 when none is.
// nIDC has to be the first button of the group, as the walk only goes forward. Loading sets or
// clears every radio button it meets, so -1, or an index past the last button, leaves all of them
// clear.
void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    // The buttons up to the next group start.
    int iButton = 0;
    do {
        // Other controls inside the group are skipped without being counted. With a label between
        // the first and second button, the second still has index 1.
        if (::SendMessageA(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                // The test for -1 keeps the first checked button if several are checked.
                if (::SendMessageA(hWnd, BM_GETCHECK, 0, 0) != 0 && value == -1)
                    value = iButton;
            } else {
                ::SendMessageA(hWnd, BM_SETCHECK, iButton == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            iButton++;
        }
        // Follows the sibling order, not the ids. The group style is tested only after this step
        // because the first button normally carries WS_GROUP itself and would end the walk at
        // once.
        hWnd = ::GetWindow(hWnd, GW_HWNDNEXT);
    } while (hWnd && !(::GetWindowLongA(hWnd, GWL_STYLE) & WS_GROUP));
}

// Exchanges the selected index. No selection reads as -1 (CB_ERR), and loading -1 clears the
// selection.
void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(hWnd, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Shared by both combo box string exchanges when saving.
static CString ComboSelectionText(HWND hWnd) {
    // A drop-down list shows its selection; the others their edit text.
    if ((::GetWindowLongA(hWnd, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST) {
        // The selected item is read from the list itself, as this style has no edit part.
        int index = static_cast<int>(::SendMessageA(hWnd, CB_GETCURSEL, 0, 0));
        if (index < 0)
            return CString();
        // CB_GETLBTEXT takes no buffer size, so the length has to be asked first and the buffer
        // made to fit.
        int length = static_cast<int>(::SendMessageA(hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
        CString text;
        if (length > 0) {
            ::SendMessageA(hWnd, CB_GETLBTEXT, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(text.GetBufferSetLength(length)));
            text.ReleaseBuffer();
        }
        return text;
    }
    return ControlText(hWnd);
}

// Loading selects the first item that begins with value, ignoring case: "Par" selects "Paris".
// Saving afterwards would then return "Paris", the item's full text.
void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = ComboSelectionText(hWnd);
    } else if (::SendMessageA(hWnd, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value))) == CB_ERR) {
        // No item starts so: the edit part gets the text (a drop-down list ignores it).
        SetControlText(hWnd, value);
    }
}

// Like DDX_CBString, but loading requires the whole item to match, so "Par" does not select
// "Paris". Case is still ignored.
void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = ComboSelectionText(hWnd);
        return;
    }
    // A start index of -1 searches the list from its first item. This message only finds the item,
    // so selecting it is a separate step below.
    LRESULT index = ::SendMessageA(hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value)));
    // Without a match, the text goes into the edit part where the combo box has one.
    if (index == CB_ERR)
        SetControlText(hWnd, value);
    else
        ::SendMessageA(hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The list box form of DDX_CBIndex: -1 stands for no selection in both directions.
void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(hWnd, LB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(hWnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Returns the selected item's text, or an empty string when nothing is selected. An item with an
// empty text gives the same result.
static CString ListSelectionText(HWND hWnd) {
    int index = static_cast<int>(::SendMessageA(hWnd, LB_GETCURSEL, 0, 0));
    if (index < 0)
        return CString();
    // LB_GETTEXT is given no buffer size either, so the length comes first.
    int length = static_cast<int>(::SendMessageA(hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
    CString text;
    if (length > 0) {
        ::SendMessageA(hWnd, LB_GETTEXT, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(text.GetBufferSetLength(length)));
        text.ReleaseBuffer();
    }
    return text;
}

// Loading selects the first item beginning with value. A list box has no edit part to hold other
// text, so when nothing matches the selection is cleared and a stale one cannot be saved later.
void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = ListSelectionText(hWnd);
    } else if (::SendMessageA(hWnd, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value))) == LB_ERR) {
        ::SendMessageA(hWnd, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
}

// The same exchange with a match on the whole item, ignoring case.
void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = ListSelectionText(hWnd);
        return;
    }
    // LB_FINDSTRINGEXACT leaves the selection alone; the next call sets it, with -1 to clear it
    // when nothing was found.
    LRESULT index = ::SendMessageA(hWnd, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value)));
    ::SendMessageA(hWnd, LB_SETCURSEL, static_cast<WPARAM>(index == LB_ERR ? -1 : index), 0);
}

// SB_CTL addresses a scroll bar that is a control of its own, not the bars at a window's edge.
void AFXAPI DDX_Scroll(CDataExchange* pDX, int nIDC, int& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = ::GetScrollPos(hWnd, SB_CTL);
    else
        ::SetScrollPos(hWnd, SB_CTL, value, TRUE);
}

// The TRUE in wParam makes the track bar redraw at its new position.
void AFXAPI DDX_Slider(CDataExchange* pDX, int nIDC, int& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(hWnd, TBM_GETPOS, 0, 0));
    else
        ::SendMessageA(hWnd, TBM_SETPOS, TRUE, value);
}

// Passes the caller's structure directly to the control, which fills it on saving and reads it on
// loading.
void AFXAPI DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, SYSTEMTIME& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        ::SendMessageA(hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&value));
    else
        ::SendMessageA(hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
}

// Goes through a SYSTEMTIME, the form the control's messages use.
void AFXAPI DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    SYSTEMTIME st{};
    if (pDX->m_bSaveAndValidate) {
        // A date control can be set to hold no date; it then answers something other than
        // GDT_VALID, and value keeps its former time.
        if (::SendMessageA(hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) == GDT_VALID)
            value = CTime(st);
    } else if (value.GetAsSystemTime(st)) {
        ::SendMessageA(hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    }
}

// Ties a C++ object to a dialog control instead of moving a value, and so ignores the direction.
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // DoDataExchange runs on each UpdateData call; an object that already has a window is left
    // alone, so only the first exchange subclasses the control.
    if (rControl.m_hWnd)
        return;
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(hWndCtrl))
        AfxThrowNotSupportedException();
}

// ---------------------------------------------------------------------------------------------

void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    // The integer checks all go through RangeInteger, with T taken from the arguments' type.
    RangeInteger(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}
void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    RangeInteger(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}
void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, LONG value, LONG minVal, LONG maxVal) {
    RangeInteger(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}
void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
    RangeInteger(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}
void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
    RangeInteger(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}
void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
    RangeInteger(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}
void AFXAPI DDV_MinMaxLongLong(CDataExchange* pDX, LONGLONG value, LONGLONG minVal, LONGLONG maxVal) {
    RangeInteger(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}
// The bounds in the message get the same number of digits as DDX_Text shows for a float, so the
// two read alike.
void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal) {
    RangeReal(pDX, value, minVal, maxVal, std::numeric_limits<float>::digits10);
}
void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal) {
    RangeReal(pDX, value, minVal, maxVal, std::numeric_limits<double>::digits10);
}
// Unlike the other range checks it also acts while loading, on the control prepared last, so it
// has to follow the DDX_Slider call of the same track bar.
void AFXAPI DDV_MinMaxSlider(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
    if (!pDX->m_bSaveAndValidate) {
        // Loading sets the track bar's range.
        HWND hWnd = nullptr;
        if (pDX->m_pDlgWnd)
            pDX->m_pDlgWnd->GetDlgItem(static_cast<int>(pDX->m_idLastControl), &hWnd);
        if (hWnd) {
            ::SendMessageA(hWnd, TBM_SETRANGEMIN, FALSE, static_cast<LPARAM>(minVal));
            ::SendMessageA(hWnd, TBM_SETRANGEMAX, TRUE, static_cast<LPARAM>(maxVal));
        }
        return;
    }
    RangeInteger(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}

// On saving, a text longer than nChars fails and exactly nChars passes. On loading, the limit is
// handed to the control prepared last, provided it was prepared as an edit control; after
// DDX_CBString, for example, no limit is sent.
void AFXAPI DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars) {
    if (pDX->m_bSaveAndValidate) {
        if (value.GetLength() > nChars) {
            char limit[16];
            std::snprintf(limit, sizeof(limit), "%d", nChars);
            FailWith(pDX, AFX_IDP_PARSE_STRING_SIZE, limit);
        }
        return;
    }
    // The edit control itself refuses longer texts from now on.
    if (pDX->m_idLastControl != 0 && pDX->m_bEditLastControl && pDX->m_pDlgWnd) {
        HWND hWnd = nullptr;
        pDX->m_pDlgWnd->GetDlgItem(static_cast<int>(pDX->m_idLastControl), &hWnd);
        if (hWnd)
            ::SendMessageA(hWnd, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
    }
}

// ---------------------------------------------------------------------------------------------

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    // Runs DoDataExchange once in the given direction and returns TRUE only if it finished. A
    // failure stops at the offending field: variables exchanged before it already have their new
    // values, those after it keep the old ones.
    CDataExchange dx(this, bSaveAndValidate);
    // The controls' notifications would reach handlers in the middle of the exchange.
    afx::ThreadState& st = afx::State();
    // Kept so that an exchange started inside another one gives the outer window its lockout back.
    HWND hWndOldLockout = st.hLockoutNotifyWindow;
    st.hLockoutNotifyWindow = m_hWnd;
    BOOL bOK = FALSE;
    // The user exception has to be caught first, as it is itself a CException and would otherwise
    // be reported a second time.
    try {
        DoDataExchange(&dx);
        bOK = TRUE;
    } catch (CUserException* e) {
        // The user was told already.
        e->Delete();
    } catch (CException* e) {
        // Other failures, such as a control id that does not exist, have shown the user nothing
        // yet.
        e->ReportError(MB_ICONEXCLAMATION);
        e->Delete();
    }
    // Reached after success and after both kinds of caught exception; if it were skipped, the
    // window's notifications would stay locked out.
    afx::State().hLockoutNotifyWindow = hWndOldLockout;
    return bOK;
}
