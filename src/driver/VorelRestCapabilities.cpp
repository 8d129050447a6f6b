// The driver core: the records that tell the front end what the scanner can do.

#include "driver/ScanUnits.h"
#include "driver/VorelRest.h"
#include "winapi/Text.h"

#include <algorithm>
#include <cmath>

using namespace XVDeviceModel;
using XVUtils::DisposablePtr;

namespace {

// Both minimum extents are fixed here and not taken from the device, and they go into the records
// beside the maximums that InchesToUnits makes.
constexpr DWORD kPlatenMinimumExtent = 10;
constexpr DWORD kFeederMinimumExtent = 300;
constexpr DWORD kDefaultFeederCapacity = 20;
constexpr BYTE kBitsPerChannel = 8;
// One entry for each 16-bit value. 65536 itself does not fit in a WORD, which is why the count is
// a DWORD, while the highest entry value, 65535, does.
constexpr DWORD kGammaEntries = 0x10000;
// Must stay in ascending order: ListLegacyResolutions walks it from the front and stops at the
// first value that reaches or passes a limit.
constexpr WORD kLegacyResolutions[] = {75, 100, 200, 300, 600, 1200, 2400, 4800};
constexpr WORD kTransparencyResolution = 300;

// Sizes in inches. They start at 0 so that a query whose failure is not looked at still leaves
// defined numbers to convert.
struct Extents {
    double maxWidth = 0;
    double maxHeight = 0;
    double minWidth = 0;
    double minHeight = 0;
};

// Unpacks the structure into the device's argument order, both maximums before both minimums. The
// four are of one type, so the compiler would not notice a swap.
HRESULT ReadExtents(XVRestScan::IRestScan2& restScan, EInputSource source, Extents& inches)
{
    return restScan.GetExtents(source, &inches.maxWidth, &inches.maxHeight, &inches.minWidth, &inches.minHeight);
}

// The inches were made from whole units, and truncating the product would lose one of them now and then.
DWORD InchesToUnits(double inches)
{
    // If the product comes out as 2549.9999999, rounding gives 2550 where a plain cast would give
    // 2549.
    return static_cast<DWORD>(std::llround(inches * kUnitsPerInch));
}

// Turns one rendering of the device into one flag of the front end's mask. An unknown rendering
// gives 0, which changes nothing when the caller ORs it in, so newer renderings are passed over
// quietly.
WORD GreyChannelOf(EGrayRendering rendering)
{
    switch (rendering) {
    case eGrayRendering_NTSC:
        return GREY_CHANNEL_NTSC;
    case eGrayRendering_GrayCcd:
        return GREY_CHANNEL_CCD;
    case eGrayRendering_GrayCcdEmulated:
        return GREY_CHANNEL_CCD_EMULATION;
    case eGrayRendering_Red:
        return GREY_CHANNEL_RED;
    case eGrayRendering_Green:
        return GREY_CHANNEL_GREEN;
    case eGrayRendering_Blue:
        return GREY_CHANNEL_BLUE;
    default:
        return 0;
    }
}

// What the records of the flatbed and the feeder say alike.
template <typename Caps>
void DescribeModelAndColors(Caps& caps, const std::wstring& modelName, const std::vector<ColorEntry>& entries)
{
    // The caller must hand over a zeroed record. At most one byte less than the field is copied
    // and no terminator is written, so the zero that ends the name is the one that was there
    // before. The mode and channel masks below are ORed in and rely on the same zeroing, which
    // Query does for the flatbed's record and the empty braces in ADFCaps do for the feeder's.
    const std::string name = XVWinApi::Narrow(modelName, CP_THREAD_ACP);
    std::copy_n(name.begin(), std::min(name.size(), sizeof(caps.byModelNumber) - 1), caps.byModelNumber);

    // Several entries may name the same colour type; the flags are ORed and the bit depths
    // rewritten with the same value, so repeats do no harm. Types other than these three add
    // nothing.
    for (const ColorEntry& entry : entries) {
        if (entry.colorType == eColorType_Color8) {
            caps.dwScanModesSupported |= COLOR;
            caps.byColorBitsPerChannel[0] = kBitsPerChannel;
        } else if (entry.colorType == eColorType_Gray8) {
            caps.dwScanModesSupported |= GREYSCALE;
            caps.byGreyBitsPerChannel[0] = kBitsPerChannel;
            // The renderings are gathered over the whole list. A grey entry with NTSC and red, for
            // instance, sets GREY_CHANNEL_NTSC and GREY_CHANNEL_RED together.
            for (const EGrayRendering rendering : entry.grayRenderings)
                caps.wGreyChannelsSupported |= GreyChannelOf(rendering);
        } else if (entry.colorType == eColorType_K1)
            caps.dwScanModesSupported |= BW;
    }
    // The three gamma fields belong together: 65536 entries, values up to 65535, two bytes an
    // entry, which makes a table of 131072 bytes for one channel.
    caps.dwGammaEntriesPerChannel = kGammaEntries;
    caps.dwGammaMaxEntryValue = kGammaEntries - 1;
    caps.dwGammaBytesPerEntry = sizeof(WORD);
}

// Used as the predicate over the colour entries in DescribePlaten. An entry without transforms
// counts 0 and gives false.
bool CanSharpen(const ColorEntry& entry)
{
    return std::ranges::count(entry.imageTransforms, eImageTransform_Sharpening) > 0;
}

// Only the optical resolution decides the result; what else the device does not say is left 0.
HRESULT DescribePlaten(XVRestScan::IRestScan2& restScan, IScanCapabilities& device, const Extents& inches,
                       SCANNER_CAPABILITIES& caps)
{
    // The results of most queries below are ignored, so these starting values are what the record
    // shows for a question the device leaves unanswered.
    DWORD maxX = 0;
    DWORD maxY = 0;
    DWORD minimum = 0;
    DWORD optical = 0;
    std::wstring modelName;
    std::vector<ColorEntry> entries;
    device.GetMaxXRes(maxX);
    device.GetMaxYRes(maxY);
    restScan.GetMinRes(&minimum);
    // The one result that is kept. It is returned at the end and not at once, so the record is
    // filled as far as possible even when this query fails.
    const HRESULT hr = restScan.GetMaxOpticalResolution(eInputSource_Platen, &optical);
    device.GetModelName(modelName);
    device.GetColorEntries(entries);

    // The optical and the vertical resolution are held to the horizontal maximum. With an optical
    // resolution of 1200 and a maxX of 600 the record says 600 for both. If maxX stayed 0, the
    // optical and both maximum resolutions become 0 too.
    caps.wOpticalResolution = static_cast<WORD>(std::min(optical, maxX));
    caps.wMaximumXResolution = static_cast<WORD>(maxX);
    caps.wMaximumYResolution = static_cast<WORD>(std::min(maxY, maxX));
    caps.wMinimumResolution = static_cast<WORD>(minimum);
    caps.dwMaximumWidth = InchesToUnits(inches.maxWidth);
    caps.dwMaximumHeight = InchesToUnits(inches.maxHeight);
    caps.dwMinimumWidth = caps.dwMinimumHeight = kPlatenMinimumExtent;
    caps.wRawPixelOrder = RGB;
    caps.wPixelPacking = T_PIXELS_PACKED;
    caps.dwScanOptionsSupported = T_PIXELCOORDINATES | T_BW_THRESHOLD | T_TONEMAP_PARAMETERS | T_CONTENT_TYPE;
    // One colour entry that offers sharpening is enough for the whole flatbed to be reported as
    // able to sharpen.
    caps.byCanSharpen = std::ranges::any_of(entries, CanSharpen);
    DescribeModelAndColors(caps, modelName, entries);
    return hr;
}

// A device need not list a capacity or options, so the colour entries decide the result.
HRESULT DescribeFeeder(XVRestScan::IRestScan2& restScan, IScanCapabilities& device, const Extents& inches,
                       ADF_INFO& info)
{
    DWORD maxX = 0;
    DWORD maxY = 0;
    DWORD minimum = 0;
    DWORD capacity = kDefaultFeederCapacity;
    bool duplex = false;
    bool singlePage = false;
    std::wstring modelName;
    std::vector<ColorEntry> entries;
    // The source is chosen before the first getter, because the questions that follow are meant
    // for the feeder. Moving a getter above this line would ask it before the feeder was selected.
    device.SetInputSource(eInputSource_Adf);
    device.GetMaxXRes(maxX);
    device.GetMaxYRes(maxY);
    device.GetMinXRes(minimum);
    // The failed call may have written to the variable, so the default is put back and not merely
    // left from the initialisation.
    if (FAILED(restScan.GetMaxAdfPages(&capacity)))
        capacity = kDefaultFeederCapacity;
    device.IsDuplexSupported(duplex);
    device.IsSinglePageSupported(singlePage);
    device.GetModelName(modelName);
    // Kept until the end like the optical resolution in DescribePlaten. A failure here still
    // returns a filled record with byHasADF set, so a caller must look at the result as well as at
    // that flag, as ADFCaps does.
    const HRESULT hr = device.GetColorEntries(entries);

    info.byHasADF = TRUE;
    info.byADFCanDetectEndOfPage = TRUE;
    // Multipage flow is reported for every feeder; the other two depend on the device. One with
    // duplex but no single-page mode gets T_ADF_MULTIPAGE_FLOW and T_ADF_DUPLEX. ADFCaps later
    // derives the session's duplex default from this mask.
    info.dwADFOptionsSupported =
        T_ADF_MULTIPAGE_FLOW | (singlePage ? T_ADF_SINGLEPAGE_FLOW : 0) | (duplex ? T_ADF_DUPLEX : 0);
    // One number serves as both the optical and the highest horizontal resolution.
    // ListLegacyResolutions uses the optical one as the feeder's upper limit.
    info.wOpticalResolution = info.wMaximumXResolution = static_cast<WORD>(maxX);
    info.wMaximumYResolution = static_cast<WORD>(maxY);
    info.wMinimumResolution = static_cast<WORD>(minimum);
    // The back side is given the same limits as the front, so the duplex fields repeat the
    // single-sided ones.
    info.dwMaximumWidth = info.dwDuplexMaximumWidth = InchesToUnits(inches.maxWidth);
    info.dwMaximumHeight = info.dwDuplexMaximumHeight = InchesToUnits(inches.maxHeight);
    info.dwMinimumWidth = info.dwDuplexMinimumWidth = kFeederMinimumExtent;
    info.dwMinimumHeight = info.dwDuplexMinimumHeight = kFeederMinimumExtent;
    // Differs from the flatbed's options in DescribePlaten: the feeder adds T_PREVIEW and does not
    // offer T_CONTENT_TYPE.
    info.dwScanOptionsSupported = T_PREVIEW | T_PIXELCOORDINATES | T_BW_THRESHOLD | T_TONEMAP_PARAMETERS;
    info.wMaxFeederCapacity = static_cast<WORD>(capacity);
    DescribeModelAndColors(info, modelName, entries);
    return hr;
}

// The fields that the first form of the feeder's record has in common with the later ones.
template <typename Caps>
void CopyFeederBasics(const ADF_INFO& info, Caps& caps)
{
    // Copied field by field because the target differs from ADF_INFO in type, and the template
    // lets the first and second forms share the list. A field added to both records must be added
    // here as well, or it stays at the zero that Query wrote.
    caps.byHasADF = info.byHasADF;
    // The whole array goes over, terminator included. The copy is bounded by the source, so the
    // target array must be at least as long.
    std::ranges::copy(info.byModelNumber, caps.byModelNumber);
    caps.wADFType = info.wADFType;
    caps.wOpticalResolution = info.wOpticalResolution;
    caps.wMaximumXResolution = info.wMaximumXResolution;
    caps.wMaximumYResolution = info.wMaximumYResolution;
    caps.wMinimumResolution = info.wMinimumResolution;
    caps.dwMaximumWidth = info.dwMaximumWidth;
    caps.dwMinimumWidth = info.dwMinimumWidth;
    caps.dwMaximumHeight = info.dwMaximumHeight;
    caps.dwMinimumHeight = info.dwMinimumHeight;
    caps.dwScanModesSupported = info.dwScanModesSupported;
    caps.dwScanOptionsSupported = info.dwScanOptionsSupported;
    caps.wGreyChannelsSupported = info.wGreyChannelsSupported;
    std::ranges::copy(info.byColorBitsPerChannel, caps.byColorBitsPerChannel);
    std::ranges::copy(info.byGreyBitsPerChannel, caps.byGreyBitsPerChannel);
    caps.dwGammaEntriesPerChannel = info.dwGammaEntriesPerChannel;
    caps.dwGammaMaxEntryValue = info.dwGammaMaxEntryValue;
    caps.dwGammaBytesPerEntry = info.dwGammaBytesPerEntry;
}

// What the second form of the record has beyond the first. It is used together with
// CopyFeederBasics; the third form needs neither, being assigned whole from ADF_INFO.
void CopyFeederExtras(const ADF_INFO& info, ADF2_CAPABILITIES& caps)
{
    caps.byADFCanDetectEndOfPage = info.byADFCanDetectEndOfPage;
    caps.byADFFeedCanDetectLengthOfPage = info.byADFFeedCanDetectLengthOfPage;
    caps.dwADFOptionsSupported = info.dwADFOptionsSupported;
    caps.dwDuplexMaximumWidth = info.dwDuplexMaximumWidth;
    caps.dwDuplexMinimumWidth = info.dwDuplexMinimumWidth;
    caps.dwDuplexMaximumHeight = info.dwDuplexMaximumHeight;
    caps.dwDuplexMinimumHeight = info.dwDuplexMinimumHeight;
}

// Appends without checking for room, so the caller must see to that. ListDeviceResolutions tests
// the count before each call; the legacy list adds at most the eight values of its table. The
// count has to start at 0, which Query's zeroing provides.
void AddResolution(RESCCD_CAPABILITIES& caps, DWORD x, DWORD y, DWORD ccds)
{
    // The old count is the index of the new entry: with three entries present, the fourth goes to
    // index 3 and the count becomes 4.
    RESCCD_DISCRETE_RES& entry = caps.wDiscreteRes[caps.wDiscreteResCount++];
    entry.wXRes = static_cast<WORD>(x);
    entry.wYRes = static_cast<WORD>(y);
    entry.byNumCCD = static_cast<BYTE>(ccds);
}

void ListDeviceResolutions(const CHRESULT2& call, EInputSource source, const std::vector<ResolutionEntry>& entries,
                           RESCCD_CAPABILITIES& caps)
{
    call.Trace(L"GetResolutions supported, pulling res list from device.");
    for (const ResolutionEntry& entry : entries) {
        // Tested before adding, so a list that fits exactly is taken without a complaint. Beyond
        // that the entries already stored stay, the rest are dropped, and the call does not fail
        // for it.
        if (caps.wDiscreteResCount == std::size(caps.wDiscreteRes)) {
            call.TraceAt(TraceLevel::kError, L"Resolution list cannot exceed 30!");
            return;
        }
        AddResolution(caps, entry.xResolution, entry.yResolution, entry.numCcd);
        call.Trace(L"GetResolutions (%s): X,Y,CCD (%d, %d, %d)", source == eInputSource_Platen ? L"Flatbed" : L"ADF",
                   entry.xResolution, entry.yResolution, entry.numCcd);
    }
}

// For firmware that lists no resolutions. False for an unknown scan method.
bool ListLegacyResolutions(const SessionState& state, WORD scanMethod, RESCCD_CAPABILITIES& caps)
{
    // Both transparency methods get one fixed entry and do not depend on anything stored in the
    // session.
    if (scanMethod == T_METHOD_XPA_POSITIVE || scanMethod == T_METHOD_XPA_NEGATIVE) {
        AddResolution(caps, kTransparencyResolution, kTransparencyResolution, 1);
        return true;
    }
    if (scanMethod != T_METHOD_FLATBED && scanMethod != T_METHOD_ADF)
        return false;

    // Taken from the record that GetScannerCapabilities stores in the session, and used for the
    // feeder as well as the flatbed. The feeder's own limit comes from AdfInfo, which ADFCaps
    // stores. Both have to be in place before this list can mean anything.
    const WORD highest = state.ScannerCaps.wMaximumXResolution;
    for (const WORD resolution : kLegacyResolutions) {
        // The feeder stops before the first value above its optical resolution. With 600 there and
        // a highest of 1200, it lists 75, 100, 200, 300 and 600, and the 1200 is not added.
        if (scanMethod == T_METHOD_ADF && resolution > state.AdfInfo.wOpticalResolution)
            break;
        // A highest value that is not in the table still ends the list. With 500 the flatbed gets
        // 75, 100, 200 and 300, then 600 cut down to 500, and the loop ends. Going on would add
        // 500 again for every larger value.
        AddResolution(caps, std::min(resolution, highest), std::min(resolution, highest), 1);
        if (resolution >= highest)
            break;
    }
    return true;
}

HRESULT DescribeJpeg(XVRestScan::IRestScan2& restScan, COMPRESSION_CAPABILITIES& caps)
{
    bool color = false;
    bool grey = false;
    bool blackAndWhite = false;
    // Each colour type is paired with the address of its flag, so one loop asks all three
    // questions. The first failure returns before the record is touched, leaving it as the caller
    // prepared it.
    for (const auto& [type, supported] : {std::pair{eColorType_Color8, &color}, std::pair{eColorType_Gray8, &grey},
                                          std::pair{eColorType_K1, &blackAndWhite}})
        if (const HRESULT hr = restScan.IsJPEGSupported(type, supported); FAILED(hr))
            return hr;

    // The exclusion masks name the colour modes that JPEG cannot serve. If the device compresses
    // only colour, the colour mask is 0 and those for greyscale and black and white hold
    // T_COMPRESS_JPEG. If it compresses none of the three, the record stays at no compression.
    if (color || grey || blackAndWhite) {
        caps.dwTypesOfCompression |= T_COMPRESS_JPEG;
        caps.dwCompressionLongevity = T_COMPRESS_WIRE_ONLY;
        caps.dwCompressionOptions = T_COMPRESS_OPT_JPEG_LEVEL;
        caps.dwExcludeColorCompressionTypes = color ? 0 : T_COMPRESS_JPEG;
        caps.dwExcludeGreyscaleCompressionTypes = grey ? 0 : T_COMPRESS_JPEG;
        caps.dwExcludeBWCompressionTypes = blackAndWhite ? 0 : T_COMPRESS_JPEG;
    }
    return S_OK;
}

} // namespace

STDMETHODIMP CVorelRestScanner::GetScannerCapabilities(DWORD hSession, SCANNER_CAPABILITIES* pScannerCapabilities,
                                                       DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::GetScannerCapabilities", hSession, pdwErrorCode);
    return Query(call, pScannerCapabilities, [&](SessionState& state) {
        if (!m_pRestScan)
            return E_FAIL;
        Extents inches;
        // The result is not looked at here, unlike in GatherAdfInfo: without extents the rest of
        // the flatbed's record is still worth returning.
        ReadExtents(*m_pRestScan, eInputSource_Platen, inches);
        call.TraceNamed(L"%s Platen Extents: max height = %d", static_cast<int>(inches.maxHeight));
        DisposablePtr<IScanCapabilities> device;
        if (FAILED(m_pRestScan->GetCapabilities(device.put())))
            return E_FAIL;

        const HRESULT hr = DescribePlaten(*m_pRestScan, *device, inches, *pScannerCapabilities);
        if (m_pLog)
            m_pLog->DumpScannerCapabilities(*pScannerCapabilities);
        // Stored even when DescribePlaten reports a failure. GetResCCDCapabilities reads the
        // maximum resolution from this copy when it has to fall back on the legacy list.
        state.ScannerCaps = *pScannerCapabilities;
        call.TraceNamed(L"%s Finished");
        return hr;
    });
}

// Fills the session's feeder record for the three public feeder queries. They call it from inside
// their own Query, so it takes m_csCalls a second time on the same thread, and that lock must
// allow this.
HRESULT CVorelRestScanner::ADFCaps(DWORD hSession, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::ADFCaps", hSession, pdwErrorCode);
    return Locked(call, [&](SessionState& state) {
        // Two flags are needed because one belongs to this object and the other to the session: a
        // session that has not been given the record must still be filled after another one was.
        if (m_bAdfCapsRead && state.adfInfoRead)
            return S_OK;

        ADF_INFO info{};
        const HRESULT hr = GatherAdfInfo(call, info);
        // A device that could not be asked looks like one without a feeder, so that answer is never final.
        m_bAdfCapsRead = SUCCEEDED(hr) && info.byHasADF;
        // A good record from earlier is kept when this attempt brings none. Since m_bAdfCapsRead
        // is now false, the next call asks the device again.
        if (!m_bAdfCapsRead && state.adfInfoRead)
            return hr;

        state.adfInfoRead = m_bAdfCapsRead;
        state.AdfInfo = info;
        state.wAdfStackCount = info.wMaxFeederCapacity;
        // The default follows the device, so a feeder with duplex starts out in duplex. A choice
        // already made in the session is not overwritten by a later reading.
        if (!state.duplexChosen)
            state.dwDuplex = (info.dwADFOptionsSupported & T_ADF_DUPLEX) != 0;
        return hr;
    });
}

HRESULT CVorelRestScanner::GatherAdfInfo(const CHRESULT2& call, ADF_INFO& info)
{
    if (!m_pRestScan)
        return E_FAIL;
    bool hasFeeder = false;
    // The result is ignored: if the question fails and hasFeeder stays false, the device is
    // treated as one without a feeder. That gives S_OK with an empty record, which ADFCaps does
    // not regard as final.
    m_pRestScan->IsAdfSupported(&hasFeeder);
    if (!hasFeeder) {
        call.Trace(L"CVorelRestScanner::ADFCaps NOTICE: Device does not have ADF");
        return S_OK;
    }

    Extents inches;
    const HRESULT hr = ReadExtents(*m_pRestScan, eInputSource_Adf, inches);
    call.TraceNamed(L"%s ADF Extents: max height = %d", static_cast<int>(inches.maxHeight));
    // Unlike for the flatbed, missing extents end the reading here, before byHasADF is set.
    if (FAILED(hr)) {
        call.TraceNamed(L"%s could not get extents");
        return hr;
    }
    DisposablePtr<IScanCapabilities> device;
    if (FAILED(m_pRestScan->GetCapabilities(device.put()))) {
        call.TraceNamed(L"%s could not get rest scan capabilities");
        return E_FAIL;
    }
    return DescribeFeeder(*m_pRestScan, *device, inches, info);
}

STDMETHODIMP CVorelRestScanner::GetADFCapabilities(DWORD hSession, ADF_CAPABILITIES* pADFCapabilities,
                                                   DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::GetADFCapabilities", hSession, pdwErrorCode);
    return Query(call, pADFCapabilities, [&](const SessionState& state) {
        // Must come before the copy: state refers to the same session object that ADFCaps updates.
        // Its result is not passed on, so without a feeder the front end gets a successful call
        // and a record with byHasADF at 0.
        ADFCaps(hSession, pdwErrorCode);
        CopyFeederBasics(state.AdfInfo, *pADFCapabilities);
        if (!state.AdfInfo.byHasADF)
            call.TraceNamed(L"%s does not have adf");
        else if (m_pLog)
            m_pLog->DumpADFCapabilities(*pADFCapabilities);
        return S_OK;
    });
}

STDMETHODIMP CVorelRestScanner::GetADF2Capabilities(DWORD hSession, ADF2_CAPABILITIES* pADF2Capabilities,
                                                    DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::GetADF2Capabilities", hSession, pdwErrorCode);
    return Query(call, pADF2Capabilities, [&](const SessionState& state) {
        ADFCaps(hSession, pdwErrorCode);
        CopyFeederBasics(state.AdfInfo, *pADF2Capabilities);
        CopyFeederExtras(state.AdfInfo, *pADF2Capabilities);
        if (!state.AdfInfo.byHasADF)
            call.Trace(L"CVorelRestScanner::GetADF2Capabilities NOTICE: Device does not have ADF");
        else if (m_pLog)
            m_pLog->DumpADF2Capabilities(*pADF2Capabilities);
        return S_OK;
    });
}

STDMETHODIMP CVorelRestScanner::GetADF3Capabilities(DWORD hSession, ADF3_CAPABILITIES* pADF3Capabilities,
                                                    DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::GetADF3Capabilities", hSession, pdwErrorCode);
    return Query(call, pADF3Capabilities, [&](const SessionState& state) {
        // Refreshes state.AdfInfo first, as in the two older forms; here the record is then
        // assigned whole.
        ADFCaps(hSession, pdwErrorCode);
        *pADF3Capabilities = state.AdfInfo;
        if (state.AdfInfo.byHasADF && m_pLog)
            m_pLog->DumpADF3Capabilities(*pADF3Capabilities);
        return S_OK;
    });
}

STDMETHODIMP CVorelRestScanner::GetResCCDCapabilities(DWORD hSession, WORD wScanMethod,
                                                      RESCCD_CAPABILITIES* pResCCDcaps, DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::GetResCCDCapabilities", hSession, pdwErrorCode);
    return Query(call, pResCCDcaps, [&](const SessionState& state) {
        // Transparency methods, and numbers that are not known, become eInputSource_Unknown.
        // Whether such a method is refused is decided later, and only if the device cannot list
        // its resolutions.
        const EInputSource source = wScanMethod == T_METHOD_ADF       ? eInputSource_Adf
                                    : wScanMethod == T_METHOD_FLATBED ? eInputSource_Platen
                                                                      : eInputSource_Unknown;
        std::vector<ResolutionEntry> entries;
        // Without a device object this counts as success with no entries, so the answer is an
        // empty list and not the legacy one.
        const HRESULT hr = m_pRestScan ? m_pRestScan->GetResolutions(source, entries) : S_OK;
        if (SUCCEEDED(hr))
            ListDeviceResolutions(call, source, entries, *pResCCDcaps);
        else {
            call.Trace(L"GetResolutions not supported, hard-coding the res lists (legacy approach)");
            if (!ListLegacyResolutions(state, wScanMethod, *pResCCDcaps)) {
                call.TraceNamed(L"%s bad scan method");
                return call.Fail(TERR_INVALID_PARAMETER);
            }
        }
        if (m_pLog)
            m_pLog->DumpResCCDCapabilities(wScanMethod, *pResCCDcaps);
        return hr;
    });
}

STDMETHODIMP CVorelRestScanner::GetCompressionCapabilities(DWORD hSession,
                                                           COMPRESSION_CAPABILITIES* pCompressionCapabilities,
                                                           DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::GetCompressionCapabilities", hSession, pdwErrorCode);
    return Query(call, pCompressionCapabilities, [&](SessionState& state) {
        COMPRESSION_CAPABILITIES& caps = *pCompressionCapabilities;
        // Set before the device is asked, so that no compression is the answer when there is no
        // device object or JPEG is not supported.
        caps.dwTypesOfCompression = caps.dwDefaultCompressionType = T_COMPRESS_NONE;
        // The error code is written directly so that the device's own HRESULT can be returned
        // beside it. The session keeps its earlier record, since the store below is not reached.
        if (const HRESULT hr = m_pRestScan ? DescribeJpeg(*m_pRestScan, caps) : S_OK; FAILED(hr)) {
            *pdwErrorCode = TERR_INVALID_PARAMETER;
            return hr;
        }
        state.CompressionCaps = caps;
        if (m_pLog)
            m_pLog->DumpCompressionCapabilities(caps);
        return S_OK;
    });
}

STDMETHODIMP CVorelRestScanner::GetEventCapabilities(DWORD dwSession, EVENT_CAPABILITIES* pEventCaps,
                                                     DWORD* pdwErrorCode)
{
    CHRESULT2 call(m_pLog, L"CVorelRestScanner::GetEventCapabilities", dwSession, pdwErrorCode);
    return Query(call, pEventCaps, [&](SessionState&) {
        // The one application event offered is the one SendAppEvent acts on. These are fixed
        // masks, so the device is not asked.
        pEventCaps->dwAppEventsSupported = T_EVENT_SW_CANCEL;
        pEventCaps->dwDriverEventsSupported = T_EVENT_PERCENT_COMPLETE | T_EVENT_SCAN;
        return S_OK;
    });
}
