#include "utils/FileUtils.h"

#include "logging/Log.h"
#include "utils/PathUtils.h"
#include "winapi/Handles.h"
#include "winapi/KernelApi.h"

namespace XVUtils {

XV_LOG_SOURCE_FILE(Utils);

namespace {

using XVWinApi::g_pKernelApi;

// A path that may be longer than MAX_PATH. Windows takes a prefixed path literally, so it is made absolute first.
std::wstring LongPath(const std::wstring& path)
{
    constexpr DWORD kLongestPath = 32000;
    std::wstring full(kLongestPath, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), kLongestPath, full.data(), nullptr);
    full = length > 0 && length < kLongestPath ? full.substr(0, length) : path;
    return full.starts_with(L"\\\\") ? full : L"\\\\?\\" + full;
}

// True when visit accepted every match and the search came to its end.
template <typename Visit>
bool ForEachMatch(const std::wstring& pattern, Visit visit)
{
    WIN32_FIND_DATAW entry;
    const XVWinApi::UniqueFileSearch search(g_pKernelApi->FindFirstFile(pattern.c_str(), &entry));
    if (!search)
        return false;
    do {
        if (!visit(entry))
            return false;
    } while (g_pKernelApi->FindNextFile(search.get(), &entry));
    return ::GetLastError() == ERROR_NO_MORE_FILES;
}

// A folder stays busy for a moment after its files were deleted, while a virus scanner or the indexer looks at them.
bool RemoveFolder(const std::wstring& folder)
{
    constexpr int kAttempts = 4;
    constexpr DWORD kPauseMs = 500;
    for (int attempt = 1; !::RemoveDirectoryW(folder.c_str()); ++attempt) {
        if (attempt == kAttempts)
            return false;
        g_pKernelApi->Sleep(kPauseMs);
    }
    return true;
}

// Links found in the tree are removed themselves, never followed.
bool DeleteTree(const std::wstring& folder, bool removeFolders)
{
    // A folder whose attributes cannot be read might be a link.
    const DWORD attributes = g_pKernelApi->GetFileAttributes(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return RemoveFolder(folder);

    const bool emptied = ForEachMatch(CPathUtils::Combine(folder, L"*"), [&](const WIN32_FIND_DATAW& entry) {
        const std::wstring_view name = entry.cFileName;
        if (name == L"." || name == L"..")
            return true;
        const std::wstring path = CPathUtils::Combine(folder, name);
        return entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? DeleteTree(path, removeFolders)
                                                                 : CFileUtils::DeleteFileW(path);
    });
    return emptied && (!removeFolders || RemoveFolder(folder));
}

} // namespace

void CFileUtils::GetFilesInDirectory(const std::wstring& folder, const std::wstring& pattern,
                                     std::vector<std::wstring>& files)
{
    XV_LOG_FUNCTION();
    if (folder.empty())
        return;
    ForEachMatch(CPathUtils::Combine(folder, pattern), [&](const WIN32_FIND_DATAW& entry) {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back(CPathUtils::Combine(folder, entry.cFileName));
        return true;
    });
}

bool CFileUtils::FileExists(const std::wstring& path)
try {
    XV_LOG_FUNCTION();
    const DWORD attributes = g_pKernelApi->GetFileAttributes(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
} catch (const std::bad_alloc&) {
    return false;
}

bool CFileUtils::DeleteDirectory(const std::wstring& folder, bool removeFolders)
{
    XV_LOG_FUNCTION();
    return !folder.empty() && CPathUtils::FindLinkBelowDataDirectory(folder).empty() &&
           DeleteTree(folder, removeFolders);
}

bool CFileUtils::CreateDirectoryW(const std::wstring& path)
{
    XV_LOG_FUNCTION();
    constexpr int kAttempts = 2;
    constexpr DWORD kPauseMs = 250;
    const int length = static_cast<int>(path.size());
    const std::wstring longPath = LongPath(path);
    if (!CPathUtils::FindLinkBelowDataDirectory(path).empty())
        return false;

    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (g_pKernelApi->CreateDirectory(longPath.c_str(), nullptr))
            return true;
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS && !FileExists(path)) {
            ::SetLastError(ERROR_SUCCESS);
            return true;
        }
        if (error != ERROR_ACCESS_DENIED) {
            XV_LOG_ERROR(L"::CreateDirectory(%s, len=%d), error=%d", path, length, error);
            return false;
        }
        XV_LOG_ERROR(L"::CreateDirectory(%s, len=%d), error=%d. Sleeping ...", path, length, error);
        g_pKernelApi->Sleep(kPauseMs);
    }
    return false;
}

bool CFileUtils::DeleteFileW(const std::wstring& path)
{
    XV_LOG_FUNCTION();
    if (!CPathUtils::FindLinkBelowDataDirectory(path).empty())
        return false;
    const DWORD attributes = g_pKernelApi->GetFileAttributes(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // A link put in its place since the check: clearing its read-only attribute would change the file behind it.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        XV_LOG_ERROR(L"%s has become a link, and is not deleted", path);
        return false;
    }

    const DWORD writable = attributes & ~FILE_ATTRIBUTE_READONLY;
    if (writable != attributes && !g_pKernelApi->SetFileAttributes(path.c_str(), writable)) {
        XV_LOG_ERROR(L"::SetFileAttributes(%s, 0x%X), error=%d", path, writable, ::GetLastError());
        return false;
    }
    if (!g_pKernelApi->DeleteFile(path.c_str())) {
        XV_LOG_ERROR(L"::DeleteFile(%s), error=%d", path, ::GetLastError());
        return false;
    }
    return true;
}

XVWinApi::UniqueFile CFileUtils::OpenWithoutLinks(const std::wstring& path, DWORD access, DWORD sharing,
                                                  SECURITY_ATTRIBUTES* attributes, DWORD disposition)
{
    XV_LOG_FUNCTION();
    if (!CPathUtils::FindLinkBelowDataDirectory(path).empty()) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }

    // A link put in the file's place meanwhile is opened as itself, and is then no ordinary file. A file with a second
    // name may be another user's file under a name of ours.
    XVWinApi::UniqueFile file(g_pKernelApi->CreateFile(path.c_str(), access, sharing, attributes, disposition,
                                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (file && (!::GetFileInformationByHandle(file.get(), &information) ||
                 (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
                 information.nNumberOfLinks > 1)) {
        XV_LOG_ERROR(L"%s is no ordinary file of one name, and is not written", path);
        file.reset();
        ::SetLastError(ERROR_ACCESS_DENIED);
    }
    return file;
}

} // namespace XVUtils
