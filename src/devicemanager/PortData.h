#pragma once

#include "devicemanager/Results.h"
#include "utils/CiString.h"

#include <optional>

namespace XVDeviceManager {

// The monitor that serves a printer port. The discovery monitor takes blocks of fixed fields, "Local Port" a bare name.
enum class PortMonitor { Discovery, LocalPort };

inline constexpr size_t kPortFieldLength = 64;

// The input of "AddPort" and "ConfigPort", and the handle of the monitor to send it to.
class CPortData {
public:
    explicit CPortData(PortMonitor monitor);
    ~CPortData();
    CPortData(const CPortData&) = delete;
    CPortData& operator=(const CPortData&) = delete;

    // E_DM_INVALIDARG when a text does not fit its field: cut short, it could name another device's port.
    HRESULT SetPortData(const XVUtils::ci_wstring& portName, const XVUtils::ci_wstring& serialNumber,
                        const XVUtils::ci_wstring& modelName);

    HRESULT OpenTransceiveInterface(const XVUtils::ci_wstring& modelName);
    HANDLE GetTransceiveHandle() const;
    void ClosePrinter(); // The destructor does so too.

    BYTE* GetData();
    DWORD GetDataSize() const;
    XVUtils::ci_wstring GetPortName() const;

private:
    struct Block {
        wchar_t portName[kPortFieldLength];
        wchar_t serialNumber[kPortFieldLength];
        wchar_t modelName[kPortFieldLength];
    };

    std::optional<Block> m_block;
    HANDLE m_transceiveHandle = nullptr;
    XVUtils::ci_wstring m_portName;
    XVUtils::ci_wstring m_openName;
};

// The input of "DeletePort".
class CPortNameData {
public:
    explicit CPortNameData(PortMonitor monitor);
    ~CPortNameData();

    // E_DM_INVALIDARG when the name does not fit its field.
    HRESULT SetPortName(const XVUtils::ci_wstring& portName);

    BYTE* GetData();
    DWORD GetDataSize() const;

private:
    struct Block {
        wchar_t portName[kPortFieldLength];
    };

    std::optional<Block> m_block;
    XVUtils::ci_wstring m_portName;
};

} // namespace XVDeviceManager
