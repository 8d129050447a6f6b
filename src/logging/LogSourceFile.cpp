#include "logging/LogSourceFile.h"

#include "winapi/Text.h"

namespace XVLogging {

CLogSourceFile::CLogSourceFile(std::string_view path)
{
    const size_t separator = path.find_last_of("\\/");
    if (separator != std::string_view::npos && separator > 0)
        path.remove_prefix(separator + 1);
    m_name = XVWinApi::ToLower(XVWinApi::Widen(path, CP_ACP));
}

} // namespace XVLogging
