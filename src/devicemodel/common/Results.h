#pragma once

#include "utils/CommonErrors.h"

#include <windows.h>

namespace XVDeviceModel {

// Another process holds the device.
inline constexpr auto Error_Busy = static_cast<HRESULT>(0x83E8FFFC);

// The service model and the access to documents.
inline constexpr auto E_SM_CONNECTIONFAILED = static_cast<HRESULT>(0x83E8E8D6);
inline constexpr auto E_SM_FACTORYFAILED = static_cast<HRESULT>(0x83E8E8E3);
inline constexpr auto E_SM_DATAADAPTORFAILED = static_cast<HRESULT>(0x83E8E8E4);
inline constexpr auto E_SM_HTTPCLIENTFAILED = static_cast<HRESULT>(0x83E8E8E6);
inline constexpr auto E_SM_FACTORYINITFAILED = static_cast<HRESULT>(0x83E8E8E7);
inline constexpr auto E_SM_RESOURCENOTREGISTERED = static_cast<HRESULT>(0x83E8E8E8);
inline constexpr auto E_SM_FACTORYNOTREGISTERED = static_cast<HRESULT>(0x83E8E8E9);
inline constexpr auto E_SM_INFORMATIONNOTSUPPLIED = static_cast<HRESULT>(0x83E8E8EA);
inline constexpr auto E_SM_DOCUMENTCACHEFAILED = static_cast<HRESULT>(0x83E8E8EB);
inline constexpr auto E_SM_FILECACHEFAILED = static_cast<HRESULT>(0x83E8E8EC);
inline constexpr auto E_SM_DEVICENOTINSTALLED = static_cast<HRESULT>(0x83E8E8F8);
inline constexpr auto E_SM_NOTINITIALIZED = static_cast<HRESULT>(0x83E8E8F9);
inline constexpr auto E_SM_DEVICENOTFOUND = static_cast<HRESULT>(0x83E8E8FA);
inline constexpr auto E_SM_SERVICECREATEFAILED = static_cast<HRESULT>(0x83E8E8FB);
inline constexpr auto E_SM_FUNCTIONNOTSUPPORTED = static_cast<HRESULT>(0x83E8E8FC);
inline constexpr auto E_SM_SERVICETYPEUNKNOWN = static_cast<HRESULT>(0x83E8E8FD);

// The caches, the document factories and the events and jobs helpers.
inline constexpr auto E_KCM_WAIT_FOR_EVENT_LOST_CONNECTION = static_cast<HRESULT>(0x83E8EED5);
inline constexpr auto E_KCM_WAIT_FOR_EVENT_TIMEOUT = static_cast<HRESULT>(0x83E8EED6);
inline constexpr auto E_KCM_NOT_SUBSCRIBED = static_cast<HRESULT>(0x83E8EED7);
inline constexpr auto E_KCM_EVENT_NOT_FOUND = static_cast<HRESULT>(0x83E8EED8);
inline constexpr auto E_KCM_CACHE_ENTRY_NOT_FOUND = static_cast<HRESULT>(0x83E8EEDA);
inline constexpr auto E_KCM_ROOT_ELEMENT_NOT_EXPECTED = static_cast<HRESULT>(0x83E8EEDB);
inline constexpr auto E_KCM_SERIALIZE_FAILED = static_cast<HRESULT>(0x83E8EEE4);
inline constexpr auto E_KCM_HTTP_BAD_REQUEST = static_cast<HRESULT>(0x83E8EEEB);
inline constexpr auto E_KCM_HTTP_NOT_MODIFIED = static_cast<HRESULT>(0x83E8EEEC);
inline constexpr auto E_KCM_HTTP_NO_CONTENT = static_cast<HRESULT>(0x83E8EEED);
inline constexpr auto E_KCM_NULL_DOCUMENT = static_cast<HRESULT>(0x83E8EEFC);
inline constexpr auto E_KCM_UNEXPECTED_ROOT = static_cast<HRESULT>(0x83E8EEFE);
inline constexpr auto E_KCM_DESERIALIZE_FAILED = static_cast<HRESULT>(0x83E8EEFF);

} // namespace XVDeviceModel
