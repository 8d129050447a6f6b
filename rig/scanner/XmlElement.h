#pragma once

#include "rig/scanner/Message.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Rig {

// An element of a document that a client sent. Everything here throws CRefusal at what is not as it must be.
struct XmlElement {
    std::string namespaceUri;
    std::string name;
    std::string text;
    std::vector<XmlElement> children;

    unsigned Number() const;
    // The text, which must be one of these.
    const std::string& OneOf(std::initializer_list<std::string_view> choices) const;
};

// The root of the request's document, which must have this name.
XmlElement ParseBody(const ScannerRequest& request, std::string_view namespaceUri, std::string_view rootName);

// Takes the children of an element in the order in which they must come. The element must outlive it.
class CXmlSequence {
public:
    explicit CXmlSequence(const XmlElement& parent) : m_parent(parent) {}

    // Without a namespace, the parent's is meant.
    const XmlElement* Optional(std::string_view name, std::string_view namespaceUri = {});
    const XmlElement& Required(std::string_view name, std::string_view namespaceUri = {});
    void ExpectEnd() const;

private:
    const XmlElement& m_parent;
    std::size_t m_next = 0;
};

} // namespace Rig
