/*
 * Checks the text of single log lines: how operation names are shortened, how depth, arguments,
 * results and prefixes are shown, and what happens with pending exceptions and bad pointers. Most
 * tests make a call object, whose constructor logs the entry and whose destructor logs the exit,
 * and then match the whole file. Output for a debugger is caught with an exception handler.
 */
#include "tests/logging/LogFixture.h"
#include "winapi/Win32Exception.h"

#include <thread>

using namespace XVLogging;

namespace {

using LogLine = LogFixture;

// What this process sends to a debugger, which arrives as an exception.
class CDebuggerOutput {
public:
    // The text is static because the handler gets no context pointer, so each new instance has to
    // clear what an earlier one collected.
    CDebuggerOutput() { text.clear(); }

    static inline std::string text;

private:
    static LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers)
    {
        const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
        // OutputDebugStringA raises this exception with the length in the first parameter and the
        // address of the text in the second.
        if (record.ExceptionCode == DBG_PRINTEXCEPTION_C)
            text += reinterpret_cast<const char*>(record.ExceptionInformation[1]);
        // The handler only listens; the exception goes on to whoever would have handled it.
        return EXCEPTION_CONTINUE_SEARCH;
    }

    XVWinApi::TUniqueResource<void*, ::RemoveVectoredExceptionHandler> m_handler{
        ::AddVectoredExceptionHandler(TRUE, OnException)};
};

// The pointer result and the pair parameter put extra names, a comma and angle brackets into the
// function's signature, all of which must be cut away.
template <typename T>
struct TSample {
    static const std::wstring* Name(std::pair<int, T>*)
    {
        static const std::wstring name = XV_QUALIFIED_NAME().data();
        return &name;
    }
};

TEST(QualifiedName, HoldsNeitherResultTypeNorParameters)
{
    EXPECT_EQ(L"{anonymous}::TSample<T>::Name", *TSample<long>::Name(nullptr));
}

TEST_F(LogLine, NamesAnOperationByItsClass)
{
    const std::wstring longName(300, L'x');
    // The last class and the method remain. Template arguments go as a whole, even with "::"
    // inside them, so A::TBase<B::C<D::E>, F>::Open becomes TBase::Open. A name without a class
    // stays bare, and 300 characters are cut to 255.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"XVUtils::CDisposable::AddRefImpl", L"CDisposable::AddRefImpl"},
        {L"::Plain", L"Plain"},
        {L"A::TBase<B::C<D::E>, F>::Open", L"TBase::Open"},
        {longName, longName.substr(0, 255)},
    };
    std::wstring expected;
    for (const auto& [name, shortName] : cases) {
        Call(name.c_str());
        expected += L"(->) " + shortName + L"\r\n(<-) " + shortName + L"\r\n";
    }
    EXPECT_EQ(expected, Text());
}

TEST_F(LogLine, IndentsByDepthAndReportsArgumentsAndResults)
{
    SetOptions(LOGOPT_INDENT);
    {
        CLogFunction outer(&m_module, nullptr, L"N::C::Outer", 1, S_OK, false, L"size=%I64d %s", 1LL << 40, L"wide");
        {
            const CLogFunctionT<bool> inner(CLogFunction::LogReturn, &m_module, nullptr, L"C::Inner", 2, S_OK, false);
        }
        // False leaves the line open, so the next call completes it. The prefix is that of the
        // completing call, as the (M3) from its 0x3000 shows.
        outer.LogText(LOGF_WARNING, 3, L"half ", false);
        outer.Log(LOGF_WARNING | 0x3000, 4, L"and %S", "half");
        // The system has no message for this value, so the expected text after the code is empty
        // and is followed by the lookup's own error, 0x13D (317, message not found).
        outer.result = static_cast<HRESULT>(0x83E8F4FF);
    }
    EXPECT_TRUE(Matches(Text(), LR"(\(->\) \(IP\) C::Outer, size=1099511627776 wide\r\n)"
                                LR"(\(->\)   C::Inner\r\n    Return: FALSE\r\n\(<-\)   C::Inner\r\n)"
                                LR"(\(\*\*\)   \[Err: 0x00000001\] \w.*\r\n)"
                                LR"(\(WN\) \(M3\)   half and half\r\n\(<-\) C::Outer\r\n)"
                                LR"(\(\*\*\) \[Err: 0x83E8F4FF\] , \[GLE: 0x0000013D\] \w.* \r\n)"));
}

TEST_F(LogLine, IndentsNeitherBelowTheMarginNorBeyondAFixedDepth)
{
    SetOptions(LOGOPT_INDENT);
    // With exit lines off the depth only grows and must stop at kDeepestIndent; with entry lines
    // off it only shrinks and must stop at 0. Each level is two spaces, and twice the deepest
    // indent in calls is enough to reach either end.
    const std::pair<DWORD, size_t> cases[] = {
        {kEveryLine & ~LOGF_EXIT, kDeepestIndent},
        {kEveryLine & ~LOGF_ENTRY, 0},
    };
    for (const auto& [categories, depth] : cases) {
        m_registry.Set(m_rootKey, L"LogCategories", categories);
        m_clock.Advance(kPastThePoll);
        for (size_t call = 0; call < 2 * kDeepestIndent; ++call)
            Call(L"F");
        Line(L"last");
        EXPECT_TRUE(Text().ends_with(L"(##) " + std::wstring(2 * depth, L' ') + L"last\r\n")) << Text();
    }
}

TEST_F(LogLine, PrefixHasEveryPieceInOrder)
{
    constexpr DWORD kAll = LOGOPT_DATE | LOGOPT_TIME | LOGOPT_COUNTER | LOGOPT_DELTA | LOGOPT_PID | LOGOPT_TID;
    // The duration appears on the exit line alone, where the line number is left blank. The
    // compact form further down runs date and time together into 14 digits.
    SetOptions(kAll | LOGOPT_DURATION);
    Call(L"F");
    SetOptions(LOGOPT_DATE | LOGOPT_TIME | LOGOPT_COUNTER | LOGOPT_COMPACT);
    m_clock.Advance(kPastThePoll);
    Line(L"compact");

    EXPECT_TRUE(Matches(
        Text(),
        LR"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \d{10} \(\d{6,} ms\) \[\d+\] \{tid: 0x[0-9A-F]{4}\} 0007: \(->\) F\r\n)"
        LR"(.*\}       \(<-\) F \(Dur: \d+ us\) \r\n\d{14}:\d{10} 0007: \(##\) compact\r\n)"));
}

TEST_F(LogLine, KeepsTheLastError)
{
    ::SetLastError(ERROR_ACCESS_DENIED);
    // Writing the log makes system calls that could change the thread's last error, so code that
    // logs before it calls GetLastError depends on its being restored.
    Call(L"F").Return(E_FAIL);
    EXPECT_EQ(DWORD{ERROR_ACCESS_DENIED}, ::GetLastError());
}

TEST_F(LogLine, ExitLineTellsOfAStructuredExceptionOnItsWay)
{
    // Nothing is thrown: that this object exists is enough for the exit line to report an
    // exception on its way.
    const XVUtils::CWin32Exception pending(EXCEPTION_RECORD{});
    Call(L"F");
    EXPECT_EQ(L"(->) F\r\n(<-) F   *** UNHANDLED EXCEPTION PENDING ***\r\n", Text());
}

TEST_F(LogLine, ABadPointerIsReportedAndTheLocksAreReleased)
{
    const CDebuggerOutput debugger;
    // An address this low is never mapped, so reading it raises an access violation. It is passed
    // first as an argument and then as the message itself.
    const auto* bad = reinterpret_cast<const wchar_t*>(0x10);
    LogModuleMessage(&m_module, LOGF_ERROR, L"name=%s", bad);
    m_module.Log(nullptr, LOGF_ERROR, bad, true);
    // The line comes from another thread because a lock still held by this one might let its owner
    // in again, while a different thread would wait for good.
    std::thread([this] { Line(L"after", LOGF_ERROR | LOGF_DEBUGGER); }).join();

    const std::string report = "Exception Exit: InternalLogSimpleString (Access violation)\r\n";
    EXPECT_EQ(report + report + "(##) after\r\n", debugger.text);
    EXPECT_EQ(L"(##) after\r\n", Text());
}

} // namespace
