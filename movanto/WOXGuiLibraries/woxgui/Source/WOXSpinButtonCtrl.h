// The skinned up-down control, in its least form: it takes over a native up-down window (or makes
// one) and sets itself up from its creation record.
#pragma once

#include "WOXControlBase.h"

#include <afxwin.h>

#include <cstdint>

#define WOXSPIN_CREATE 0x1u
#define WOXSPIN_SUBCLASS 0x2u
#define WOXSPIN_MOVEWINDOW 0x4u
#define WOXSPIN_RANGE 0x8u
#define WOXSPIN_POSITION 0x10u

struct WOXSpinButtonCreate {
    uint32_t flags = 0;
    RECT rect{0, 0, 10, 10};
    CWnd* pParent = nullptr;
    UINT id = 101;
    DWORD style = 0;
    int32_t low = 0;
    int32_t high = 100;
    int32_t position = 0;
};

class CWOX_SpinButtonCtrl : public CWnd, public CWOX_ControlBase {
    DECLARE_DYNAMIC(CWOX_SpinButtonCtrl)

public:
    CWOX_SpinButtonCtrl() = default;
    ~CWOX_SpinButtonCtrl() override;

    // Takes over an existing native up-down window; false for another window class.
    bool AttachToNative(HWND upDown);
    // Steps in flag order; parent and id stand in for the record's when given (non-null, not 0).
    // False when a window step fails or there is no record.
    bool ConfigureFromRecord(CWnd* parent, UINT id, const WOXSpinButtonCreate* record);
    HWND GetControlHwnd() const override { return GetSafeHwnd(); }

    int GetPos32() const;
    int SetPos32(int position);
    void SetRange32(int low, int high);
    void GetRange32(int* low, int* high) const;
};
