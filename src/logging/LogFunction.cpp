#include "logging/LogFunction.h"

#include "logging/LogModule.h"
#include "logging/Platform.h"

namespace XVLogging {

CLogFunction::CLogFunction(CLogModule* module, const CLogSourceFile* sourceFile, const wchar_t* qualifiedName,
                           unsigned line, HRESULT initialResult, bool unhandledException, const wchar_t* entryFormat,
                           ...)
    : result(initialResult), m_module(module), m_sourceFile(sourceFile), m_qualifiedName(qualifiedName),
      m_unhandledException(unhandledException), m_startTime(NowMicroseconds()), m_line(line)
{
    if (!m_module)
        return;
    va_list arguments;
    va_start(arguments, entryFormat);
    m_module->LogEntry(*this, entryFormat, arguments);
    va_end(arguments);
}

CLogFunction::CLogFunction(CLogModule* module, const CLogSourceFile* sourceFile)
    : m_module(module), m_sourceFile(sourceFile)
{}

CLogFunction::~CLogFunction()
{
    m_line = 0;
    if (m_module && m_qualifiedName)
        m_module->LogExit(*this);
}

void CLogFunction::Log(DWORD flags, unsigned line, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogList(flags, line, format, arguments);
    va_end(arguments);
}

void CLogFunction::LogList(DWORD flags, unsigned line, const wchar_t* format, va_list arguments)
{
    m_line = line;
    if (m_module)
        m_module->LogFormatted(this, flags, format, arguments);
}

void CLogFunction::LogText(DWORD flags, unsigned line, const wchar_t* text, bool complete)
{
    m_line = line;
    if (m_module)
        m_module->Log(this, flags, text, complete);
}

void CLogFunction::LogReturn(CLogFunction* function, bool value)
{
    if (!function)
        return;
    function->Log(LOGF_RETURN, 0, L"Return: %s", value ? L"TRUE" : L"FALSE");
    function->result = value ? S_OK : S_FALSE;
}

const std::wstring& CLogFunction::GetClass()
{
    SplitName();
    return m_className;
}

const std::wstring& CLogFunction::GetShortName()
{
    SplitName();
    return m_shortName;
}

void CLogFunction::SplitName()
{
    constexpr size_t kLongestName = 255;
    constexpr std::wstring_view kScope = L"::";
    if (std::exchange(m_nameSplit, true) || !m_qualifiedName)
        return;

    std::wstring name;
    int depth = 0;
    for (const wchar_t* c = m_qualifiedName; *c && name.size() < kLongestName; ++c) {
        if (*c == L'<')
            ++depth;
        else if (*c == L'>' && depth > 0)
            --depth;
        else if (depth == 0)
            name += *c;
    }
    if (name.starts_with(kScope))
        name.erase(0, kScope.size());

    if (const size_t last = name.rfind(kScope); last != std::wstring::npos) {
        const size_t before = std::wstring_view(name).substr(0, last).rfind(kScope);
        const size_t start = before == std::wstring::npos ? 0 : before + kScope.size();
        m_className = name.substr(start, last - start);
        name.erase(0, start);
    }
    m_shortName = name.empty() ? m_qualifiedName : name;
}

bool FileLog::IsEnabled(DWORD flags) const
{
    const CLogFunction context(module, sourceFile);
    return module && module->IsEnabled(&context, flags);
}

void FileLog::Log(DWORD flags, unsigned line, const wchar_t* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    CLogFunction(module, sourceFile).LogList(flags, line, format, arguments);
    va_end(arguments);
}

} // namespace XVLogging
