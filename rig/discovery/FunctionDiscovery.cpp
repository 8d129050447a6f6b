/*
 * Serves the Function Discovery COM interfaces from a list of LAN devices. The registered class
 * creates a CRoot, which hands out either a CCollection, a snapshot of the associated devices, or
 * a CQuery, which reports devices at one address to a notification sink. Both produce CInstance
 * objects, through which a client reads properties and installs or removes the device as a
 * printer. All of them keep a plain reference to the CFunctionDiscovery, which must outlive them,
 * and share its associations, which change under the computer's lock.
 */
#include "rig/discovery/FunctionDiscovery.h"

#include "devicemanager/network/FunctionDiscoveryApi.h"
#include "rig/computer/NetworkDrivers.h"

#include <thread>

namespace Rig {

using namespace XVWinApi;

namespace {

constexpr wchar_t kWsdMonitor[] = L"WSD Port Monitor";

// The receiver of a PROPVARIANT frees it with PropVariantClear, which expects memory from
// CoTaskMemAlloc. The size includes the terminator: "abc" takes 8 bytes.
wchar_t* TaskText(const std::wstring& text)
{
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::copy_n(text.c_str(), text.size() + 1, copy);
    return copy;
}

void SetText(PROPVARIANT& value, const std::wstring& text)
{
    // The value stays as the caller initialised it, which is VT_EMPTY in GetValue.
    if (text.empty())
        return;
    value.vt = VT_LPWSTR;
    value.pwszVal = TaskText(text);
}

void SetTexts(PROPVARIANT& value, const std::vector<std::wstring>& texts)
{
    value.vt = VT_VECTOR | VT_LPWSTR;
    value.calpwstr.cElems = static_cast<ULONG>(texts.size());
    // The array and each text are separate allocations, which PropVariantClear releases together.
    // No texts give a vector of 0 elements, not an empty value.
    value.calpwstr.pElems = static_cast<wchar_t**>(CoTaskMemAlloc(texts.size() * sizeof(wchar_t*)));
    std::ranges::transform(texts, value.calpwstr.pElems, TaskText);
}

std::vector<std::wstring> TypesOf(const LanDevice& device)
{
    // The bits are tested independently, so a device with print and scan services yields two
    // types, in this order.
    std::vector<std::wstring> types;
    if (device.services & LanDevice::kPrint)
        types.emplace_back(WSD_TYPE_PRINT_DEVICE);
    if (device.services & LanDevice::kScan)
        types.emplace_back(WSD_TYPE_SCAN_DEVICE);
    if (device.services & LanDevice::kFax)
        types.emplace_back(L"urn:example:FaxDeviceType");
    return types;
}

} // namespace

// Common base of the COM objects here. It counts them in the owner while they live, and lets each
// method ask whether it has been made to fail.
template <typename... Interfaces>
class CFunctionDiscovery::TObject : public TComObject<Interfaces...> {
public:
    explicit TObject(CFunctionDiscovery& owner) : m_owner(owner) { ++m_owner.m_liveObjects; }

protected:
    ~TObject() override { --m_owner.m_liveObjects; }

    // The default argument takes the name of the calling method, so a plain Fails() in Item is
    // reported as "Item". Helpers that call it on behalf of a method would have to pass the name
    // on.
    bool Fails(const char* method = __builtin_FUNCTION()) const
    {
        return CSystemCall(m_owner.m_computer.calls, method).Fails();
    }

    CFunctionDiscovery& m_owner;
};

// It is its own property store and association service.
class CFunctionDiscovery::CInstance final : public TObject<IFunctionInstance, IPropertyStore, IPNPXAssociation> {
public:
    // The instance keeps its own copy of the device, so later changes to the owner's list do not
    // affect it.
    CInstance(CFunctionDiscovery& owner, LanDevice device) : TObject(owner), m_device(std::move(device)) {}

    STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** object) override
    {
        // Fails() stands first so that the call is registered even when the service is the wrong
        // one.
        return Fails() || service != SID_PNPXAssociation ? E_NOINTERFACE : QueryInterface(iid, object);
    }

    STDMETHODIMP GetID(WCHAR**) override { return E_NOTIMPL; }
    STDMETHODIMP GetProviderInstanceID(WCHAR**) override { return E_NOTIMPL; }

    STDMETHODIMP OpenPropertyStore(DWORD access, IPropertyStore** store) override
    {
        // The access mode must be exactly STGM_READ; a combination with other flags is refused
        // too.
        if (Fails() || access != STGM_READ)
            return STG_E_ACCESSDENIED;
        *store = ComPtr<IPropertyStore>(this).release();
        return S_OK;
    }

    STDMETHODIMP GetCount(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    STDMETHODIMP SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return STG_E_ACCESSDENIED; }
    STDMETHODIMP Commit() override { return STG_E_ACCESSDENIED; }

    // A property that is absent is no failure: it is empty.
    STDMETHODIMP GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override
    {
        // Held by name to the end of the method, unlike the temporary inside Fails, so that it
        // also spans the use of `association`, which points into the owner's vector.
        const CSystemCall call(m_owner.m_computer.calls);
        if (call.Fails())
            return E_FAIL;
        *value = {};
        // Null until the device is associated. Until then the friendly name is reported as empty;
        // afterwards it is the name of the print queue.
        const Association* association = m_owner.Find(m_device);
        if (IsEqualPropertyKey(key, PKEY_PNPX_GlobalIdentity))
            SetText(*value, m_device.guid);
        else if (IsEqualPropertyKey(key, PKEY_PNPX_SerialNumber))
            SetText(*value, m_device.serialNumber);
        else if (IsEqualPropertyKey(key, PKEY_Device_FriendlyName) && association)
            SetText(*value, association->printerName);
        else if (IsEqualPropertyKey(key, PKEY_PNPX_IpAddress) && !m_device.ipAddress.empty())
            SetTexts(*value, {m_device.ipAddress, L"::1"});
        else if (IsEqualPropertyKey(key, PKEY_PNPX_Types))
            SetTexts(*value, TypesOf(m_device));
        return S_OK;
    }

    STDMETHODIMP Associate(const WCHAR*) override
    {
        if (Fails())
            return E_ACCESSDENIED;
        // Associating a device again replaces its earlier port, node and queue.
        m_owner.Associate(m_device);
        return S_OK;
    }

    STDMETHODIMP Unassociate(const WCHAR*) override { return E_NOTIMPL; }
    // Deleting a device that is not associated fails as well, because Dissociate then returns
    // false.
    STDMETHODIMP Delete(const WCHAR*) override { return !Fails() && m_owner.Dissociate(m_device) ? S_OK : E_FAIL; }

private:
    const LanDevice m_device;
};

class CFunctionDiscovery::CCollection final : public TObject<IFunctionInstanceCollection> {
public:
    // The list is fixed at construction: a device associated later appears only in a new
    // collection. Index 0 is the blank device, so two associations give a count of 3.
    explicit CCollection(CFunctionDiscovery& owner) : TObject(owner)
    {
        // Most of a computer's devices have nothing to do with PnP-X.
        m_devices.push_back({.services = 0});
        const std::scoped_lock lock(owner.m_computer.calls.Lock());
        for (const Association& association : owner.m_associations)
            m_devices.push_back(association.device);
    }

    STDMETHODIMP GetCount(DWORD* count) override
    {
        if (Fails())
            return E_FAIL;
        *count = static_cast<DWORD>(m_devices.size());
        return S_OK;
    }

    STDMETHODIMP Get(const WCHAR*, DWORD*, IFunctionInstance**) override { return E_NOTIMPL; }

    STDMETHODIMP Item(DWORD index, IFunctionInstance** instance) override
    {
        // With 3 devices the indexes 0 to 2 are valid. Each successful call makes a new instance,
        // even for the same index.
        if (Fails() || index >= m_devices.size())
            return E_INVALIDARG;
        *instance = MakeComObject<CInstance>(m_owner, m_devices[index]).release();
        return S_OK;
    }

private:
    std::vector<LanDevice> m_devices;
};

class CFunctionDiscovery::CQuery final : public TObject<IFunctionInstanceCollectionQuery> {
public:
    CQuery(CFunctionDiscovery& owner, ComPtr<IFunctionDiscoveryNotification> notification)
        : TObject(owner), m_notification(std::move(notification))
    {}

    STDMETHODIMP AddQueryConstraint(const WCHAR* name, const WCHAR* value) override
    {
        // This is the only constraint accepted. Setting it again replaces the earlier address.
        if (Fails() || std::wstring_view(name) != L"RemoteAddress")
            return E_INVALIDARG;
        m_remoteAddress = value;
        return S_OK;
    }

    STDMETHODIMP AddPropertyConstraint(REFPROPERTYKEY, const PROPVARIANT*, PropertyConstraint) override
    {
        return E_NOTIMPL;
    }

    // A query that has been made to fail claims to be done already.
    STDMETHODIMP Execute(IFunctionInstanceCollection** collection) override
    {
        *collection = nullptr;
        if (Fails())
            return S_OK;
        // The thread uses this object without holding a reference to it; the join in the
        // destructor of m_thread keeps the members alive long enough.
        m_thread = std::jthread([this] { Probe(); });
        // Joining here delivers all notifications before Execute returns, yet the result is still
        // E_PENDING. Otherwise they may arrive before or after the return.
        if (m_owner.answersWithinExecute)
            m_thread.join();
        return E_PENDING;
    }

private:
    void Probe()
    {
        const CComApartment apartment(COINIT_MULTITHREADED);
        for (const LanDevice& device : m_owner.devices) {
            // The whole URL must match, including case, so a constraint that holds only the bare
            // IP address finds nothing.
            if (m_remoteAddress !=
                L"http://" + device.ipAddress + L"/StableWSDiscoveryEndpoint/schemas-xmlsoap-org_ws_2005_04_discovery")
                continue;
            // With answersPerProbe at 2 the sink gets two separate instances of the same device;
            // with 0 it gets only the completion event. Each instance is released after the call
            // unless the sink adds a reference.
            for (unsigned answer = 0; answer < m_owner.answersPerProbe; ++answer)
                m_notification->OnUpdate(QUA_ADD, 0, MakeComObject<CInstance>(m_owner, device).get());
        }
        // Sent once per probe, after all the answers, and also when no device matched.
        m_notification->OnEvent(FD_EVENTID_SEARCHCOMPLETE, 0, FCTN_CATEGORY_WSDISCOVERY);
    }

    const ComPtr<IFunctionDiscoveryNotification> m_notification;
    std::wstring m_remoteAddress;
    // Declared last so that it is destroyed first: its destructor joins the thread while the
    // notification and the address still exist.
    std::jthread m_thread;
};

class CFunctionDiscovery::CRoot final : public TObject<IFunctionDiscovery> {
public:
    using TObject::TObject;

    STDMETHODIMP GetInstanceCollection(const WCHAR* category, const WCHAR*, BOOL,
                                       IFunctionInstanceCollection** collection) override
    {
        // The category is compared exactly, including case.
        if (Fails() || std::wstring_view(category) != L"Provider\\Microsoft.Base.PnP")
            return E_INVALIDARG;
        *collection = MakeComObject<CCollection>(m_owner).release();
        return S_OK;
    }

    STDMETHODIMP GetInstance(const WCHAR*, IFunctionInstance**) override { return E_NOTIMPL; }

    STDMETHODIMP CreateInstanceCollectionQuery(const WCHAR* category, const WCHAR*, BOOL,
                                               IFunctionDiscoveryNotification* sink, FDQUERYCONTEXT*,
                                               IFunctionInstanceCollectionQuery** query) override
    {
        ComPtr<IFunctionDiscoveryNotification> notification;
        // A wrong category, a sink without the notification interface and a provoked failure all
        // give the same error, and no query is made.
        if (Fails() || std::wstring_view(category) != L"Provider\\Microsoft.Networking.WSD" ||
            FAILED(sink->QueryInterface(__uuidof(IFunctionDiscoveryNotification), notification.put_void())))
            return E_INVALIDARG;
        *query = MakeComObject<CQuery>(m_owner, notification).release();
        return S_OK;
    }
};

CFunctionDiscovery::CFunctionDiscovery(CComputer& computer)
    : m_computer(computer), m_registration(CLSID_FunctionDiscovery, [this]() -> ComPtr<IUnknown> {
          // A null result makes the creation of the object fail for the client.
          if (CSystemCall(m_computer.calls, "CreateFunctionDiscovery").Fails())
              return nullptr;
          return MakeComObject<CRoot>(*this);
      })
{}

Printer& CFunctionDiscovery::Associate(const LanDevice& device)
{
    // Dissociate takes this lock again on the same thread, so the lock has to be recursive.
    // Holding it throughout keeps others from seeing a port without its queue.
    const std::scoped_lock lock(m_computer.calls.Lock());
    // Clears what an earlier association left, as the port name and the node id depend only on the
    // device and would otherwise occur twice. The result does not matter here.
    Dissociate(device);

    CSpooler& spooler = m_computer.spooler;
    const std::wstring port = L"WSD-" + device.mac;
    // The monitor is shared by all such ports and stays when a device is dissociated, so it is
    // added only if missing.
    if (!FindByName(spooler.monitors, kWsdMonitor))
        spooler.monitors.push_back({kWsdMonitor});
    spooler.ports.push_back({port, kWsdMonitor});

    CDeviceNode& node = m_computer.tree.Add(L"WSDPRINT\\" + device.hardwareId + L'\\' + device.mac);
    node.EnumKey().Set(L"ContainerID", device.ContainerId());
    Printer& printer = AddPrintQueue(m_computer, node, device.modelName + L" (WSD)", port, kWsdPrintDriver);
    // Without this entry the queue exists but cannot be traced to its device node, which is how a
    // printer that is not ready appears.
    if (!printersGetReady)
        printer.data.erase(L"PnPData\\DeviceInstanceId");
    // Keeps the names and ids by value, so that Dissociate can find the port and the node again
    // later.
    m_associations.push_back({device, printer.name, port, node.InstanceId()});
    // The printers are kept in a list, so the reference stays valid until this queue itself is
    // removed.
    return printer;
}

const CFunctionDiscovery::Association* CFunctionDiscovery::Find(const LanDevice& device) const
{
    // Devices are identified by guid alone, compared with case, so a record with another address
    // still counts as the same device. The pointer returned is good only until the associations
    // change.
    const auto found = std::ranges::find(m_associations, device.guid,
                                         [](const Association& association) { return association.device.guid; });
    return found == m_associations.end() ? nullptr : &*found;
}

bool CFunctionDiscovery::Dissociate(const LanDevice& device)
{
    const std::scoped_lock lock(m_computer.calls.Lock());
    const Association* association = Find(device);
    if (!association)
        return false;

    // A copy is needed because erase_if below compares against the name while it destroys the
    // record that holds it.
    const std::wstring port = association->portName;
    // Queues are matched by port instead of name, so a renamed queue goes too, as does any other
    // queue on that port.
    m_computer.spooler.printers.remove_if([&](const Printer& printer) { return printer.port == port; });
    m_computer.spooler.ports.remove_if([&](const PrinterPort& candidate) { return candidate.name == port; });
    // The node may already have been removed by other means; the rest is still cleaned up.
    if (CDeviceNode* node = m_computer.tree.Find(association->instanceId))
        m_computer.tree.Remove(*node);
    std::erase_if(m_associations, [&](const Association& candidate) { return candidate.portName == port; });
    return true;
}

} // namespace Rig
