#include "winapi/FileVersionInfo.h"

#include "winapi/Text.h"

namespace XVUtils {

CFileVersionInfo::CFileVersionInfo(const wchar_t* path)
{
    std::vector<BYTE> resource(path ? ::GetFileVersionInfoSizeW(path, nullptr) : 0);
    if (resource.empty() || !::GetFileVersionInfoW(path, 0, static_cast<DWORD>(resource.size()), resource.data()))
        return;
    m_resource = std::move(resource);

    UINT size = 0;
    if (const void* translations = Query(L"\\VarFileInfo\\Translation", size))
        m_translations = {static_cast<const Translation*>(translations), size / sizeof(Translation)};
    m_fixedInfo = static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\", size));
}

const wchar_t* CFileVersionInfo::GetValue(const wchar_t* name) const
{
    if (!name)
        return nullptr;
    const wchar_t* value = nullptr;
    for (const auto& [language, codePage] : m_translations) {
        UINT length = 0;
        if (const void* text =
                Query(XVWinApi::Format(L"\\StringFileInfo\\%04x%04x\\%s", language, codePage, name).c_str(), length))
            value = static_cast<const wchar_t*>(text);
    }
    return value;
}

void* CFileVersionInfo::Query(const wchar_t* block, UINT& length) const
{
    void* value = nullptr;
    return ::VerQueryValueW(m_resource.data(), block, &value, &length) ? value : nullptr;
}

} // namespace XVUtils
