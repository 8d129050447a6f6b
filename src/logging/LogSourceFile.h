#pragma once

#include <string>
#include <string_view>

namespace XVLogging {

// The static record of one source file. Its name, in lower case and without folders, is the key of its own settings.
class CLogSourceFile {
public:
    explicit CLogSourceFile(std::string_view path);
    virtual ~CLogSourceFile() = default;

    const std::wstring& GetName() const { return m_name; }

private:
    std::wstring m_name;
};

} // namespace XVLogging
