// The XML document layer of the class library, over MSXML 6 (COM, by ProgID).
//
// TXMLDocument and TXMLNode are reference-counted handles: copies share the
// same COM object, and a default-constructed handle is empty. Errors of the
// layer (a file that is missing or not well-formed, a file that cannot be
// written, the text of an element that holds elements) raise EXMLDocError.
// COM is initialised on the calling thread when the layer is first used there.
#pragma once

#include <memory>
#include <vector>

#include "SysUtils.h"
#include "UnicodeString.h"

struct IXMLDOMDocument2;
struct IXMLDOMNode;

class EXMLDocError : public Exception {
public:
    using Exception::Exception;
};

class TXMLNode {
public:
    TXMLNode() = default;
    explicit TXMLNode(std::shared_ptr<IXMLDOMNode> node) : Node(std::move(node)) {}

    bool IsEmpty() const { return !Node; }
    UnicodeString NodeName() const;
    // The element's character data; empty for an element without content.
    // Raises EXMLDocError when the element holds elements of its own.
    UnicodeString Text() const;
    // Replaces the element's content by the text (escaped when saved).
    void SetText(const UnicodeString& text);
    // Appends a new child element and returns it.
    TXMLNode AddChild(const UnicodeString& name);
    // The first child element with exactly this name (case-sensitive), or an empty node.
    TXMLNode FindChild(const UnicodeString& name) const;
    // The child elements in document order.
    std::vector<TXMLNode> ChildElements() const;
    // An attribute's value, empty when absent.
    UnicodeString Attribute(const UnicodeString& name) const;

private:
    std::shared_ptr<IXMLDOMNode> Node;
};

class TXMLDocument {
public:
    TXMLDocument() = default;

    bool IsEmpty() const { return !Document; }
    // The root element, or an empty node when the document has none.
    TXMLNode DocumentElement() const;
    // Adds the root element (the document must not have one yet).
    TXMLNode AddChild(const UnicodeString& name);
    // Saves as UTF-8 with the document's declaration; raises EXMLDocError.
    void SaveToFile(const UnicodeString& fileName) const;
    // The document as text (declaration included).
    UnicodeString XML() const;

private:
    friend TXMLDocument LoadXMLDocument(const UnicodeString& fileName);
    friend TXMLDocument LoadXMLData(const UnicodeString& text);
    friend TXMLDocument NewXMLDocument(const UnicodeString& version);
    explicit TXMLDocument(std::shared_ptr<IXMLDOMDocument2> document) : Document(std::move(document)) {}
    std::shared_ptr<IXMLDOMDocument2> Document;
};

// Loads and parses a file; raises EXMLDocError when it is missing or not well-formed.
TXMLDocument LoadXMLDocument(const UnicodeString& fileName);
// Parses a text; raises EXMLDocError when it is not well-formed.
TXMLDocument LoadXMLData(const UnicodeString& text);
// An empty document whose declaration carries this version and nothing else.
TXMLDocument NewXMLDocument(const UnicodeString& version = L"1.0");
