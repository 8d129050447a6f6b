#pragma once

#include "logging/LogFlags.h"
#include "winapi/Text.h"

#include <cstdint>
#include <string>

namespace XVLogging {

class CLogModule;
class CLogSourceFile;

// Writes the entry line of an operation at once, and its exit line and any result code when it goes out of scope.
// It belongs to the thread that made it. Nothing here throws or changes the thread's last error. The module and the
// source file may be null; the name must outlive the object.
class CLogFunction {
public:
    CLogFunction(CLogModule* module, const CLogSourceFile* sourceFile, const wchar_t* qualifiedName, unsigned line,
                 HRESULT initialResult, bool unhandledException, const wchar_t* entryFormat = nullptr, ...);
    CLogFunction(const CLogFunction&) = delete;
    CLogFunction& operator=(const CLogFunction&) = delete;
    virtual ~CLogFunction();

    void Log(DWORD flags, unsigned line, const wchar_t* format, ...);

    // An incomplete text waits for the call that completes its line.
    void LogText(DWORD flags, unsigned line, const wchar_t* text, bool complete);

    static void LogReturn(CLogFunction* function, bool value);

    HRESULT Return(HRESULT hr) { return result = hr; }

    // Reported after the exit line unless it is 0.
    HRESULT result = S_OK;

private:
    friend class CLogModule;
    friend struct FileLog;

    // The context of a single line, without entry and exit lines.
    CLogFunction(CLogModule* module, const CLogSourceFile* sourceFile);

    void LogList(DWORD flags, unsigned line, const wchar_t* format, va_list arguments);
    const std::wstring& GetClass();
    const std::wstring& GetShortName();
    void SplitName();

    CLogModule* const m_module;
    const CLogSourceFile* const m_sourceFile;
    const wchar_t* const m_qualifiedName = nullptr;
    const bool m_unhandledException = false;
    const int64_t m_startTime = 0;
    unsigned m_line = 0;
    std::wstring m_pendingText;
    bool m_nameSplit = false;
    std::wstring m_className;
    std::wstring m_shortName;
};

// Also reports the operation's value, just before the exit line.
template <typename T>
class CLogFunctionT : public CLogFunction {
public:
    using Reporter = void (*)(CLogFunction*, T);

    template <typename... Arguments>
    explicit CLogFunctionT(Reporter reporter, Arguments... arguments) : CLogFunction(arguments...), m_reporter(reporter)
    {}
    ~CLogFunctionT() override { m_reporter(this, value); }

    T Return(T returned) { return value = returned; }

    T value{};

private:
    const Reporter m_reporter;
};

// Stands in for the log object in the steps of a file that have none of their own.
struct FileLog {
    void Log(DWORD flags, unsigned line, const wchar_t* format, ...) const;
    // For a line whose arguments are costly to make.
    bool IsEnabled(DWORD flags) const;
    static HRESULT Return(HRESULT hr) { return hr; }

    CLogModule* module;
    const CLogSourceFile* sourceFile;
};

// The following let the macros take strings as arguments.

template <typename Logger, typename... Arguments>
void Write(Logger& logger, DWORD flags, unsigned line, const wchar_t* format, const Arguments&... arguments)
{
    logger.Log(flags, line, format, XVWinApi::FormatArgument(arguments)...);
}

template <typename... Arguments>
CLogFunction Enter(const FileLog& file, const wchar_t* name, unsigned line, const Arguments&... entry)
{
    return CLogFunction(file.module, file.sourceFile, name, line, S_OK, false, XVWinApi::FormatArgument(entry)...);
}

template <typename... Arguments>
CLogFunctionT<bool> EnterPredicate(const FileLog& file, const wchar_t* name, unsigned line, const Arguments&... entry)
{
    return CLogFunctionT<bool>(CLogFunction::LogReturn, file.module, file.sourceFile, name, line, S_OK, false,
                               XVWinApi::FormatArgument(entry)...);
}

} // namespace XVLogging
