#pragma once

#include <windows.h>

#include <string>

namespace XVDeviceModel {

enum EFWJobState : DWORD {
    FJS_Unknown,
    FJS_Processing,
    FJS_ProcessingError,
    FJS_Blocked,
    FJS_Suspended,
    FJS_Canceled,
    FJS_Completed,
};

enum EFWJobCategory : DWORD {
    FJC_Unknown,
    FJC_Print,
    FJC_Scan,
    FJC_ScanPreview,
    FJC_Copy,
    FJC_CopyPreview,
    FJC_FaxUpload,
    FJC_FwUpgrade,
    FJC_FaxPCSend,
    FJC_FaxTest,
};

// A job as the device's firmware keeps it.
struct FWJob {
    std::wstring JobUrl;
    EFWJobState JobState = FJS_Unknown;
    EFWJobCategory JobCategory = FJC_Unknown;
    std::wstring JobStateUpdate;
};

} // namespace XVDeviceModel
