#pragma once

#include "rig/frontend/FrontEnd.h"
#include "rig/frontend/Workstation.h"

#include <filesystem>
#include <span>

namespace Rig {

// The command line, or a file that it names, is no good. what() is one line.
class CUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    Link link = Link::Usb;
    ScanSource source = ScanSource::Platen;
    Fault fault = Fault::None;
    std::vector<Page> pages; // of one kind and size, and never none
    std::filesystem::path out = L"scan.png";
    bool png = true;
};

// Reads the pages too. Throws CUsageError.
Options ParseOptions(std::span<wchar_t*> arguments);

// UTF-8, for a message.
std::string Printable(const std::filesystem::path& text);

} // namespace Rig
