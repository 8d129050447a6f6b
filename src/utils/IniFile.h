#pragma once

#include "utils/CiString.h"

#include <string>

namespace XVUtils {

// One Windows profile file. Every call goes to the file; a read is false for an absent key and for an empty value.
class IIniFile {
public:
    virtual ~IIniFile() = default;

    virtual bool SetFilePath(const std::wstring& path) = 0;
    virtual std::wstring GetFilePath() const = 0;

    virtual bool GetString(const std::string& section, const std::string& key, std::string& value) const = 0;
    virtual bool GetString(const std::wstring& section, const std::wstring& key, std::wstring& value) const = 0;
    virtual bool WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual bool WriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value) = 0;

    // Unlike the other two string reads, this one leaves the value alone when it is false.
    virtual bool GetString(const std::wstring& section, const std::wstring& key, ci_wstring& value) const = 0;
    virtual bool WriteString(const std::wstring& section, const std::wstring& key, const ci_wstring& value) = 0;

    virtual bool GetInt(const std::wstring& section, const std::wstring& key, int& value) const = 0;
    virtual bool WriteInt(const std::wstring& section, const std::wstring& key, int value) = 0;
    virtual bool GetBool(const std::wstring& section, const std::wstring& key, bool& value) const = 0;
    virtual bool WriteBool(const std::wstring& section, const std::wstring& key, bool value) = 0;
    virtual bool DeleteKey(const std::wstring& section, const std::wstring& key) = 0;
};

class CIniFile : public IIniFile {
public:
    bool SetFilePath(const std::wstring& path) override;
    std::wstring GetFilePath() const override { return m_path; }

    bool GetString(const std::string& section, const std::string& key, std::string& value) const override;
    bool GetString(const std::wstring& section, const std::wstring& key, std::wstring& value) const override;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    bool WriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value) override;
    bool GetString(const std::wstring& section, const std::wstring& key, ci_wstring& value) const override;
    bool WriteString(const std::wstring& section, const std::wstring& key, const ci_wstring& value) override;
    bool GetInt(const std::wstring& section, const std::wstring& key, int& value) const override;
    bool WriteInt(const std::wstring& section, const std::wstring& key, int value) override;
    bool GetBool(const std::wstring& section, const std::wstring& key, bool& value) const override;
    bool WriteBool(const std::wstring& section, const std::wstring& key, bool value) override;
    bool DeleteKey(const std::wstring& section, const std::wstring& key) override;

private:
    std::string GetNarrowPath() const;

    std::wstring m_path;
};

} // namespace XVUtils
