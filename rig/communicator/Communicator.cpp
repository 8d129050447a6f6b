#include "rig/communicator/Communicator.h"

#include "rig/com/Registration.h"

#include <windows.h>

#include <stdexcept>

namespace Rig {

void InstallCommunicator(const std::filesystem::path& productFolder)
{
    RegisterComServer(L"RigCommunicator.dll");
    const std::filesystem::path configuration = productFolder / L"config.ini";
    if (!WritePrivateProfileStringW(L"NetworkCommunicator", L"CommunicationObj", kCommunicatorProgId,
                                    configuration.c_str()))
        throw std::runtime_error("cannot name the communicator in the product's configuration");
}

void TellHeader(HeaderTold when)
{
    SetEnvironmentVariableW(kHeaderBehindTheBodyVariable, when == HeaderTold::BehindTheBody ? L"1" : nullptr);
}

void AnnounceDevice(const std::wstring& deviceId, unsigned short port)
{
    SetEnvironmentVariableW((kDevicePortVariable + deviceId).c_str(), std::to_wstring(port).c_str());
}

} // namespace Rig
