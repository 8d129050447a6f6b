#pragma once

#include "utils/CommonErrors.h"

#include <windows.h>

namespace XVIOStack {

// Results of a device connection.
inline constexpr auto IOError_Fail = static_cast<HRESULT>(0x83E8F4FF);
inline constexpr auto IOError_Timeout = static_cast<HRESULT>(0x83E8F4FE);
inline constexpr auto IOError_Cancelled = static_cast<HRESULT>(0x83E8F4FD);
inline constexpr auto IOError_ChannelBusy = static_cast<HRESULT>(0x83E8F4FC);
inline constexpr auto IOError_DeviceNotFound = static_cast<HRESULT>(0x83E8F4FB);

// Results of the HTTP client, which also gives the common Error_Cancelled and Error_DeviceNotInstalled.
inline constexpr auto Error_Fail = static_cast<HRESULT>(0x83E8F5FF);
inline constexpr auto Error_InvalidArg = static_cast<HRESULT>(0x83E8F5FE);
inline constexpr auto Error_Timeout = static_cast<HRESULT>(0x83E8F5FD);
inline constexpr auto Error_Open_Fail = static_cast<HRESULT>(0x83E8F5FC);
inline constexpr auto Error_Close_Fail = static_cast<HRESULT>(0x83E8F5FB);
inline constexpr auto Error_IO_Read_Fail = static_cast<HRESULT>(0x83E8F5FA);
inline constexpr auto Error_IO_Write_Fail = static_cast<HRESULT>(0x83E8F5F9);
inline constexpr auto Error_OutOfMemory = static_cast<HRESULT>(0x83E8F5F8);
inline constexpr auto Error_Redirect_NoLocation = static_cast<HRESULT>(0x83E8F5F7);
inline constexpr auto Error_Redirect_BadLocation = static_cast<HRESULT>(0x83E8F5F6);
inline constexpr auto Error_BufferFull = static_cast<HRESULT>(0x83E8F5F5);
inline constexpr auto Error_ChannelBusy = static_cast<HRESULT>(0x83E8F5F4);
inline constexpr auto Error_DeviceNotFound = static_cast<HRESULT>(0x83E8F5F3);

} // namespace XVIOStack
