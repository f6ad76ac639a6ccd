// The XML document layer over MSXML: what the settings file and the form
// resources rely on.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "XMLDoc.h"

using testsupport::ReadFileBytes;
using testsupport::TTempFolder;
using testsupport::WriteFileBytes;

TEST(XMLDoc, WrittenFileIsUtf8WithPlainDeclarationAndReadsBack)
{
    TTempFolder temp;
    const UnicodeString path = temp / L"doc.xml";
    const UnicodeString value(L"a & b <c> \"q\" \u00e4\u00f6 \u65e5\u672c");
    {
        TXMLDocument document = NewXMLDocument(L"1.0");
        TXMLNode root = document.AddChild(L"Settings");
        root.AddChild(L"Key").SetText(value);
        root.AddChild(L"Empty").SetText(L"");
        document.SaveToFile(path);
    }
    const std::string bytes = ReadFileBytes(path);
    // rfind at position 0 is a prefix test. The file must begin exactly with this declaration,
    // with no encoding attribute and nothing before it.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\"?>", 0), 0u) << bytes;
    // Markup characters in text are written as entities.
    EXPECT_NE(bytes.find("a &amp; b &lt;c&gt;"), std::string::npos) << bytes;
    // Non-ASCII text is stored as raw UTF-8 bytes, not as character references.
    EXPECT_NE(bytes.find(ToUtf8(L"\u00e4\u00f6")), std::string::npos) << bytes;

    TXMLDocument loaded = LoadXMLDocument(path);
    TXMLNode root = loaded.DocumentElement();
    EXPECT_EQ(root.NodeName(), UnicodeString(L"Settings"));
    EXPECT_EQ(root.FindChild(L"Key").Text(), value);
    // An element given empty text reads back as an empty string.
    EXPECT_EQ(root.FindChild(L"Empty").Text(), UnicodeString());
    // FindChild for an absent name returns a node whose IsEmpty is true instead of throwing.
    EXPECT_TRUE(root.FindChild(L"Missing").IsEmpty());
}

TEST(XMLDoc, LoadAcceptsByteOrderMarkAndRejectsBrokenFiles)
{
    TTempFolder temp;
    struct Case {
        const char* name;
        std::string content;
        bool loads;
    };
    // Every case is written to the same case.xml, so each iteration loads only its own content.
    // Besides empty, unclosed and non-XML input, a document declaring an external entity must also
    // fail with EXMLDocError.
    const Case cases[] = {
        {"bom", "\xEF\xBB\xBF<?xml version=\"1.0\"?><R><K>v</K></R>", true},
        {"no declaration", "<R><K>v</K></R>", true},
        {"empty", "", false},
        {"not closed", "<?xml version=\"1.0\"?><R><K>v</K>", false},
        {"text", "hello", false},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE R [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><R><K>&e;</K></R>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnicodeString path = temp / L"case.xml";
        WriteFileBytes(path, c.content);
        if (c.loads)
            EXPECT_EQ(LoadXMLDocument(path).DocumentElement().FindChild(L"K").Text(), UnicodeString(L"v"));
        else
            EXPECT_THROW(LoadXMLDocument(path), EXMLDocError);
    }
    // A file that does not exist raises the same EXMLDocError as a broken one.
    EXPECT_THROW(LoadXMLDocument(temp / L"missing.xml"), EXMLDocError);
}

TEST(XMLDoc, FindChildTakesTheFirstExactMatchAmongDirectChildren)
{
    TXMLDocument document = LoadXMLData(
        L"<Root><Key>first</Key><key>lower</key><Key>second</Key><Outer><Deep>x</Deep></Outer>"
        L"<Mixed>a<b/>c</Mixed></Root>");
    TXMLNode root = document.DocumentElement();
    // Names match case-sensitively, and among duplicates the first in document order wins.
    EXPECT_EQ(root.FindChild(L"Key").Text(), UnicodeString(L"first"));
    EXPECT_EQ(root.FindChild(L"key").Text(), UnicodeString(L"lower"));
    // Only direct children are searched, so Deep, nested inside Outer, is not found.
    EXPECT_TRUE(root.FindChild(L"Deep").IsEmpty());
    // Text throws when the element has child elements, whether alone or mixed with text.
    EXPECT_THROW(root.FindChild(L"Outer").Text(), EXMLDocError);
    EXPECT_THROW(root.FindChild(L"Mixed").Text(), EXMLDocError);
    // All five direct child elements are counted, the duplicate Key included.
    EXPECT_EQ(root.ChildElements().size(), 5u);
}
