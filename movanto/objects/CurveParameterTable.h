// The tree of groups and parameters from which the dynamic-effects dialog picks the parameter
// whose rubber curve is edited: one fixed table in tree order.
#pragma once

#include <cstdint>

struct CurveParameterRow {
    int32_t parent; // group number, -1 at the top level
    int32_t number; // parameter 0..118 or group 200 and above
    int32_t textId; // string resource of the display name
    uint32_t colour;
    int32_t value;
    const char* name; // display name (UTF-8); empty for the rows whose texts are empty
};

int32_t GetCurveParameterCount();
const CurveParameterRow& GetCurveParameterRow(int32_t row);
// The row whose number field is the parameter; 0 (the first row) when none is.
int32_t FindCurveParameterRow(int32_t number);
// The number field of a row; -1 outside the table.
int32_t GetCurveParameterNumber(int32_t row);
