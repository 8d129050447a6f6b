/*
 * Drives a scan through the driver's COM interfaces, as an application would. Prepare sends the
 * settings and learns the shape of the lines; FinishPage then reads one page to its end, once for
 * the platen, or for each page of a feeder job. The session that the constructor opens goes into
 * the calls that follow, and the scanner stays locked until the destructor. Call turns a failed
 * result into a CDriverFailure, while calls made only to clean up ignore theirs, since they may
 * run while another exception is under way.
 */
#include "rig/frontend/FrontEnd.h"

#include "winapi/ScopeExit.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace Rig {

namespace {

constexpr unsigned kUnitsPerInch = 300;
constexpr DWORD kLockTimeoutMs = 30000;

std::string DescribeFailure(const std::string& call, HRESULT result, DWORD error)
{
    static const std::map<DWORD, std::string> names = {
        {TERR_NONE, "none"},
        {TERR_INVALID_SESSION, "TERR_INVALID_SESSION"},
        {TERR_INVALID_PARAMETER, "TERR_INVALID_PARAMETER"},
        {TERR_SCANNER_NOT_FOUND, "TERR_SCANNER_NOT_FOUND"},
        {TERR_SCANNER_NOT_LOCKED, "TERR_SCANNER_NOT_LOCKED"},
        {TERR_SCANNER_LOCK_FAILED, "TERR_SCANNER_LOCK_FAILED"},
        {TERR_CALIBRATION_FAILED, "TERR_CALIBRATION_FAILED"},
        {TERR_OUT_OF_MEMORY, "TERR_OUT_OF_MEMORY"},
        {TERR_UNKNOWN, "TERR_UNKNOWN"},
        {TERR_CANCEL_PRESSED, "TERR_CANCEL_PRESSED"},
        {TERR_ADF_JAMMED, "TERR_ADF_JAMMED"},
        {TERR_ADF_EMPTY, "TERR_ADF_EMPTY"},
        {TERR_ADF_HATCH_OPEN, "TERR_ADF_HATCH_OPEN"},
        {TERR_ADF_PICK_FAILED, "TERR_ADF_PICK_FAILED"},
        {TERR_RESERVE_BUSY, "TERR_RESERVE_BUSY"},
    };
    char code[sizeof("0x12345678")];
    std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(result));
    const std::string text = call + " failed with HRESULT " + code + ", error code " + std::to_string(error);
    // A code without a name is still reported by its number.
    return names.contains(error) ? text + " (" + names.at(error) + ')' : text;
}

DWORD ScanModeOf(ColorMode mode)
{
    if (mode == ColorMode::BlackAndWhite)
        return BW;
    return mode == ColorMode::Gray ? GREYSCALE : COLOR;
}

} // namespace

ScanRequest RequestFor(const Page& page, ScanSource source, WORD resolution)
{
    // Rounds up, so that the area is never narrower than the page. At 200 dpi, 1001 pixels are
    // 1501.5 units and become 1502; 1501 units would span only 1000.67 pixels. The resolution must
    // not be 0.
    const auto units = [&](unsigned pixels) { return (pixels * kUnitsPerInch + resolution - 1) / resolution; };
    return {source, page.mode, page.format, units(page.width), units(page.height), resolution};
}

SCANNER_PARAMETERS ParametersFor(const ScanRequest& request)
{
    SCANNER_PARAMETERS parameters{};
    parameters.dwLeft = request.left;
    parameters.dwTop = request.top;
    parameters.dwWidth = request.width;
    parameters.dwLength = request.height;
    parameters.dwScanMode = ScanModeOf(request.mode);
    // The area is passed on unconverted, and this flag alone tells the driver which unit it is in.
    parameters.dwScanOptions = request.inPixels ? T_PIXELCOORDINATES : 0;
    parameters.byBitsPerChannel = request.mode == ColorMode::BlackAndWhite ? 1 : 8;
    parameters.wXResolution = request.resolution;
    parameters.wYResolution = request.resolution;
    parameters.wGreyChannel = GREY_CHANNEL_NTSC;
    parameters.wScanMethod = request.source == ScanSource::Platen ? T_METHOD_FLATBED : T_METHOD_ADF;
    return parameters;
}

CDriverFailure::CDriverFailure(const std::string& failedCall, HRESULT callResult, DWORD errorCode)
    : std::runtime_error(DescribeFailure(failedCall, callResult, errorCode)), call(failedCall), result(callResult),
      error(errorCode)
{}

// Finds the class through its ProgID in the registry, so the driver must be registered first.
XVWinApi::ComPtr<IScanner> CreateScannerObject()
{
    CLSID classId{};
    HRESULT result = CLSIDFromProgID(L"VORELDriver.scanner", &classId);
    if (FAILED(result))
        throw CDriverFailure("CLSIDFromProgID", result, TERR_NONE);
    XVWinApi::ComPtr<IScanner> object;
    result = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IScanner), object.put_void());
    if (FAILED(result))
        throw CDriverFailure("CoCreateInstance", result, TERR_NONE);
    return object;
}

// Puts the session before the arguments and the error code after them.
template <typename Interface, typename... Parameters, typename... Arguments>
void CFrontEnd::Call(const char* name, HRESULT (STDMETHODCALLTYPE Interface::*method)(Parameters...),
                     Arguments... arguments) const
{
    DWORD error = TERR_NONE;
    // Fits only methods that take the session first and a pointer to the error code last. The
    // interface is queried anew for each call, and the temporary pointer holds its reference until
    // the call has returned.
    const HRESULT result = (As<Interface>().get()->*method)(m_session, arguments..., &error);
    if (FAILED(result))
        throw CDriverFailure(name, result, error);
}

CFrontEnd::CFrontEnd(std::wstring deviceId, DWORD ioType) : m_scanner(CreateScannerObject())
{
    DWORD error = TERR_NONE;
    const HRESULT result = m_scanner->OpenScannerSession(deviceId.data(), ioType, &m_session, &error);
    if (FAILED(result))
        throw CDriverFailure("OpenScannerSession", result, error);

    // If locking throws, the destructor does not run, because the object was never complete. This
    // guard closes the session in that case, and is dismissed once the destructor can take over.
    XVWinApi::ScopeExit close([&] { m_scanner->CloseScannerSession(m_session, &error); });
    Call("LockScanner", &IScanner::LockScanner, T_LOCK_PROCESS, kLockTimeoutMs);
    close.Dismiss();
}

CFrontEnd::~CFrontEnd()
{
    DWORD error = TERR_NONE;
    // Undoes the constructor's steps in reverse, as unlocking still needs the open session.
    m_scanner->UnlockScanner(m_session, &error);
    m_scanner->CloseScannerSession(m_session, &error);
}

void CFrontEnd::Scan(const ScanRequest& request, const ScanHandlers& handlers)
{
    const BUFFER_INFO shape = Prepare(request);
    if (request.source == ScanSource::Platen) {
        Call("StartScan", &IScanner::StartScan);
        FinishPage(1, request, shape, handlers);
    } else {
        ScanFeeder(request, shape, handlers);
    }
}

std::vector<Page> CFrontEnd::Scan(const ScanRequest& request)
{
    std::vector<Page> pages;
    Scan(request, {nullptr, [&](const Page& page) { pages.push_back(page); }});
    return pages;
}

void CFrontEnd::Cancel()
{
    // Uses only the session and the scanner pointer, which do not change after construction, so it
    // shares no changing member with a running Scan.
    Call("SendAppEvent", &IEventNotify::SendAppEvent, T_EVENT_SW_CANCEL);
}

// The driver checks each setting against the capabilities that it has reported, so those are read first.
BUFFER_INFO CFrontEnd::Prepare(const ScanRequest& request)
{
    SCANNER_CAPABILITIES platen{};
    Call("GetScannerCapabilities", &IScanner::GetScannerCapabilities, &platen);
    if (request.source != ScanSource::Platen) {
        ADF3_CAPABILITIES feeder{};
        Call("GetADF3Capabilities", &IADF3::GetADF3Capabilities, &feeder);
        Call("SetADFOptions", &IADF2::SetADFOptions,
             T_ADF_MULTIPAGE_FLOW | (request.source == ScanSource::Duplex ? T_ADF_DUPLEX : 0));
    }

    COMPRESSION_CAPABILITIES compression{};
    Call("GetCompressionCapabilities", &ICompression::GetCompressionCapabilities, &compression);
    Call("SetCompressionType", &ICompression::SetCompressionType,
         request.format == PageFormat::Jpeg ? T_COMPRESS_JPEG : T_COMPRESS_NONE);

    SCANNER_PARAMETERS parameters = ParametersFor(request);
    BUFFER_INFO shape{};
    Call("SetScannerParameters", &IScanner::SetScannerParameters, &parameters);
    // Asked with the same parameters that were just set. FinishPage sizes its buffer and counts
    // its lines by the answer.
    Call("GetBufferInfo", &IScanner::GetBufferInfo, &parameters, &shape);
    return shape;
}

void CFrontEnd::ScanFeeder(const ScanRequest& request, const BUFFER_INFO& shape, const ScanHandlers& handlers)
{
    // Fetched before the job starts, because As can throw and the guard below must not.
    const XVWinApi::ComPtr<IADF3> feeder = As<IADF3>();
    Call("ADFStartJob", &IADF3::ADFStartJob);
    // Ends the job after the last page and also when a page fails or a handler throws.
    const XVWinApi::ScopeExit endJob([&] {
        DWORD error = TERR_NONE;
        feeder->ADFEndJob(m_session, &error);
    });
    for (unsigned number = 1; StartFeederPage(number); ++number)
        FinishPage(number, request, shape, handlers);
}

// An empty feeder ends the job, and is a failure only before the first page.
bool CFrontEnd::StartFeederPage(unsigned number)
{
    BYTE ready = FALSE;
    DWORD error = TERR_NONE;
    // Called directly and not through Call, because the error code must be looked at before it is
    // decided whether this is a failure.
    HRESULT result = As<IADF>()->ADFIsReady(m_session, &ready, &error);
    if (ready) {
        result = m_scanner->StartScan(m_session, &error);
        if (SUCCEEDED(result))
            return true;
    }
    // After three pages, an empty feeder at number 4 ends the job quietly; at number 1 it throws.
    // Any other reason for not being ready throws at every page.
    if (error == TERR_ADF_EMPTY && number > 1)
        return false;
    throw CDriverFailure(ready ? "StartScan" : "ADFIsReady", result, error);
}

void CFrontEnd::FinishPage(unsigned number, const ScanRequest& request, const BUFFER_INFO& shape,
                           const ScanHandlers& handlers)
{
    // Stops the page when a read or a handler throws, so that the scan does not stay open.
    XVWinApi::ScopeExit stop([&] {
        DWORD error = TERR_NONE;
        m_scanner->StopScan(m_session, &error);
    });

    // Lines lie one stride apart in the buffer, but only their first lineSize bytes are kept. With
    // a stride of 1004 and a line size of 1001, three bytes of padding are dropped from each line.
    const std::size_t stride = shape.dwBytesPerLine;
    const std::size_t lineSize = BytesPerLine(request.mode, shape.dwPixelWidth);
    Bytes buffer(stride * request.linesPerRead);
    Bytes image;
    image.reserve(handlers.onPage ? lineSize * shape.dwPixelHeight : 0);
    ScanProgress progress{number, 0, shape.dwPixelHeight};
    // Past a JPEG's end the driver gives white lines, so the first line too many ends the page as well.
    for (bool more = true; more;) {
        DWORD size = 0;
        more = Read(buffer, size);
        std::size_t at = 0;
        for (; at < size && progress.lines < progress.linesAskedFor; at += stride, ++progress.lines) {
            if (handlers.onPage)
                image.insert(image.end(), buffer.data() + at, buffer.data() + at + lineSize);
        }
        // With 120 lines asked for and 50 in a read, the third read gives 20 lines and leaves the
        // rest, so the position falls short of the size and the page ends. With 100 lines the
        // second read is used up exactly, and a third one finds the end unless the request stops
        // at its last line.
        more = more && at == size && !(request.stopsAtLastLine && progress.lines == progress.linesAskedFor);
        if (handlers.onRead)
            handlers.onRead(progress);
    }

    // Dismissed first, so that a StopScan that fails here is reported and not tried again by the
    // guard.
    stop.Dismiss();
    Call("StopScan", &IScanner::StopScan);
    // Reached only after StopScan succeeded. A page that ended early holds just the lines that
    // came.
    if (handlers.onPage)
        handlers.onPage(RawPage(request.mode, shape.dwPixelWidth, std::move(image)));
}

// False at the end of the page, which the platen reports as S_FALSE and the feeder as a failure with its own code.
bool CFrontEnd::Read(Bytes& buffer, DWORD& size)
{
    DWORD error = TERR_NONE;
    const HRESULT result =
        m_scanner->ReadScanEx(m_session, buffer.data(), static_cast<DWORD>(buffer.size()), &size, &error);
    if (FAILED(result) && error != TERR_SCANNER_END_OF_PAGE)
        throw CDriverFailure("ReadScanEx", result, error);
    // The size counts even when this is false: the caller still takes the lines of that last read
    // before it stops.
    return result == S_OK;
}

} // namespace Rig
