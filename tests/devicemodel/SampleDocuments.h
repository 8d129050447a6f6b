#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

// The element `root`, such as "scan:ScanStatus", around the content. The prefixes of all schemas are declared on it.
std::string DeviceXml(std::string_view root, std::string_view content = {});

std::string Element(std::string_view name, std::string_view content);

// The URI of the schema with this path below "/schemas/imaging/con/".
std::string SchemaUri(std::string_view path);

struct SampleDocument {
    const wchar_t* resourceType;
    std::string text;
};

// One well-filled document for each resource type that has a factory.
const std::vector<SampleDocument>& SampleDocuments();
const std::string& SampleOf(std::wstring_view resourceType);

} // namespace TestSupport
