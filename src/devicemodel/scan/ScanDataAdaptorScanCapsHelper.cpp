/*
 * Reads single facts out of the scan capabilities document that the cache supplies. A public
 * getter wraps its lookup in a lambda and hands it to Read, which fetches the document, passes its
 * root element to the lambda and turns exceptions into result codes; the limits that depend on the
 * source go through ReadLimit first. The lookups may therefore throw when an element is missing,
 * and must run only inside Read. The cache pointer is the only state, so the getters can be called
 * in any order.
 */
#include "devicemodel/scan/ScanDataAdaptorScanCapsHelper.h"

#include "devicemodel/common/ResourceTypes.h"
#include "devicemodel/scan/ElementValues.h"
#include "devicemodel/scan/ScanEnumerationTables.h"
#include "logging/Log.h"

#include <functional>

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

namespace {

using XVScanXml::scan::CAdfType;
using XVScanXml::scan::CInputSourceCaps;
using XVScanXml::scan::CScanCaps;

// Reported for a duplex feeder that does not describe its duplexer.
constexpr DWORD kUnknownDuplexSize = 5;

// Turns "a value was there" into the result code, so that an absent optional value ends in the
// same code as a missing parent element, which arrives as an exception.
constexpr HRESULT Supplied(bool supplied)
{
    return supplied ? S_OK : E_SM_INFORMATIONNOTSUPPLIED;
}

// Throws when the document has no feeder element, so it belongs inside a reader that Read calls.
CAdfType AccessAdf(const CScanCaps& caps)
{
    return Require(caps.Adf(), "XVScanXml::scan::CAdfType");
}

// Only the platen and the feeder have capabilities of their own. Any other value, such as
// eInputSource_Unknown before a source has been selected, throws without a lookup, and the caller
// of the getter sees E_SM_INFORMATIONNOTSUPPLIED.
CInputSourceCaps AccessSource(const CScanCaps& caps, EInputSource source)
{
    constexpr const char* what = "XVScanXml::scan::CInputSourceCaps";
    if (source == eInputSource_Platen)
        return Require(Require(caps.Platen(), "XVScanXml::scan::CPlatenType").InputSourceCaps(), what);
    if (source == eInputSource_Adf)
        return Require(AccessAdf(caps).InputSourceCaps(), what);
    throw CXmlNotAccessibleException(what);
}

// A text that is not in the table is listed as 0.
template <class Code>
void AppendCodes(const ValueMember& member, const XVXml::EnumerationTable& table, std::vector<Code>& codes)
{
    // emplace_back adds a zero code and returns a reference to it, which the table then fills in.
    // The list thus grows by one for each element, known or not: three texts with an unknown one
    // in the middle give three codes, the second being 0.
    for (const auto& element : member.All())
        table.GetEnumerationIndex(element.GetText(), codes.emplace_back());
}

ResolutionEntry ReadResolution(const XVScanXml::scan::CResolution& element)
{
    // The results of the reads are ignored on purpose: a resolution that lacks one of the numbers
    // is still listed, with that field as ResolutionEntry initialises it.
    ResolutionEntry entry;
    ReadValue(element.XResolution(), entry.xResolution);
    ReadValue(element.YResolution(), entry.yResolution);
    ReadValue(element.NumCcd(), entry.numCcd);
    AppendCodes(element.ColorTypes().First().ColorType(), ScanTables::kColorType, entry.colorTypes);
    return entry;
}

ColorEntry ReadColorEntry(const XVScanXml::scan::CColorEntry& element)
{
    ColorEntry entry;
    // The colour type is optional here. Without it the entry keeps its initial colour type, and
    // the formats, transforms and renderings are still collected.
    if (const auto colorType = element.ColorType().Find())
        ScanTables::kColorType.GetEnumerationIndex(colorType->GetText(), entry.colorType);
    AppendCodes(element.Formats().First().Format(), ScanTables::kFormat, entry.formats);
    AppendCodes(element.ImageTransforms().First().ImageTransform(), ScanTables::kImageTransform, entry.imageTransforms);
    AppendCodes(element.GrayRenderings().First().GrayRendering(), ScanTables::kGrayRendering, entry.grayRenderings);
    return entry;
}

// The result is that of the last text converted.
HRESULT FindAdfOption(const CAdfType& adf, EAdfOption wanted, bool& found)
{
    // Stays the result when the feeder lists no options at all. In that case found is not written
    // either, so callers must set it to false beforehand.
    HRESULT hr = E_SM_INFORMATIONNOTSUPPLIED;
    for (const auto& element : adf.AdfOptions().First().AdfOption().All()) {
        EAdfOption option = eAdfOption_Unknown;
        hr = ScanTables::kAdfOption.GetEnumerationIndex(element.GetText(), option);
        found = option == wanted;
        // The loop has to stop at the match, because the next round would overwrite found. With
        // eAdfOption_Duplex wanted and listed first of two options, going on would end with found
        // being false.
        if (found)
            break;
    }
    return hr;
}

} // namespace

// A null cache is accepted here and shows up only when a getter is called, as E_UNEXPECTED from
// Read.
CScanDataAdaptorScanCapsHelper::CScanDataAdaptorScanCapsHelper(XVUtils::DisposablePtr<IXmlDocumentCache> cache)
    : m_cache(std::move(cache))
{}

// The common path of the getters. The reader's own result is returned as it is, so a reader
// decides between S_OK and "not supplied" for its value.
template <class Reader>
HRESULT CScanDataAdaptorScanCapsHelper::Read(const wchar_t* unavailableMessage, Reader reader) const
{
    XV_RETURN_IF(!m_cache, E_UNEXPECTED);
    try {
        XVUtils::DisposablePtr<IXmlDocument> document;
        XV_FAIL_IF_FAILED(m_cache->GetDocument(ResourceType::kScanCaps, document.put(), nullptr), L"%s",
                          unavailableMessage);
        // The cache can succeed and still hand over no document; that gets a code of its own,
        // which GetModelName logs separately.
        XV_RETURN_IF(!document, E_ACCESSDENIED);
        // The reader runs while document still holds the XML and inside the try block, so elements
        // must not be kept beyond it.
        return reader(Require(document->GetDocument<XVScanXml::CXVScanXml>().ScanCaps(), "XVScanXml::scan::CScanCaps"));
    } catch (const CXmlNotAccessibleException&) {
        // This handler must stay ahead of the general one, or a missing element would be reported
        // as E_FAIL.
        return E_SM_INFORMATIONNOTSUPPLIED;
    }
    XV_CATCH_RETURN(E_FAIL)
}

// limit is a pointer to a member of CInputSourceCaps, which std::invoke applies to the
// capabilities of the chosen source. GetMaxWidth for the feeder, for example, goes through Read
// and AccessSource to the feeder's MaxWidth.
template <class Accessor>
HRESULT CScanDataAdaptorScanCapsHelper::ReadLimit(const wchar_t* unavailableMessage, EInputSource source,
                                                  Accessor limit, DWORD& value) const
{
    return Read(unavailableMessage, [&](const CScanCaps& caps) {
        return Supplied(ReadValue(std::invoke(limit, AccessSource(caps, source)), value));
    });
}

HRESULT CScanDataAdaptorScanCapsHelper::GetModelName(std::wstring& name) const
{
    XV_LOG_FUNCTION();

    const auto reader = [&](const CScanCaps& caps) {
        return Supplied(ReadValue(Require(caps.DeviceCaps(), "XVScanXml::scan::CDeviceCapsType").ModelName(), name));
    };
    // The result is kept in a variable because two of the failures are logged by name; both are
    // passed on unchanged.
    const HRESULT hr =
        Read(L"CScanDataAdaptorScanCapsHelper::GetModelName: Unable to access ScanCaps resource", reader);
    XV_FAIL_IF(hr == E_ACCESSDENIED, hr, L"CScanDataAdaptorScanCapsHelper::GetModelName: E_ACCESSDENIED");
    XV_FAIL_IF(hr == E_SM_INFORMATIONNOTSUPPLIED, hr,
               L"CScanDataAdaptorScanCapsHelper::GetModelName: E_SM_INFORMATIONNOTSUPPLIED");
    XV_RETURN(hr);
}

HRESULT CScanDataAdaptorScanCapsHelper::GetMaxXRes(EInputSource source, DWORD& resolution) const
{
    XV_LOG_FUNCTION();

    XV_RETURN(ReadLimit(L"CScanDataAdaptorScanCapsHelper::GetMaxXRes: Unable to retrieve ScanCaps resource", source,
                        &CInputSourceCaps::MaxOpticalXResolution, resolution));
}

HRESULT CScanDataAdaptorScanCapsHelper::GetMaxYRes(EInputSource source, DWORD& resolution) const
{
    XV_LOG_FUNCTION();

    XV_RETURN(ReadLimit(L"CScanDataAdaptorScanCapsHelper::GetMaxYRes: Unable to retrieve ScanCaps resource", source,
                        &CInputSourceCaps::MaxOpticalYResolution, resolution));
}

HRESULT CScanDataAdaptorScanCapsHelper::GetMinXRes(EInputSource source, DWORD& resolution) const
{
    XV_LOG_FUNCTION();

    // The document has one minimum for both axes, so this and GetMinYRes give the same number,
    // whereas the maxima are separate.
    XV_RETURN(ReadLimit(L"CScanDataAdaptorScanCapsHelper::GetMinXRes: Unable to access ScanCaps resource", source,
                        &CInputSourceCaps::MinResolution, resolution));
}

HRESULT CScanDataAdaptorScanCapsHelper::GetMinYRes(EInputSource source, DWORD& resolution) const
{
    XV_LOG_FUNCTION();

    XV_RETURN(ReadLimit(L"CScanDataAdaptorScanCapsHelper::GetMinYRes: Unable to access ScanCaps resource", source,
                        &CInputSourceCaps::MinResolution, resolution));
}

HRESULT CScanDataAdaptorScanCapsHelper::GetMaxWidth(EInputSource source, DWORD& width) const
{
    XV_LOG_FUNCTION();

    XV_RETURN(ReadLimit(L"CScanDataAdaptorScanCapsHelper::GetMaxWidth :Unable to retrieve ScanCaps resource", source,
                        &CInputSourceCaps::MaxWidth, width));
}

HRESULT CScanDataAdaptorScanCapsHelper::GetMinWidth(EInputSource source, DWORD& width) const
{
    XV_LOG_FUNCTION();

    XV_RETURN(ReadLimit(L"CScanDataAdaptorScanCapsHelper::GetMinWidth Unable to access ScanCaps resource", source,
                        &CInputSourceCaps::MinWidth, width));
}

HRESULT CScanDataAdaptorScanCapsHelper::GetMaxHeight(EInputSource source, DWORD& height) const
{
    XV_LOG_FUNCTION();

    XV_RETURN(ReadLimit(L"CScanDataAdaptorScanCapsHelper::GetMaxHeight Unable to access ScanCaps resource", source,
                        &CInputSourceCaps::MaxHeight, height));
}

HRESULT CScanDataAdaptorScanCapsHelper::GetMinHeight(EInputSource source, DWORD& height) const
{
    XV_LOG_FUNCTION();

    XV_RETURN(ReadLimit(L"CScanDataAdaptorScanCapsHelper::GetMinHeight Unable to access ScanCaps resource", source,
                        &CInputSourceCaps::MinHeight, height));
}

HRESULT CScanDataAdaptorScanCapsHelper::GetMaxAdfPages(DWORD& pages) const
{
    XV_LOG_FUNCTION();

    // Takes no source: the capacity comes from the feeder element even while the platen is
    // selected.
    const auto reader = [&](const CScanCaps& caps) {
        return Supplied(ReadValue(AccessAdf(caps).FeederCapacity(), pages));
    };
    XV_RETURN(Read(L"CScanDataAdaptorScanCapsHelper::GetMaxAdfPages Unable to access ScanCaps resource", reader));
}

HRESULT CScanDataAdaptorScanCapsHelper::GetResolutions(EInputSource source,
                                                       std::vector<ResolutionEntry>& resolutions) const
{
    XV_LOG_FUNCTION();

    const auto reader = [&](const CScanCaps& caps) {
        bool anyColorType = false;
        for (const auto& element : AccessSource(caps, source).SupportedResolutions().First().Resolution().All()) {
            resolutions.push_back(ReadResolution(element));
            anyColorType |= !resolutions.back().colorTypes.empty();
        }
        // Success needs at least one colour type among all the resolutions, not merely a
        // resolution. If two are listed and only the second has colour types, the result is S_OK;
        // if neither has, it is E_SM_INFORMATIONNOTSUPPLIED, although both have been appended.
        return Supplied(anyColorType);
    };
    XV_RETURN(Read(L"CScanDataAdaptorScanCapsHelper::GetResolutions Unable to access ScanCaps resource", reader));
}

HRESULT CScanDataAdaptorScanCapsHelper::GetInputSourceOptions(EInputSource source,
                                                              std::vector<EInputSourceOption>& options) const
{
    XV_LOG_FUNCTION();

    const auto reader = [&](const CScanCaps& caps) {
        const auto member = AccessSource(caps, source).InputSourceOptions().First().InputSourceOption();
        AppendCodes(member, ScanTables::kInputSourceOption, options);
        // Judged by the presence of an option element and not by the codes: a single unknown text
        // gives S_OK and a list entry of 0.
        return Supplied(member.Exists());
    };
    XV_RETURN(
        Read(L"CScanDataAdaptorScanCapsHelper::GetInputSourceOptions Unable to access ScanCaps resource", reader));
}

HRESULT CScanDataAdaptorScanCapsHelper::GetColorEntries(std::vector<ColorEntry>& entries) const
{
    XV_LOG_FUNCTION();

    // Cleared before the document is fetched, so that a failed fetch leaves an empty list and not
    // the entries of an earlier call.
    entries.clear();
    const auto reader = [&](const CScanCaps& caps) {
        for (const auto& element :
             Require(caps.ColorEntries(), "XVScanXml::scan::CColorEntriesType").ColorEntry().All())
            entries.push_back(ReadColorEntry(element));
        return Supplied(!entries.empty());
    };
    XV_RETURN(Read(L"CScanDataAdaptorScanCapsHelper::GetColorEntries Unable to access ScanCaps resource", reader));
}

HRESULT CScanDataAdaptorScanCapsHelper::GetDuplexInfo(bool& supported, DWORD& maxWidth, DWORD& maxHeight) const
{
    XV_LOG_FUNCTION();

    // Set before Read, since the reader may never run or may find no options; the answer is then a
    // definite no beside the failure code.
    supported = false;
    const auto reader = [&](const CScanCaps& caps) {
        const CAdfType adf = AccessAdf(caps);
        const HRESULT hr = FindAdfOption(adf, eAdfOption_Duplex, supported);
        if (supported) {
            // The fallback goes in first because a size missing from the document leaves its
            // variable alone. A duplexer that gives only a width of 850 yields 850 and 5.
            maxWidth = maxHeight = kUnknownDuplexSize;
            const auto duplexer = adf.AdfDuplexer().First();
            ReadValue(duplexer.AdfDuplexMaxWidth(), maxWidth);
            ReadValue(duplexer.AdfDuplexMaxHeight(), maxHeight);
        }
        // This is the outcome of the option lookup; missing sizes do not turn it into a failure.
        return hr;
    };
    XV_RETURN(Read(L"CScanDataAdaptorScanCapsHelper::GetDuplexInfo Unable to access ScanCaps resource", reader));
}

HRESULT CScanDataAdaptorScanCapsHelper::IsSinglePageSupported(bool& supported) const
{
    XV_LOG_FUNCTION();

    // FindAdfOption leaves this untouched when the feeder lists no options, so the default must be
    // set here.
    supported = false;
    const auto reader = [&](const CScanCaps& caps) {
        return FindAdfOption(AccessAdf(caps), eAdfOption_SelectSinglePage, supported);
    };
    XV_RETURN(
        Read(L"CScanDataAdaptorScanCapsHelper::IsSinglePageSupported Unable to access ScanCaps resource", reader));
}

} // namespace XVDeviceModel
