/*
 * Serves discovery objects over COM and plays a scripted search to their sinks. A client creates a
 * CObject through the registered class, connects a sink with Advise and calls a search method,
 * which logs the call and has RunSearch raise the events on another thread. The search method
 * waits for that thread, so all events have been raised before it returns. Connections of all
 * objects share one map in the server, and events go to copies of the sink list rather than to the
 * map itself.
 */
#include "rig/discovery/DiscoveryServer.h"

#include "rig/computer/Values.h"
#include "winapi/Text.h"

#include <ocidl.h>
#include <olectl.h>

#include <list>
#include <thread>

namespace Rig {

using namespace XVWinApi;

namespace {

constexpr UINT kCodeCancelled = 3;
constexpr BYTE kHalfDone = 50;

void OnAnotherThread(const std::function<void()>& work)
{
    // The jthread joins when this function returns. The caller therefore waits for the work, which
    // is why the lambdas passed in may capture locals by reference.
    std::jthread thread([&] {
        const CComApartment apartment(COINIT_MULTITHREADED);
        work();
    });
}

// False when a sink asks to stop.
bool Raise(const std::vector<ComPtr<IDispatch>>& sinks, DiscoveryEvent event, VARIANT* argument = nullptr)
{
    bool goOn = true;
    // Every sink gets the event, even after an earlier one has asked to stop. Only an explicit
    // VARIANT_FALSE counts as such a request; an empty answer or a failed Invoke means go on.
    for (const ComPtr<IDispatch>& sink : sinks) {
        DISPPARAMS arguments{argument, nullptr, argument ? 1U : 0U, 0};
        CVariant answer;
        sink->Invoke(event, GUID{}, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &arguments, &answer, nullptr, nullptr);
        goOn = goOn && !(answer.vt == VT_BOOL && answer.boolVal == VARIANT_FALSE);
    }
    return goOn;
}

void RaiseDevice(const std::vector<ComPtr<IDispatch>>& sinks, DiscoveryEvent event, const LanDevice& device)
{
    // Owns the strings until Raise has returned, as the structure below holds bare pointers to
    // them. A list keeps its elements in place while it grows.
    std::list<UniqueBstr> texts;
    const auto text = [&](const std::wstring& value) {
        // An empty field is passed as a null pointer, not as an empty string.
        return value.empty() ? nullptr : texts.emplace_back(MakeBstr(value)).get();
    };
    DISCOVERED_DEVICE_INFO info{.services = device.services,
                                .networkType = device.networkType,
                                .furtherText = text(L"Second floor"),
                                .guid = text(device.guid),
                                .mac = text(device.mac),
                                .hostName = text(device.hostName),
                                .ipAddress = text(device.ipAddress),
                                .manufacturer = text(device.manufacturer),
                                .modelName = text(device.modelName),
                                .serialNumber = text(device.serialNumber)};
    // The variant points to the local structure and carries no record description, so a sink must
    // know the layout and copy what it wants to keep during the call.
    VARIANT record{};
    record.vt = VT_RECORD;
    record.pvRecord = &info;
    // The answer is dropped: a sink cannot stop a search from a device event.
    Raise(sinks, event, &record);
}

bool RaiseProgress(const std::vector<ComPtr<IDispatch>>& sinks, BYTE percent)
{
    VARIANT argument{};
    argument.vt = VT_UI1;
    argument.bVal = percent;
    return Raise(sinks, DiscoveryEvent_SearchProgress, &argument);
}

void RaiseEnd(const std::vector<ComPtr<IDispatch>>& sinks, UINT failureCode)
{
    VARIANT argument{};
    argument.vt = VT_UINT;
    argument.uintVal = failureCode;
    // A code of 3 raises SearchFailed with 3 as its argument, while 0 raises SearchComplete
    // without an argument.
    if (failureCode != 0)
        Raise(sinks, DiscoveryEvent_SearchFailed, &argument);
    else
        Raise(sinks, DiscoveryEvent_SearchComplete);
}

} // namespace

// It is its own connection point, and free-threaded so that it can enter the global interface table without a proxy.
class CDiscoveryServer::CObject final : public TComObject<IDiscoveryObj, IConnectionPointContainer, IConnectionPoint> {
public:
    explicit CObject(CDiscoveryServer& server) : m_server(server)
    {
        m_server.onCall();
        ++m_server.m_liveObjects;
        // The object aggregates the marshaler. The cast picks one of its three interface bases,
        // since a direct conversion to IUnknown would be ambiguous.
        CoCreateFreeThreadedMarshaler(static_cast<IDiscoveryObj*>(this), m_marshaler.put());
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        // IMarshal has to come from the aggregated marshaler, so that other apartments in this
        // process get the direct pointer.
        return iid == __uuidof(IMarshal) ? m_marshaler->QueryInterface(iid, object)
                                         : TComObject::QueryInterface(iid, object);
    }

    STDMETHODIMP Reserved1() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved2() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved4() override { return E_NOTIMPL; }

    STDMETHODIMP SearchById(BSTR id) override
    {
        return Search(id, [wanted = FromBstr(id)](const LanDevice& device) {
            // The id matches with or without its prefix: both "1234" and "uuid:1234" find the
            // device whose guid is "1234".
            return SameName(device.guid, wanted) || SameName(L"uuid:" + device.guid, wanted);
        });
    }

    STDMETHODIMP SearchByAddress(BSTR address) override
    {
        return Search(address, [wanted = FromBstr(address)](const LanDevice& device) {
            return SameName(device.ipAddress, wanted) || SameName(device.hostName, wanted);
        });
    }

    STDMETHODIMP SearchByType(BSTR type) override
    {
        // The type is logged but does not filter, so every entry of `devices` answers.
        return Search(type, [](const LanDevice&) { return true; });
    }

    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }

    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        *point = iid == __uuidof(IDiscoveryObjEvents) ? ComPtr<IConnectionPoint>(this).release() : nullptr;
        return *point ? S_OK : CONNECT_E_NOCONNECTION;
    }

    STDMETHODIMP GetConnectionInterface(IID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override
    {
        // The callback runs before the system call begins, which keeps it outside the computer's
        // lock.
        m_server.onCall();
        const CSystemCall call(m_server.m_calls);
        ComPtr<IDispatch> events;
        if (call.Fails() || FAILED(sink->QueryInterface(__uuidof(IDiscoveryObjEvents), events.put_void())))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = ++m_server.m_lastCookie;
        // The map holds a reference to the sink, but only a plain pointer to the object, which
        // serves for comparison.
        m_server.m_connections[*cookie] = {this, events};
        return S_OK;
    }

    STDMETHODIMP Unadvise(DWORD cookie) override
    {
        m_server.onCall();
        const CSystemCall call(m_server.m_calls);
        const auto connection = m_server.m_connections.find(cookie);
        // A cookie that was handed out by another object is refused like an unknown one.
        if (call.Fails() || connection == m_server.m_connections.end() || connection->second.object != this)
            return CONNECT_E_NOCONNECTION;
        m_server.m_connections.erase(connection);
        return S_OK;
    }

private:
    ~CObject() override
    {
        m_server.onCall();
        --m_server.m_liveObjects;
    }

    // The default argument is evaluated at the call site, so `method` is the name of the calling
    // method, such as "SearchById".
    HRESULT Search(BSTR text, const std::function<bool(const LanDevice&)>& answers,
                   const char* method = __builtin_FUNCTION())
    {
        // This temporary ends with the condition. The search thread takes the computer's lock in
        // SinksOf while this thread waits for it, so nothing that holds the lock may live on here.
        if (CSystemCall(m_server.m_calls, method).Fails())
            return E_FAIL;
        m_server.searches.push_back(Format(text ? L"%S %s" : L"%S", method, text));
        // The sinks are copied once, at the start: one that disconnects during the search still
        // gets the remaining events.
        OnAnotherThread([&] { m_server.RunSearch(m_server.SinksOf(this), answers); });
        return m_server.answer;
    }

    CDiscoveryServer& m_server;
    ComPtr<IUnknown> m_marshaler;
};

// The registration is the last member, so it is made when the other members are ready and revoked
// before they are destroyed.
CDiscoveryServer::CDiscoveryServer(CSystemCalls& calls, const CLSID& classId)
    : m_calls(calls), m_registration(classId, [this]() -> ComPtr<IUnknown> {
          if (CSystemCall(m_calls, "CreateDiscoveryObj").Fails())
              return nullptr;
          return ComPtr<IDiscoveryObj>(MakeComObject<CObject>(*this));
      })
{}

void CDiscoveryServer::Announce(const LanDevice& device)
{
    OnAnotherThread([&] { RaiseDevice(SinksOf(nullptr), DiscoveryEvent_Add, device); });
}

size_t CDiscoveryServer::Connections() const
{
    return SinksOf(nullptr).size();
}

CDiscoveryServer::Sinks CDiscoveryServer::SinksOf(const CObject* object) const
{
    // The lock covers only the copying. The copies hold their own references, so sinks can be
    // invoked without the lock and may connect or disconnect meanwhile.
    const std::scoped_lock lock(m_calls.Lock());
    Sinks sinks;
    for (const auto& [cookie, connection] : m_connections) {
        if (!object || connection.object == object)
            sinks.push_back(connection.sink);
    }
    return sinks;
}

void CDiscoveryServer::RunSearch(const Sinks& sinks, const std::function<bool(const LanDevice&)>& answers) const
{
    // This is the only point at which a sink can cancel. With one stranger A, devices B and C of
    // which B matches, and D leaving, the full sequence is progress 50, add A, add B, remove D,
    // end.
    if (!RaiseProgress(sinks, kHalfDone)) {
        RaiseEnd(sinks, kCodeCancelled);
        return;
    }
    for (const LanDevice& device : strangers)
        RaiseDevice(sinks, DiscoveryEvent_Add, device);
    for (const LanDevice& device : devices) {
        if (answers(device))
            RaiseDevice(sinks, DiscoveryEvent_Add, device);
    }
    for (const LanDevice& device : leaving)
        RaiseDevice(sinks, DiscoveryEvent_Remove, device);
    // A failure code does not suppress the device events; it only changes how the search ends.
    RaiseEnd(sinks, failureCode);
}

} // namespace Rig
