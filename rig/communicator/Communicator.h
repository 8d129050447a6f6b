#pragma once

#include <filesystem>
#include <string>

// The stand-in for the outside network communicator: a free-threaded COM server that speaks HTTP over TCP, one
// connection for each exchange. It answers a challenge, follows redirections and takes chunks apart by itself. It has
// no TLS, so a secure connection is as plain as any other.
//
//     Rig::InstallCommunicator(product.Path());
//     Rig::AnnounceDevice(serialNumber, scanner.Port());
namespace Rig {

inline constexpr wchar_t kCommunicatorProgId[] = L"Rig.NetworkCommunicator";

// Followed by a device's id, the name of the environment variable that holds its loopback port.
inline constexpr wchar_t kDevicePortVariable[] = L"RIG_DEVICE_PORT_";

// Registers the server and names it in the "config.ini" of that folder. Throws when either fails.
void InstallCommunicator(const std::filesystem::path& productFolder);

// When the communicators of this process, and of those that it starts, put an answer's status and header into the
// driver's record: as soon as they have read them, or only once the whole body has been handed over. Either way they
// report each read as they read.
enum class HeaderTold { BeforeTheBody, BehindTheBody };
void TellHeader(HeaderTold when);

// Set, to any value, where the header is told behind the body.
inline constexpr wchar_t kHeaderBehindTheBodyVariable[] = L"RIG_HEADER_BEHIND_THE_BODY";

// The driver names an installed device only by its id. This tells the communicators of this process, and of those that
// it starts, on which loopback port that device listens; a connection looks it up each time it is opened.
void AnnounceDevice(const std::wstring& deviceId, unsigned short port);

} // namespace Rig
