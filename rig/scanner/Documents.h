#pragma once

#include "rig/scanner/Message.h"
#include "rig/scanner/Refusal.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace Rig {

// What stands for {{name}} in a document. Text from outside must be escaped first.
struct DocumentField {
    DocumentField(std::string_view fieldName, std::string_view text) : name(fieldName), value(text) {}
    DocumentField(std::string_view fieldName, std::size_t number) : name(fieldName), value(std::to_string(number)) {}

    std::string_view name;
    std::string value;
};

// The file documents/NAME.xml, which the build embeds, with its fields filled in.
std::string Render(std::string_view name, std::initializer_list<DocumentField> fields = {});

std::string EscapeXml(std::string_view text);

// The URI of the namespace with this path below the schemas' common root, which is {{schemas}} in every document.
std::string SchemaNamespace(std::string_view path);

ScannerResponse DocumentResponse(std::string_view rootElement);
ScannerResponse StatusResponse(unsigned status);
// Names the new resource by an absolute URL, as the device does.
ScannerResponse CreatedResponse(const ScannerRequest& request, std::string_view path);

} // namespace Rig
