#include "UpdaterSettings.h"

#include <windows.h>
#include <shellapi.h>
#include <wincrypt.h>

#include <vector>

#include "Application.h"
#include "HandleOwner.h"
#include "Registry.h"
#include "RegistryPath.h"
#include "SysUtils.h"

namespace {

const wchar_t SettingsFolderName[] = L"Brimwater";
const wchar_t SettingsFileName[] = L"UpdaterSettings.xml";

// The user's temporary folder with its trailing backslash, empty when the
// system cannot tell it (or it does not fit the 260-character buffer).
UnicodeString TempPath()
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    if (length == 0 || length >= MAX_PATH)
        return UnicodeString();
    return UnicodeString(buffer, static_cast<int>(length));
}

UnicodeString FlagText(bool flag) { return UnicodeString::sprintf(L"%i", flag ? 1 : 0); }

// Standard alphabet with padding and nothing else: the decoder of the system
// skips characters it does not know, which would turn ordinary text into bytes.
bool IsStrictBase64(const UnicodeString& text)
{
    const int length = text.Length();
    if (length == 0 || length % 4 != 0)
        return false;
    int padding = 0;
    while (padding < 2 && text[length - padding] == L'=')
        ++padding;
    for (int i = 1; i <= length - padding; ++i) {
        const wchar_t c = text[i];
        const bool inAlphabet = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
                                c == L'+' || c == L'/';
        if (!inAlphabet)
            return false;
    }
    return true;
}

// The password's UTF-16 characters (no terminator) protected for the current
// user and encoded as base64 on one line. False when the protection fails.
bool ProtectPassword(const UnicodeString& password, UnicodeString& protectedText)
{
    DATA_BLOB plain;
    plain.cbData = static_cast<DWORD>(password.Length() * sizeof(wchar_t));
    plain.pbData = reinterpret_cast<BYTE*>(const_cast<wchar_t*>(password.c_str()));
    DATA_BLOB sealed = {};
    if (!CryptProtectData(&plain,                       // pDataIn
                          nullptr,                      // szDataDescr
                          nullptr,                      // pOptionalEntropy
                          nullptr,                      // pvReserved
                          nullptr,                      // pPromptStruct
                          CRYPTPROTECT_UI_FORBIDDEN,    // dwFlags
                          &sealed))                     // pDataOut
        return false;
    TLocalMemory sealedOwner(sealed.pbData);
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    if (!CryptBinaryToStringW(sealed.pbData, sealed.cbData, flags, nullptr, &length))
        return false;
    std::vector<wchar_t> text(length);
    if (!CryptBinaryToStringW(sealed.pbData, sealed.cbData, flags, text.data(), &length))
        return false;
    protectedText = UnicodeString(text.data(), static_cast<int>(length));
    return true;
}

// The password behind a protected text; the text itself when it is not the
// protected form of a password of the current user.
UnicodeString UnprotectPassword(const UnicodeString& text)
{
    if (!IsStrictBase64(text))
        return text;
    DWORD size = 0;
    if (!CryptStringToBinaryW(text.c_str(), static_cast<DWORD>(text.Length()), CRYPT_STRING_BASE64, nullptr, &size,
                              nullptr, nullptr))
        return text;
    std::vector<BYTE> bytes(size);
    if (!CryptStringToBinaryW(text.c_str(),                         // pszString
                              static_cast<DWORD>(text.Length()),    // cchString
                              CRYPT_STRING_BASE64,                  // dwFlags
                              bytes.data(),                         // pbBinary
                              &size,                                // pcbBinary
                              nullptr,                              // pdwSkip
                              nullptr))                             // pdwFlags
        return text;
    DATA_BLOB sealed;
    sealed.cbData = size;
    sealed.pbData = bytes.data();
    DATA_BLOB plain = {};
    if (!CryptUnprotectData(&sealed,                    // pDataIn
                            nullptr,                    // ppszDataDescr
                            nullptr,                    // pOptionalEntropy
                            nullptr,                    // pvReserved
                            nullptr,                    // pPromptStruct
                            CRYPTPROTECT_UI_FORBIDDEN,  // dwFlags
                            &plain))                    // pDataOut
        return text;
    TLocalMemory plainOwner(plain.pbData);
    return UnicodeString(reinterpret_cast<const wchar_t*>(plain.pbData),
                         static_cast<int>(plain.cbData / sizeof(wchar_t)));
}

}  // namespace

TUpdaterSettings::TUpdaterSettings()
{
    // Whatever goes wrong here, the updater must still start and end quietly
    // on its empty settings; this runs before the program's entry function.
    try {
        Document = LoadXMLDocument(File());
    } catch (const std::exception&) {
        // The document stays empty.
    }
    if (!Document.IsEmpty())
        Root = Document.DocumentElement();
}

UnicodeString TUpdaterSettings::File()
{
    const UnicodeString temp = TempPath();
    if (temp.IsEmpty())
        return UnicodeString();
    return temp + SettingsFolderName + L"\\" + SettingsFileName;
}

bool TUpdaterSettings::Write(const UnicodeString& fileOnWeb, UnicodeString targetFilePath,
                             const UnicodeString& commandLineParameters, bool autoStartTargetFile,
                             TUpdaterInterfaceSettings interfaceSettings, const UnicodeString& registryKey,
                             const TProxyServerInfo& proxyInfo)
{
    const UnicodeString path = File();
    // The old file goes whatever it holds, so that none of its keys survives.
    if (FileExists(path))
        DeleteFileW(path.c_str());

    UnicodeString protectedPassword;
    if (!proxyInfo.Password.IsEmpty() && !ProtectPassword(proxyInfo.Password, protectedPassword))
        return false;

    TXMLDocument document = NewXMLDocument(L"1.0");
    TXMLNode root = document.AddChild(L"Settings");
    Write(root, L"FileOnWeb", fileOnWeb);
    Write(root, L"TargetFilePath", targetFilePath);
    Write(root, L"CommandLineParameters", commandLineParameters);
    Write(root, L"AutoStartTargetFile", FlagText(autoStartTargetFile));
    if (!registryKey.IsEmpty())
        Write(root, L"RegistryKey", registryKey);
    Write(root, L"UpdaterMinimized", FlagText(interfaceSettings.UpdaterMinimized));
    Write(root, L"TopText", interfaceSettings.TopText);
    Write(root, L"BottomTextPart1", interfaceSettings.BottomTextPart1);
    Write(root, L"BottomTextPart2", interfaceSettings.BottomTextPart2);
    Write(root, L"IsDarkTheme", FlagText(interfaceSettings.IsDarkTheme));
    Write(root, L"is_use_proxy", FlagText(proxyInfo.UseProxy));
    Write(root, L"ProxyAddress", proxyInfo.Address);
    Write(root, L"ProxyPort", proxyInfo.Port);
    Write(root, L"is_authorization_required", FlagText(proxyInfo.AuthorizationRequired));
    Write(root, L"ProxyUsername", proxyInfo.UserName);
    Write(root, L"ProxyPassword", protectedPassword);

    // An empty path (no temporary folder) raises here; a folder that cannot be
    // created shows up as the failed save below.
    ForceDirectories(ExtractFileDir(path));
    try {
        document.SaveToFile(path);
    } catch (const EXMLDocError&) {
        return false;
    }
    return true;
}

void TUpdaterSettings::Write(TXMLNode node, const UnicodeString& name, const UnicodeString& value)
{
    node.AddChild(name).SetText(value);
}

void TUpdaterSettings::Delete() { DeleteFileW(File().c_str()); }

UnicodeString TUpdaterSettings::Read(const TXMLNode& node, const UnicodeString& name)
{
    return node.FindChild(name).Text();
}

UnicodeString TUpdaterSettings::Read(const UnicodeString& name) const
{
    const UnicodeString text = Read(Root, name);
    return name == L"ProxyPassword" ? UnprotectPassword(text) : text;
}

bool TUpdaterSettings::Flag(const UnicodeString& name) const { return Read(name) == L"1"; }
bool TUpdaterSettings::IsDarkTheme() const { return Flag(L"IsDarkTheme"); }
bool TUpdaterSettings::AutoStartTargetFile() const { return Flag(L"AutoStartTargetFile"); }
bool TUpdaterSettings::UpdaterMinimized() const { return Flag(L"UpdaterMinimized"); }
bool TUpdaterSettings::is_use_proxy() const { return Flag(L"is_use_proxy"); }
bool TUpdaterSettings::is_authorization_required() const { return Flag(L"is_authorization_required"); }

TUpdaterSettings GetUpdaterSettings() { return TUpdaterSettings(); }

bool DownloadFileFromTheInternet(const UnicodeString& fileOnWeb, const UnicodeString& commandLineParameters,
                                 TUpdaterInterfaceSettings interfaceSettings, const UnicodeString& registryKey,
                                 const TProxyServerInfo& proxyInfo)
{
    if (fileOnWeb.IsEmpty())
        return false;

    UnicodeString targetFolder;
    bool autoStart;
    if (registryKey.IsEmpty()) {
        // Nobody will ask where the file went: keep it beside the settings
        // file and start it when it arrives.
        const UnicodeString temp = TempPath();
        if (!temp.IsEmpty())
            targetFolder = temp + SettingsFolderName;
        autoStart = true;
    } else {
        UnicodeString keyPath;
        TRegistry registry;
        registry.SetRootKey(ExtractRegRootAndPath(registryKey, keyPath));
        registry.SetAccess(KEY_READ | KEY_WRITE);
        if (!registry.OpenKey(keyPath, false))
            return false;
        // The outcome of an earlier run must not pass for this one's.
        if (registry.ValueExists(L"Done"))
            registry.DeleteValue(L"Done");
        if (registry.ValueExists(L"FinalFileName"))
            registry.DeleteValue(L"FinalFileName");
        if (!registry.ValueExists(L"TargetFilePath") || registry.GetDataType(L"TargetFilePath") != rdString)
            return false;
        targetFolder = registry.ReadString(L"TargetFilePath");
        autoStart = false;
    }

    if (targetFolder.IsEmpty() || !ForceDirectories(targetFolder))
        return false;
    if (!TUpdaterSettings::Write(fileOnWeb, targetFolder, commandLineParameters, autoStart, interfaceSettings,
                                 registryKey, proxyInfo))
        return false;

    const UnicodeString updaterPath = ExtractFilePath(Application->ExeName()) + L"Updater.exe";
    const HINSTANCE started = ShellExecuteW(nullptr,                // hwnd
                                            L"open",                // lpOperation
                                            updaterPath.c_str(),    // lpFile
                                            L"-Start",              // lpParameters
                                            nullptr,                // lpDirectory
                                            SW_SHOWNORMAL);         // nShowCmd
    return reinterpret_cast<INT_PTR>(started) > 32;
}
