#pragma once

#include <windows.h>

// The scan job's own failures. It also passes on those of the document access and of the transport.
namespace XVDeviceModel {

inline constexpr HRESULT E_SCAN_ADF_COVER_OPEN = static_cast<HRESULT>(0x83E8EBF3);
inline constexpr HRESULT E_SCAN_MOTOR_FAILURE = static_cast<HRESULT>(0x83E8EBF4);
inline constexpr HRESULT E_SCAN_CALIBRATION_FAILURE = static_cast<HRESULT>(0x83E8EBF5);
inline constexpr HRESULT E_SCAN_ADF_PICK_FAILURE = static_cast<HRESULT>(0x83E8EBF6);
inline constexpr HRESULT E_SCAN_ADF_JAM = static_cast<HRESULT>(0x83E8EBF7);
inline constexpr HRESULT E_SCAN_ADF_EMPTY = static_cast<HRESULT>(0x83E8EBF8); // also: the job has no further page
inline constexpr HRESULT E_SCAN_CALIBRATING = static_cast<HRESULT>(0x83E8EBF9);
inline constexpr HRESULT E_SCAN_INVALID_STATE = static_cast<HRESULT>(0x83E8EBFA);
inline constexpr HRESULT E_SCAN_CANCELLED_HOST = static_cast<HRESULT>(0x83E8EBFB);
inline constexpr HRESULT E_SCAN_CANCELLED = static_cast<HRESULT>(0x83E8EBFC); // at the device
inline constexpr HRESULT E_SCAN_UNKNOWN = static_cast<HRESULT>(0x83E8EBFD);
inline constexpr HRESULT E_SCAN_JOB_CONFLICT = static_cast<HRESULT>(0x83E8EBFE);
inline constexpr HRESULT E_SCAN_BUSY = static_cast<HRESULT>(0x83E8EBFF);

} // namespace XVDeviceModel
