// Declarations of the core's classes that other headers name without needing their layout.
#pragma once

class CConfigurationManager;
class CGeneralProgramListenerAccu;
class CLogger;
class CLoggerRegistryItem;
class CNelk4App;
class CSecurityAttributes;
class CWOXIniFile;
class CWOXIniFileReader;
class ID3V2Tag;
