#pragma once

#include <windows.h>

namespace XVDeviceModel {

// Who ends a page that its device may still be sending.
enum class EPageStop {
    // The caller ends the page wherever it is; before the page's last line that is a cancel.
    Caller,
    // The caller ends the page before its last line, though the driver has read on for it: a cancel however much of the
    // page the job has handed over. So a back side ends, which the driver reads whole at its start to turn it.
    CallerBeforeItsLastLine,
    // The caller has had every line that it asked for, and the driver gives up whatever of the page still comes.
    Driver,
};

// A page's stop that says whose it is, so that a job which then reads as cancelled is known as the driver's own cancel
// or as another's. The scan job and the scan session take it beside their StopScan, which is the caller's.
class IPageStop {
public:
    virtual HRESULT StopPage(EPageStop stop, bool& bFPCancel, bool keepDeviceJob) = 0;

protected:
    IPageStop() = default;
    IPageStop(const IPageStop&) = default;
    IPageStop& operator=(const IPageStop&) = default;
    ~IPageStop() = default;
};

} // namespace XVDeviceModel
