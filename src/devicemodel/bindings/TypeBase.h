#pragma once

#include "devicemodel/bindings/Node.h"
#include "devicemodel/bindings/XmlException.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace XVXml {

// The children of one name under one node, each seen as a T. Nothing is cached: every call looks at the tree.
template <class T>
class TMember {
public:
    TMember(const CNode& parent, const NamespaceRecord& space, const wchar_t* name)
        : m_parent(parent), m_space(space), m_name(name)
    {}

    bool Exists() const { return static_cast<bool>(m_parent.FindChild(m_space, m_name)); }

    // Without such a child, a T with no node: it has no members, and reading its value raises CXmlException.
    T First() const { return T(m_parent.FindChild(m_space, m_name)); }

    // Exists and First in one walk.
    std::optional<T> Find() const
    {
        const CNode child = m_parent.FindChild(m_space, m_name);
        return child ? std::optional<T>(std::in_place, child) : std::nullopt;
    }

    std::vector<T> All() const
    {
        const std::vector<CNode> children = m_parent.FindChildren(m_space, m_name);
        return std::vector<T>(children.begin(), children.end());
    }

    // Always as the last child, whatever order the schema has.
    T Append() const { return T(m_parent.AppendChild(m_space, m_name)); }

private:
    CNode m_parent;
    const NamespaceRecord& m_space;
    const wchar_t* m_name;
};

// An element with simple content. Facets are not checked, but a text that is not a number does not read as one.
class CValue {
public:
    explicit CValue(const CNode& node) : m_node(node) {}

    std::wstring GetText() const { return m_node.GetText(); }
    std::int64_t GetInteger() const;
    bool GetBoolean() const;
    double GetDouble() const;

    void SetText(const std::wstring& text) const { m_node.SetText(text); }
    void SetInteger(std::int64_t value) const;

private:
    CNode m_node;
};

// The base of every complex type: a small value that refers to an element and declares one accessor per member.
class TypeBase {
public:
    TypeBase() = default;
    explicit TypeBase(const CNode& node) : m_node(node) {}
    TypeBase(const TypeBase&) = default;
    TypeBase& operator=(const TypeBase&) = default;
    virtual ~TypeBase() = default;

    const CNode& GetNode() const { return m_node; }

protected:
    template <class T = CValue>
    TMember<T> Member(const NamespaceRecord& space, const wchar_t* name) const
    {
        return {m_node, space, name};
    }

    void ReleaseNode() { m_node = CNode(); }

private:
    CNode m_node;
};

} // namespace XVXml
