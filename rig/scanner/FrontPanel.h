#pragma once

#include "rig/scanner/Scanner.h"

#include <optional>

namespace Rig {

// Scans started at the device: the destinations, in one generation's schema, and the event table. Not locked.
class CFrontPanel {
public:
    explicit CFrontPanel(WalkupGeneration generation);

    const std::vector<ScanDestination>& Destinations() const { return m_destinations; }
    bool PressScan(const PanelChoice& choice);

    // Answers a request for any resource of walk-up scan, or nothing if it is for none. Throws CRefusal.
    std::optional<ScannerResponse> Serve(const ScannerRequest& request, const std::string& path);
    ScannerResponse GetEventTable() const;

private:
    struct ScanEvent {
        std::string destinationUri;
        std::string type;
    };

    ScannerResponse Register(const ScannerRequest& request);
    std::optional<ScannerResponse> ServeDestination(const std::string& method, const std::string& path);
    std::string RenderDestination(const ScanDestination& destination) const;
    ScannerResponse ListResponse(std::span<const ScanDestination> destinations) const;

    const bool m_secondGeneration;
    const std::string m_family; // what the generation's element names and paths start with
    const std::string m_namespace;
    const std::string m_listPath;
    std::vector<ScanDestination> m_destinations;
    unsigned m_registrations = 0;
    std::optional<ScanEvent> m_event;
    unsigned m_events = 0;
};

} // namespace Rig
