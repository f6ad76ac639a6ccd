// The settings exchange between a host product and the updater.
//
// The host writes one XML file, %TEMP%\Brimwater\UpdaterSettings.xml, and
// starts Updater.exe with "-Start" (DownloadFileFromTheInternet); the updater
// reads that file once through one process-wide TUpdaterSettings object and
// never writes it back. Root element Settings, one element per key, flags as
// "1"/"0", the proxy password protected for the current user.
//
// Threads: the updater reads its settings object on the main thread only; the
// writer and the launcher run on whatever thread the host calls them from and
// touch only their own local document. Nothing here holds a lock.
#pragma once

#include "ProxyServerInfo.h"
#include "UnicodeString.h"
#include "XMLDoc.h"

// How the updater's window looks; the host hands it to the launcher.
struct TUpdaterInterfaceSettings {
    bool UpdaterMinimized = false;  // tray only, no window
    UnicodeString TopText;          // headline
    UnicodeString BottomTextPart1;  // before the received size (KB)
    UnicodeString BottomTextPart2;  // after the received size
    bool IsDarkTheme = false;
};

class TUpdaterSettings {
public:
    // Loads the settings file; a missing, unreadable or malformed file leaves
    // the object empty, so that every key reads as "".
    TUpdaterSettings();

    // Full path of the settings file, empty when the temporary folder is unknown.
    static UnicodeString File();
    // Replaces the settings file with one holding these values. True when it
    // was saved. Raises when there is no temporary folder.
    static bool Write(const UnicodeString& fileOnWeb, UnicodeString targetFilePath,
                      const UnicodeString& commandLineParameters, bool autoStartTargetFile,
                      TUpdaterInterfaceSettings interfaceSettings, const UnicodeString& registryKey,
                      const TProxyServerInfo& proxyInfo);
    // Appends the element <name>value</name> to node.
    static void Write(TXMLNode node, const UnicodeString& name, const UnicodeString& value);
    // Removes the settings file; the outcome is not reported.
    static void Delete();
    // The text of node's first child element called name (case-sensitive);
    // empty when there is none. Raises EXMLDocError when that element holds elements.
    static UnicodeString Read(const TXMLNode& node, const UnicodeString& name);
    // The value of a key; ProxyPassword comes back as the password itself.
    UnicodeString Read(const UnicodeString& name) const;

    // Flags are true for the text "1" only.
    bool IsDarkTheme() const;
    bool AutoStartTargetFile() const;
    bool UpdaterMinimized() const;
    bool is_use_proxy() const;
    bool is_authorization_required() const;

private:
    bool Flag(const UnicodeString& name) const;

    TXMLDocument Document;
    TXMLNode Root;
};

// A newly loaded settings object.
TUpdaterSettings GetUpdaterSettings();

// The host's side: decides the target folder (the Brimwater folder, or the
// "TargetFilePath" value under registryKey), clears "Done" and "FinalFileName"
// there, writes the settings file and starts Updater.exe from the host
// executable's folder with "-Start". True when the updater was started;
// every failure is a false result.
bool DownloadFileFromTheInternet(const UnicodeString& fileOnWeb, const UnicodeString& commandLineParameters,
                                 TUpdaterInterfaceSettings interfaceSettings, const UnicodeString& registryKey,
                                 const TProxyServerInfo& proxyInfo);
