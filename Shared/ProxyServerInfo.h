// TProxyServerInfo: how a fetch reaches the network.
//
// A plain value record that every holder copies. UseProxy false means a
// direct transfer through URL monikers; the other fields then have no effect.
#pragma once

#include "UnicodeString.h"

struct TProxyServerInfo {
    bool UseProxy = false;
    UnicodeString Address;              // proxy host name or address
    UnicodeString Port;                 // decimal port
    bool AuthorizationRequired = false; // send Basic proxy credentials
    UnicodeString UserName;
    UnicodeString Password;
};
