#include "utils/WholeFile.h"

#include "winapi/Handles.h"
#include "winapi/KernelApi.h"

#include <new>

namespace XVUtils {

using XVWinApi::g_pKernelApi;

HRESULT ReadWholeFile(const std::wstring& path, std::string& bytes)
{
    const XVWinApi::UniqueFile file(g_pKernelApi->CreateFile(path.c_str(), GENERIC_READ,
                                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !g_pKernelApi->GetFileSizeEx(file.get(), &size))
        return HRESULT_FROM_WIN32(::GetLastError());
    if (size.HighPart != 0 || size.LowPart > bytes.max_size())
        throw std::bad_alloc();

    bytes.resize(size.LowPart);
    DWORD read = 0;
    if (!::ReadFile(file.get(), bytes.data(), size.LowPart, &read, nullptr))
        return HRESULT_FROM_WIN32(::GetLastError());
    bytes.resize(read);
    return S_OK;
}

std::string ReadWholeFileOrEmpty(const std::wstring& path)
{
    std::string bytes;
    return SUCCEEDED(ReadWholeFile(path, bytes)) ? bytes : std::string();
}

} // namespace XVUtils
