/*
 * Registers GetApplicationDateWordName as the provider that the date functions use.
 */
#include "shell/ApplicationTexts.h"

#include "core/DateValue.h"

void InstallApplicationDateNames() {
    SetDateNameProvider(GetApplicationDateWordName);
}
