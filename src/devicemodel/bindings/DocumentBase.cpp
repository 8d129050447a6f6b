#include "devicemodel/bindings/DocumentBase.h"

#include "devicemodel/bindings/DtdGuard.h"
#include "devicemodel/bindings/Msxml.h"
#include "utils/WholeFile.h"
#include "winapi/Text.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>

namespace XVXml {

using XVWinApi::ComPtr;
using XVWinApi::CVariant;
using XVWinApi::MakeBstr;

namespace {

constexpr CLSID kDomDocument30 = {0xF5078F32, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
constexpr wchar_t kSchemaInstanceUri[] = L"http://www.w3.org/2001/XMLSchema-instance";
constexpr wchar_t kByteOrderMark = 0xFEFF;

ComPtr<IXMLDOMDocument2> CreateDom()
{
    ComPtr<IXMLDOMDocument2> dom;
    Check(XVWinApi::g_pComApi->CoCreateInstance(kDomDocument30, nullptr, CLSCTX_INPROC_SERVER, kDocument2Id,
                                                dom.put_void()));
    Check(dom->put_async(VARIANT_FALSE));
    Check(dom->put_validateOnParse(VARIANT_FALSE));
    Check(dom->put_resolveExternals(VARIANT_FALSE));

    // A second line of defence where the parser has it, so a refusal does not matter.
    CVariant prohibit;
    prohibit.vt = VT_BOOL;
    prohibit.boolVal = VARIANT_TRUE;
    dom->setProperty(MakeBstr(L"ProhibitDTD").get(), prohibit);
    return dom;
}

std::wstring PathOf(const std::wstring& pathOrUrl)
{
    if (!::UrlIsFileUrlW(pathOrUrl.c_str()))
        return pathOrUrl;

    std::wstring path(pathOrUrl.size(), L'\0');
    auto length = static_cast<DWORD>(path.size());
    Check(::PathCreateFromUrlW(pathOrUrl.c_str(), path.data(), &length, 0));
    return path.c_str();
}

CNode RootOf(const CNode& document)
{
    const std::vector<CNode> children = document.GetChildNodes();
    const auto root = std::ranges::find_if(children, &CNode::IsElement);
    return root != children.end() ? *root : CNode();
}

void InsertLineBreak(const CNode& parent, const CNode& before, size_t depth)
{
    ComPtr<IXMLDOMText> text;
    Check(DocumentOf(parent.Dom())->createTextNode(MakeBstr(L'\n' + std::wstring(depth, L'\t')).get(), text.put()));

    VARIANT reference{}; // holds no reference of its own
    if (before) {
        reference.vt = VT_DISPATCH;
        reference.pdispVal = &before.Dom();
    }
    ComPtr<IXMLDOMNode> inserted;
    Check(parent.Dom().insertBefore(text.get(), reference, inserted.put()));
}

// Puts each child on a line of its own, except where white space would become part of a value.
void Indent(const CNode& element, size_t depth)
{
    const std::vector<CNode> children = element.GetChildNodes();
    if (children.empty() || !std::ranges::all_of(children, &CNode::IsElement))
        return;

    for (const CNode& child : children) {
        InsertLineBreak(element, child, depth + 1);
        Indent(child, depth + 1);
    }
    InsertLineBreak(element, CNode(), depth);
}

CNode IndentedCopy(const CNode& element)
{
    ComPtr<IXMLDOMNode> clone;
    Check(element.Dom().cloneNode(VARIANT_TRUE, clone.put()));
    const CNode copy(clone);
    Indent(copy, 0);
    return copy;
}

std::string ToUtf16(std::wstring_view text, bool bigEndian)
{
    std::string bytes;
    for (const wchar_t unit : text) {
        bytes += static_cast<char>(bigEndian ? HIBYTE(unit) : LOBYTE(unit));
        bytes += static_cast<char>(bigEndian ? LOBYTE(unit) : HIBYTE(unit));
    }
    return bytes;
}

std::string Encode(const std::wstring& text, std::wstring_view encoding)
{
    if (encoding == L"UTF-8")
        return XVWinApi::Narrow(text, CP_UTF8);
    if (encoding == L"UTF-16")
        return ToUtf16(kByteOrderMark + text, false);
    if (encoding == L"UTF-16BE")
        return ToUtf16(text, true);
    throw CXmlException(E_INVALIDARG, "The encoding is not supported.");
}

} // namespace

std::string CDocumentBase::SaveToBinary(bool prettyPrint, std::wstring_view encoding) const
{
    const CNode root = prettyPrint ? IndentedCopy(RootOf(GetNode())) : RootOf(GetNode());

    std::wstring text = L"<?xml version=\"1.0\" encoding=\"" + std::wstring(encoding) + L"\"?>";
    if (prettyPrint)
        text += L"\r\n";
    return Encode(text + ReadProperty(root.Dom(), &IXMLDOMNode::get_xml), encoding);
}

void CDocumentBase::SetSchemaLocation(const std::wstring& location) const
{
    const CNode root = RootOf(GetNode());
    if (!root)
        throw CXmlException(E_UNEXPECTED, "You have to add a root element before setting schema location.");

    const std::wstring space = root.GetNamespaceUri();
    const wchar_t* const name = space.empty() ? L"xsi:noNamespaceSchemaLocation" : L"xsi:schemaLocation";
    const CNode attribute(CreateNode(root.Dom(), NODE_ATTRIBUTE, name, kSchemaInstanceUri));
    attribute.SetText(space.empty() ? location : space + L' ' + location);

    // Not every MSXML declares the prefix of an attribute by itself.
    const ComPtr<IXMLDOMElement> element = As<IXMLDOMElement>(root.Dom(), kElementId);
    CVariant uri;
    Assign(uri, kSchemaInstanceUri);
    Check(element->setAttribute(MakeBstr(L"xmlns:xsi").get(), uri));

    ComPtr<IXMLDOMAttribute> replaced;
    Check(element->setAttributeNode(As<IXMLDOMAttribute>(attribute.Dom(), kAttributeId).get(), replaced.put()));
}

CNode CDocumentBase::NewTree()
{
    return CNode(CreateDom());
}

// MSXML is never given the path: the bytes must be looked at first.
CNode CDocumentBase::ParseFile(const std::wstring& path)
{
    std::string bytes;
    if (const HRESULT hr = XVUtils::ReadWholeFile(PathOf(path), bytes); FAILED(hr))
        throw CXmlException(hr, "The document's file cannot be read.");
    return ParseBytes(bytes);
}

CNode CDocumentBase::ParseBytes(std::string_view bytes)
{
    if (!IsFreeOfDtd(bytes))
        throw CXmlException(E_INVALIDARG, "The document is not plain XML without a DTD.");

    CVariant source;
    source.parray = ::SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!source.parray)
        throw std::bad_alloc();
    source.vt = VT_ARRAY | VT_UI1;
    std::memcpy(source.parray->pvData, bytes.data(), bytes.size());

    const ComPtr<IXMLDOMDocument2> dom = CreateDom();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    Check(dom->load(source, &loaded));
    if (!loaded)
        throw CXmlException(E_FAIL, "The document is not well-formed.");
    return CNode(dom);
}

} // namespace XVXml
