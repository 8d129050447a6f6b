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

    // Every user of the computer may write below the data directory, so a folder or file there may have been put in
    // place as a junction, symbolic link or mount point, to lead a write of ours elsewhere. This gives the first path
    // from just below `top` down to `path` that is one, or whose attributes cannot be read although it is there; empty
    // when there is none, and for a path that does not lie below `top`. What lies above is not looked at.
    static std::wstring FindLinkBelow(const std::wstring& top, const std::wstring& path);

    // The same below the data directory that GetCorvaxDataDirectory gave, and a path found is logged. Whatever lies
    // below that directory has been built from it, so none is looked at before it is known.
    static std::wstring FindLinkBelowDataDirectory(const std::wstring& path);

    // Whether Windows takes a file name for a device in every folder, so that nothing written under it reaches a file.
    static bool IsDeviceName(std::wstring_view name);

    // Fails below the data directory for a path that is or leads through a link.
    static HRESULT CreatePathHierarchy(const std::wstring& path, SECURITY_ATTRIBUTES* attributes = nullptr);
    static bool DirectoryExists(const std::wstring& path);
};

} // namespace XVUtils
