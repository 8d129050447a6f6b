/*
 * Reads the scanner and feeder states out of a status document. The first overload finds the
 * ScanStatus element and turns exceptions into result codes; the second converts the two texts.
 */
#include "devicemodel/scan/ScanStatusDataAdaptorHelper.h"

#include "devicemodel/scan/ElementValues.h"
#include "devicemodel/scan/ScanEnumerationTables.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

HRESULT CScanStatusDataAdaptorHelper::GetScanStatus(IXmlDocument* document, ScanStatusInfo& status)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!document, E_INVALIDARG);
    try {
        // Without a ScanStatus element there is nothing to convert, so Require guards the access.
        const auto root = Require(document->GetDocument<XVScanXml::CXVScanXml>().ScanStatus(), "GetScanStatus");
        XV_RETURN(GetScanStatus(root, status));
    } catch (const CXmlNotAccessibleException&) {
        XV_RETURN(E_SM_INFORMATIONNOTSUPPLIED);
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CScanStatusDataAdaptorHelper::GetScanStatus(const XVScanXml::scan::CScanStatusType& element,
                                                    ScanStatusInfo& status)
{
    XV_LOG_FUNCTION();

    // Stays S_OK if neither element is there to be converted.
    HRESULT hr = S_OK;
    ReadCode(element.ScannerState(), ScanTables::kScannerState, status.ScannerState, hr);
    ReadCode(element.AdfState(), ScanTables::kAdfState, status.AdfState, hr);
    XV_RETURN(hr);
}

} // namespace XVDeviceModel
