/*
 * Starts this same program again for a single test and hands it values in environment variables,
 * which the child inherits. Told reads them there, and InstallScannerAs enters the child's scanner
 * in its registry under the index it was told.
 */
#include "tests/endtoend/SecondProcess.h"

#include "winapi/Module.h"

#include <devguid.h>

namespace TestSupport {

XVWinApi::UniqueHandle StartTestProcess(const std::string& test, const std::map<std::wstring, std::wstring>& values)
{
    // It is to run its one test whichever shard this process is.
    SetEnvironmentVariableW(L"GTEST_TOTAL_SHARDS", nullptr);
    SetEnvironmentVariableW(L"GTEST_SHARD_INDEX", nullptr);
    for (const auto& [name, value] : values)
        SetEnvironmentVariableW(name.c_str(), value.c_str());

    // The first word fills the place of the program's name, which is not read as a flag.
    std::wstring command = L"second --gtest_brief=1 --gtest_also_run_disabled_tests --gtest_filter=";
    command.append(test.begin(), test.end());
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION started{};
    // If this fails, the zeroed structure leaves both handles null, and the caller gets an empty
    // handle.
    CreateProcessW(XVWinApi::GetModulePath(nullptr).c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                   nullptr, &startup, &started);

    // Told must find nothing in this process afterwards, or a later test here would take itself
    // for the second process.
    for (const auto& [name, value] : values)
        SetEnvironmentVariableW(name.c_str(), nullptr);
    const XVWinApi::UniqueHandle thread(started.hThread);
    return XVWinApi::UniqueHandle(started.hProcess);
}

std::wstring Told(const std::wstring& name)
{
    wchar_t value[MAX_PATH] = {};
    GetEnvironmentVariableW(name.c_str(), value, MAX_PATH);
    return value;
}

void InstallScannerAs(const std::wstring& index, Rig::CComputer& computer, const Rig::CUsbPrinter& printer)
{
    const Rig::CRegistryKey key = computer.tree.ClassKey(GUID_DEVCLASS_IMAGE).SubKey(index);
    key.Set(L"FriendlyName", printer.friendlyName);
    key.SubKey(L"DeviceData").Set(L"ProductFolder", printer.ScannerKey().SubKey(L"DeviceData").Text(L"ProductFolder"));
}

} // namespace TestSupport
