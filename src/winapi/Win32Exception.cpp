#include "winapi/Win32Exception.h"

#include "winapi/Handles.h"
#include "winapi/StartupOrder.h"

#include <atomic>

namespace XVUtils {
namespace {

std::atomic<long> g_liveExceptions = 0;

// GCC has no structured exception handling. In its place a vectored handler looks for the faulting thread's innermost
// guard and lets the thread go on in a function that jumps back to it.
struct Guard {
    void* jumpBuffer[5];
    EXCEPTION_RECORD fault;
};

class CThreadGuards {
public:
    ~CThreadGuards() { ::TlsFree(m_slot); }

    Guard* Current() const { return static_cast<Guard*>(::TlsGetValue(m_slot)); }
    void SetCurrent(Guard* guard) const { ::TlsSetValue(m_slot, guard); }

private:
    const DWORD m_slot = ::TlsAlloc();
};

const CThreadGuards g_guards XV_BUILT_WITH(Wrappers){};

[[noreturn]] void JumpToGuard()
{
    __builtin_longjmp(g_guards.Current()->jumpBuffer, 1);
}

bool IsFault(DWORD code)
{
    constexpr DWORD kSeverityAndCustomerBits = 0xE0000000;
    return (code & kSeverityAndCustomerBits) == ERROR_SEVERITY_ERROR;
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers)
{
    // Reading a thread's slot clears its last error, and the exception may be none of our business.
    const DWORD lastError = ::GetLastError();
    Guard* guard = g_guards.Current();
    ::SetLastError(lastError);
    if (!guard || !IsFault(pointers->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;

    guard->fault = *pointers->ExceptionRecord;
#ifdef _WIN64
    auto& instruction = pointers->ContextRecord->Rip;
    auto& stack = pointers->ContextRecord->Rsp;
#else
    auto& instruction = pointers->ContextRecord->Eip;
    auto& stack = pointers->ContextRecord->Esp;
#endif
    // The stack as a call would leave it.
    constexpr uintptr_t kAlignment = 16;
    stack = (stack & ~(kAlignment - 1)) - sizeof(void*);
    instruction = reinterpret_cast<uintptr_t>(&JumpToGuard);
    return EXCEPTION_CONTINUE_EXECUTION;
}

// GCC takes the fixed offset of the thread's block for an access near null.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
[[gnu::noinline]] NT_TIB* ThreadBlock()
{
    return reinterpret_cast<NT_TIB*>(::NtCurrentTeb());
}
#pragma GCC diagnostic pop

// False when work faulted.
[[gnu::noinline]] bool RunUnder(Guard& guard, void (*work)(void*), void* context)
{
    if (__builtin_setjmp(guard.jumpBuffer))
        return false;
    work(context);
    return true;
}

} // namespace

CWin32Exception::CWin32Exception(const EXCEPTION_RECORD& record)
    : m_address(record.ExceptionAddress), m_code(record.ExceptionCode)
{
    ++g_liveExceptions;
}

CWin32Exception::CWin32Exception(const CWin32Exception& other)
    : std::exception(other), m_address(other.m_address), m_code(other.m_code)
{
    ++g_liveExceptions;
}

CWin32Exception::~CWin32Exception()
{
    --g_liveExceptions;
}

const wchar_t* CWin32Exception::GetDescription() const
{
    switch (m_code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return L"Access violation";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return L"Division by zero";
    default:
        return L"Win32 exception";
    }
}

bool CWin32Exception::IsAnyAlive()
{
    return g_liveExceptions > 0;
}

CAccessViolation::CAccessViolation(const EXCEPTION_RECORD& record)
    : CWin32Exception(record), m_isWrite(record.ExceptionInformation[0] == EXCEPTION_WRITE_FAULT),
      m_badAddress(reinterpret_cast<const void*>(record.ExceptionInformation[1]))
{}

void Win32ExceptionTranslator(unsigned code, EXCEPTION_POINTERS* pointers)
{
    if (code == EXCEPTION_ACCESS_VIOLATION)
        throw CAccessViolation(*pointers->ExceptionRecord);
    throw CWin32Exception(*pointers->ExceptionRecord);
}

void RunTranslated(void (*work)(void*), void* context)
{
    const XVWinApi::TUniqueResource<void*, ::RemoveVectoredExceptionHandler> handler(
        ::AddVectoredExceptionHandler(TRUE, OnException));

    // At 32 bits the abandoned frames may have hung handlers of their own into this chain.
    NT_TIB* threadBlock = ThreadBlock();
    auto* handlerChain = threadBlock->ExceptionList;
    Guard* outer = g_guards.Current();

    Guard guard{};
    g_guards.SetCurrent(&guard);
    const bool completed = RunUnder(guard, work, context);
    g_guards.SetCurrent(outer);

    if (!completed) {
        threadBlock->ExceptionList = handlerChain;
        EXCEPTION_POINTERS pointers{&guard.fault, nullptr};
        Win32ExceptionTranslator(guard.fault.ExceptionCode, &pointers);
    }
}

} // namespace XVUtils
