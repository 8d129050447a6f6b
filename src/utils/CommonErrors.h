#pragma once

#include <windows.h>

// Outcomes that every library may report.
constexpr HRESULT Error_Cancelled = static_cast<HRESULT>(0x83E8FFFE);
constexpr HRESULT Error_DeviceNotInstalled = static_cast<HRESULT>(0x83E8FFF4);
