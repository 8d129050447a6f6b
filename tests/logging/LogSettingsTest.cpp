/*
 * Checks where log settings come from and when they count: the chain of registry keys from the
 * root over process and module to the source file, the filters, the poll time and the external
 * monitor. The global operator new is replaced at the end to count allocations, which lets one
 * test show that a switched-off logger takes no memory. The monitor tests register a COM object of
 * their own and compare the calls it noted.
 */
#include "logging/ExtMonitor.h"
#include "tests/logging/LogFixture.h"
#include "utils/StringUtils.h"
#include "winapi/Com.h"

#include <functional>
#include <thread>

using namespace XVLogging;
using namespace XVWinApi;

namespace {

size_t g_allocations = 0;

using Settings = LogFixture;

TEST_F(Settings, WithLoggingOffACallFormatsAndAllocatesNothing)
{
    // The fixture has already written settings to this key, so logging is off only once it is
    // deleted.
    ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteKeyW(HKEY_CURRENT_USER, m_rootKey.c_str()));
    // Counting starts after the setup, and the block below closes before the check so that the
    // call's destructor is counted too.
    const size_t before = g_allocations;
    {
        CLogFunction call(&m_module, &m_sourceFile, L"Space::CClass::LongOperation", 1, E_FAIL, false, L"%s",
                          L"long argument");
        call.Log(LOGF_ERROR, 2, L"a line that is long enough to need memory");
    }
    EXPECT_EQ(before, g_allocations);
    EXPECT_EQ(L"", Text());
}

TEST_F(Settings, TakeEffectWithoutAPollWhileLoggingIsOff)
{
    ASSERT_EQ(ERROR_SUCCESS, ::RegDeleteKeyW(HKEY_CURRENT_USER, m_rootKey.c_str()));
    Line(L"off");
    // The clock is not moved between the two lines, so the second can be captured only if a
    // switched-off logger looks at its settings without waiting for the poll. The ">" expected
    // before it is the end of the header's file name line.
    const TestSupport::CLogCapture capture;
    Line(L"on");
    EXPECT_TRUE(capture.Text().ends_with(L">\r\n(##) on\r\n"));
}

TEST_F(Settings, FilterByCategoryAndDetailLevel)
{
    m_registry.Set(m_rootKey, L"LogCategories", LOGF_WARNING);
    m_registry.Set(m_rootKey, L"LogInfoDetailLevel", 3);
    {
        CLogFunction call(&m_module, nullptr, L"F", 1, S_OK, false, L"filtered=%d", 1);
        call.Log(LOGF_ERROR, 2, L"error");
        call.Log(LOGF_WARNING, 3, L"warning");
        // The info category is off, so level 0 is dropped. Level 3 passes through the detail level
        // alone, and level 4 lies above it.
        for (const DWORD level : {0, 3, 4})
            call.Log(LOGF_INFO | level, 4, L"level %d", level);
    }
    EXPECT_EQ(L"(WN) warning\r\nlevel 3\r\n", Text());
}

TEST_F(Settings, EachKeyOverridesTheOneAboveAndWrongTypesAreIgnored)
{
    ::SetEnvironmentVariableW(L"LOG_FOLDER", m_folder.Path().c_str());
    m_registry.Set(m_processKey, L"LogFileName", L"%LOG_FOLDER%\\process.log");
    m_registry.Set(m_processKey + L"\\Sample", L"LogCategories", LOGF_ERROR);
    // A file name of type REG_EXPAND_SZ is ignored, so the lines still go to process.log from the
    // key above, whose variable is expanded although it is a plain string.
    m_registry.Set(m_processKey + L"\\Sample", L"LogFileName", m_path, REG_EXPAND_SZ);
    m_registry.Set(m_processKey + L"\\Sample\\SPECIAL.cpp", L"LogCategories", LOGF_DEBUG);

    // Only the file name after the last separator of either kind counts, and it finds the key
    // SPECIAL.cpp whatever its case. That key allows debug lines only, so each round of the loop
    // lets just one of the two lines through.
    const CLogSourceFile special("..\\folder/Special.cpp");
    for (const DWORD flags : {LOGF_ERROR, LOGF_DEBUG}) {
        FileLog{&m_module, &special}.Log(flags, 1, L"file");
        LogModuleMessage(&m_module, flags, L"module");
    }
    EXPECT_EQ(L"(##) module\r\n(DB) file\r\n", TestSupport::ReadLog(m_folder / L"process.log"));
}

// A source file's key starts from its module's settings: what it leaves out, and a log file that it names as "",
// come from the module.
TEST_F(Settings, ASourceFileTakesWhatItsKeyLeavesOutFromItsModule)
{
    const std::wstring moduleKey = m_processKey + L"\\Sample";
    m_registry.Set(moduleKey, L"LogInfoDetailLevel", 4);
    m_registry.Set(moduleKey, L"LogFileName", m_folder / L"module.log");
    m_registry.Set(moduleKey + L"\\quiet.cpp", L"LogCategories", LOGF_INFO);
    m_registry.Set(moduleKey + L"\\unnamed.cpp", L"LogFileName", L"");

    const CLogSourceFile quiet("quiet.cpp");
    const CLogSourceFile unnamed("unnamed.cpp");
    // The quiet key sets only categories, so the limit of 4 comes from the module and level 5 is
    // dropped. Its error line is dropped as well, since the key's own categories replace the
    // module's.
    for (const DWORD level : {4, 5})
        FileLog{&m_module, &quiet}.Log(LOGF_INFO | level, 1, L"quiet level %d", level);
    FileLog{&m_module, &quiet}.Log(LOGF_ERROR, 1, L"quiet error");
    FileLog{&m_module, &unnamed}.Log(LOGF_ERROR, 1, L"unnamed error");
    EXPECT_EQ(L"(I4) quiet level 4\r\n(##) unnamed error\r\n", TestSupport::ReadLog(m_folder / L"module.log"));
}

// Modules that name one file in different case share its record, so the second does not start the file anew.
TEST_F(Settings, ModulesShareALogFileWhateverTheCaseOfItsName)
{
    SetOptions(LOGOPT_CREATE_NEW);
    m_registry.Set(m_processKey + L"\\Sample", L"LogFileName", m_folder / L"Shared.log");
    m_registry.Set(m_processKey + L"\\Other", L"LogFileName", m_folder / L"SHARED.LOG");

    CLogModule other(L"Other", "", "", nullptr, 0);
    Line(L"first");
    FileLog{&other, &m_sourceFile}.Log(LOGF_ERROR, 7, L"second");
    // This line would be alone or out of place if the second module had opened the file anew under
    // its other spelling.
    Line(L"third");
    EXPECT_EQ(L"(##) first\r\n(##) second\r\n(##) third\r\n", TestSupport::ReadLog(m_folder / L"shared.log"));
}

TEST_F(Settings, AreReadAgainAfterThePollTime)
{
    // The clock starts 4096 ms before a 32-bit tick count wraps, so the 5000 ms step crosses zero
    // and the elapsed time must come out right across the wrap.
    m_clock.FreezeAt(0xFFFFF000);
    m_registry.Set(m_rootKey, L"LogParmsPollTime", 5);
    Line(L"first");
    m_registry.Set(m_rootKey, L"LogCategories", LOGCAT_CREATE_MODULE_KEY);
    // The poll time is in seconds. At exactly 5000 ms the old settings still hold, and one more
    // millisecond has them read again.
    m_clock.Advance(5000);
    Line(L"still on");
    m_clock.Advance(1);
    Line(L"off");

    EXPECT_EQ(L"(##) first\r\n(##) still on\r\n", Text());
    // The delete succeeds only if the key is there, which shows that LOGCAT_CREATE_MODULE_KEY made
    // the logger create it while it turned the lines off.
    EXPECT_EQ(ERROR_SUCCESS, ::RegDeleteKeyW(HKEY_CURRENT_USER, (m_processKey + L"\\Sample").c_str()));
}

// A monitor that is its own class factory, and notes every call.
struct CMonitor : TComObject<ILogMonitor, IClassFactory> {
    // Hands out this same object, so the calls that the logger makes end up in the list that the
    // test reads.
    STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** object) override { return QueryInterface(iid, object); }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    STDMETHODIMP MonitorStart(BSTR text, BSTR named) override { return Note(L"start " + FromBstr(text) + L"|", named); }
    STDMETHODIMP MonitorStop(BSTR name) override { return Note(L"stop ", name); }
    STDMETHODIMP MonitorClass(BSTR name) override { return Note(L"class ", name); }
    STDMETHODIMP MonitorEnter(BSTR name) override { return Note(L"enter ", name); }
    STDMETHODIMP MonitorExit(BSTR name) override { return Note(L"exit ", name); }

    HRESULT Note(const std::wstring& call, BSTR name)
    {
        calls.push_back(call + FromBstr(name));
        // The callback is taken out before it runs, so calls that reach the monitor meanwhile are
        // noted but do not start it again.
        if (const auto interlude = std::exchange(duringNextCall, nullptr))
            interlude();
        // Every notification fails on purpose; the logger has to go on calling all the same.
        return E_FAIL;
    }

    std::vector<std::wstring> calls;
    std::function<void()> duringNextCall;
};

class Monitor : public LogFixture {
protected:
    Monitor()
    {
        const std::wstring classIdText = L"{0B7A1D52-6C1E-4F7B-9A41-52E3C0D4A901}";
        CLSID classId{};
        XVUtils::CStringUtils::StringToGuid(classIdText, classId);
        // Registering the object in this process lets COM find the class without an entry in the
        // registry.
        EXPECT_HRESULT_SUCCEEDED(::CoRegisterClassObject(classId, static_cast<IClassFactory*>(m_monitor.get()),
                                                         CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie));
        m_registry.Set(m_processKey, L"ExtMonitorCLSID", classIdText);
    }
    // Runs before the members are destroyed, so COM is still initialized for the revoke.
    ~Monitor() override { ::CoRevokeClassObject(m_cookie); }

    // Declared before m_monitor so that COM is set up before the object exists and is left only
    // after it is released.
    const CComApartment m_apartment{COINIT_APARTMENTTHREADED};
    const ComPtr<CMonitor> m_monitor = MakeComObject<CMonitor>();
    DWORD m_cookie = 0;
};

TEST_F(Monitor, FollowsTheCallsUntilAnotherReplacesIt)
{
    m_registry.Set(m_processKey, L"ExtMonitorFlags", EXTMON_CLASS | EXTMON_ENTER | EXTMON_EXIT);
    Call(L"N::C::One");
    Call(L"N::C::Two");

    // The class was reported once for two calls of C. Free has no class, so after the poll it is
    // reported as <unknown>, and without enter or exit since those flags are now off.
    m_registry.Set(m_processKey, L"ExtMonitorFlags", EXTMON_CLASS);
    m_clock.Advance(kPastThePoll);
    Call(L"Free");

    // No class is registered under this id, so the old monitor is stopped and the call that
    // follows is heard by nobody.
    m_registry.Set(m_processKey, L"ExtMonitorCLSID", L"{0B7A1D52-6C1E-4F7B-9A41-52E3C0D4A902}");
    m_clock.Advance(kPastThePoll);
    Call(L"N::D::Unseen");

    const std::vector<std::wstring> expected{
        L"start |<unknown>", L"class C",     L"enter C::One",    L"exit C::One",
        L"enter C::Two",     L"exit C::Two", L"class <unknown>", L"stop " + GetModuleName(nullptr)};
    EXPECT_EQ(expected, m_monitor->calls);
}

TEST_F(Monitor, HearsOtherModulesWhileItIsBusyWithOne)
{
    m_registry.Set(m_processKey, L"ExtMonitorFlags", EXTMON_ENTER);
    // Gets the start call out of the way, as it would otherwise use up duringNextCall.
    Line(L"starts the monitor");

    CLogModule other(L"Other", "", "", nullptr, 0);
    m_monitor->duringNextCall = [&] {
        // The join happens inside the monitor's own call, so a lock held by the logger during that
        // call and needed by the other module would block both threads for good.
        std::thread([&] { const CLogFunction call(&other, nullptr, L"Meanwhile", 1, S_OK, false); }).join();
    };
    Call(L"Slow");
    EXPECT_EQ((std::vector<std::wstring>{L"start |<unknown>", L"enter Slow", L"enter Meanwhile"}), m_monitor->calls);
}

} // namespace

void* operator new(size_t size)
{
    ++g_allocations;
    // malloc may return null for a size of 0, which would look like a lack of memory, so at least
    // one byte is asked for.
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

// The compiler may call this sized form instead of the plain one, so both must give the memory
// back to free, to match the malloc above.
void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}
