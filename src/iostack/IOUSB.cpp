/*
 * Opens a USB interface as one exclusive file handle, shared by counted sessions, and serves small
 * reads of printer interfaces from a read-ahead buffer. Bound to a device record, Open refreshes
 * the device, tries its function types in turn and takes a named event as the channel lock before
 * it opens the path; bound to a path, it opens that path without the named lock. Each successful
 * Open needs its own Close, and the handle and the lock go when the count reaches zero. Open,
 * Cleanup and Close enter m_openLock again while holding it, so it must stay a recursive mutex. A
 * signalled I/O error event marks the connection as broken, and the next Open then replaces the
 * handle.
 */
#include "iostack/IOUSB.h"

#include "logging/Log.h"
#include "utils/KernelObjectUtils.h"
#include "utils/StringUtils.h"
#include "winapi/ScopeExit.h"
#include "winapi/Thread.h"

#include <aclapi.h>

#include <algorithm>
#include <cstring>

XV_DEFINE_LOG_MODULE(IOUSB);
XV_LOG_SOURCE_FILE(IOUSB);

namespace XVIOStack {

using XVDeviceManager::FunctionType;
using XVDeviceManager::IDeviceFunction;

namespace {

constexpr DWORD kTransferTimeoutMs = 8000;
constexpr GUID kPrinterInterfaceClass = {0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};

// A device interface path carries its class GUID as text, so a search is enough. Case is ignored
// because Windows may write the GUID in lower case.
bool IsPrinterInterface(const std::wstring& path)
{
    std::wstring classText;
    XVUtils::CStringUtils::GuidToString(kPrinterInterfaceClass, classText);
    return XVUtils::ToCi(path).find(classText.c_str()) != XVUtils::ci_wstring::npos;
}

// Lets every user's process open the channel event, and so find out that the channel is taken.
class CChannelSecurity {
public:
    // The descriptor keeps a pointer to the ACL, not a copy, so both stay members and must live as
    // long as the descriptor is in use.
    HRESULT Build()
    {
        SID_IDENTIFIER_AUTHORITY world = {SECURITY_WORLD_SID_AUTHORITY};
        XV_FAIL_IF(!::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, m_everyone.put()),
                   IOError_Fail, L"AllocateandINitializeSid failed with error (%d)", ::GetLastError());

        EXPLICIT_ACCESS_W access{};
        // CreateEventW asks for full access when the name exists already. With fewer rights,
        // another user's process would get "access denied" instead of ERROR_ALREADY_EXISTS.
        access.grfAccessPermissions = EVENT_ALL_ACCESS;
        access.grfAccessMode = SET_ACCESS;
        access.grfInheritance = NO_INHERITANCE;
        access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
        // With TRUSTEE_IS_SID this field carries the SID pointer, not a name.
        access.Trustee.ptstrName = static_cast<wchar_t*>(m_everyone.get());
        const DWORD error = ::SetEntriesInAclW(1, &access, nullptr, m_acl.put());
        XV_FAIL_IF(error != ERROR_SUCCESS, IOError_Fail, L"SetEntriesinACL failed with error (%d)", error);

        m_descriptor.reset(::LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
        XV_FAIL_IF(!m_descriptor, IOError_Fail, L"LocalAlloc failed with error (%d)", ::GetLastError());
        XV_FAIL_IF(!::InitializeSecurityDescriptor(m_descriptor.get(), SECURITY_DESCRIPTOR_REVISION), IOError_Fail,
                   L"InitializeSecurityDescriptor failed with error (%d)", ::GetLastError());
        XV_FAIL_IF(!::SetSecurityDescriptorDacl(m_descriptor.get(), TRUE, m_acl.get(), FALSE), IOError_Fail,
                   L"SetSecurityDescriptorDacl failed with error (%d)", ::GetLastError());
        return S_OK;
    }

    // The result points into this object, which must outlive the call that uses it. The handle is
    // not inheritable, so a child process cannot keep the channel taken.
    SECURITY_ATTRIBUTES Attributes() const { return {sizeof(SECURITY_ATTRIBUTES), m_descriptor.get(), FALSE}; }

private:
    static void ReleaseSid(PSID sid) { ::FreeSid(sid); }

    XVWinApi::TUniqueResource<PSID, ReleaseSid> m_everyone;
    XVWinApi::UniqueLocal<ACL> m_acl;
    XVWinApi::UniqueLocal<> m_descriptor;
};

} // namespace

CIOUSB::CIOUSB() : CIOCommon(0, kTransferTimeoutMs, kTransferTimeoutMs)
{
    XV_LOG_FUNCTION();
    // Failure here is only logged. The event is checked before each use in this class, and without
    // it IsOpen goes by the handle and m_broken alone.
    m_ioErrorEvent = XVWinApi::MakeAutoResetEvent();
    if (!m_ioErrorEvent)
        XV_LOG_ERROR(L"Unable to create event (%d)", ::GetLastError());
}

CIOUSB::~CIOUSB()
{
    XV_LOG_FUNCTION();
    Cleanup();
}

// Copies the binding, not the open state: the clone starts with no session. Gives null when the
// binding fails, as it does for a connection that was never bound, or when memory runs out.
IDeviceConnection* CIOUSB::Clone()
{
    XV_LOG_FUNCTION();
    try {
        auto clone = XVUtils::MakeDisposable<CIOUSB>();
        const HRESULT hr =
            m_device ? clone->Initialize(m_device, m_functionTypes) : clone->Initialize(m_devicePath.c_str());
        return SUCCEEDED(hr) ? clone.release() : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Binds nothing, yet succeeds. Without one of the other two overloads, Open finds neither device
// nor path and fails.
HRESULT CIOUSB::Initialize(const wchar_t* /*address*/, bool /*deviceConnection*/)
{
    XV_LOG_FUNCTION();
    return S_OK;
}

// Leaves the path open: it is known only once Open has picked a function through LockChannel.
HRESULT CIOUSB::Initialize(XVDeviceManager::IDevice* device, const std::vector<FunctionType>& functionTypes)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!device || functionTypes.empty() || FAILED(device->QueryUSBDevice(&m_device)), IOError_Fail);
    m_functionTypes = OfferedFunctions(*m_device, functionTypes);
    XV_RETURN(m_functionTypes.empty() ? IOError_Fail : S_OK);
}

HRESULT CIOUSB::Initialize(const wchar_t* address)
{
    XV_LOG_FUNCTION();
    // OpenDevice prefers the device record, so a leftover one would override the path given here.
    m_device = nullptr;
    XV_RETURN(Init(address));
}

HRESULT CIOUSB::Init(const wchar_t* path)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!path || !*path, IOError_Fail);
    // Must come before the new path is stored, so that the handle and channel of the former
    // interface are given up first.
    Cleanup();

    m_devicePath = path;
    m_shadow.Reset();
    m_shadow.active = IsPrinterInterface(m_devicePath);
    return S_OK;
}

void CIOUSB::Cleanup()
{
    XV_LOG_FUNCTION();
    const std::scoped_lock lock(m_openLock);
    // Drops all sessions at once: with an open handle, Close counts from 0 to -1, sets it back to
    // 0 and so releases both handle and channel.
    m_lSessionCount = 0;
    CIOUSB::Close();
}

HRESULT CIOUSB::Open(XVUtils::IProgress* progress)
{
    XV_LOG_FUNCTION();
    XVUtils::CProgressAggregator steps(progress, 2);
    const std::scoped_lock lock(m_openLock);

    // A broken handle is dropped here, so that the branch below opens the device anew instead of
    // counting another session on it.
    if (m_hIO && !IsOpen())
        ExchangeHandle({});

    if (!m_hIO) {
        // OpenDevice can fail after the channel was taken. Without this the channel would stay
        // locked with no handle behind it.
        XVWinApi::ScopeExit undo([this] { Cleanup(); });
        XV_RETURN_IF_FAILED(OpenDevice(steps));
        undo.Dismiss();
    } else if (m_lSessionCount <= 0) {
        XV_LOG_ERROR(L"Open called, m_hio != INVALID_HANDLE_VALUE, but m_lSessionCount = %d", m_lSessionCount);
        m_lSessionCount = 0;
    }

    ++m_lSessionCount;
    XV_LOG_INFO(1, L"Open success, session count %d", m_lSessionCount);
    return S_OK;
}

HRESULT CIOUSB::OpenDevice(XVUtils::CProgressAggregator& steps)
{
    if (m_device) {
        const HRESULT refreshed = m_device->Refresh(&steps);
        XV_FAIL_IF(FAILED(refreshed), MapDeviceManagerError(refreshed), L"Failed to refresh device (%d)", refreshed);
        XV_RETURN_IF(!steps.NextStep(), IOError_Cancelled);

        IDeviceFunction* function = nullptr;
        // Also sets m_devicePath, through TryFunction and Init, which the code below opens.
        XV_RETURN_IF_FAILED(LockChannel(&function));
    }
    XV_RETURN_IF(m_devicePath.empty(), IOError_Fail);
    XV_RETURN_IF(!steps.NextStep(), IOError_Cancelled);

    ExchangeHandle(OpenDevicePath());
    XV_RETURN_IF(!m_hIO, IOError_Fail);
    // A signal left over from the former handle would make the new one look broken at the first
    // IsOpen.
    if (m_ioErrorEvent)
        ::ResetEvent(m_ioErrorEvent.get());
    m_broken = false;
    return S_OK;
}

XVWinApi::UniqueFile CIOUSB::OpenDevicePath() const
{
    // Share mode 0 refuses any second open while this handle lives. With FILE_FLAG_OVERLAPPED,
    // each transfer must pass an OVERLAPPED structure.
    XVWinApi::UniqueFile file(::CreateFileW(m_devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (!file)
        XV_LOG_ERROR(L"CreateFile failed with err = %d", ::GetLastError());
    return file;
}

// Takes the first function type that can be locked and opened. A type that GetFunction does not
// find leaves the earlier result alone: if the first is busy and the second is missing, the caller
// gets IOError_ChannelBusy. A device that is gone ends the search at once.
HRESULT CIOUSB::LockChannel(IDeviceFunction** function)
{
    XV_LOG_FUNCTION();
    *function = nullptr;

    HRESULT hr = IOError_Fail;
    for (const FunctionType type : m_functionTypes) {
        const HRESULT found = m_device->GetFunction(type, function);
        XV_RETURN_IF(found == XVDeviceManager::E_DM_DEVICENOTAVAILABLE, Error_DeviceNotInstalled);
        if (SUCCEEDED(found))
            hr = TryFunction(**function);
        if (hr == S_OK)
            break;
    }
    XV_RETURN(hr);
}

HRESULT CIOUSB::TryFunction(const IDeviceFunction& function)
{
    // Comes first because the channel name is made from m_devicePath.
    XV_RETURN_IF_FAILED(Init(function.GetAddress().c_str()));

    std::wstring channelName;
    XVUtils::CKernelObjectUtils::GenerateObjectName(m_devicePath, channelName);
    XV_RETURN_IF(FAILED(LockChannelObject(channelName)), IOError_ChannelBusy);

    // A trial open. The temporary handle closes as soon as the condition is evaluated, so it does
    // not block the exclusive open in OpenDevice.
    if (OpenDevicePath())
        return S_OK;
    // Frees this candidate's channel before LockChannel goes on to the next.
    UnlockChannelObject();
    return IOError_Fail;
}

HRESULT CIOUSB::LockChannelObject(const std::wstring& name)
{
    XV_LOG_FUNCTION();
    if (m_channelEvent) {
        XV_LOG_ERROR(L"Entered MutexThread with a non-NULL mutex handle!");
        m_channelEvent.reset();
    }

    // Without the lock the device still opens, and its exclusive handle keeps others out.
    CChannelSecurity security;
    XV_RETURN_IF(FAILED(security.Build()), S_OK);

    SECURITY_ATTRIBUTES attributes = security.Attributes();
    XVWinApi::UniqueHandle event(::CreateEventW(&attributes, FALSE, TRUE, name.c_str()));
    // Read straight after the call, as CreateEventW reports an existing name through the last
    // error even when it succeeds.
    const DWORD error = ::GetLastError();
    XV_FAIL_IF(!event, IOError_ChannelBusy, L"CreateMutex failed with error (%d)", error);
    // The handle then refers to the other owner's event. Returning closes it, so this connection
    // does not keep the name alive.
    XV_FAIL_IF(error == ERROR_ALREADY_EXISTS, IOError_ChannelBusy,
               L"CreateMutex failed with error ERROR_ALREADY_EXISTS");
    m_channelEvent = std::move(event);
    return S_OK;
}

void CIOUSB::UnlockChannelObject()
{
    XV_LOG_FUNCTION();
    // The name vanishes with its last handle, which frees the channel. Windows closes the handle
    // too when the process ends.
    m_channelEvent.reset();
}

bool CIOUSB::IsOpen()
{
    XV_LOG_FUNCTION();
    if (!m_hIO)
        return false;
    // Looking at the event clears it, so the news is kept for whoever asks next.
    if (m_ioErrorEvent && ::WaitForSingleObject(m_ioErrorEvent.get(), 0) == WAIT_OBJECT_0)
        m_broken = true;
    return !m_broken;
}

// After two Opens, the first Close leaves a count of 1 and the handle open; the second reaches 0
// and closes it.
HRESULT CIOUSB::Close()
{
    XV_LOG_FUNCTION();
    const std::scoped_lock lock(m_openLock);

    if (m_hIO) {
        --m_lSessionCount;
        XV_LOG_INFO(1, L"Close entered with valid m_hIO handle.  SessionCount has been decremented to %d",
                    m_lSessionCount);
        if (m_lSessionCount < 0) {
            XV_LOG_ERROR(L"Entered CIOUSB::Close with a valid IO handle, but m_lSessionCount now equals %d",
                         m_lSessionCount);
            m_lSessionCount = 0;
        }
    }

    // Not tied to the handle, so that a channel taken by an Open that failed later is released as
    // well.
    if (m_lSessionCount == 0) {
        // release() gives up ownership, so the handle is closed once and the result can be logged.
        // A failure does not reach the caller.
        if (m_hIO && !::CloseHandle(ExchangeHandle({}).release()))
            XV_LOG_WARNING(L"CloseHandle failed with error = %d", ::GetLastError());
        UnlockChannelObject();
    }
    return S_OK;
}

HRESULT CIOUSB::Read(BYTE* buffer, DWORD bufferSize, DWORD* bytesRead, XVUtils::IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_FAIL_IF(!buffer || !bytesRead, IOError_Fail, L"CIOUSB::Read called with NULL pointer(s).");
    *bytesRead = 0;

    if (!m_shadow.active) {
        XV_LOG_INFO(kTrafficLogLevel, L"CIOUSB::Read: shadow buffer not active, delegating call to base class");
        XV_RETURN(CIOCommon::Read(buffer, bufferSize, bytesRead, progress));
    }

    // Buffered bytes go out first, even if they are fewer than asked for. If 512 bytes arrive for
    // a request of 100, 412 remain, and a following request for 4096 gets just those 412.
    if (m_shadow.Pending() > 0) {
        XV_LOG_INFO(kTrafficLogLevel, L"CIOUSB::Read: using shadow buffer to satisfy request");
    } else if (bufferSize >= ShadowBuffer::kCapacity) {
        XV_LOG_INFO(kTrafficLogLevel, L"CIOUSB::Read: requested size sufficient, delegating call to base class");
        XV_RETURN(CIOCommon::Read(buffer, bufferSize, bytesRead, progress));
    } else {
        XV_LOG_INFO(kTrafficLogLevel, L"CIOUSB::Read: filling shadow buffer");
        XV_RETURN_IF_FAILED(FillShadowBuffer(progress));
    }
    *bytesRead = m_shadow.CopyData(buffer, bufferSize);
    return S_OK;
}

HRESULT CIOUSB::FillShadowBuffer(XVUtils::IProgress* progress)
{
    // Emptied before the read, so that a failed one leaves nothing pending.
    m_shadow.Reset();
    DWORD count = 0;
    XV_RETURN_IF_FAILED(CIOCommon::Read(m_shadow.data.data(), ShadowBuffer::kCapacity, &count, progress));
    // A larger count would let CopyData read past the end of the array.
    XV_RETURN_IF(count > ShadowBuffer::kCapacity, IOError_Fail);
    m_shadow.fillLevel = count;
    return S_OK;
}

DWORD CIOUSB::ShadowBuffer::CopyData(BYTE* destination, DWORD destinationSize)
{
    XV_LOG_FUNCTION();
    // The limit keeps readPosition from passing fillLevel. What does not fit stays pending for the
    // next Read.
    const DWORD count = std::min(destinationSize, Pending());
    std::memcpy(destination, data.data() + readPosition, count);
    readPosition += count;
    return count;
}

const wchar_t* CIOUSB::GetAddress()
{
    XV_LOG_FUNCTION();
    return nullptr;
}

const wchar_t* CIOUSB::GetPort()
{
    XV_LOG_FUNCTION();
    return nullptr;
}

// For a connection bound to a device, the path is that of the function tried last in Open, and it
// remains after Close.
const wchar_t* CIOUSB::GetServiceAddress()
{
    XV_LOG_FUNCTION();
    return LastingText(m_devicePath);
}

} // namespace XVIOStack
