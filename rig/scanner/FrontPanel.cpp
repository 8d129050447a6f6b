#include "rig/scanner/FrontPanel.h"

#include "rig/scanner/Documents.h"
#include "rig/scanner/XmlElement.h"

#include <algorithm>

namespace Rig {

CFrontPanel::CFrontPanel(WalkupGeneration generation)
    : m_secondGeneration(generation == WalkupGeneration::Second),
      m_family(m_secondGeneration ? "WalkupScanToComp" : "WalkupScan"),
      m_namespace(SchemaNamespace(m_secondGeneration ? "/kosm/walkupscan/2010/09/28" : "/vtq/walkupscan/2009/09/21")),
      m_listPath('/' + m_family + '/' + m_family + "Destinations")
{}

bool CFrontPanel::PressScan(const PanelChoice& choice)
{
    if (m_destinations.empty())
        return false;
    m_destinations.back().choice = choice;
    m_event = ScanEvent{m_destinations.back().uri, choice.event};
    ++m_events;
    return true;
}

std::optional<ScannerResponse> CFrontPanel::Serve(const ScannerRequest& request, const std::string& path)
{
    if (path.starts_with(m_listPath + '/'))
        return ServeDestination(request.method, path);
    if (request.method == "POST" && path == m_listPath)
        return Register(request);
    if (request.method != "GET")
        return std::nullopt;

    if (path == m_listPath)
        return ListResponse(m_destinations);
    // Clients tell the generations apart by asking for this.
    if (path == "/WalkupScanToComp/WalkupScanToCompCaps") {
        return m_secondGeneration ? DocumentResponse(Render("WalkupScanToCompCaps"))
                                  : StatusResponse(Status::kNotFound);
    }
    if (m_secondGeneration && path == "/WalkupScanToComp/WalkupScanToCompEvent") {
        return m_event ? DocumentResponse(Render("WalkupScanToCompEvent", {{"type", m_event->type}}))
                       : StatusResponse(Status::kNoContent);
    }
    return std::nullopt;
}

ScannerResponse CFrontPanel::GetEventTable() const
{
    std::string event;
    if (m_event)
        event = Render("ScanEvent", {{"stamp", m_events}, {"uri", m_event->destinationUri}, {"family", m_family}});
    return DocumentResponse(Render("EventTable", {{"scanEvent", event}}));
}

ScannerResponse CFrontPanel::Register(const ScannerRequest& request)
{
    const XmlElement root = ParseBody(request, m_namespace, m_family + "Destination");
    const std::string dictionary = SchemaNamespace("/dictionaries/1.0/");
    CXmlSequence sequence(root);
    ScanDestination destination;
    // The schema has the name first, and drivers in the field send it second. The device takes both.
    const XmlElement* name = sequence.Optional("Name", dictionary);
    destination.hostname = sequence.Required("Hostname", SchemaNamespace("/dictionaries/2009/04/06")).text;
    if (!name)
        name = sequence.Optional("Name", dictionary);
    destination.name = name ? name->text : destination.hostname;
    destination.linkType = sequence.Required("LinkType").OneOf({"USB", "Network"});
    sequence.ExpectEnd();

    destination.uri = m_listPath + '/' + std::to_string(++m_registrations);
    m_destinations.push_back(destination);
    return CreatedResponse(request, destination.uri);
}

std::optional<ScannerResponse> CFrontPanel::ServeDestination(const std::string& method, const std::string& path)
{
    const auto destination = std::ranges::find(m_destinations, path, &ScanDestination::uri);
    if (destination == m_destinations.end())
        return StatusResponse(Status::kNotFound);
    if (method == "DELETE") {
        m_destinations.erase(destination);
        return StatusResponse(Status::kNoContent);
    }
    if (method != "GET")
        return std::nullopt;
    return m_secondGeneration ? DocumentResponse(RenderDestination(*destination)) : ListResponse({destination, 1});
}

std::string CFrontPanel::RenderDestination(const ScanDestination& destination) const
{
    return Render("Destination", {{"family", m_family},
                                  {"namespace", m_namespace},
                                  {"uri", destination.uri},
                                  {"name", EscapeXml(destination.name)},
                                  {"hostname", EscapeXml(destination.hostname)},
                                  {"linkType", destination.linkType},
                                  {"plex", destination.choice.plex},
                                  {"shortcut", destination.choice.shortcut}});
}

ScannerResponse CFrontPanel::ListResponse(std::span<const ScanDestination> destinations) const
{
    std::string items;
    for (const ScanDestination& destination : destinations)
        items += RenderDestination(destination);
    return DocumentResponse(Render(m_family + "Destinations", {{"destinations", items}}));
}

} // namespace Rig
