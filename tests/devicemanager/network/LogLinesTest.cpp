#include "devicemanager/network/WSDNetworkDevice.h"
#include "tests/devicemanager/network/NetworkFixture.h"
#include "tests/support/LogCapture.h"

#include <functional>

namespace {

using namespace XVDeviceManager;

// Raises at the first report only: the reports of aggregators that the exception ends must not raise again.
class CRaisingProgress : public XVUtils::CProgress {
public:
    explicit CRaisingProgress(std::function<void()> raise) : m_raise(std::move(raise)) {}

    bool OnProgress(double, const wchar_t*, va_list) override
    {
        if (const auto raise = std::exchange(m_raise, nullptr))
            raise();
        return true;
    }

private:
    std::function<void()> m_raise;
};

class LogLines : public TestSupport::CNetworkFixture {
protected:
    // The lines that the test has written so far. Modules keep their settings for a while, so one capture serves
    // every test of the process.
    std::wstring Written() const { return Capture().Text().substr(m_start); }

private:
    static const TestSupport::CLogCapture& Capture()
    {
        static const TestSupport::CLogCapture capture;
        return capture;
    }

    const size_t m_start = Capture().Text().size();
};

TEST_F(LogLines, AnExceptionThatTheManagerCatchesIsLoggedAsOne)
{
    const std::tuple<std::function<void()>, HRESULT, const wchar_t*> cases[] = {
        {[] { throw std::bad_alloc(); }, E_DM_OUTOFMEMORY, L"(EX) Out of memory"},
        {[] { throw std::runtime_error("odd"); }, E_DM_FAIL, L"(EX) Exception caught"},
    };
    for (const auto& [raise, result, line] : cases) {
        SCOPED_TRACE(line);
        CRaisingProgress progress(raise);
        IDevice* device = nullptr;
        const size_t before = Written().size();
        EXPECT_EQ(manager->OpenDevice(L"serial", ConnectionType_USB, &device, &progress, false), result);
        EXPECT_NE(Written().find(line, before), std::wstring::npos);
    }
}

TEST_F(LogLines, AWsdDeviceIsLookedForWithTheLinesOfItsOwn)
{
    wsd.Associate(Rig::LanDevice::Numbered(1));
    CWSDNetworkDevice device;
    ASSERT_EQ(device.Init(L"qzlan001", nullptr), S_OK);

    const std::wstring text = Written();
    for (const wchar_t* shown : {L"(->) CWSDNetworkDevice::GetWSDDevice",
                                 L"(WN) *****Firendly Nmae of the device before init = KW5172 series (WSD)",
                                 L"(I0) m_sSerialNumber = QZLAN001"})
        EXPECT_NE(text.find(shown), std::wstring::npos) << shown;
    // These belong to the listing of the collection.
    EXPECT_EQ(text.find(L"WSD Printer, port Name="), std::wstring::npos);
}

} // namespace
