// CUserException: thrown to stop an operation after the user has been told why (failed data
// validation); handlers end it without a further message.
#pragma once

#include "afx.h"
#include "afxwindefs.h"

class CUserException : public CSimpleException {
    DECLARE_DYNAMIC(CUserException)
public:
    CUserException() = default;
    explicit CUserException(BOOL autoDelete) : CSimpleException(autoDelete) {}

protected:
    LPCSTR DefaultMessage() const override;
};

[[noreturn]] void AFXAPI AfxThrowUserException();
