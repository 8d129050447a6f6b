#include "tests/support/FakeClock.h"
#include "tests/support/Resources.h"
#include "winapi/Com.h"
#include "winapi/FileVersionInfo.h"
#include "winapi/Thread.h"

#include <comdef.h>

#include <gtest/gtest.h>

using namespace XVWinApi;
using namespace TestSupport;

namespace {

struct CPersistent : TComObject<IPersist> {
    STDMETHODIMP GetClassID(CLSID*) override { return S_FALSE; }
};

TEST(KernelApi, LateBindsAFunctionOrSaysThatItIsMissing)
{
    struct : CKernelApi {
        FARPROC GetProcAddress(HMODULE, LPCSTR) override { return nullptr; }
    } oldSystem;

    // Whichever binds first, each object asks its own system.
    EXPECT_EQ(::GetCurrentProcessId(), g_pKernelApi->GetProcessId(::GetCurrentProcess()));
    EXPECT_EQ(0u, oldSystem.GetProcessId(::GetCurrentProcess()));
    EXPECT_EQ(DWORD{ERROR_CALL_NOT_IMPLEMENTED}, ::GetLastError());
    EXPECT_EQ(::GetCurrentProcessId(), g_pKernelApi->GetProcessId(::GetCurrentProcess()));
}

TEST(ScopedApi, GivesTheRealObjectBack)
{
    IKernelApi* real = g_pKernelApi;
    {
        CFakeClock clock;
        EXPECT_EQ(&clock, g_pKernelApi);
    }
    EXPECT_EQ(real, g_pKernelApi);
}

TEST(UniqueHandle, ClosesOnceAndKeepsTheLastError)
{
    const size_t before = CountHandles();
    {
        UniqueHandle first = MakeAutoResetEvent();
        UniqueHandle second = MakeManualResetEvent();
        EXPECT_EQ(before + 2, CountHandles());
        second = std::move(first);
        EXPECT_EQ(before + 1, CountHandles());
        EXPECT_FALSE(UniqueFile(INVALID_HANDLE_VALUE));
        ::SetLastError(ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(DWORD{ERROR_ACCESS_DENIED}, ::GetLastError());
    EXPECT_EQ(before, CountHandles());
}

TEST(ComApi, PutsAReferenceIntoAVariantOrThrows)
{
    const auto object = MakeComObject<CPersistent>();
    {
        CVariant variant;
        g_pComApi->UnknownToVariant(object.get(), &variant);
        EXPECT_EQ(VT_UNKNOWN, variant.vt);
        object->AddRef();
        EXPECT_EQ(2, g_pComApi->ReleaseUnknown(object.get()));
    }
    CVariant broken;
    broken.vt = VT_ILLEGAL;
    EXPECT_THROW(g_pComApi->UnknownToVariant(object.get(), &broken), _com_error);
    EXPECT_EQ(VT_ERROR, broken.vt);
    EXPECT_EQ(E_INVALIDARG, g_pComApi->ReleaseUnknown(nullptr));
}

TEST(GlobalInterface, ReachesAnotherThreadUntilItIsRevoked)
{
    const CComApartment apartment(COINIT_MULTITHREADED);
    TGlobalInterface<IPersist> entry;
    ASSERT_HRESULT_SUCCEEDED(entry.Register(MakeComObject<CPersistent>().get()));

    HRESULT answer = E_FAIL;
    const UniqueHandle thread = StartThread([&] {
        const CComApartment own(COINIT_MULTITHREADED);
        if (ComPtr<IPersist> object; SUCCEEDED(entry.Get(object)))
            answer = object->GetClassID(nullptr);
    });
    ::WaitForSingleObject(thread.get(), INFINITE);
    EXPECT_EQ(S_FALSE, answer);

    entry.Revoke();
    ComPtr<IPersist> object;
    EXPECT_HRESULT_FAILED(entry.Get(object));
}

TEST(FileVersionInfo, ReadsARealResourceAndSurvivesNone)
{
    const XVUtils::CFileVersionInfo kernel(L"kernel32.dll");
    ASSERT_NE(nullptr, kernel.GetFileVersion());
    EXPECT_EQ(HIWORD(kernel.GetFixedInfo()->dwFileVersionMS), std::stoi(kernel.GetFileVersion()));
    EXPECT_EQ(nullptr, kernel.GetValue(L"NoSuchValue"));
    EXPECT_EQ(nullptr, XVUtils::CFileVersionInfo(L"C:\\missing.dll").GetProductName());
    EXPECT_EQ(nullptr, XVUtils::CFileVersionInfo(nullptr).GetCompanyName());
}

} // namespace
