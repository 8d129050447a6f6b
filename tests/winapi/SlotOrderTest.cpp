// The order of the OS wrappers' operations. A library built against these interfaces calls the global objects by slot,
// so an operation put into the middle of a list moves every one behind it. Each slot is called by its number against a
// recording object that the operation list itself declares, and the table of each test names the operations in their
// order.

#include "tests/support/SlotCalls.h"
#include "winapi/ComApi.h"
#include "winapi/CryptApi.h"
#include "winapi/FileVersionInfo.h"
#include "winapi/IPHelperApi.h"
#include "winapi/KernelApi.h"
#include "winapi/RegistryApi.h"
#include "winapi/SecurityApi.h"
#include "winapi/SetupApi.h"
#include "winapi/ShellApi.h"
#include "winapi/SpoolerApi.h"
#include "winapi/UserApi.h"
#include "winapi/WinSockApi.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

using namespace TestSupport;
using namespace XVWinApi;

namespace {

// Each operation of a list says its name and gives back a zero of its result.
#define XV_RECORDING_OPERATION(Result, Name, parameters, call) \
    Result Name parameters override                            \
    {                                                          \
        Ran(#Name);                                            \
        return Result();                                       \
    }

// Where the list declares each operation today.
#define XV_DECLARED_ENTRY(Result, Name, parameters, call) {#Name, SlotDetail::EntryOf<I>(&I::Name)},

struct DeclaredEntry {
    std::string name;
    std::size_t entry;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

class CRecordedKernelApi final : public IKernelApi, public COperationRecorder {
public:
#define XV_OPERATION XV_RECORDING_OPERATION
#include "winapi/KernelApi.inc"
};

class CRecordedRegistryApi final : public IRegistryApi, public COperationRecorder {
public:
#define XV_OPERATION XV_RECORDING_OPERATION
#include "winapi/RegistryApi.inc"
};

class CRecordedSetupApi final : public ISetupApi, public COperationRecorder {
public:
#define XV_OPERATION XV_RECORDING_OPERATION
#include "winapi/SetupApi.inc"
};

class CRecordedShellApi final : public IShellApi, public COperationRecorder {
public:
#define XV_OPERATION XV_RECORDING_OPERATION
#include "winapi/ShellApi.inc"
};

class CRecordedUserApi final : public IUserApi, public COperationRecorder {
public:
#define XV_OPERATION XV_RECORDING_OPERATION
#include "winapi/UserApi.inc"
};

class CRecordedSpoolerApi final : public ISpoolerApi, public COperationRecorder {
public:
#define XV_OPERATION XV_RECORDING_OPERATION
#include "winapi/SpoolerApi.inc"
};

class CRecordedComApi final : public IComApi, public COperationRecorder {
public:
#define XV_OPERATION XV_RECORDING_OPERATION
#include "winapi/ComApi.inc"
};

class CRecordedCryptApi final : public ICryptApi, public COperationRecorder {
public:
#define XV_OPERATION XV_RECORDING_OPERATION
#include "winapi/CryptApi.inc"
};

class CRecordedSecurityApi final : public ISecurityApi, public COperationRecorder {
public:
#define XV_OPERATION XV_RECORDING_OPERATION
#include "winapi/SecurityApi.inc"
};

class CRecordedIPHelperApi final : public IIPHelperApi, public COperationRecorder {
public:
#define XV_OPERATION XV_RECORDING_OPERATION
#include "winapi/IPHelperApi.inc"
};

class CRecordedWinSockApi final : public IWinSockApi, public COperationRecorder {
public:
#define XV_OPERATION XV_RECORDING_OPERATION
#include "winapi/WinSockApi.inc"
};

#pragma GCC diagnostic pop

class CRecordedFileVersionInfo final : public XVUtils::AFileVersionInfo, public COperationRecorder {
public:
    const wchar_t* GetValue(const wchar_t*) const override { return Record("GetValue"); }
    const wchar_t* GetCompanyName() const override { return Record("GetCompanyName"); }
    const wchar_t* GetFileDescription() const override { return Record("GetFileDescription"); }
    const wchar_t* GetFileVersion() const override { return Record("GetFileVersion"); }
    const wchar_t* GetProductName() const override { return Record("GetProductName"); }
    const wchar_t* GetProductVersion() const override { return Record("GetProductVersion"); }

private:
    const wchar_t* Record(const char* operation) const
    {
        Ran(operation);
        return nullptr;
    }
};

// The virtual destructor takes two entries of the table, the one that destroys and the one that also frees; no
// operation may stand in them.
constexpr std::size_t kDestructorEntries = 2;

void ExpectDestructorAt(std::size_t entry, const std::vector<DeclaredEntry>& declared)
{
    for (const DeclaredEntry& operation : declared) {
        EXPECT_FALSE(operation.entry >= entry && operation.entry < entry + kDestructorEntries)
            << operation.name << " stands in the slot of the destructor";
    }
}

} // namespace

#define XV_SLOT(Name) Operation<I>(#Name, &I::Name)

// The destructor comes first; the operations of this project's own stand behind the fixed ones.
TEST(SlotOrder, OfIKernelApi)
{
    using I = IKernelApi;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedKernelApi api;
    ExpectSlotOrder<I>(api, api, kDestructorEntries,
                       {
                           XV_SLOT(LoadLibrary),
                           XV_SLOT(FreeLibrary),
                           XV_SLOT(GetProcAddress),
                           XV_SLOT(GetModuleFileName),
                           XV_SLOT(GetModuleFileNameEx),
                           XV_SLOT(GetVersionEx),
                           XV_SLOT(GetCurrentThreadId),
                           XV_SLOT(CreateProcess),
                           XV_SLOT(CloseHandle),
                           XV_SLOT(GetTickCount),
                           XV_SLOT(GetTempPath),
                           XV_SLOT(GetDiskFreeSpaceEx),
                           XV_SLOT(CreateThread),
                           XV_SLOT(BeginThreadEx),
                           XV_SLOT(EndThreadEx),
                           XV_SLOT(GetExitCodeThread),
                           XV_SLOT(GetExitCodeProcess),
                           XV_SLOT(GetCurrentProcess),
                           XV_SLOT(TerminateThread),
                           XV_SLOT(CreateEvent),
                           XV_SLOT(OpenEvent),
                           XV_SLOT(ResetEvent),
                           XV_SLOT(SetEvent),
                           XV_SLOT(WaitForSingleObject),
                           XV_SLOT(MsgWaitForMultipleObjectsEx),
                           XV_SLOT(WaitForInputIdle),
                           XV_SLOT(GetLocalTime),
                           XV_SLOT(GetSystemTime),
                           XV_SLOT(GetProcessId),
                           XV_SLOT(GetFileAttributes),
                           XV_SLOT(GetFileAttributesEx),
                           XV_SLOT(CreateMutex),
                           XV_SLOT(OpenMutex),
                           XV_SLOT(ReleaseMutex),
                           XV_SLOT(CreateDirectory),
                           XV_SLOT(GetCommandLine),
                           XV_SLOT(GetShortPathName),
                           XV_SLOT(GetFileSizeEx),
                           XV_SLOT(CreateFile),
                           XV_SLOT(EnumProcesses),
                           XV_SLOT(EnumProcessModules),
                           XV_SLOT(GetModuleBaseName),
                           XV_SLOT(OpenProcess),
                           XV_SLOT(OpenProcessToken),
                           XV_SLOT(PeekNamedPipe),
                           XV_SLOT(GetEnvironmentVariable),
                           XV_SLOT(InitializeCriticalSection),
                           XV_SLOT(DeleteCriticalSection),
                           XV_SLOT(EnterCriticalSection),
                           XV_SLOT(LeaveCriticalSection),
                           XV_SLOT(TryEnterCriticalSection),
                           XV_SLOT(WaitForMultipleObjects),
                           XV_SLOT(CheckTokenMembership),
                           XV_SLOT(MoveMemory),
                           XV_SLOT(CreatePipe),
                           XV_SLOT(GetStartupInfo),
                           XV_SLOT(GlobalMemoryStatusEx),
                           XV_SLOT(OpenFileMapping),
                           XV_SLOT(CreateFileMapping),
                           XV_SLOT(MapViewOfFile),
                           XV_SLOT(FlushViewOfFile),
                           XV_SLOT(UnmapViewOfFile),
                           XV_SLOT(GetProductInfo),
                           XV_SLOT(GetSystemDefaultLCID),
                           XV_SLOT(GetSystemDefaultUILanguage),
                           XV_SLOT(GetUserDefaultUILanguage),
                           XV_SLOT(GetUserDefaultLCID),
                           XV_SLOT(GetLocaleInfo),
                           XV_SLOT(FindFirstFile),
                           XV_SLOT(FindNextFile),
                           XV_SLOT(FindClose),
                           XV_SLOT(GetAsyncKeyState),
                           XV_SLOT(DeleteFile),
                           XV_SLOT(GetTempFileName),
                           XV_SLOT(MultiByteToWideChar),
                           XV_SLOT(WideCharToMultiByte),
                           XV_SLOT(WriteFile),
                           XV_SLOT(GetComputerNameEx),
                           XV_SLOT(GetCurrentDirectory),
                           XV_SLOT(SetCurrentDirectory),
                           XV_SLOT(GetUserDefaultLangID),
                           XV_SLOT(GetUserGeoID),
                           XV_SLOT(Sleep),
                           XV_SLOT(LocalAlloc),
                           XV_SLOT(LocalFree),
                           XV_SLOT(GlobalAlloc),
                           XV_SLOT(GlobalLock),
                           XV_SLOT(GlobalUnlock),
                           XV_SLOT(GlobalFree),
                           XV_SLOT(ProcessIdToSessionId),
                           XV_SLOT(GetCurrentProcessId),
                           XV_SLOT(FindResource),
                           XV_SLOT(FindResourceEx),
                           XV_SLOT(LoadResource),
                           XV_SLOT(LockResource),
                           XV_SLOT(SizeofResource),
                           XV_SLOT(GetFileTime),
                           XV_SLOT(DeviceIoControl),
                           XV_SLOT(GetSystemDirectory),
                           XV_SLOT(MoveFileEx),
                           XV_SLOT(CopyFile),
                           XV_SLOT(SetFileAttributes),
                           XV_SLOT(VerifyVersionInfo),
                       },
                       1);
    ExpectDestructorAt(0, {
#define XV_OPERATION XV_DECLARED_ENTRY
#include "winapi/KernelApi.inc"
                          });
}

TEST(SlotOrder, OfIRegistryApi)
{
    using I = IRegistryApi;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedRegistryApi api;
    ExpectSlotOrder<I>(api, api, 0,
                       {
                           XV_SLOT(OpenKey),
                           XV_SLOT(CloseKey),
                           XV_SLOT(CreateKey),
                           XV_SLOT(DeleteKey),
                           XV_SLOT(QueryValue),
                           XV_SLOT(SetValue),
                           XV_SLOT(DeleteValue),
                           XV_SLOT(EnumKey),
                           XV_SLOT(EnumValue),
                           XV_SLOT(QueryInfoKey),
                       },
                       1);
    // The destructor is last.
    ExpectDestructorAt(10, {
#define XV_OPERATION XV_DECLARED_ENTRY
#include "winapi/RegistryApi.inc"
                           });
}

TEST(SlotOrder, OfISetupApi)
{
    using I = ISetupApi;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedSetupApi api;
    ExpectSlotOrder<I>(api, api, 0,
                       {
                           XV_SLOT(LocateDevNode),
                           XV_SLOT(GetDevNodeStatus),
                           XV_SLOT(GetDeviceID),
                           XV_SLOT(GetDevNodeRegistryProperty),
                           XV_SLOT(SetDevNodeRegistryProperty),
                           XV_SLOT(DisableDevNode),
                           XV_SLOT(GetClassDevs),
                           XV_SLOT(CreateDeviceInfoList),
                           XV_SLOT(DestroyDeviceInfoList),
                           XV_SLOT(EnumDeviceInfo),
                           XV_SLOT(GetDeviceRegistryProperty),
                           XV_SLOT(OpenDeviceInfo),
                           XV_SLOT(CreateDeviceInfo),
                           XV_SLOT(EnumDeviceInterfaces),
                           XV_SLOT(GetDeviceInterfaceDetail),
                           XV_SLOT(GetDeviceInstallParams),
                           XV_SLOT(SetDeviceInstallParams),
                           XV_SLOT(CallClassInstaller),
                           XV_SLOT(OpenClassRegKey),
                           XV_SLOT(CreateDevRegKey),
                           XV_SLOT(OpenDevRegKey),
                           XV_SLOT(BuildDriverInfoList),
                           XV_SLOT(DestroyDriverInfoList),
                           XV_SLOT(RemoveDevice),
                           XV_SLOT(GetSelectedDriver),
                           XV_SLOT(GetDriverInfoDetail),
                           XV_SLOT(OpenInfFile),
                           XV_SLOT(FindFirstLine),
                           XV_SLOT(GetLineText),
                           XV_SLOT(CloseInfFile),
                           XV_SLOT(WaitNoPendingInstallEvents),
                           XV_SLOT(SetClassInstallParams),
                       },
                       1);
    // The destructor is last.
    ExpectDestructorAt(32, {
#define XV_OPERATION XV_DECLARED_ENTRY
#include "winapi/SetupApi.inc"
                           });
}

TEST(SlotOrder, OfIShellApi)
{
    using I = IShellApi;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedShellApi api;
    ExpectSlotOrder<I>(api, api, 0,
                       {
                           XV_SLOT(ShellExecuteEx),
                           XV_SLOT(ShellExecute),
                           XV_SLOT(SHGetFolderPath),
                           XV_SLOT(SHGetSpecialFolderPath),
                           XV_SLOT(ExtractIcon),
                       },
                       1);
    // The destructor is last.
    ExpectDestructorAt(5, {
#define XV_OPERATION XV_DECLARED_ENTRY
#include "winapi/ShellApi.inc"
                          });
}

TEST(SlotOrder, OfIUserApi)
{
    using I = IUserApi;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedUserApi api;
    ExpectSlotOrder<I>(api, api, 0,
                       {
                           XV_SLOT(OpenWindowStation),
                           XV_SLOT(CloseWindowStation),
                           XV_SLOT(GetProcessWindowStation),
                           XV_SLOT(SetProcessWindowStation),
                           XV_SLOT(GetThreadDesktop),
                           XV_SLOT(SetThreadDesktop),
                           XV_SLOT(OpenDesktop),
                           XV_SLOT(CloseDesktop),
                           XV_SLOT(ExitWindowsEx),
                           XV_SLOT(AllowSetForegroundWindow),
                           XV_SLOT(GetUserName),
                           XV_SLOT(GetUserNameEx),
                           XV_SLOT(PeekMessage),
                           XV_SLOT(MsgWaitForMultipleObjects),
                           XV_SLOT(GetSystemMetrics),
                           XV_SLOT(SystemParametersInfo),
                           XV_SLOT(LoadIcon),
                           XV_SLOT(DestroyIcon),
                           XV_SLOT(RegisterWindowMessage),
                           XV_SLOT(SetTimer),
                           XV_SLOT(GetMessage),
                           XV_SLOT(SendMessageCallback),
                           XV_SLOT(GetKeyState),
                       },
                       1);
    // The destructor is last.
    ExpectDestructorAt(23, {
#define XV_OPERATION XV_DECLARED_ENTRY
#include "winapi/UserApi.inc"
                           });
}

TEST(SlotOrder, OfISpoolerApi)
{
    using I = ISpoolerApi;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedSpoolerApi api;
    ExpectSlotOrder<I>(api, api, 0,
                       {
                           XV_SLOT(OpenPrinter),
                           XV_SLOT(ClosePrinter),
                           XV_SLOT(AddPrinter),
                           XV_SLOT(DeletePrinter),
                           XV_SLOT(EnumPrinters),
                           XV_SLOT(GetPrinterDataEx),
                           XV_SLOT(SetPrinterDataEx),
                           XV_SLOT(GetPrinterDriver),
                           XV_SLOT(AddPrinterDriver),
                           XV_SLOT(XcvData),
                           XV_SLOT(GetPrinter),
                           XV_SLOT(DeletePrinterDriverEx),
                           XV_SLOT(GetPrinterDriverDirectory),
                           XV_SLOT(EnumPrinterDrivers),
                           XV_SLOT(SetPrinter),
                           XV_SLOT(SetJob),
                           XV_SLOT(GetJob),
                           XV_SLOT(EnumJobs),
                           XV_SLOT(Ordinal204),
                           XV_SLOT(Ordinal203),
                           XV_SLOT(AddMonitor),
                           XV_SLOT(DeleteMonitor),
                           XV_SLOT(EnumMonitors),
                           XV_SLOT(EnumPorts),
                           XV_SLOT(StartDocPrinter),
                           XV_SLOT(StartPagePrinter),
                           XV_SLOT(WritePrinter),
                           XV_SLOT(EndPagePrinter),
                           XV_SLOT(EndDocPrinter),
                           XV_SLOT(FindFirstPrinterChangeNotification),
                           XV_SLOT(FindNextPrinterChangeNotification),
                           XV_SLOT(FindClosePrinterChangeNotification),
                           XV_SLOT(DocumentProperties),
                       },
                       1);
    // The destructor is last.
    ExpectDestructorAt(33, {
#define XV_OPERATION XV_DECLARED_ENTRY
#include "winapi/SpoolerApi.inc"
                           });
}

// The only wrapper without a virtual destructor: its object is never deleted through the interface.
TEST(SlotOrder, OfIComApi)
{
    using I = IComApi;
    static_assert(!std::has_virtual_destructor_v<I>);
    CRecordedComApi api;
    ExpectSlotOrder<I>(api, api, 0,
                       {
                           XV_SLOT(CoCreateInstance),
                           XV_SLOT(CoCreateGuid),
                           XV_SLOT(CoInitializeEx),
                           XV_SLOT(CoUninitialize),
                           XV_SLOT(OleInitialize),
                           XV_SLOT(OleUninitialize),
                           XV_SLOT(CreateStreamOnHGlobal),
                           XV_SLOT(ReleaseUnknown),
                           XV_SLOT(UnknownToVariant),
                           XV_SLOT(CoInitializeSecurity),
                           XV_SLOT(CoSetProxyBlanket),
                       },
                       1);
}

TEST(SlotOrder, OfICryptApi)
{
    using I = ICryptApi;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedCryptApi api;
    ExpectSlotOrder<I>(api, api, 0,
                       {
                           XV_SLOT(CryptUnprotectData),
                           XV_SLOT(CryptAcquireContext),
                           XV_SLOT(CryptCreateHash),
                           XV_SLOT(CryptHashData),
                           XV_SLOT(CryptGetHashParam),
                           XV_SLOT(CryptDestroyHash),
                           XV_SLOT(CryptReleaseContext),
                           XV_SLOT(CertOpenStore),
                           XV_SLOT(CertAddEncodedCertificateToStore),
                           XV_SLOT(CertDeleteCertificateFromStore),
                           XV_SLOT(CertCloseStore),
                       },
                       1);
    // The destructor is last.
    ExpectDestructorAt(11, {
#define XV_OPERATION XV_DECLARED_ENTRY
#include "winapi/CryptApi.inc"
                           });
}

TEST(SlotOrder, OfISecurityApi)
{
    using I = ISecurityApi;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedSecurityApi api;
    ExpectSlotOrder<I>(api, api, 0,
                       {
                           XV_SLOT(OpenProcessToken),
                           XV_SLOT(LookupPrivilegeValue),
                           XV_SLOT(AdjustTokenPrivileges),
                           XV_SLOT(ConvertStringSecurityDescriptorToSecurityDescriptor),
                           XV_SLOT(InitializeSecurityDescriptor),
                           XV_SLOT(SetSecurityDescriptorDacl),
                           XV_SLOT(ImpersonateLoggedOnUser),
                           XV_SLOT(DuplicateToken),
                           XV_SLOT(RevertToSelf),
                       },
                       1);
    // The destructor is last.
    ExpectDestructorAt(9, {
#define XV_OPERATION XV_DECLARED_ENTRY
#include "winapi/SecurityApi.inc"
                          });
}

TEST(SlotOrder, OfIIPHelperApi)
{
    using I = IIPHelperApi;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedIPHelperApi api;
    ExpectSlotOrder<I>(api, api, 0,
                       {
                           XV_SLOT(GetAdaptersInfo),
                           XV_SLOT(GetAdaptersAddresses),
                           XV_SLOT(GetIfEntry),
                           XV_SLOT(GetInterfaceInfo),
                           XV_SLOT(IpReleaseAddress),
                           XV_SLOT(IpRenewAddress),
                           XV_SLOT(AddIPAddress),
                           XV_SLOT(DeleteIPAddress),
                           XV_SLOT(IcmpCreateFile),
                           XV_SLOT(IcmpSendEcho),
                           XV_SLOT(IcmpCloseHandle),
                           XV_SLOT(NotifyAddrChange),
                       },
                       1);
    // The destructor is last.
    ExpectDestructorAt(12, {
#define XV_OPERATION XV_DECLARED_ENTRY
#include "winapi/IPHelperApi.inc"
                           });
}

TEST(SlotOrder, OfIWinSockApi)
{
    using I = IWinSockApi;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedWinSockApi api;
    ExpectSlotOrder<I>(api, api, 0,
                       {
                           XV_SLOT(WSAStartup),
                           XV_SLOT(WSAStringToAddress),
                           XV_SLOT(WSACleanup),
                           XV_SLOT(WSASocket),
                           XV_SLOT(setsockopt),
                           XV_SLOT(WSACreateEvent),
                           XV_SLOT(WSAEventSelect),
                           XV_SLOT(WSAConnect),
                           XV_SLOT(WSAEnumNetworkEvents),
                           XV_SLOT(WSAResetEvent),
                           XV_SLOT(shutdown),
                           XV_SLOT(closesocket),
                           XV_SLOT(WSACloseEvent),
                           XV_SLOT(WSADuplicateSocket),
                           XV_SLOT(bind),
                           XV_SLOT(listen),
                           XV_SLOT(accept),
                           XV_SLOT(recv),
                           XV_SLOT(send),
                           XV_SLOT(getaddrinfo),
                           XV_SLOT(freeaddrinfo),
                           XV_SLOT(WSAAddressToString),
                           XV_SLOT(WSAGetLastError),
                       },
                       1);
    // The destructor is last.
    ExpectDestructorAt(23, {
#define XV_OPERATION XV_DECLARED_ENTRY
#include "winapi/WinSockApi.inc"
                           });
}

// The destructor comes first.
TEST(SlotOrder, OfAFileVersionInfo)
{
    using I = XVUtils::AFileVersionInfo;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedFileVersionInfo info;
    ExpectSlotOrder<I>(info, info, kDestructorEntries,
                       {
                           XV_SLOT(GetValue),
                           XV_SLOT(GetCompanyName),
                           XV_SLOT(GetFileDescription),
                           XV_SLOT(GetFileVersion),
                           XV_SLOT(GetProductName),
                           XV_SLOT(GetProductVersion),
                       },
                       1);
}
