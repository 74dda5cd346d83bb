// The process-wide name table, built during static initialisation so that it exists before any
// start-up code runs, and freed at exit. The GUI library's utility object takes this over once
// it exists.
#include "WOXStringAndIntTable.h"

CWOXStringAndIntTable* g_pWOXStringAndIntTable = nullptr; // set at start-up

namespace {

struct CTableHolder {
    CTableHolder() {
        if (!g_pWOXStringAndIntTable)
            g_pWOXStringAndIntTable = new CWOXStringAndIntTable;
    }
    ~CTableHolder() {
        delete g_pWOXStringAndIntTable;
        g_pWOXStringAndIntTable = nullptr;
    }
};

CTableHolder g_TableHolder; // set at start-up

} // namespace
