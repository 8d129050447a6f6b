#include "rig/scanner/Documents.h"

#include <algorithm>
#include <map>

namespace Rig {

namespace {

constexpr std::string_view kFieldStart = "{{";
constexpr std::string_view kFieldEnd = "}}";

std::string_view EmbeddedDocument(std::string_view name)
{
    static const std::map<std::string_view, std::string_view> documents = {
#include "EmbeddedDocuments.inc"
    };
    return documents.at(name);
}

std::string FieldValue(std::string_view name, std::initializer_list<DocumentField> fields)
{
    if (name == "schemas")
        return SchemaNamespace({});
    const auto field = std::ranges::find(fields, name, &DocumentField::name);
    if (field == fields.end())
        throw std::logic_error("no value for the field " + std::string(name));
    return field->value;
}

} // namespace

std::string Render(std::string_view name, std::initializer_list<DocumentField> fields)
{
    std::string_view rest = EmbeddedDocument(name);
    std::string text;
    for (std::size_t start; (start = rest.find(kFieldStart)) != std::string_view::npos;) {
        text += rest.substr(0, start);
        rest.remove_prefix(start + kFieldStart.size());
        const std::size_t end = rest.find(kFieldEnd);
        text += FieldValue(rest.substr(0, end), fields);
        rest.remove_prefix(end + kFieldEnd.size());
    }
    return text += rest;
}

std::string EscapeXml(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '<' || c == '>' || c == '&')
            escaped += "&#" + std::to_string(c) + ';';
        else
            escaped += c;
    }
    return escaped;
}

std::string SchemaNamespace(std::string_view path)
{
    return std::string("http://" XV_SCHEMA_HOST "/schemas/imaging/con").append(path);
}

ScannerResponse DocumentResponse(std::string_view rootElement)
{
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    return {Status::kOk, {{"Content-Type", "text/xml"}}, body.append(rootElement)};
}

ScannerResponse StatusResponse(unsigned status)
{
    return {status, {}, {}};
}

ScannerResponse CreatedResponse(const ScannerRequest& request, std::string_view path)
{
    const std::string& host = request.headers.at("host");
    std::string location = "http://" + (host.empty() ? "localhost" : host);
    return {Status::kCreated, {{"Location", location.append(path)}}, {}};
}

} // namespace Rig
