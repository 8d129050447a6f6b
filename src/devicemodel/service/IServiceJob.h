#pragma once

#include "devicemodel/common/IXmlDocumentCache.h"
#include "devicemodel/common/IXmlDocumentFactory.h"
#include "iostack/IHTTPClient.h"
#include "utils/Progress.h"

namespace XVDeviceModel {

// A job of any service, as the factory that makes it sees it.
class IServiceJob : public virtual IDisposable {
public:
    virtual void Name(const wchar_t* name) = 0;
    // Valid until the name is set again.
    virtual const wchar_t* Name() = 0;
    virtual void Type(DWORD type) = 0;
    virtual DWORD Type() = 0;
    virtual void ProgressCallback(void* callback) = 0;
    virtual void* ProgressCallback() = 0;
    virtual void JobResult(DWORD result) = 0;
    virtual DWORD JobResult() = 0;

    // Called once, before the job is handed out. The job keeps a reference on each.
    virtual HRESULT Initialize(IXmlDocumentFactory* factory, IXmlDocumentCache* cache,
                               XVIOStack::IHTTPClient* client) = 0;
    virtual HRESULT Start(XVUtils::IProgress* progress) = 0;
    virtual HRESULT Terminate() = 0;
};

} // namespace XVDeviceModel
