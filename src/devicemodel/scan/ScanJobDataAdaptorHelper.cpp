/*
 * Copies the page details of a job document into plain structs, one for before the scan and one
 * for after it. Each getter first has its accessor find the page element, then reads the fields
 * one by one. The accessors report an absent page by exception, which the getters turn into a
 * result code, so callers of the getters test only an HRESULT.
 */
#include "devicemodel/scan/ScanJobDataAdaptorHelper.h"

#include "devicemodel/scan/BufferInfoDataAdaptorHelper.h"
#include "devicemodel/scan/ElementValues.h"
#include "devicemodel/scan/JobDataAdaptorHelper.h"
#include "devicemodel/scan/ScanEnumerationTables.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

XVScanXml::scan::CPreScanPageType CScanJobDataAdaptorHelper::AccessPreScanPage(IXmlDocument* document)
{
    XV_LOG_FUNCTION();

    return Require(CJobDataAdaptorHelper::AccessScanJob(document).PreScanPage(), "AccessPreScanPage");
}

XVScanXml::scan::CPostScanPageType CScanJobDataAdaptorHelper::AccessPostScanPage(IXmlDocument* document)
{
    XV_LOG_FUNCTION();

    if (const auto page = CJobDataAdaptorHelper::AccessScanJob(document).PostScanPage().Find())
        return *page;
    XV_LOG_ERROR(L"CScanJobDataAdaptorHelper::AccessPostScanPage !scanJob.PostScanPage.exists");
    throw CXmlNotAccessibleException("AccessPostScanPage");
}

HRESULT CScanJobDataAdaptorHelper::GetPreScanInfo(IXmlDocument* document, PreScanPageInfo& info)
{
    XV_LOG_FUNCTION();

    try {
        const auto page = AccessPreScanPage(document);
        HRESULT hr = S_OK;
        ReadValue(page.PageNumber(), info.PageNumber);
        ReadCode(page.PageState(), ScanTables::kPageState, info.PageState, hr);
        if (const auto buffer = page.BufferInfo().Find()) {
            const HRESULT cookedResult = CBufferInfoDataAdaptorHelper::GetBufferInfo(*buffer, info.BufferInfo);
            // The result for the buffer counts only where the document states Cooked; otherwise it
            // is dropped, though whatever was read into BufferInfo stays.
            if (buffer->Cooked().Exists())
                hr = cookedResult;
            ReadCode(buffer->ScanSettings().First().Format(), ScanTables::kFormat, info.Format, hr);
        }
        ReadValue(page.BinaryURL(), info.BinaryURL);
        ReadCode(page.ImageOrientation(), ScanTables::kImageOrientation, info.ImageOrientation, hr);
        XV_RETURN(hr);
    } catch (const CXmlNotAccessibleException&) {
        XV_RETURN(E_SM_INFORMATIONNOTSUPPLIED);
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CScanJobDataAdaptorHelper::GetPostScanInfo(IXmlDocument* document, PostScanPageInfo& info)
{
    XV_LOG_FUNCTION();

    try {
        const auto page = AccessPostScanPage(document);
        HRESULT hr = S_OK;
        ReadValue(page.PageNumber(), info.PageNumber);
        ReadCode(page.PageState(), ScanTables::kPageState, info.PageState, hr);
        // CScanJob::CheckPageLength multiplies this by the bytes per line: 100 lines of 50 bytes
        // need a body of at least 5000 bytes, while 0 lines accept any length.
        ReadValue(page.TotalLines(), info.TotalLines);
        XV_RETURN(hr);
    } catch (const CXmlNotAccessibleException&) {
        XV_LOG_EXCEPTION(L"CScanJobDataAdaptorHelper:: GetPostScanInfo: throwing CXmlNotAccessibleException");
        // Must stay distinct from E_FAIL: CScanJob's ReadOnceWritten repeats its read only on this
        // code, as the page's outcome may not be written yet.
        XV_RETURN(E_SM_INFORMATIONNOTSUPPLIED);
    }
    XV_CATCH_RETURN(E_FAIL)
}

} // namespace XVDeviceModel
