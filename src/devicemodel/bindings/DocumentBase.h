#pragma once

#include "devicemodel/bindings/TypeBase.h"

#include <string>
#include <string_view>

namespace XVXml {

// A whole document; its members are the possible root elements. Copies share one tree.
// The thread must have COM initialised for as long as it uses the document or an element taken from it.
// Failures raise CXmlException.
class CDocumentBase : public TypeBase {
public:
    using TypeBase::TypeBase;

    // Lets go of the tree; elements taken from it stay usable.
    void DestroyDocument() { ReleaseNode(); }

    // With an XML declaration. The encodings are "UTF-8", "UTF-16" (little-endian, with a mark) and "UTF-16BE".
    std::string SaveToBinary(bool prettyPrint, std::wstring_view encoding) const;

    // The document must have its root element.
    void SetSchemaLocation(const std::wstring& location) const;

protected:
    static CNode NewTree();
    static CNode ParseFile(const std::wstring& path);
    static CNode ParseBytes(std::string_view bytes);
};

// Gives a document class its three ways of coming to be. Both loaders refuse a document with a DTD.
template <class Document>
class TDocument : public CDocumentBase {
public:
    using CDocumentBase::CDocumentBase;

    static Document CreateDocument() { return Document(NewTree()); }
    // From a path or a "file:" URL.
    static Document LoadFromFile(const std::wstring& path) { return Document(ParseFile(path)); }
    static Document LoadFromBinary(std::string_view bytes) { return Document(ParseBytes(bytes)); }
};

} // namespace XVXml
