// Texts the application hands to the libraries below it.
#pragma once

// Installs the application's month and day names (string resources 7651 + code) as the date
// names of the date functions.
void InstallApplicationDateNames();
