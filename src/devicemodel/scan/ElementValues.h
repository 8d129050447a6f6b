#pragma once

#include "devicemodel/bindings/EnumerationTable.h"
#include "devicemodel/bindings/TypeBase.h"
#include "devicemodel/common/XmlNotAccessibleException.h"

#include <string>

// How the document helpers read elements. Each Read leaves its outputs alone when the element is absent, and passes on
// the bindings' exception for a value that is not of its type.
namespace XVDeviceModel {

using ValueMember = XVXml::TMember<XVXml::CValue>;

// For an element without which nothing can be read.
template <class T>
T Require(const XVXml::TMember<T>& member, const char* what)
{
    if (auto element = member.Find())
        return *element;
    throw CXmlNotAccessibleException(what);
}

// True when the element is there. A number is cut to its low 32 bits.
inline bool ReadValue(const ValueMember& member, DWORD& number)
{
    const auto element = member.Find();
    if (element)
        number = static_cast<DWORD>(element->GetInteger());
    return element.has_value();
}

inline bool ReadValue(const ValueMember& member, std::wstring& text)
{
    const auto element = member.Find();
    if (element)
        text = element->GetText();
    return element.has_value();
}

// The result of a series of these is that of the last conversion. An unknown text gives the code 0.
template <class Code>
void ReadCode(const ValueMember& member, const XVXml::EnumerationTable& table, Code& code, HRESULT& result)
{
    if (const auto element = member.Find())
        result = table.GetEnumerationIndex(element->GetText(), code);
}

} // namespace XVDeviceModel
