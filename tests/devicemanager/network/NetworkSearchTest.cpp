#include "devicemanager/discovery/DeviceDiscovery.h"
#include "devicemanager/network/NetworkDevices.h"
#include "tests/devicemanager/network/NetworkFixture.h"
#include "winapi/Text.h"

#include <thread>

namespace {

using namespace XVDeviceManager;
using Rig::LanDevice;
using XVWinApi::Format;

class NetworkSearch : public TestSupport::CNetworkFixture, public IDeviceDiscoveryCallback {
protected:
    void OnAddDevice(IDevice* device) override { heard.push_back(Format(L"Add %s", device->GetSerialNumber())); }
    void OnRemoveDevice(IDevice* device) override { heard.push_back(Format(L"Remove %s", device->GetSerialNumber())); }
    void OnSearchComplete() override { heard.emplace_back(L"Complete"); }
    void OnSearchFailed(HRESULT result) override { heard.push_back(Failed(result)); }
    bool OnSearchProgress(double percent, const wchar_t* format, ...) override
    {
        EXPECT_EQ(percent, 50);
        EXPECT_EQ(format, nullptr);
        return goOn;
    }

    static std::wstring Failed(HRESULT result) { return Format(L"Failed %08X", result); }

    static LanDevice OfAnotherModel(unsigned number)
    {
        LanDevice device = LanDevice::Numbered(number);
        device.modelName = L"KW9000";
        return device;
    }

    HRESULT FindAt(const std::wstring& address)
    {
        heard.clear();
        IDevice* device = nullptr;
        const HRESULT hr = manager->FindNetworkDevice(address.c_str(), &device, this);
        EXPECT_EQ(device != nullptr, hr == S_OK);
        if (device)
            CloseAtEnd(device);
        return hr;
    }

    const LanDevice first = LanDevice::Numbered(1);
    const LanDevice second = LanDevice::Numbered(2);
    Names heard;
    bool goOn = true;
};

TEST_F(NetworkSearch, ByAddressMakesARecordOfWhatTheDeviceSays)
{
    Device& device = Discover(first);

    EXPECT_EQ(device.GetSerialNumber(), first.serialNumber.c_str());
    EXPECT_EQ(device.GetModelName(), Rig::kModelName);
    EXPECT_EQ(device.GetGUID(), first.guid.c_str());
    EXPECT_EQ(device.GetMAC(), first.mac.c_str());
    EXPECT_EQ(device.GetHostName(), first.hostName.c_str());
    EXPECT_EQ(device.GetIPAddress(), first.ipAddress.c_str());
    EXPECT_EQ(device.GetNetworkType(), NetworkType_Ethernet);
    EXPECT_TRUE(device.IsOnline());
    EXPECT_FALSE(device.IsInstalled());
    EXPECT_EQ(network.Connections(), 0U);
}

TEST_F(NetworkSearch, TheServicesBecomeFunctions)
{
    const std::pair<DWORD, std::vector<FunctionType>> cases[] = {
        {0x01, {FunctionType_Print}},
        {0x02, {FunctionType_Scan}},
        {0x10, {FunctionType_REST}},
        {0x20, {FunctionType_Fax}},
        {0x4c, {}},
        {0, {FunctionType_Print, FunctionType_REST}},
    };
    for (const auto& [services, types] : cases) {
        LanDevice device = first;
        device.services = services;
        Functions expected;
        for (const FunctionType type : types)
            expected[type] = {L"", L"", first.ipAddress};
        EXPECT_EQ(FunctionsOf(Discover(device)), expected) << services;
    }
}

TEST_F(NetworkSearch, TheModelNameBeginsWithTheManufacturerOnce)
{
    const std::tuple<const wchar_t*, const wchar_t*, const wchar_t*> cases[] = {
        {L"QZ", L"qz KW5172 SERIES", L"qz KW5172 SERIES"},
        {L"QZ", L"QZKW5172", L"QZ QZKW5172"},
        {L"", L"KW5172", L"KW5172"},
        {L"QZ", L"", L"QZ "},
    };
    for (const auto& [manufacturer, model, expected] : cases) {
        network.devices = {first};
        network.devices[0].manufacturer = manufacturer;
        network.devices[0].modelName = model;
        CNetworkDevice device;
        const HRESULT hr = CDeviceDiscovery(nullptr).SearchByAddress(first.ipAddress.c_str(), &device);
        EXPECT_EQ(XVUtils::ToWide(device.GetModelName()), expected);
        EXPECT_EQ(hr, device.GetModelName() == Rig::kModelName ? S_OK : E_DM_UNSUPPORTEDMODEL);
    }
}

TEST_F(NetworkSearch, AnIdGetsItsSchemeWhenItLacksOne)
{
    CNetworkDevice target;
    CDeviceDiscovery discovery(nullptr);
    for (const wchar_t* id : {L"ABC", L"urn:uuid:ABC", L"uuid:ABC", L"URN:ABC"})
        EXPECT_EQ(discovery.SearchById(id, &target), E_DM_DEVICENOTFOUND);
    EXPECT_EQ(discovery.SearchById(L"", &target), E_DM_INVALIDARG);
    EXPECT_EQ(discovery.SearchById(L"ABC", nullptr), E_DM_INVALIDARG);
    EXPECT_EQ(network.searches, (Names{L"SearchById uuid:ABC", L"SearchById urn:uuid:ABC", L"SearchById uuid:ABC",
                                       L"SearchById uuid:URN:ABC"}));
}

TEST_F(NetworkSearch, ATargetWithAGuidAcceptsThatDeviceAlone)
{
    Device& device = Discover(first);
    network.strangers = network.leaving = {second};
    EXPECT_EQ(CDeviceDiscovery(this).SearchById(first.guid.c_str(), &device), S_OK);
    EXPECT_EQ(heard, (Names{L"Add " + first.serialNumber, L"Complete"}));
    EXPECT_TRUE(device.IsOnline());

    network.devices.clear();
    network.leaving = {first};
    EXPECT_EQ(CDeviceDiscovery(this).SearchById(first.guid.c_str(), &device), E_DM_NOTINITIALIZED);
    EXPECT_EQ(device.GetSerialNumber(), first.serialNumber.c_str());
    EXPECT_FALSE(device.IsOnline());
}

TEST_F(NetworkSearch, ByTypeListsEachDeviceOnceAndOtherModelsOnlyUnfiltered)
{
    LanDevice echo = first;
    echo.guid = XVWinApi::ToLower(first.guid).replace(0, 3, L"URN");
    const LanDevice other = OfAnotherModel(3);
    network.devices = {first, other, echo, second, other, {.serialNumber = L"no GUID"}};
    network.leaving = {second, other};

    IDevices* devices = nullptr;
    IDevices* unfiltered = nullptr;
    ASSERT_EQ(manager->FindNetworkDevices(&devices, &unfiltered, this), S_OK);

    EXPECT_EQ(SerialNumbersOf(*devices), (Names{first.serialNumber, second.serialNumber}));
    EXPECT_EQ(SerialNumbersOf(*unfiltered), (Names{first.serialNumber, other.serialNumber, second.serialNumber}));
    EXPECT_EQ(heard, (Names{L"Add " + first.serialNumber, L"Add " + second.serialNumber,
                            L"Remove " + second.serialNumber, L"Complete"}));
    EXPECT_TRUE(devices->GetDevice(0)->IsOnline());
    EXPECT_FALSE(devices->GetDevice(1)->IsOnline());

    EXPECT_EQ(manager->DestroyDevices(unfiltered), E_DM_INVALIDARG);
    EXPECT_EQ(manager->DestroyDevices_Unfiltered(unfiltered), S_OK);
    EXPECT_EQ(manager->DestroyDevices(devices), S_OK);
}

TEST_F(NetworkSearch, ByTypeFailsWhenItTakesNoDevice)
{
    IDevices* devices = nullptr;
    EXPECT_EQ(manager->FindNetworkDevices(&devices, this), E_DM_DEVICENOTFOUND);
    EXPECT_EQ(heard, Names{Failed(E_DM_DEVICENOTFOUND)});

    network.devices = {OfAnotherModel(3)};
    EXPECT_EQ(manager->FindNetworkDevices(&devices, nullptr), E_DM_UNSUPPORTEDMODEL);
    EXPECT_EQ(devices, nullptr);

    network.devices = {first};
    CNetworkDevices held;
    EXPECT_EQ(CDeviceDiscovery(nullptr).SearchByType(L"printer", &held, nullptr), S_OK);
    EXPECT_EQ(CDeviceDiscovery(nullptr).SearchByType(L"printer", &held, nullptr), E_DM_NOTINITIALIZED);
    EXPECT_EQ(held.GetCount(), 1U);
    EXPECT_EQ(network.searches.back(), L"SearchByType printer");
}

TEST_F(NetworkSearch, TheServersFailureIsTheResultUnlessADeviceWasTaken)
{
    const std::pair<UINT, HRESULT> cases[] = {
        {1, E_DM_FAIL},        {2, E_DM_DISCOVERYFAILED}, {3, Error_Cancelled},
        {4, E_DM_OUTOFMEMORY}, {5, E_DM_INVALIDARG},      {6, E_DM_NOTINITIALIZED},
        {8, E_DM_NOINTERFACE}, {11, E_DM_TIMEOUT},        {13, E_DM_DISCOVERYFAILED},
    };
    network.devices = {first};
    for (const auto& [code, result] : cases) {
        network.failureCode = code;
        EXPECT_EQ(FindAt(second.ipAddress), result) << code;
        EXPECT_EQ(heard, Names{Failed(result)});
    }
    EXPECT_EQ(FindAt(first.ipAddress), S_OK);
    EXPECT_EQ(heard, (Names{L"Add " + first.serialNumber, L"Complete"}));

    // The search call itself fails, after its events.
    network.answer = E_FAIL;
    EXPECT_EQ(FindAt(first.ipAddress), S_OK);
    EXPECT_EQ(heard, (Names{L"Add " + first.serialNumber, L"Complete"}));
    EXPECT_EQ(FindAt(second.ipAddress), E_DM_NOTINITIALIZED);
}

// The second search starts and ends while the first one is connecting to its discovery object.
TEST_F(NetworkSearch, TwoSearchesAtOnceEachGetTheirOwnDevice)
{
    network.devices = {first, second};
    HRESULT otherResult = E_UNEXPECTED;
    std::wstring otherSerialNumber;
    unsigned calls = 0;
    network.onCall = [&] {
        if (++calls != 2)
            return;
        std::jthread([&] {
            const XVWinApi::CComApartment apartment(COINIT_MULTITHREADED);
            CNetworkDevice device;
            otherResult = CDeviceDiscovery(nullptr).SearchByAddress(second.ipAddress.c_str(), &device);
            otherSerialNumber = XVUtils::ToWide(device.GetSerialNumber());
        });
    };

    CNetworkDevice device;
    EXPECT_EQ(CDeviceDiscovery(nullptr).SearchByAddress(first.ipAddress.c_str(), &device), S_OK);
    EXPECT_EQ(device.GetSerialNumber(), first.serialNumber.c_str());
    EXPECT_EQ(otherResult, S_OK);
    EXPECT_EQ(otherSerialNumber, second.serialNumber);
    EXPECT_GT(calls, 2U);
}

TEST_F(NetworkSearch, TheCallbackCanCancel)
{
    network.devices = {first};
    goOn = false;
    EXPECT_EQ(FindAt(first.ipAddress), Error_Cancelled);
    EXPECT_EQ(heard, Names{Failed(Error_Cancelled)});
}

TEST_F(NetworkSearch, AServerThatFailsLeavesNothingBehind)
{
    const std::pair<const char*, HRESULT> cases[] = {
        {"CreateDiscoveryObj", E_DM_FAIL},
        {"Advise", E_DM_DEVICENOTFOUND},
        {"SearchByAddress", E_DM_NOTINITIALIZED},
    };
    network.devices = {first};
    for (const auto& [call, result] : cases) {
        computer.calls.FailOnce(call, ERROR_GEN_FAILURE);
        EXPECT_EQ(FindAt(first.ipAddress), result) << call;
        EXPECT_EQ(network.LiveObjects(), 0U) << call;
        EXPECT_EQ(network.Connections(), 0U) << call;
    }
}

} // namespace
