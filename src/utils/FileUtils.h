#pragma once

#include "winapi/Handles.h"

#include <windows.h>

#include <string>
#include <vector>

namespace XVUtils {

// Files and folders, with long paths, read-only attributes and short-lived conflicts taken care of.
class CFileUtils {
public:
    // Appends the full path of each file, not folder, that matches.
    static void GetFilesInDirectory(const std::wstring& folder, const std::wstring& pattern,
                                    std::vector<std::wstring>& files);

    static bool FileExists(const std::wstring& path);

    // Below the data directory, the next three fail for a path that is or leads through a link
    // (CPathUtils::FindLinkBelowDataDirectory).

    // Deletes the files below the folder, and with removeFolders the folders too, this one included. A junction or
    // symbolic link in the tree is removed itself and never followed.
    static bool DeleteDirectory(const std::wstring& folder, bool removeFolders);

    // A folder that exists already is a success.
    static bool CreateDirectoryW(const std::wstring& path);

    static bool DeleteFileW(const std::wstring& path);

    // CreateFile for a file that is to be written below the data directory, and that may be neither a link nor lie
    // behind one, nor have a second name (a hard link). A failure sets the thread's last error: ERROR_ACCESS_DENIED
    // for such a file, and CreateFile's own otherwise.
    static XVWinApi::UniqueFile OpenWithoutLinks(const std::wstring& path, DWORD access, DWORD sharing,
                                                 SECURITY_ATTRIBUTES* attributes, DWORD disposition);
};

} // namespace XVUtils
