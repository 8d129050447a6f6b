/*
 * Leaks an object in the child process of a death test and checks the error line written about it
 * at exit. A global holds the log capture until its destructor can copy that line to stderr, which
 * the test matches.
 */
#include "tests/support/LogCapture.h"
#include "utils/Disposable.h"
#include "winapi/StartupOrder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace XVUtils;

namespace {

struct IExample : virtual IDisposable {};
struct CExample : TDisposable<IExample> {};

// Outlives the set of live objects, and so can show the error lines that the set's destructor wrote.
struct ErrorsAtExit {
    ~ErrorsAtExit()
    {
        if (!capture)
            return;
        const std::wstring log = capture->Text();
        for (size_t at = 0; (at = log.find(L"(##) ", at)) != std::wstring::npos; ++at)
            std::fprintf(stderr, "%ls;", log.substr(at, log.find(L'\r', at) - at).c_str());
    }

    std::optional<TestSupport::CLogCapture> capture;
} g_errorsAtExit XV_BUILT_WITH(LogRecords);

[[noreturn]] void LeakOneObjectAndExit()
{
    g_errorsAtExit.capture.emplace();
    MakeDisposable<CExample>().reset();
    // AddRef raises the count of the released object to the 2 that the report must show. The
    // object before it was freed, and must not appear.
    MakeDisposable<CExample>().release()->AddRef();
    std::exit(0);
}

TEST(LeakReport, NamesEachObjectThatIsStillAliveAtUnload)
{
    EXPECT_EXIT(LeakOneObjectAndExit(), testing::ExitedWithCode(0),
                R"(^\(##\) <GetTypeName\(\): class identification disabled, refer to IDisposableImpl> )"
                R"(\(\w+\) remains in object set with ref count of 2;$)");
}

} // namespace
