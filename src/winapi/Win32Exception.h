#pragma once

#include <windows.h>

#include <exception>

namespace XVUtils {

// A structured exception of Windows as a C++ exception.
class CWin32Exception : public std::exception {
public:
    explicit CWin32Exception(const EXCEPTION_RECORD& record);
    CWin32Exception(const CWin32Exception& other);
    CWin32Exception& operator=(const CWin32Exception&) = default;
    ~CWin32Exception() override;

    const char* what() const noexcept override { return "Win32 exception"; }
    virtual const wchar_t* GetDescription() const;
    const void* GetAddress() const { return m_address; }
    DWORD GetCode() const { return m_code; }

    // Whether such an exception is on its way in any thread.
    static bool IsAnyAlive();

private:
    const void* m_address;
    DWORD m_code;
};

class CAccessViolation : public CWin32Exception {
public:
    explicit CAccessViolation(const EXCEPTION_RECORD& record);

    bool IsWrite() const { return m_isWrite; }
    const void* GetBadAddress() const { return m_badAddress; }

private:
    bool m_isWrite;
    const void* m_badAddress;
};

[[noreturn]] void Win32ExceptionTranslator(unsigned code, EXCEPTION_POINTERS* pointers);

// Runs work, and throws the translator's exception if this thread faults in it. Faults elsewhere stay the host's own.
// The fault abandons work's frames without running destructors, so keep work to plain C calls that do not throw.
void RunTranslated(void (*work)(void*), void* context);

template <typename Work>
void RunTranslated(Work work)
{
    RunTranslated([](void* context) { (*static_cast<Work*>(context))(); }, &work);
}

} // namespace XVUtils
