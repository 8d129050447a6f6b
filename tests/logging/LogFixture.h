/*
 * Sets up a log module whose settings live in a private registry and whose file lies in a
 * temporary folder, with a fake clock for the polling. Tests write settings, log through the
 * helpers and read the file back. Once logging is on, a changed setting counts only after the
 * clock has passed the poll time.
 */
#pragma once

#include "logging/Log.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LogCapture.h"
#include "winapi/Module.h"

#include <gtest/gtest.h>

#include <regex>

// A module of the test's own, a registry of its own, and a log file of its own with every category but the header.
class LogFixture : public testing::Test {
protected:
    static constexpr DWORD kEveryLine = ~(XVLogging::LOGF_PLUS | XVLogging::LOGCAT_CREATE_MODULE_KEY);
    static constexpr DWORD kPastThePoll = 31'000;

    LogFixture()
    {
        m_registry.Set(m_rootKey, L"LogFileName", m_path);
        m_registry.Set(m_rootKey, L"LogCategories", kEveryLine);
    }

    void SetOptions(DWORD options) { m_registry.Set(m_rootKey, L"LogOptions", options); }
    std::wstring Text() const { return TestSupport::ReadLog(m_path); }

    // If the result is discarded, it dies at the end of the statement, so the entry and exit lines
    // follow each other directly.
    XVLogging::CLogFunction Call(const wchar_t* name) { return {&m_module, &m_sourceFile, name, 7, S_OK, false}; }

    // One line without entry and exit lines.
    void Line(const wchar_t* text, DWORD flags = XVLogging::LOGF_ERROR)
    {
        XVLogging::FileLog{&m_module, &m_sourceFile}.Log(flags, 7, text);
    }

    static testing::AssertionResult Matches(const std::wstring& text, const wchar_t* pattern)
    {
        return testing::AssertionResult(std::regex_match(text, std::wregex(pattern))) << testing::PrintToString(text);
    }

    // The order of these members matters: m_processKey is built from m_rootKey and m_path from
    // m_folder. Destruction runs backwards, so the module goes before the registry and folder it
    // uses.
    const std::wstring m_rootKey = L"Software\\QZ\\XV\\Logging";
    const std::wstring m_processKey = m_rootKey + L'\\' + XVWinApi::GetModuleName(nullptr);
    TestSupport::CFakeClock m_clock;
    TestSupport::CTempFolder m_folder;
    const std::wstring m_path = m_folder / L"test.log";
    TestSupport::CPrivateRegistry m_registry{HKEY_CURRENT_USER};
    XVLogging::CLogModule m_module{"Sample", "Jan  2 2026", "03:04:05", nullptr, 0};
    const XVLogging::CLogSourceFile m_sourceFile{"Sample.cpp"};
};
