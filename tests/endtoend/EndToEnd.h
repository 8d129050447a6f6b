#pragma once

#include "rig/frontend/Workstation.h"
#include "tests/support/Outcome.h"

#include <gtest/gtest.h>

namespace TestSupport {

// A test of the built DLL through COM. Each has a workstation of its own and a freshly loaded DLL, and fails if the
// device had to refuse a request.
class CEndToEndTest : public testing::Test, public Rig::CWorkstation {
protected:
    // Every exchange over USB takes a fifth of a second, so by default a page is ready at once.
    explicit CEndToEndTest(const Rig::WorkstationOptions& options = {.scanner = {.preparingReads = 0}});
    ~CEndToEndTest() override;

    // Loads the pages and scans them whole.
    std::vector<Rig::Page> Scan(Rig::CFrontEnd& frontEnd, Rig::ScanSource source, const std::vector<Rig::Page>& pages);
    // Scans a small page that has not been scanned before, and expects it back.
    void ExpectAGoodScan(Rig::CFrontEnd& frontEnd, Rig::ScanSource source = Rig::ScanSource::Platen);

private:
    unsigned m_goodScans = 0;
};

// The same over each link:
//
//     using Faults = TestSupport::CEachLinkTest;
//     INSTANTIATE_TEST_SUITE_P(, Faults, TestSupport::EachLink(), testing::PrintToStringParamName());
class CEachLinkTest : public testing::WithParamInterface<Rig::Link>, public CEndToEndTest {
protected:
    explicit CEachLinkTest(const Rig::ScannerOptions& options = {.preparingReads = 0})
        : CEndToEndTest({GetParam(), options})
    {}
};

// Calls a scanner object of the DLL in a session of its own, through whichever of its interfaces has the method.
class CEachLinkSessionTest : public CEachLinkTest {
protected:
    using CEachLinkTest::CEachLinkTest;

    template <typename Interface, typename... Parameters>
    XVWinApi::ComPtr<Interface> Offering(HRESULT (STDMETHODCALLTYPE Interface::*)(Parameters...)) const
    {
        XVWinApi::ComPtr<Interface> found;
        object->QueryInterface(__uuidof(Interface), found.put_void());
        return found;
    }

    template <typename Method, typename... Arguments>
    Outcome Call(Method method, Arguments... arguments) const
    {
        return Invoke(*Offering(method), method, session, arguments...);
    }

    XVWinApi::ComPtr<IScanner> object = Rig::CreateScannerObject();
    DWORD session = 0;
};

inline auto EachLink()
{
    return testing::Values(Rig::Link::Usb, Rig::Link::Network);
}

// A JPEG page whose every part differs from every other, and its mirror image from both.
Rig::Page PatternJpeg(Rig::ColorMode mode, unsigned width, unsigned height, unsigned seed = 1);

// The raw lines of a page from `first` on. A JPEG is decoded by the system's decoder.
Rig::Page LinesOf(const Rig::Page& page, unsigned first = 0, unsigned count = UINT_MAX);

// Padding bits do not count. No sample may differ by more than the tolerance.
testing::AssertionResult SamePicture(const Rig::Page& scanned, const Rig::Page& expected, int tolerance = 0);

// Two sound JPEG decoders round differently, and fill in halved colour differently.
inline constexpr int kJpegTolerance = 12;

} // namespace TestSupport

namespace Rig {

inline void PrintTo(Link link, std::ostream* out)
{
    *out << (link == Link::Usb ? "Usb" : "Network");
}

} // namespace Rig
