#include "winapi/Win32Exception.h"

#include "winapi/Handles.h"

#include <gtest/gtest.h>

#include <thread>

using namespace XVUtils;

namespace {

int* volatile g_badPointer = reinterpret_cast<int*>(0x10);
int g_handledByHost = 0;

LONG CALLBACK HostHandler(EXCEPTION_POINTERS*)
{
    ++g_handledByHost;
    return EXCEPTION_CONTINUE_EXECUTION;
}

TEST(RunTranslated, TurnsABadAccessIntoAnExceptionThatSaysWhere)
{
    for (const bool write : {false, true}) {
        try {
            RunTranslated([write] {
                volatile int* address = g_badPointer;
                if (write)
                    *address = 1;
                else
                    std::ignore = int{*address};
            });
            ADD_FAILURE() << "no exception";
        } catch (const CAccessViolation& violation) {
            EXPECT_EQ(write, violation.IsWrite());
            EXPECT_EQ(g_badPointer, violation.GetBadAddress());
            EXPECT_STREQ(L"Access violation", violation.GetDescription());
            EXPECT_TRUE(CWin32Exception::IsAnyAlive());
        }
        EXPECT_FALSE(CWin32Exception::IsAnyAlive());
    }
}

TEST(RunTranslated, NamesADivisionByZero)
{
    volatile int zero = 0;
    try {
        RunTranslated([&] { zero = 7 / zero; });
        ADD_FAILURE() << "no exception";
    } catch (const CWin32Exception& exception) {
        EXPECT_STREQ(L"Division by zero", exception.GetDescription());
    }
}

TEST(RunTranslated, LeavesTheExceptionsOfOtherThreadsAndLaterTimesToTheHost)
{
    const XVWinApi::TUniqueResource<void*, ::RemoveVectoredExceptionHandler> host(
        ::AddVectoredExceptionHandler(FALSE, HostHandler));
    const auto fault = [] { ::RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr); };

    RunTranslated([&] { std::thread(fault).join(); });
    fault();
    EXPECT_EQ(2, g_handledByHost);
}

} // namespace
