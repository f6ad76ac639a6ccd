// The settings file that a host writes and the updater reads: round trips,
// the protected proxy password, and hand-written files the reader must take
// (or refuse) as the host and the updater expect.
//
// Every test works on the real file %TEMP%\Brimwater\UpdaterSettings.xml
// behind a TSettingsFolderGuard, which restores whatever was there before.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "SysUtils.h"
#include "TestSupport.h"
#include "UpdaterSettings.h"
#include "XMLDoc.h"

using testsupport::ReadFileBytes;
using testsupport::TSettingsFolderGuard;
using testsupport::WriteFileBytes;

namespace {

// Every argument of TUpdaterSettings::Write in one value, so a case can change one field of the
// sample and write again.
struct TWrittenValues {
    UnicodeString FileOnWeb;
    UnicodeString TargetFilePath;
    UnicodeString CommandLineParameters;
    bool AutoStartTargetFile = false;
    TUpdaterInterfaceSettings Look;
    UnicodeString RegistryKey;
    TProxyServerInfo Proxy;

    // Passes the fields in Write's parameter order and returns Write's success flag.
    bool Write() const
    {
        return TUpdaterSettings::Write(FileOnWeb, TargetFilePath, CommandLineParameters, AutoStartTargetFile, Look,
                                       RegistryKey, Proxy);
    }
};

// Texts full of XML markup (&, <, >, quotes), backslashes, umlauts and CJK characters, with every
// flag set, so the round trip tests escaping, UTF-8 and the "1" form of the flags at once.
TWrittenValues SampleValues()
{
    TWrittenValues v;
    v.FileOnWeb = L"https://127.0.0.1:8443/get?file=setup.exe&lang=de&x=<1>";
    v.TargetFilePath = L"C:\\Program Files\\Orvalis & Co <Beta>\\\u00dcbersicht \u65e5\u672c";
    v.CommandLineParameters = L"/S /D=\"%UP_LEVEL_CUR_DIR%\" --flag=a&b";
    v.AutoStartTargetFile = true;
    v.Look.UpdaterMinimized = true;
    v.Look.TopText = L"Orvalis wird aktualisiert \u2014 \"bitte warten\" & <ok>";
    v.Look.BottomTextPart1 = L"Empfangen: ";
    v.Look.BottomTextPart2 = L" KB \u00e4\u00f6\u00fc";
    v.Look.IsDarkTheme = true;
    v.RegistryKey = L"HKEY_CURRENT_USER\\Software\\Orvalis & Co\\Update";
    v.Proxy.UseProxy = true;
    v.Proxy.Address = L"127.0.0.1";
    v.Proxy.Port = L"3128";
    v.Proxy.AuthorizationRequired = true;
    v.Proxy.UserName = L"dom\u00e4in\\us&er";
    v.Proxy.Password = L"p\u00e4ss <w\u00f6rd> & \u65e5\u672c";
    return v;
}

// Puts raw bytes where the reader looks, bypassing Write. The folder is created first, since a
// case may have removed it. A failing ASSERT here only leaves this helper.
void WriteSettingsFile(const std::string& content)
{
    const UnicodeString path = TUpdaterSettings::File();
    ASSERT_TRUE(ForceDirectories(ExtractFileDir(path)));
    WriteFileBytes(path, content);
}

// A minimal well-formed settings file around body, laid out as the written file begins: the plain
// declaration, then a Settings root.
std::string Document(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\r\n<Settings>" + body + "</Settings>\r\n";
}

// What the file itself holds under a key, without the reader's decoding.
UnicodeString RawElementText(const UnicodeString& name)
{
    // The file is loaded again on each call, so it shows the latest write.
    return TUpdaterSettings::Read(LoadXMLDocument(TUpdaterSettings::File()).DocumentElement(), name);
}

std::string Utf16LeWithMark(const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

// A strict check: non-empty, length a multiple of 4, and only letters, digits, '+', '/' and '='.
// Any line break or blank fails it, which is how a line-breaking encoder would show. The position
// of '=' is not checked.
bool IsOneLineBase64(const UnicodeString& text)
{
    if (text.IsEmpty() || text.Length() % 4 != 0)
        return false;
    for (int i = 1; i <= text.Length(); ++i) {
        const wchar_t c = text[i];
        if (!iswalnum(c) && c != L'+' && c != L'/' && c != L'=')
            return false;
    }
    return true;
}

// The sixteen keys in the order the written file must list them. The layout test compares
// positions against this order.
const wchar_t* const AllKeys[] = {L"FileOnWeb", L"TargetFilePath", L"CommandLineParameters", L"AutoStartTargetFile",
                                  L"RegistryKey", L"UpdaterMinimized", L"TopText", L"BottomTextPart1",
                                  L"BottomTextPart2", L"IsDarkTheme", L"is_use_proxy", L"ProxyAddress", L"ProxyPort",
                                  L"is_authorization_required", L"ProxyUsername", L"ProxyPassword"};

// An unusable file must act like no file: every key reads empty and every flag reads false.
void ExpectEmptySettings(const TUpdaterSettings& settings)
{
    for (const wchar_t* key : AllKeys)
        EXPECT_EQ(settings.Read(key), UnicodeString()) << ToUtf8(key);
    EXPECT_FALSE(settings.IsDarkTheme());
    EXPECT_FALSE(settings.AutoStartTargetFile());
    EXPECT_FALSE(settings.UpdaterMinimized());
    EXPECT_FALSE(settings.is_use_proxy());
    EXPECT_FALSE(settings.is_authorization_required());
}

}  // namespace

// GetTempPathW returns the folder with a trailing backslash, so the relative part is appended
// directly.
TEST(UpdaterSettings, FileLivesInBrimwaterUnderTheTemporaryFolder)
{
    wchar_t temp[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    EXPECT_EQ(TUpdaterSettings::File(), UnicodeString(temp) + L"Brimwater\\UpdaterSettings.xml");
}

// Two cases: the full sample, and the same texts with default look and proxy records. The second
// shows that empty texts and false flags survive as well as set ones.
TEST(UpdaterSettings, EveryValueSurvivesTheRoundTrip)
{
    TSettingsFolderGuard guard;
    struct Case {
        const char* name;
        TWrittenValues values;
    };
    // Keeps the sample's address, target, command line and registry key, and clears only the flags
    // and the look and proxy texts.
    TWrittenValues allFalse = SampleValues();
    allFalse.AutoStartTargetFile = false;
    allFalse.Look = TUpdaterInterfaceSettings();
    allFalse.Proxy = TProxyServerInfo();
    const Case cases[] = {{"escaping and non-ASCII, all flags set", SampleValues()},
                          {"flags clear, texts empty", allFalse}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.values.Write());
        // A new object loads the file just written; nothing is taken from the writer.
        const TUpdaterSettings settings;
        const TWrittenValues& v = c.values;
        EXPECT_EQ(settings.Read(L"FileOnWeb"), v.FileOnWeb);
        EXPECT_EQ(settings.Read(L"TargetFilePath"), v.TargetFilePath);
        EXPECT_EQ(settings.Read(L"CommandLineParameters"), v.CommandLineParameters);
        EXPECT_EQ(settings.AutoStartTargetFile(), v.AutoStartTargetFile);
        EXPECT_EQ(settings.Read(L"RegistryKey"), v.RegistryKey);
        EXPECT_EQ(settings.UpdaterMinimized(), v.Look.UpdaterMinimized);
        EXPECT_EQ(settings.Read(L"TopText"), v.Look.TopText);
        EXPECT_EQ(settings.Read(L"BottomTextPart1"), v.Look.BottomTextPart1);
        EXPECT_EQ(settings.Read(L"BottomTextPart2"), v.Look.BottomTextPart2);
        EXPECT_EQ(settings.IsDarkTheme(), v.Look.IsDarkTheme);
        EXPECT_EQ(settings.is_use_proxy(), v.Proxy.UseProxy);
        EXPECT_EQ(settings.Read(L"ProxyAddress"), v.Proxy.Address);
        EXPECT_EQ(settings.Read(L"ProxyPort"), v.Proxy.Port);
        EXPECT_EQ(settings.is_authorization_required(), v.Proxy.AuthorizationRequired);
        EXPECT_EQ(settings.Read(L"ProxyUsername"), v.Proxy.UserName);
        EXPECT_EQ(settings.Read(L"ProxyPassword"), v.Proxy.Password);
        // Flags travel as "1" and "0".
        EXPECT_EQ(settings.Read(L"IsDarkTheme"), UnicodeString(v.Look.IsDarkTheme ? L"1" : L"0"));
        // A further object loads the file again.
        EXPECT_EQ(GetUpdaterSettings().Read(L"TopText"), v.Look.TopText);
    }
}

// Checks the agreed layout. The file starts with a declaration that names no encoding, and it
// holds raw UTF-8, not character references. Under the Settings root come exactly the sixteen keys
// of AllKeys, in that order, each without child elements.
TEST(UpdaterSettings, WrittenFileHasTheAgreedLayout)
{
    TSettingsFolderGuard guard;
    ASSERT_TRUE(SampleValues().Write());
    const std::string bytes = ReadFileBytes(TUpdaterSettings::File());
    // rfind from position 0 can only match at the start, so this is a starts-with check.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\"?>", 0), 0u) << bytes;
    EXPECT_EQ(bytes.find("encoding"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(ToUtf8(L"\u00dcbersicht")), std::string::npos) << "UTF-8 text expected: " << bytes;

    const TXMLNode root = LoadXMLDocument(TUpdaterSettings::File()).DocumentElement();
    EXPECT_EQ(root.NodeName(), UnicodeString(L"Settings"));
    const std::vector<TXMLNode> elements = root.ChildElements();
    ASSERT_EQ(elements.size(), std::size(AllKeys));
    for (size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ(elements[i].NodeName(), UnicodeString(AllKeys[i])) << "position " << i;
        EXPECT_TRUE(elements[i].ChildElements().empty());
    }
}

// Each stored password must differ from the password, be unbroken base64 and be longer than 100
// characters, yet read back exactly. "QUJD" is already valid base64, so it must still be protected
// and not stored as it stands.
TEST(UpdaterSettings, PasswordIsStoredProtectedAndReadBack)
{
    TSettingsFolderGuard guard;
    struct Case {
        const char* name;
        const wchar_t* password;
    };
    const Case cases[] = {
        {"non-ASCII with markup characters", L"p\u00e4ss <w\u00f6rd> & \u65e5\u672c"},
        // Long enough that a line-breaking encoder would break it.
        {"long", L"0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789"},
        {"looks like base64 itself", L"QUJD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWrittenValues v = SampleValues();
        v.Proxy.Password = c.password;
        ASSERT_TRUE(v.Write());
        const UnicodeString stored = RawElementText(L"ProxyPassword");
        EXPECT_NE(stored, UnicodeString(c.password));
        EXPECT_TRUE(IsOneLineBase64(stored)) << stored;
        // Length alone shows the stored form holds more than the password. The base64 of the
        // 82-character case spelled as UTF-16 would be only about 220 characters, and of "QUJD"
        // only 12.
        EXPECT_GT(stored.Length(), 100) << "a protected blob, not an encoding of the password alone";
        EXPECT_EQ(TUpdaterSettings().Read(L"ProxyPassword"), UnicodeString(c.password));
    }
    // No password: an empty element, not the protected form of nothing.
    TWrittenValues v = SampleValues();
    v.Proxy.Password = L"";
    ASSERT_TRUE(v.Write());
    EXPECT_EQ(RawElementText(L"ProxyPassword"), UnicodeString());
    // The element is present but empty; FindChild still finds it, unlike the missing RegistryKey
    // element.
    EXPECT_FALSE(LoadXMLDocument(TUpdaterSettings::File()).DocumentElement().FindChild(L"ProxyPassword").IsEmpty());
    EXPECT_EQ(TUpdaterSettings().Read(L"ProxyPassword"), UnicodeString());
}

// Each case breaks the strict form of a real protected blob. The reader must then return the
// element text as it stands and not hand it to the system's decoder.
TEST(UpdaterSettings, AlteredProtectedPasswordReadsAsItsText)
{
    TSettingsFolderGuard guard;
    TWrittenValues v = SampleValues();
    ASSERT_TRUE(v.Write());
    const std::string stored = ToUtf8(RawElementText(L"ProxyPassword"));
    // At least 64 characters, so the splits at 64 below fall inside the blob.
    ASSERT_GT(stored.size(), 64u);
    // The system's decoder would skip the inserted characters and find the
    // protected bytes; only strict base64 is taken for a protected password.
    struct Case {
        const char* name;
        std::string element;
    };
    const Case cases[] = {
        {"line break inside", stored.substr(0, 64) + "\n" + stored.substr(64)},
        {"blank inside", stored.substr(0, 64) + " " + stored.substr(64)},
        {"foreign character inside", stored.substr(0, 64) + "*" + stored.substr(64)},
        {"leading blank", " " + stored},
        {"padding removed", stored.substr(0, stored.find('='))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // find returns npos when the blob has no '=', and substr then returns the whole blob. That
        // case would only repeat the unaltered check below, so it is skipped.
        if (c.element == stored)
            continue;  // the blob happened to need no padding
        WriteSettingsFile(Document("<ProxyPassword>" + c.element + "</ProxyPassword>"));
        EXPECT_EQ(TUpdaterSettings().Read(L"ProxyPassword"), FromUtf8(c.element));
    }
    // Unaltered, the same element still gives the password.
    WriteSettingsFile(Document("<ProxyPassword>" + stored + "</ProxyPassword>"));
    // The unaltered element, written by hand, still reads back as the password. So the cases above
    // failed only through their change.
    EXPECT_EQ(TUpdaterSettings().Read(L"ProxyPassword"), v.Proxy.Password);
}

// Texts a host might write in the clear, some valid or nearly valid base64, must come back
// unchanged. The only changes are the XML reader's usual ones: escapes are decoded, and the CR LF
// in "QUJD\r\nRA==" is normalised to LF, giving "QUJD\nRA==".
TEST(UpdaterSettings, PasswordThatIsNotProtectedReadsAsItsText)
{
    TSettingsFolderGuard guard;
    // A host (or a person) may have written the password in the clear; the
    // system's base64 decoder is lenient, so none of these may turn into bytes.
    struct Case {
        const char* name;
        const char* element;  // as it stands in the file
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"plain word", "hunter2", L"hunter2"},
        {"valid base64, not protected", "QUJDRA==", L"QUJDRA=="},
        {"four letters", "abcd", L"abcd"},
        {"base64 with a line break", "QUJD\r\nRA==", L"QUJD\nRA=="},
        {"text with blanks and signs", "my pass+word/2=", L"my pass+word/2="},
        {"base64 alphabet with junk between", "QU*JD", L"QU*JD"},
        {"escaped markup", "a&amp;b&lt;c&gt;", L"a&b<c>"},
        {"non-ASCII", "p\xc3\xa4ss", L"p\u00e4ss"},
        {"empty", "", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettingsFile(Document(std::string("<ProxyPassword>") + c.element + "</ProxyPassword>"));
        EXPECT_EQ(TUpdaterSettings().Read(L"ProxyPassword"), UnicodeString(c.expected));
    }
}

// Each of these files must give empty settings and no exception: missing, empty, cut off, not XML,
// two roots, binary, or carrying a document type (refused even though well-formed).
TEST(UpdaterSettings, UnusableFilesReadAsEmptySettings)
{
    TSettingsFolderGuard guard;
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file at all
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"empty", ""},
        {"not closed", "<?xml version=\"1.0\"?><Settings><FileOnWeb>http://127.0.0.1/</FileOnWeb>"},
        {"plain text", "FileOnWeb=http://127.0.0.1/"},
        {"two roots", "<Settings><FileOnWeb>a</FileOnWeb></Settings><Settings/>"},
        {"binary", "\x01\x02\xff\xfe\x00\x41"},
        {"document type", "<?xml version=\"1.0\"?><!DOCTYPE Settings [<!ENTITY e \"x\">]>"
                          "<Settings><FileOnWeb>&e;</FileOnWeb></Settings>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's file, so the "missing" case really has none.
        TUpdaterSettings::Delete();
        if (c.content)
            WriteSettingsFile(std::string(c.content, c.content + std::char_traits<char>::length(c.content)));
        ExpectEmptySettings(TUpdaterSettings());
    }
    // A folder in place of the file.
    TUpdaterSettings::Delete();
    // A folder with the file's own name, in place of the file.
    ASSERT_TRUE(ForceDirectories(TUpdaterSettings::File()));
    ExpectEmptySettings(TUpdaterSettings());
}

// Rules a hand-written file is held to. The first of duplicate elements wins. Names match
// case-sensitively. Only direct children of the root count, whatever the root is named. A UTF-8
// mark or a UTF-16 file with its declaration is accepted. Attributes are ignored. References and
// CDATA are decoded. A missing key reads empty.
TEST(UpdaterSettings, HandWrittenFilesAreReadAsTheFormatSays)
{
    TSettingsFolderGuard guard;
    struct Case {
        const char* name;
        std::string content;
        const wchar_t* key;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"first of duplicates wins", Document("<TopText>first</TopText><TopText>second</TopText>"), L"TopText",
         L"first"},
        {"names are case-sensitive", Document("<fileonweb>lower</fileonweb><FILEONWEB>upper</FILEONWEB>"),
         L"FileOnWeb", L""},
        {"nested one level deeper is not found", Document("<Group><FileOnWeb>deep</FileOnWeb></Group>"),
         L"FileOnWeb", L""},
        {"other root name", "<?xml version=\"1.0\"?><Anything><FileOnWeb>x</FileOnWeb></Anything>", L"FileOnWeb",
         L"x"},
        {"byte-order mark", "\xEF\xBB\xBF" + Document("<FileOnWeb>bom</FileOnWeb>"), L"FileOnWeb", L"bom"},
        {"indented", "<?xml version=\"1.0\"?>\r\n<Settings>\r\n  <TopText>a</TopText>\r\n  <FileOnWeb>x</FileOnWeb>\r\n</Settings>",
         L"FileOnWeb", L"x"},
        {"no declaration", "<Settings><FileOnWeb>plain</FileOnWeb></Settings>", L"FileOnWeb", L"plain"},
        {"UTF-16 with its declaration",
         Utf16LeWithMark(L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><S><K>v\u00e4</K></S>"), L"K", L"v\u00e4"},
        {"empty element", Document("<TopText/>"), L"TopText", L""},
        {"attributes are ignored", Document("<TopText lang=\"de\">Hallo</TopText>"), L"TopText", L"Hallo"},
        {"character references", Document("<TopText>&#xE4;&#228;&amp;</TopText>"), L"TopText",
         L"\u00e4\u00e4&"},
        {"CDATA", Document("<TopText><![CDATA[<b>&]]></TopText>"), L"TopText", L"<b>&"},
        {"missing key", Document("<TopText>x</TopText>"), L"BottomTextPart1", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettingsFile(c.content);
        EXPECT_EQ(TUpdaterSettings().Read(c.key), UnicodeString(c.expected));
    }
}

// A flag is true only for the exact text "1"; blanks, leading zeros, "true" or any other number
// read false. Each case writes the same text into all five flag elements. The null case leaves an
// empty Settings element.
TEST(UpdaterSettings, FlagsAreTrueOnlyForOne)
{
    TSettingsFolderGuard guard;
    struct Case {
        const char* text;  // nullptr: no element
        bool expected;
    };
    const Case cases[] = {{"1", true},     {"0", false},  {"true", false}, {"01", false}, {"", false},
                          {" 1", false},   {"1 ", false}, {"2", false},    {"-1", false}, {"yes", false},
                          {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(missing)");
        std::string body;
        if (c.text)
            for (const char* key : {"IsDarkTheme", "AutoStartTargetFile", "UpdaterMinimized", "is_use_proxy",
                                    "is_authorization_required"})
                body += std::string("<") + key + ">" + c.text + "</" + key + ">";
        WriteSettingsFile(Document(body));
        const TUpdaterSettings settings;
        EXPECT_EQ(settings.IsDarkTheme(), c.expected);
        EXPECT_EQ(settings.AutoStartTargetFile(), c.expected);
        EXPECT_EQ(settings.UpdaterMinimized(), c.expected);
        EXPECT_EQ(settings.is_use_proxy(), c.expected);
        EXPECT_EQ(settings.is_authorization_required(), c.expected);
    }
}

// A key whose element holds child elements makes Read throw for that key only; the other keys of
// the same file still read normally.
TEST(UpdaterSettings, KeyHoldingElementsIsAnErrorForItsReader)
{
    TSettingsFolderGuard guard;
    WriteSettingsFile(Document("<TopText>a<b>c</b></TopText><FileOnWeb>ok</FileOnWeb>"));
    const TUpdaterSettings settings;
    EXPECT_THROW(settings.Read(L"TopText"), EXMLDocError);
    EXPECT_EQ(settings.Read(L"FileOnWeb"), UnicodeString(L"ok"));
}

// The object keeps the document it loaded, so deleting the file afterwards does not change what it
// reads.
TEST(UpdaterSettings, ReadsTheFileAsItWasWhenLoaded)
{
    TSettingsFolderGuard guard;
    WriteSettingsFile(Document("<FileOnWeb>old</FileOnWeb>"));
    const TUpdaterSettings settings;
    TUpdaterSettings::Delete();
    EXPECT_FALSE(FileExists(TUpdaterSettings::File()));
    EXPECT_EQ(settings.Read(L"FileOnWeb"), UnicodeString(L"old"));
    // The static reader of an empty node finds nothing.
    EXPECT_EQ(TUpdaterSettings::Read(TXMLNode(), L"FileOnWeb"), UnicodeString());
}

// An empty registry key leaves no element at all, not even an empty one, unlike an empty
// ProxyPassword.
TEST(UpdaterSettings, EmptyRegistryKeyLeavesNoElement)
{
    TSettingsFolderGuard guard;
    TWrittenValues v = SampleValues();
    v.RegistryKey = L"";
    ASSERT_TRUE(v.Write());
    EXPECT_TRUE(LoadXMLDocument(TUpdaterSettings::File()).DocumentElement().FindChild(L"RegistryKey").IsEmpty());
    EXPECT_EQ(ReadFileBytes(TUpdaterSettings::File()).find("RegistryKey"), std::string::npos);
    EXPECT_EQ(TUpdaterSettings().Read(L"RegistryKey"), UnicodeString());
}

// Write must create a missing Brimwater folder. It must also replace the whole old file: stale
// keys, an old RegistryKey and the tail of a longer file must all be gone, and a file that is not
// well-formed must not stop the write.
TEST(UpdaterSettings, WritingReplacesTheOldFileAndCreatesTheFolder)
{
    TSettingsFolderGuard guard;
    struct Case {
        const char* name;
        std::string oldContent;  // empty: no folder at all
    };
    const Case cases[] = {
        {"no Brimwater folder yet", ""},
        {"old file with other keys",
         "<?xml version=\"1.0\"?><Settings><Stale>x</Stale><RegistryKey>HKEY_CURRENT_USER\\Old</RegistryKey>"
         "<FileOnWeb>old</FileOnWeb></Settings>"},
        {"old file not well-formed", "<Settings><Stale>"},
        {"old file much longer than the new one",
         "<?xml version=\"1.0\"?><Settings><Stale>" + std::string(20000, 'x') + "</Stale></Settings>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // RemoveDirectoryW removes only an empty folder. The folder is removed again after the
        // file is deleted, so the no-folder case starts without a Brimwater folder.
        RemoveDirectoryW(guard.Folder().c_str());
        TUpdaterSettings::Delete();
        RemoveDirectoryW(guard.Folder().c_str());
        if (!c.oldContent.empty())
            WriteSettingsFile(c.oldContent);
        else
            ASSERT_FALSE(DirectoryExists(guard.Folder()));

        TWrittenValues v = SampleValues();
        v.RegistryKey = L"";
        v.FileOnWeb = L"new";
        ASSERT_TRUE(v.Write());
        EXPECT_TRUE(DirectoryExists(guard.Folder()));
        const TUpdaterSettings settings;
        EXPECT_EQ(settings.Read(L"FileOnWeb"), UnicodeString(L"new"));
        EXPECT_EQ(settings.Read(L"Stale"), UnicodeString());
        EXPECT_EQ(settings.Read(L"RegistryKey"), UnicodeString());
        EXPECT_EQ(ReadFileBytes(TUpdaterSettings::File()).find("Stale"), std::string::npos);
    }
}

// Write must report failure when the file cannot be saved: when a file stands where the folder
// belongs, or a folder where the file belongs.
TEST(UpdaterSettings, WriteFailsWhenTheFileCannotBeSaved)
{
    TSettingsFolderGuard guard;
    struct Case {
        const char* name;
        // A plain function pointer; the capture-less lambdas below convert to it.
        void (*arrange)(const UnicodeString& folder);
    };
    const Case cases[] = {
        // A file where the folder should be: the folder cannot be created.
        {"Brimwater is a file", [](const UnicodeString& folder) { WriteFileBytes(folder, "x"); }},
        // A folder where the file should be: neither deleted nor replaced.
        {"settings file is a folder",
         [](const UnicodeString&) { ASSERT_TRUE(ForceDirectories(TUpdaterSettings::File())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(guard.Folder());
        EXPECT_FALSE(SampleValues().Write());
        // Undoes either arrangement. On the case it does not match, each call finds nothing to
        // remove and does nothing.
        RemoveDirectoryW(TUpdaterSettings::File().c_str());
        DeleteFileW(guard.Folder().c_str());
    }
}

// Delete removes the written file. A second Delete on a missing file must not fail.
TEST(UpdaterSettings, DeleteRemovesTheFile)
{
    TSettingsFolderGuard guard;
    ASSERT_TRUE(SampleValues().Write());
    ASSERT_TRUE(FileExists(TUpdaterSettings::File()));
    TUpdaterSettings::Delete();
    EXPECT_FALSE(FileExists(TUpdaterSettings::File()));
    TUpdaterSettings::Delete();  // nothing left to delete: no error
}
