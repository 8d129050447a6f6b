#pragma once

#include "driver/ScannerApi.h"
#include "rig/scanner/Page.h"
#include "winapi/Com.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Rig {

enum class ScanSource { Platen, Feeder, Duplex };

struct ScanRequest {
    ScanSource source = ScanSource::Platen;
    ColorMode mode = ColorMode::Color;
    PageFormat format = PageFormat::Raw; // on the wire: the driver always delivers raw lines
    unsigned width = 0;                  // in 1/300 inch, or in pixels
    unsigned height = 0;
    WORD resolution = 300;
    unsigned linesPerRead = 50;
    unsigned left = 0; // like the width
    unsigned top = 0;
    bool inPixels = false; // the area is in pixels at the resolution, and not in 1/300 inch
    // Once it has the lines that GetBufferInfo promised, the page is stopped without reading its end.
    bool stopsAtLastLine = false;
};

// The request that scans this page whole.
ScanRequest RequestFor(const Page& page, ScanSource source = ScanSource::Platen, WORD resolution = 300);
SCANNER_PARAMETERS ParametersFor(const ScanRequest& request);

struct ScanProgress {
    unsigned page = 0; // from 1
    unsigned lines = 0;
    unsigned linesAskedFor = 0;
};

struct ScanHandlers {
    std::function<void(const ScanProgress&)> onRead;
    // Gets each page that ended well. Without it the lines are not kept.
    std::function<void(const Page&)> onPage;
};

// A call into the driver has failed. what() is one line that names the call and both of its results.
class CDriverFailure : public std::runtime_error {
public:
    CDriverFailure(const std::string& failedCall, HRESULT callResult, DWORD errorCode);

    std::string call;
    HRESULT result;
    DWORD error;
};

// A new object of the class "VORELDriver.scanner". The calling thread must be in a COM apartment.
XVWinApi::ComPtr<IScanner> CreateScannerObject();

// A scanning application, which knows the driver by its COM surface alone. It holds a session open and the scanner
// locked for as long as it lives. Every failure is thrown as a CDriverFailure.
class CFrontEnd {
public:
    CFrontEnd(std::wstring deviceId, DWORD ioType);
    ~CFrontEnd();
    CFrontEnd(const CFrontEnd&) = delete;
    CFrontEnd& operator=(const CFrontEnd&) = delete;

    // Scans the platen, or the feeder until it is empty.
    void Scan(const ScanRequest& request, const ScanHandlers& handlers);
    std::vector<Page> Scan(const ScanRequest& request);
    // For another thread, while Scan runs.
    void Cancel();

    DWORD Session() const { return m_session; }

    template <typename Interface = IScanner>
    XVWinApi::ComPtr<Interface> As() const
    {
        XVWinApi::ComPtr<Interface> found;
        const HRESULT result = m_scanner->QueryInterface(__uuidof(Interface), found.put_void());
        if (FAILED(result))
            throw CDriverFailure("QueryInterface", result, TERR_NONE);
        return found;
    }

private:
    template <typename Interface, typename... Parameters, typename... Arguments>
    void Call(const char* name, HRESULT (STDMETHODCALLTYPE Interface::*method)(Parameters...),
              Arguments... arguments) const;

    BUFFER_INFO Prepare(const ScanRequest& request);
    void ScanFeeder(const ScanRequest& request, const BUFFER_INFO& shape, const ScanHandlers& handlers);
    bool StartFeederPage(unsigned number);
    void FinishPage(unsigned number, const ScanRequest& request, const BUFFER_INFO& shape,
                    const ScanHandlers& handlers);
    bool Read(Bytes& buffer, DWORD& size);

    const XVWinApi::ComPtr<IScanner> m_scanner;
    DWORD m_session = 0;
};

} // namespace Rig
