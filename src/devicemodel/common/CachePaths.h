#pragma once

#include <string_view>

namespace XVDeviceModel {

// The device chooses the texts from which the file cache makes its paths. Both slashes count as separators.

// Whether a model name or serial number names a folder below the one that it is appended to.
bool IsSafeDeviceId(std::wstring_view id);

// Whether a serial number names the device's folder of the cache: a safe id whose every part Windows keeps as the name
// of a folder as it is, with no character that a file name may not hold.
bool IsUsableAsFolderName(std::wstring_view id);

// Whether a URI names an ordinary file below the cache folder.
bool IsStorableUri(std::wstring_view uri);

// Appended to a cache file's name while it is being written. No storable URI ends like that.
inline constexpr wchar_t kUnfinishedFileSuffix[] = L"#new";

} // namespace XVDeviceModel
