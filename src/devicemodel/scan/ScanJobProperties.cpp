/*
 * Gives callers access to the settings and page figures that a scan job holds. The setters copy
 * their argument into m_settings and the matching getters read it back, with no range check, no
 * conversion and no request to the device. The fields are those of ScanJobSettings, from which
 * CScanSettingsDataAdaptorHelper builds the document that creates a job, so a setting has to be in
 * place before that document is built. The image sizes and the page number at the end come from
 * members outside m_settings and have no setter here.
 */
#include "devicemodel/scan/ScanJob.h"
#include "logging/Log.h"

// Logs under the name ScanJob.cpp, as ScanJobStatus.cpp does, so the messages of both appear as
// one source.
XV_LOG_SOURCE_FILE_AS(KOSM_Scan, "ScanJob.cpp");

namespace XVDeviceModel {

void CScanJob::get_XResolution(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.XResolution;
}

// Independent of YResolution: setting one leaves the other as it was, so a caller that wants
// square pixels sets both.
void CScanJob::set_XResolution(DWORD value)
{
    XV_LOG_FUNCTION(L"XResolution = %ld", value);
    m_settings.XResolution = value;
}

void CScanJob::get_YResolution(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.YResolution;
}

void CScanJob::set_YResolution(DWORD value)
{
    XV_LOG_FUNCTION(L"YResolution = %ld", value);
    m_settings.YResolution = value;
}

void CScanJob::get_XStart(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.XStart;
}

// The start is kept apart from the extent. Moving XStart leaves Width unchanged, and the sum of
// the two is not compared with a limit here.
void CScanJob::set_XStart(DWORD value)
{
    XV_LOG_FUNCTION(L"XStart = %ld", value);
    m_settings.XStart = value;
}

void CScanJob::get_Width(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.Width;
}

void CScanJob::set_Width(DWORD value)
{
    XV_LOG_FUNCTION(L"Width = %ld", value);
    m_settings.Width = value;
}

void CScanJob::get_YStart(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.YStart;
}

void CScanJob::set_YStart(DWORD value)
{
    XV_LOG_FUNCTION(L"YStart = %ld", value);
    m_settings.YStart = value;
}

void CScanJob::get_Height(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.Height;
}

void CScanJob::set_Height(DWORD value)
{
    XV_LOG_FUNCTION(L"Height = %ld", value);
    m_settings.Height = value;
}

void CScanJob::get_Format(EFormat& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.Format;
}

// The log shows the position in the enumeration, so eFormat_Jpeg appears as 2. eFormat_Unknown is
// accepted and turns into Raw when the settings document is written.
void CScanJob::set_Format(EFormat value)
{
    XV_LOG_FUNCTION(L"Format = %d", value);
    m_settings.Format = value;
}

void CScanJob::get_CompressionQFactor(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.CompressionQFactor;
}

// Kept whatever the Format is; the settings document carries the factor for uncompressed formats
// too.
void CScanJob::set_CompressionQFactor(DWORD value)
{
    XV_LOG_FUNCTION(L"CompressionQFactor = %ld", value);
    m_settings.CompressionQFactor = value;
}

void CScanJob::get_ColorSpace(EColorSpace& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.ColorSpace;
}

// A value without a text in the schema, such as eColorSpace_Unknown, is stored as it is and
// replaced by eColorSpace_Color in the settings document.
void CScanJob::set_ColorSpace(EColorSpace value)
{
    XV_LOG_FUNCTION(L"ColorSpace = %d", value);
    m_settings.ColorSpace = value;
}

void CScanJob::get_BitDepth(EBitDepth& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.BitDepth;
}

// The value is an enumeration position and not a number of bits: eBitDepth_8 is stored and logged
// as 2, eBitDepth_16 as 3. Passing a plain 8 would match no entry.
void CScanJob::set_BitDepth(EBitDepth value)
{
    XV_LOG_FUNCTION(L"BitDepth = %d", value);
    m_settings.BitDepth = value;
}

void CScanJob::get_InputSourceType(EInputSource& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.InputSourceType;
}

// Other code branches on this value: CheckPageCancelForErrors asks for the feeder state first if
// it is eInputSource_Adf, and the settings document carries the options of set_AdfOptions for that
// source alone.
void CScanJob::set_InputSourceType(EInputSource value)
{
    XV_LOG_FUNCTION(L"InputSourceType = %d", value);
    m_settings.InputSourceType = value;
}

void CScanJob::get_GrayRendering(EGrayRendering& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.GrayRendering;
}

void CScanJob::set_GrayRendering(EGrayRendering value)
{
    XV_LOG_FUNCTION(L"GrayRendering = %d", value);
    m_settings.GrayRendering = value;
}

void CScanJob::get_ToneMapGamma(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.ToneMapGamma;
}

// The six ToneMap values are separate fields here but end up together in one ToneMap element,
// which is written even if they are still 0.
void CScanJob::set_ToneMapGamma(DWORD value)
{
    XV_LOG_FUNCTION(L"ToneMapGamma = %ld", value);
    m_settings.ToneMapGamma = value;
}

void CScanJob::get_ToneMapBrightness(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.ToneMapBrightness;
}

void CScanJob::set_ToneMapBrightness(DWORD value)
{
    XV_LOG_FUNCTION(L"ToneMapBrightness = %ld", value);
    m_settings.ToneMapBrightness = value;
}

void CScanJob::get_ToneMapContrast(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.ToneMapContrast;
}

void CScanJob::set_ToneMapContrast(DWORD value)
{
    XV_LOG_FUNCTION(L"ToneMapContrast = %ld", value);
    m_settings.ToneMapContrast = value;
}

void CScanJob::get_ToneMapHighlite(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.ToneMapHighlite;
}

void CScanJob::set_ToneMapHighlite(DWORD value)
{
    XV_LOG_FUNCTION(L"ToneMapHighlite = %ld", value);
    m_settings.ToneMapHighlite = value;
}

void CScanJob::get_ToneMapShadow(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.ToneMapShadow;
}

void CScanJob::set_ToneMapShadow(DWORD value)
{
    XV_LOG_FUNCTION(L"ToneMapShadow = %ld", value);
    m_settings.ToneMapShadow = value;
}

void CScanJob::get_ToneMapThreshold(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.ToneMapThreshold;
}

void CScanJob::set_ToneMapThreshold(DWORD value)
{
    XV_LOG_FUNCTION(L"ToneMapThreshold = %ld", value);
    m_settings.ToneMapThreshold = value;
}

void CScanJob::get_SharpeningLevel(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.SharpeningLevel;
}

void CScanJob::set_SharpeningLevel(DWORD value)
{
    XV_LOG_FUNCTION(L"SharpeningLevel = %ld", value);
    m_settings.SharpeningLevel = value;
}

void CScanJob::get_NoiseRemoval(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.NoiseRemoval;
}

void CScanJob::set_NoiseRemoval(DWORD value)
{
    XV_LOG_FUNCTION(L"NoiseRemoval = %ld", value);
    m_settings.NoiseRemoval = value;
}

void CScanJob::get_ContentType(EContentType& value)
{
    XV_LOG_FUNCTION();
    value = m_settings.ContentType;
}

void CScanJob::set_ContentType(EContentType value)
{
    XV_LOG_FUNCTION(L"ContentType = %d", value);
    m_settings.ContentType = value;
}

void CScanJob::get_AdfOptions(bool& duplex, bool& selectSinglePage)
{
    XV_LOG_FUNCTION();
    duplex = m_settings.duplex;
    selectSinglePage = m_settings.selectSinglePage;
}

// Both flags are replaced together, so a caller that wants to change one reads the pair with
// get_AdfOptions first. They are kept for a platen job as well, but have no effect on its settings
// document.
void CScanJob::set_AdfOptions(bool duplex, bool selectSinglePage)
{
    XV_LOG_FUNCTION(L"duplex = %d, selectSinglePage = %d", duplex, selectSinglePage);
    m_settings.duplex = duplex;
    m_settings.selectSinglePage = selectSinglePage;
}

HRESULT CScanJob::GetBufferInfo()
{
    XV_LOG_FUNCTION();
    XV_RETURN(E_NOTIMPL);
}

// Comes from a member of its own, so it can differ from the Width that was asked for, and
// set_Width does not change it. The result is S_OK even if the member has not been filled yet.
HRESULT CScanJob::get_ImageWidth(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_ulImageWidth;
    XV_RETURN(S_OK);
}

HRESULT CScanJob::get_ImageHeight(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_ulImageHeight;
    XV_RETURN(S_OK);
}

HRESULT CScanJob::get_BytesPerLine(DWORD& value)
{
    XV_LOG_FUNCTION();
    value = m_ulBytesPerLine;
    XV_RETURN(S_OK);
}

HRESULT CScanJob::get_CanCookData(bool& value)
{
    XV_LOG_FUNCTION();
    value = m_bCooked;
    XV_RETURN(S_OK);
}

// Returns the number directly, unlike the getters above, so there is no result code to test.
DWORD CScanJob::GetPageNumber()
{
    XV_LOG_FUNCTION();
    return m_ulPageNumber;
}

} // namespace XVDeviceModel
