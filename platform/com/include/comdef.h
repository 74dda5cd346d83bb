// The COM error of the compiler's COM support: what a call raises when a COM string or VARIANT
// operation fails (out of memory, a conversion that cannot be made).
#pragma once

#include "unknwn.h"

class _com_error {
public:
    explicit _com_error(HRESULT hr) noexcept : m_hr(hr) {}
    HRESULT Error() const noexcept { return m_hr; }

private:
    HRESULT m_hr;
};

// Raises the COM error of a failed call.
[[noreturn]] inline void _com_issue_error(HRESULT hr) {
    throw _com_error(hr);
}
