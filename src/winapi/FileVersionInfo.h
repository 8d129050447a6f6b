#pragma once

#include <windows.h>

#include <span>
#include <vector>

namespace XVUtils {

// The texts of a version resource. Each is null when it is absent, and lives as long as the object.
class AFileVersionInfo {
public:
    virtual ~AFileVersionInfo() = default;

    virtual const wchar_t* GetValue(const wchar_t* name) const = 0;
    virtual const wchar_t* GetCompanyName() const = 0;
    virtual const wchar_t* GetFileDescription() const = 0;
    virtual const wchar_t* GetFileVersion() const = 0;
    virtual const wchar_t* GetProductName() const = 0;
    virtual const wchar_t* GetProductVersion() const = 0;
};

class CFileVersionInfo : public AFileVersionInfo {
public:
    // The path may be null.
    explicit CFileVersionInfo(const wchar_t* path);
    CFileVersionInfo(const CFileVersionInfo&) = delete;
    CFileVersionInfo& operator=(const CFileVersionInfo&) = delete;

    // From the last translation that has the value.
    const wchar_t* GetValue(const wchar_t* name) const override;
    const wchar_t* GetCompanyName() const override { return GetValue(L"CompanyName"); }
    const wchar_t* GetFileDescription() const override { return GetValue(L"FileDescription"); }
    const wchar_t* GetFileVersion() const override { return GetValue(L"FileVersion"); }
    const wchar_t* GetProductName() const override { return GetValue(L"ProductName"); }
    const wchar_t* GetProductVersion() const override { return GetValue(L"ProductVersion"); }

    const VS_FIXEDFILEINFO* GetFixedInfo() const { return m_fixedInfo; }

private:
    struct Translation {
        WORD language;
        WORD codePage;
    };

    void* Query(const wchar_t* block, UINT& length) const;

    std::vector<BYTE> m_resource;
    std::span<const Translation> m_translations;
    const VS_FIXEDFILEINFO* m_fixedInfo = nullptr;
};

} // namespace XVUtils
