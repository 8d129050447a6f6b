#pragma once

#include "iostack/IONetworkProxyCom.h"
#include "rig/communicator/Communicator.h"
#include "rig/computer/Product.h"
#include "tests/iostack/Helpers.h"
#include "utils/SxSConfig.h"

namespace TransportTests {

// Tests whose network connections go through the rig's communicator, found by way of the product's configuration.
class CWithStandIn : public testing::Test {
protected:
    CWithStandIn()
    {
        Rig::InstallCommunicator(m_product.Path());
        XVUtils::CSxSConfig::SetSxSProductFolder(m_product.Name());
    }

    static DisposablePtr<IDeviceConnection> Connect(const std::wstring& address)
    {
        DisposablePtr<IDeviceConnection> connection(CreateIONetworkProxyCom(false));
        EXPECT_EQ(connection->Initialize(address.c_str()), S_OK);
        return connection;
    }

private:
    const Rig::CProductFolder m_product;
    const XVWinApi::CComApartment m_apartment{COINIT_APARTMENTTHREADED};
};

} // namespace TransportTests
