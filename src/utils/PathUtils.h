#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace XVUtils {

// Paths are separated by backslashes; a forward slash is an ordinary character.
class CPathUtils {
public:
    static constexpr HRESULT kErrorEmptyPath = static_cast<HRESULT>(0x8004FFFF);

    // Joins two parts, dropping one backslash on each side of the seam. The output may be one of the inputs.
    static void Combine(std::wstring_view first, std::wstring_view second, std::wstring& output,
                        bool trailingSeparator = false);
    [[nodiscard]] static std::wstring Combine(std::wstring_view first, std::wstring_view second);

    // The folder part; a root keeps its backslash.
    static std::wstring StripFilename(std::wstring_view path);
    static std::wstring GetFilename(std::wstring_view path);
    static std::wstring ConvertToBackslashes(std::wstring_view path);

    // The folder of a module, of the host's executable for null.
    static std::wstring GetPathOfExecutable(HMODULE module = nullptr);

    // The product's data folder, created when it is missing.
    static std::wstring GetCorvaxDataDirectory();

    // Whether Windows takes a file name for a device in every folder, so that nothing written under it reaches a file.
    static bool IsDeviceName(std::wstring_view name);

    static HRESULT CreatePathHierarchy(const std::wstring& path, SECURITY_ATTRIBUTES* attributes = nullptr);
    static bool DirectoryExists(const std::wstring& path);
};

} // namespace XVUtils
