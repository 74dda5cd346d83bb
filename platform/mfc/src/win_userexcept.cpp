// CUserException: the end of an operation the user was already told about.
#include <afxwin.h>

IMPLEMENT_DYNAMIC(CUserException, CSimpleException)

LPCSTR CUserException::DefaultMessage() const {
    return "Opération annulée.";
}

void AFXAPI AfxThrowUserException() {
    throw new CUserException;
}
