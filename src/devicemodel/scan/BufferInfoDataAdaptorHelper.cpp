#include "devicemodel/scan/BufferInfoDataAdaptorHelper.h"

#include "devicemodel/scan/ElementValues.h"
#include "devicemodel/scan/ScanEnumerationTables.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

HRESULT CBufferInfoDataAdaptorHelper::GetBufferInfo(const XVScanXml::scan::CBufferInfo& element, ScanBufferInfo& info)
{
    XV_LOG_FUNCTION();

    ReadValue(element.ImageWidth(), info.ImageWidth);
    ReadValue(element.ImageHeight(), info.ImageHeight);
    ReadValue(element.BytesPerLine(), info.BytesPerLine);

    const auto cooked = element.Cooked().Find();
    XV_RETURN_IF(!cooked, S_OK);
    EEnableDisable setting = eEnableDisable_Unknown;
    const HRESULT hr = ScanTables::kEnableDisable.GetEnumerationIndex(cooked->GetText(), setting);
    info.Cooked = setting == eEnableDisable_Enabled;
    XV_RETURN(hr);
}

} // namespace XVDeviceModel
