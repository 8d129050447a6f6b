#include "devicemanager/PortData.h"

#include "logging/Log.h"
#include "winapi/SpoolerApi.h"

#include <algorithm>
#include <utility>

XV_LOG_SOURCE_FILE(DeviceManagerLib);

using XVUtils::ci_wstring;
using XVWinApi::g_pSpoolerApi;

namespace XVDeviceManager {

namespace {

bool FillField(wchar_t (&field)[kPortFieldLength], const ci_wstring& text)
{
    if (text.size() >= kPortFieldLength)
        return false;
    std::ranges::fill(field, L'\0');
    std::ranges::copy(text, field);
    return true;
}

template <typename Block>
BYTE* DataOf(std::optional<Block>& block, ci_wstring& portName)
{
    return block ? reinterpret_cast<BYTE*>(&*block) : reinterpret_cast<BYTE*>(portName.data());
}

template <typename Block>
DWORD SizeOf(const std::optional<Block>& block, const ci_wstring& portName)
{
    return static_cast<DWORD>(block ? sizeof(Block) : (portName.size() + 1) * sizeof(wchar_t));
}

template <typename Block>
void Wipe(std::optional<Block>& block)
{
    if (block)
        SecureZeroMemory(&*block, sizeof(Block));
}

} // namespace

CPortData::CPortData(PortMonitor monitor)
{
    if (monitor == PortMonitor::Discovery)
        m_block = Block{};
}

CPortData::~CPortData()
{
    ClosePrinter();
    Wipe(m_block);
}

HRESULT CPortData::SetPortData(const ci_wstring& portName, const ci_wstring& serialNumber, const ci_wstring& modelName)
{
    XV_LOG_FUNCTION();
    m_portName = portName;
    const bool fits =
        !m_block || (FillField(m_block->portName, portName) && FillField(m_block->serialNumber, serialNumber) &&
                     FillField(m_block->modelName, modelName));
    XV_RETURN(fits ? S_OK : E_DM_INVALIDARG);
}

HRESULT CPortData::OpenTransceiveInterface(const ci_wstring& modelName)
{
    XV_LOG_FUNCTION();
    ClosePrinter();
    m_openName = m_block ? L",XcvMonitor QZ Discovery Port Monitor (" + modelName + L")" : L",XcvMonitor Local Port";

    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE handle = nullptr;
    XV_FAIL_IF(!g_pSpoolerApi->OpenPrinter(m_openName.data(), &handle, &defaults), E_DM_FAIL,
               L"OpenPrinter for '%s' failed with err = %d", m_openName, ::GetLastError());
    m_transceiveHandle = handle;
    return S_OK;
}

HANDLE CPortData::GetTransceiveHandle() const
{
    return m_transceiveHandle;
}

void CPortData::ClosePrinter()
{
    if (m_transceiveHandle && !g_pSpoolerApi->ClosePrinter(std::exchange(m_transceiveHandle, nullptr)))
        XV_LOG_ERROR(L"ClosePrinter for '%s' failed with err = %d", m_openName, ::GetLastError());
}

BYTE* CPortData::GetData()
{
    return DataOf(m_block, m_portName);
}

DWORD CPortData::GetDataSize() const
{
    return SizeOf(m_block, m_portName);
}

ci_wstring CPortData::GetPortName() const
{
    return m_portName;
}

CPortNameData::CPortNameData(PortMonitor monitor)
{
    if (monitor == PortMonitor::Discovery)
        m_block = Block{};
}

CPortNameData::~CPortNameData()
{
    Wipe(m_block);
}

HRESULT CPortNameData::SetPortName(const ci_wstring& portName)
{
    XV_LOG_FUNCTION();
    m_portName = portName;
    XV_RETURN(!m_block || FillField(m_block->portName, portName) ? S_OK : E_DM_INVALIDARG);
}

BYTE* CPortNameData::GetData()
{
    return DataOf(m_block, m_portName);
}

DWORD CPortNameData::GetDataSize() const
{
    return SizeOf(m_block, m_portName);
}

} // namespace XVDeviceManager
