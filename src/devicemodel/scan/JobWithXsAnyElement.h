#pragma once

#include "devicemodel/bindings/XVKosmXml.h"
#include "devicemodel/bindings/XVScanXml.h"

#include <optional>
#include <string>
#include <string_view>

namespace XVDeviceModel {

// A job together with the element of another schema that it carries in its open content, seen as an Element.
template <class Element>
class CJobWithXsAnyElement : public XVKosmXml::jobs::CJob {
public:
    // A namespace prefix of the name is ignored.
    CJobWithXsAnyElement(const CJob& job, std::wstring_view name)
        : CJob(job), m_localName(name.substr(name.find(L':') + 1))
    {}

    const std::optional<Element>& FindElement()
    {
        const auto children = GetNode().GetChildNodes();
        for (size_t i = kFixedChildren; i < children.size() && !m_element; ++i) {
            if (children[i].IsElement() && children[i].GetLocalName() == m_localName)
                m_element.emplace(children[i]);
        }
        return m_element;
    }

private:
    // The open content follows JobUrl, JobCategory, JobState and JobStateUpdate.
    static constexpr size_t kFixedChildren = 4;

    std::wstring m_localName;
    std::optional<Element> m_element;
};

class CJobWithScanJobElement : public CJobWithXsAnyElement<XVScanXml::scan::CScanJob> {
public:
    explicit CJobWithScanJobElement(const CJob& job) : CJobWithXsAnyElement(job, L"ScanJob") {}
};

} // namespace XVDeviceModel
