#pragma once

#include "driver/Log2.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <regex>

namespace TestSupport {

// A trace name whose registry key, private to the process, sends every line to a file.
class CTraceTest : public testing::Test {
protected:
    CTraceTest()
    {
        Set(L"LogEnabled", 1);
        Set(L"LogLevel", 0xFFFFFFFF);
        Set(L"LogDestination", TraceSettings::kToFile);
        registry.Set(key, L"LogFile", file);
    }

    void Set(const wchar_t* name, DWORD value) const { registry.Set(key, name, value); }

    // Takes what was written since the last time, without the lines' prefixes and the carriage returns.
    std::string Written()
    {
        static const std::regex kNoise(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\.\d{3} \d{10}  \[P:\d+\] \[T:\d+\] |\r)");
        const std::string all = ReadBytes(file);
        return std::regex_replace(all.substr(std::exchange(m_taken, all.size())), kNoise, "");
    }

    static constexpr wchar_t kName[] = L"Test";
    const std::wstring key = L"Software\\Quorvane\\Brevix\\Vorel\\Test";
    const CTempFolder folder;
    const std::wstring file = folder / L"scan.log";
    const CPrivateRegistry registry{HKEY_LOCAL_MACHINE};

private:
    size_t m_taken = 0;
};

} // namespace TestSupport
