/*
 * Builds the XML document that asks the device for a scan job from a ScanJobSettings.
 * GetScanSettingsPayload obtains an empty document from the factory, and AppendSettings fills its
 * ScanSettings root element by element, with small helpers for numbers, enumeration texts and the
 * tone map. Errors and exceptions are turned into result codes, and the caller receives the
 * document only once it is complete.
 */
#include "devicemodel/scan/ScanSettingsDataAdaptorHelper.h"

#include "devicemodel/common/ResourceTypes.h"
#include "devicemodel/common/Results.h"
#include "devicemodel/scan/ElementValues.h"
#include "devicemodel/scan/ScanEnumerationTables.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

namespace {

using XVScanXml::scan::CScanSettings;

void AppendNumber(const ValueMember& member, DWORD number)
{
    member.Append().SetInteger(number);
}

// Writes the schema's text for a code. If the table has none, the fallback's text is written
// instead: a BitDepth of eBitDepth_Unknown (0) goes out as the text of eBitDepth_8. Without an
// explicit fallback, code 0 is used.
template <class Code>
void AppendCode(const ValueMember& member, const XVXml::EnumerationTable& table, Code code, Code fallback = {})
{
    std::wstring text;
    if (FAILED(table.GetEnumerationText(code, text)))
        table.GetEnumerationText(fallback, text);
    member.Append().SetText(text);
}

void AppendToneMap(const CScanSettings& root, const ScanJobSettings& settings)
{
    // Appended once and kept, so that the six values become children of the same element.
    const auto toneMap = root.ToneMap().Append();
    AppendNumber(toneMap.Gamma(), settings.ToneMapGamma);
    AppendNumber(toneMap.Brightness(), settings.ToneMapBrightness);
    AppendNumber(toneMap.Contrast(), settings.ToneMapContrast);
    AppendNumber(toneMap.Highlite(), settings.ToneMapHighlite);
    AppendNumber(toneMap.Shadow(), settings.ToneMapShadow);
    AppendNumber(toneMap.Threshold(), settings.ToneMapThreshold);
}

// Unlike the schema, the device is given each option in an AdfOptions element of its own, at the very end.
void AppendAdfOption(const CScanSettings& root, EAdfOption option)
{
    AppendCode(root.AdfOptions().Append().AdfOption(), ScanTables::kAdfOption, option);
}

// The order of these calls is the order in which the elements are appended. It differs from the
// order of the fields in ScanJobSettings, where Width comes before YStart.
void AppendSettings(const CScanSettings& root, const ScanJobSettings& settings)
{
    AppendNumber(root.XResolution(), settings.XResolution);
    AppendNumber(root.YResolution(), settings.YResolution);
    AppendNumber(root.XStart(), settings.XStart);
    AppendNumber(root.YStart(), settings.YStart);
    AppendNumber(root.Width(), settings.Width);
    AppendNumber(root.Height(), settings.Height);
    AppendCode(root.Format(), ScanTables::kFormat, settings.Format, eFormat_Raw);
    AppendNumber(root.CompressionQFactor(), settings.CompressionQFactor);
    AppendCode(root.ColorSpace(), ScanTables::kColorSpace, settings.ColorSpace, eColorSpace_Color);
    AppendCode(root.BitDepth(), ScanTables::kBitDepth, settings.BitDepth, eBitDepth_8);
    AppendCode(root.InputSource(), ScanTables::kInputSource, settings.InputSourceType, eInputSource_Platen);
    AppendCode(root.GrayRendering(), ScanTables::kGrayRendering, settings.GrayRendering, eGrayRendering_NTSC);
    AppendToneMap(root, settings);
    AppendNumber(root.SharpeningLevel(), settings.SharpeningLevel);
    AppendNumber(root.NoiseRemoval(), settings.NoiseRemoval);
    AppendCode(root.ContentType(), ScanTables::kContentType, settings.ContentType, eContentType_Photo);

    // Options left over from an earlier feeder job are dropped here: a platen job with duplex set
    // gets no AdfOptions element.
    if (settings.InputSourceType != eInputSource_Adf)
        return;
    // With both flags set the document ends in two AdfOptions elements, Duplex first.
    if (settings.duplex)
        AppendAdfOption(root, eAdfOption_Duplex);
    if (settings.selectSinglePage)
        AppendAdfOption(root, eAdfOption_SelectSinglePage);
}

} // namespace

HRESULT CScanSettingsDataAdaptorHelper::GetScanSettingsPayload(IXmlDocumentFactory* factory,
                                                               const ScanJobSettings& settings, IXmlDocument** document)
{
    XV_LOG_FUNCTION();

    // The output pointer is tested and cleared before the factory is tested, so that a later
    // failure leaves the caller with null and not an old pointer.
    XV_RETURN_IF(!document, E_INVALIDARG);
    *document = nullptr;
    XV_FAIL_IF(!factory, E_INVALIDARG,
               L"CScanSettingsDataAdaptorHelper::GetScanSettingsPayload::InitializeFactory failed %ld", E_INVALIDARG);
    try {
        // Owns the document until release() hands it over. An early return or an exception while
        // filling it disposes of the half-built document.
        XVUtils::DisposablePtr<IXmlDocument> payload;
        XV_FAIL_IF_FAILED(factory->CreateEmptyDocument(ResourceType::kScanSettings, payload.put()),
                          L"CScanSettingsDataAdaptorHelper::GetScanSettingsPayload::CreateEmptyDocument failed %ld",
                          xvResult);
        // Covers a factory that reports success but delivers no document.
        XV_FAIL_IF(!payload, E_ACCESSDENIED,
                   L"CScanSettingsDataAdaptorHelper::GetScanSettingsPayload::!pIXmlDocument failed %ld",
                   E_ACCESSDENIED);

        const auto root = payload->GetDocument<XVScanXml::CXVScanXml>().ScanSettings();
        // Fills the root that the empty document may already contain, rather than adding a second
        // one.
        AppendSettings(root.Exists() ? root.First() : root.Append(), settings);
        *document = payload.release();
        XV_RETURN(S_OK);
    } catch (const CXmlNotAccessibleException&) {
        // Has its own result code, so that callers can tell an element the bindings cannot reach
        // from the other exceptions, which become E_FAIL.
        XV_RETURN(E_SM_INFORMATIONNOTSUPPLIED);
    }
    XV_CATCH_RETURN(E_FAIL)
}

} // namespace XVDeviceModel
