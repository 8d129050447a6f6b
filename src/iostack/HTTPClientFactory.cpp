#include "iostack/HTTPClientFactory.h"

#include "iostack/HTTPText.h"
#include "logging/Log.h"

#include <cwchar>
#include <new>

XV_LOG_SOURCE_FILE(HTTPClientLib);

namespace XVIOStack {

IHTTPClient* CreateHTTPClient(IDeviceConnection* connection)
{
    XV_LOG_FUNCTION();
    return CreateOwnHTTPClient(connection);
}

CHTTPClient* CreateOwnHTTPClient(IDeviceConnection* connection)
{
    try {
        auto client = XVUtils::MakeDisposable<CHTTPClient>(connection);
        if (const wchar_t* root = std::wcschr(TextOrEmpty(connection->GetServiceAddress()), L'/'))
            client->SetRoot(root);
        return client.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace XVIOStack
