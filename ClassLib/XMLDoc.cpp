/*
 * Wraps the MSXML 6 DOM in TXMLDocument and TXMLNode, which hold COM interfaces in shared_ptrs
 * whose deleter releases the reference the getter handed out. Every document comes from
 * CreateDocument, which joins the thread to COM and sets synchronous, whitespace-preserving
 * parsing with external resolution and DTDs turned off. Documents reach callers only through
 * LoadXMLDocument, LoadXMLData and NewXMLDocument, and both loaders refuse a document type node
 * after parsing. Nodes come from a document's root, from walking child elements or from AddChild.
 * HRESULT failures that matter go through Check, which turns them into EXMLDocError.
 */
#include "XMLDoc.h"

#include <windows.h>
#include <msxml2.h>
#include <objbase.h>

#include "HandleOwner.h"

// The mingw headers declare these interfaces without their identifiers.
__CRT_UUID_DECL(IXMLDOMNode, 0x2933bf80, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60)
__CRT_UUID_DECL(IXMLDOMElement, 0x2933bf86, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60)
__CRT_UUID_DECL(IXMLDOMDocument2, 0x2933bf95, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60)

namespace {

// COM stays initialised for the rest of the thread's life: documents may be
// held by objects that are destroyed at process exit, after any scope that
// could have balanced the call.
void EnsureComInitialised()
{
    // Per thread, because each thread joins its own COM apartment; the flag is set after the first
    // call, so later uses on the same thread skip CoInitializeEx.
    thread_local bool initialised = false;
    if (!initialised) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        initialised = true;
    }
}

template <class Interface>
std::shared_ptr<Interface> Share(Interface* object)
{
    // The pointer must already carry a counted reference, such as a COM out-parameter. The deleter
    // releases it once, when the last copy goes away, and a null pointer gives an empty handle.
    return std::shared_ptr<Interface>(object, [](Interface* p) { if (p) p->Release(); });
}

void Check(HRESULT result, const wchar_t* what)
{
    // Appends the code in hex, so E_FAIL is reported as "... (0x80004005)".
    if (FAILED(result))
        throw EXMLDocError(UnicodeString::sprintf(L"%ls (0x%08lX)", what, static_cast<unsigned long>(result)));
}

// The length is passed explicitly, so the whole text is copied even if it contains zero
// characters.
TBStr MakeBStr(const UnicodeString& text) { return TBStr(SysAllocStringLen(text.c_str(), text.Length())); }

UnicodeString FromBStr(const TBStr& text)
{
    // Takes the length from the BSTR rather than stopping at a zero; SysStringLen of a null BSTR
    // is 0.
    return UnicodeString(text.Get(), static_cast<int>(SysStringLen(text.Get())));
}

std::shared_ptr<IXMLDOMDocument2> CreateDocument()
{
    EnsureComInitialised();
    CLSID classId;
    // Only version 6 is looked up. Where it is not registered, every load and new document fails
    // with this message.
    Check(CLSIDFromProgID(L"Msxml2.DOMDocument.6.0", &classId), L"MSXML 6 is not available");
    IXMLDOMDocument2* document = nullptr;
    Check(CoCreateInstance(classId,                      // rclsid
                           nullptr,                      // pUnkOuter
                           CLSCTX_INPROC_SERVER,         // dwClsContext
                           __uuidof(IXMLDOMDocument2),   // riid
                           reinterpret_cast<void**>(&document)),
          L"Cannot create an XML document");
    auto shared = Share(document);
    // Makes load and loadXML return only after parsing has finished, which the checks in the
    // loaders depend on.
    shared->put_async(VARIANT_FALSE);
    shared->put_validateOnParse(VARIANT_FALSE);
    // Texts keep their leading and trailing blanks ("Received ", " KB"):
    // without this MSXML trims them when an element's text is read.
    shared->put_preserveWhiteSpace(VARIANT_TRUE);
    // The files we read come from other processes: no DTDs, no external entities.
    shared->put_resolveExternals(VARIANT_FALSE);
    VARIANT prohibit;
    VariantInit(&prohibit);
    prohibit.vt = VT_BOOL;
    prohibit.boolVal = VARIANT_TRUE;
    TBStr property = MakeBStr(L"ProhibitDTD");
    shared->setProperty(property.Get(), prohibit);
    return shared;
}

// MSXML 6 prohibits DTDs by default; implementations that ignore the
// property still show the document type node, so such documents are refused here.
void RejectDocumentType(IXMLDOMDocument2* document)
{
    IXMLDOMDocumentType* documentType = nullptr;
    // Both the S_OK result and a non-null pointer are required, so a document without a document
    // type passes.
    if (document->get_doctype(&documentType) == S_OK && documentType) {
        documentType->Release();
        throw EXMLDocError(L"Document type definitions are not accepted");
    }
}

UnicodeString ParseErrorText(IXMLDOMDocument2* document)
{
    IXMLDOMParseError* error = nullptr;
    // Falls back to a fixed text when no error object can be obtained.
    if (FAILED(document->get_parseError(&error)) || !error)
        return L"not well-formed";
    TComPtr<IXMLDOMParseError> owner(error);
    TBStr reason;
    long line = 0;
    error->get_reason(reason.Receive());
    error->get_line(&line);
    return UnicodeString::sprintf(L"line %ld: ", line) + FromBStr(reason).Trim();
}

}  // namespace

UnicodeString TXMLNode::NodeName() const
{
    // An empty handle gives an empty name instead of failing.
    if (!Node)
        return UnicodeString();
    TBStr name;
    Node->get_nodeName(name.Receive());
    return FromBStr(name);
}

TXMLNode TXMLNode::FindChild(const UnicodeString& name) const
{
    // Looks only at direct child elements and returns the first match in document order. The ==
    // comparison is case-sensitive, so "Item" does not match "item".
    for (const TXMLNode& child : ChildElements())
        if (child.NodeName() == name)
            return child;
    return TXMLNode();
}

std::vector<TXMLNode> TXMLNode::ChildElements() const
{
    std::vector<TXMLNode> elements;
    if (!Node)
        return elements;
    IXMLDOMNode* child = nullptr;
    // Each sibling is wrapped in Share at once. Its reference is therefore released when the loop
    // moves on, unless a copy is kept in the vector.
    Node->get_firstChild(&child);
    while (child) {
        auto shared = Share(child);
        DOMNodeType type = NODE_INVALID;
        shared->get_nodeType(&type);
        // Text, comment and processing-instruction children are skipped.
        if (type == NODE_ELEMENT)
            elements.push_back(TXMLNode(shared));
        // Cleared first, so the loop stops both after the last sibling and when get_nextSibling
        // fails.
        child = nullptr;
        shared->get_nextSibling(&child);
    }
    return elements;
}

UnicodeString TXMLNode::Text() const
{
    if (!Node)
        return UnicodeString();
    // Refuses mixed content: any child element throws. An element with no content gives an empty
    // text.
    if (!ChildElements().empty())
        throw EXMLDocError(L"Element \"" + NodeName() + L"\" does not contain a single text node");
    TBStr text;
    Check(Node->get_text(text.Receive()), L"Cannot read the text of an element");
    return FromBStr(text);
}

void TXMLNode::SetText(const UnicodeString& text)
{
    // The handle must not be empty, because Node is dereferenced without a check. put_text
    // replaces all of the element's children.
    TBStr value = MakeBStr(text);
    Check(Node->put_text(value.Get()), L"Cannot set the text of an element");
}

TXMLNode TXMLNode::AddChild(const UnicodeString& name)
{
    // The new element has to be created by the document that owns this node before it can be
    // appended here.
    IXMLDOMDocument* owner = nullptr;
    Check(Node->get_ownerDocument(&owner), L"Node has no document");
    TComPtr<IXMLDOMDocument> document(owner);
    IXMLDOMElement* element = nullptr;
    TBStr tag = MakeBStr(name);
    Check(document.Get()->createElement(tag.Get(), &element), L"Cannot create an element");
    TComPtr<IXMLDOMElement> created(element);
    IXMLDOMNode* appended = nullptr;
    Check(Node->appendChild(created.Get(), &appended), L"Cannot append an element");
    // Keeps the reference appendChild returns, which is the node as it sits in the tree.
    return TXMLNode(Share(appended));
}

UnicodeString TXMLNode::Attribute(const UnicodeString& name) const
{
    if (!Node)
        return UnicodeString();
    IXMLDOMElement* element = nullptr;
    // Nodes that are not elements have no attributes and give an empty text.
    if (FAILED(Node->QueryInterface(__uuidof(IXMLDOMElement), reinterpret_cast<void**>(&element))))
        return UnicodeString();
    TComPtr<IXMLDOMElement> owner(element);
    TBStr attributeName = MakeBStr(name);
    VARIANT value;
    VariantInit(&value);
    UnicodeString result;
    // Only string values are taken. A missing attribute makes the result empty.
    if (element->getAttribute(attributeName.Get(), &value) == S_OK && value.vt == VT_BSTR)
        result = UnicodeString(value.bstrVal, static_cast<int>(SysStringLen(value.bstrVal)));
    // Frees the string the variant received, after it has been copied into result.
    VariantClear(&value);
    return result;
}

TXMLNode TXMLDocument::DocumentElement() const
{
    if (!Document)
        return TXMLNode();
    IXMLDOMElement* root = nullptr;
    // A document without a root element gives an empty node instead of an error.
    if (Document->get_documentElement(&root) != S_OK || !root)
        return TXMLNode();
    TComPtr<IXMLDOMElement> owner(root);
    IXMLDOMNode* node = nullptr;
    // Turns the element interface into IXMLDOMNode, the interface TXMLNode holds.
    Check(root->QueryInterface(__uuidof(IXMLDOMNode), reinterpret_cast<void**>(&node)), L"Root is not a node");
    return TXMLNode(Share(node));
}

TXMLNode TXMLDocument::AddChild(const UnicodeString& name)
{
    IXMLDOMElement* element = nullptr;
    TBStr tag = MakeBStr(name);
    Check(Document->createElement(tag.Get(), &element), L"Cannot create an element");
    TComPtr<IXMLDOMElement> created(element);
    IXMLDOMNode* appended = nullptr;
    // Appends directly to the document. If appendChild fails, for example when a root element is
    // already present, the call throws.
    Check(Document->appendChild(created.Get(), &appended), L"Cannot add the root element");
    return TXMLNode(Share(appended));
}

UnicodeString TXMLDocument::XML() const
{
    TBStr text;
    Check(Document->get_xml(text.Receive()), L"Cannot serialise the document");
    return FromBStr(text);
}

void TXMLDocument::SaveToFile(const UnicodeString& fileName) const
{
    // Serialised by MSXML; written as UTF-8 here so that a declaration
    // without an encoding is always true to the bytes.
    const std::string bytes = ToUtf8(XML());
    // CREATE_ALWAYS truncates an existing file. With a share mode of 0, no other handle can open
    // the file while it is being written.
    TFileHandle file(CreateFileW(fileName.c_str(),      // lpFileName
                                 GENERIC_WRITE,         // dwDesiredAccess
                                 0,                     // dwShareMode
                                 nullptr,               // lpSecurityAttributes
                                 CREATE_ALWAYS,         // dwCreationDisposition
                                 FILE_ATTRIBUTE_NORMAL, // dwFlagsAndAttributes
                                 nullptr));             // hTemplateFile
    if (!file)
        throw EXMLDocError(L"Cannot create \"" + fileName + L"\": " + SysErrorMessage(GetLastError()));
    DWORD written = 0;
    // A short write also counts as failure. What was written before it stays in the file.
    if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        throw EXMLDocError(L"Cannot write \"" + fileName + L"\": " + SysErrorMessage(GetLastError()));
}

TXMLDocument LoadXMLDocument(const UnicodeString& fileName)
{
    auto document = CreateDocument();
    VARIANT source;
    VariantInit(&source);
    TBStr path = MakeBStr(fileName);
    source.vt = VT_BSTR;
    // source only borrows path's string and is never cleared, so the string is freed once, through
    // path.
    source.bstrVal = path.Get();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT result = document->load(source, &loaded);
    // A parse error can come back as a result other than S_OK or as loaded being false, so both
    // are checked.
    if (result != S_OK || loaded != VARIANT_TRUE)
        throw EXMLDocError(L"Cannot load \"" + fileName + L"\": " + ParseErrorText(document.get()));
    // Runs after a successful parse, so a well-formed document that has a document type still
    // throws.
    RejectDocumentType(document.get());
    return TXMLDocument(document);
}

TXMLDocument LoadXMLData(const UnicodeString& text)
{
    auto document = CreateDocument();
    TBStr xml = MakeBStr(text);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT result = document->loadXML(xml.Get(), &loaded);
    if (result != S_OK || loaded != VARIANT_TRUE)
        throw EXMLDocError(L"Cannot parse XML: " + ParseErrorText(document.get()));
    RejectDocumentType(document.get());
    return TXMLDocument(document);
}

TXMLDocument NewXMLDocument(const UnicodeString& version)
{
    auto document = CreateDocument();
    IXMLDOMProcessingInstruction* declaration = nullptr;
    TBStr target = MakeBStr(L"xml");
    // The declaration carries only the version, for example version="1.0" with no encoding.
    // SaveToFile writes UTF-8 so that this stays accurate.
    TBStr data = MakeBStr(L"version=\"" + version + L"\"");
    Check(document->createProcessingInstruction(target.Get(), data.Get(), &declaration),
          L"Cannot create the XML declaration");
    TComPtr<IXMLDOMProcessingInstruction> owner(declaration);
    IXMLDOMNode* appended = nullptr;
    // The returned reference is released by appendedOwner; the document keeps its own.
    Check(document->appendChild(declaration, &appended), L"Cannot add the XML declaration");
    TComPtr<IXMLDOMNode> appendedOwner(appended);
    return TXMLDocument(document);
}
