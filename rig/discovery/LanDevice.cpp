/*
 * Derives the identifying fields of a device from one number, so equal numbers give equal devices.
 */
#include "rig/discovery/LanDevice.h"

#include "winapi/Text.h"

namespace Rig {

LanDevice LanDevice::Numbered(unsigned number)
{
    using XVWinApi::Format;
    return {.serialNumber = Format(L"QZLAN%03u", number),
            .guid = Format(L"urn:uuid:%08x-5172-4e01-9def-00000000beef", number),
            .mac = Format(L"0200AA00%04X", number),
            .hostName = Format(L"lan%u.invalid", number),
            .ipAddress = Format(L"127.0.1.%u", number)};
}

std::wstring LanDevice::ContainerId() const
{
    // Keeps what follows the last colon: urn:uuid:00000001-5172-... becomes {00000001-5172-...}.
    // Text without a colon is kept whole, as npos + 1 is 0.
    return L'{' + guid.substr(guid.rfind(L':') + 1) + L'}';
}

} // namespace Rig
