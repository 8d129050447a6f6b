#include "winapi/Handles.h"

#include "winapi/KernelApi.h"
#include "winapi/RegistryApi.h"
#include "winapi/SpoolerApi.h"

namespace XVWinApi::Closers {

void KernelObject(HANDLE handle)
{
    g_pKernelApi->CloseHandle(handle);
}

void FileSearch(HANDLE search)
{
    g_pKernelApi->FindClose(search);
}

void RegistryKey(HKEY key)
{
    g_pRegistryApi->CloseKey(key);
}

void Printer(HANDLE printer)
{
    g_pSpoolerApi->ClosePrinter(printer);
}

void LocalMemory(void* memory)
{
    g_pKernelApi->LocalFree(memory);
}

} // namespace XVWinApi::Closers
