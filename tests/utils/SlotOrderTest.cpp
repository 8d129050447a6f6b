// The order of the progress and profile-file interfaces, which libraries built apart from this one call by slot. Each
// slot is called by its number against an object that records which operation ran.

#include "tests/support/SlotCalls.h"
#include "utils/IniFile.h"
#include "utils/Progress.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

using namespace TestSupport;
using XVUtils::ci_wstring;
using XVUtils::IIniFile;
using XVUtils::IProgress;

namespace {

// The virtual destructor takes two entries of the table: the one that destroys and the one that also frees.
constexpr std::size_t kDestructorEntries = 2;

class CRecordedProgress final : public IProgress, public COperationRecorder {
public:
    bool SetProgress(double, const wchar_t*, ...) override
    {
        Ran("SetProgress");
        return true;
    }
    bool Refresh(const wchar_t*, ...) override
    {
        Ran("Refresh");
        return true;
    }
    bool OnProgress(double, const wchar_t*, va_list) override
    {
        Ran("OnProgress");
        return true;
    }
    void AdjustHoldCount(bool) override { Ran("AdjustHoldCount"); }
    unsigned GetHoldCount() const override
    {
        Ran("GetHoldCount");
        return 0;
    }
};

class CRecordedIniFile final : public IIniFile, public COperationRecorder {
public:
    bool SetFilePath(const std::wstring&) override { return Record("SetFilePath"); }
    std::wstring GetFilePath() const override
    {
        Ran("GetFilePath");
        return {};
    }
    bool GetString(const std::string&, const std::string&, std::string&) const override
    {
        return Record("GetString, narrow");
    }
    bool GetString(const std::wstring&, const std::wstring&, std::wstring&) const override
    {
        return Record("GetString, wide");
    }
    bool WriteString(const std::string&, const std::string&, const std::string&) override
    {
        return Record("WriteString, narrow");
    }
    bool WriteString(const std::wstring&, const std::wstring&, const std::wstring&) override
    {
        return Record("WriteString, wide");
    }
    bool GetString(const std::wstring&, const std::wstring&, ci_wstring&) const override
    {
        return Record("GetString, case-blind");
    }
    bool WriteString(const std::wstring&, const std::wstring&, const ci_wstring&) override
    {
        return Record("WriteString, case-blind");
    }
    bool GetInt(const std::wstring&, const std::wstring&, int&) const override { return Record("GetInt"); }
    bool WriteInt(const std::wstring&, const std::wstring&, int) override { return Record("WriteInt"); }
    bool GetBool(const std::wstring&, const std::wstring&, bool&) const override { return Record("GetBool"); }
    bool WriteBool(const std::wstring&, const std::wstring&, bool) override { return Record("WriteBool"); }
    bool DeleteKey(const std::wstring&, const std::wstring&) override { return Record("DeleteKey"); }

private:
    bool Record(const char* operation) const
    {
        Ran(operation);
        return true;
    }
};

} // namespace

// The destructor is last.
TEST(SlotOrder, OfIProgress)
{
    using I = IProgress;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedProgress progress;
    ExpectSlotOrder<I>(progress, progress, 0,
                       {
                           Operation<I>("SetProgress", &I::SetProgress),
                           Operation<I>("Refresh", &I::Refresh),
                           Operation<I>("OnProgress", &I::OnProgress),
                           Operation<I>("AdjustHoldCount", &I::AdjustHoldCount),
                           Operation<I>("GetHoldCount", &I::GetHoldCount),
                       },
                       1);
}

// The destructor is first.
TEST(SlotOrder, OfIIniFile)
{
    using I = IIniFile;
    using std::string;
    using std::wstring;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedIniFile file;
    ExpectSlotOrder<I>(
        file, file, kDestructorEntries,
        {
            Operation<I>("SetFilePath", &I::SetFilePath),
            Operation<I>("GetFilePath", &I::GetFilePath),
            Operation<I>("GetString, narrow",
                         static_cast<bool (I::*)(const string&, const string&, string&) const>(&I::GetString)),
            Operation<I>("GetString, wide",
                         static_cast<bool (I::*)(const wstring&, const wstring&, wstring&) const>(&I::GetString)),
            Operation<I>("WriteString, narrow",
                         static_cast<bool (I::*)(const string&, const string&, const string&)>(&I::WriteString)),
            Operation<I>("WriteString, wide",
                         static_cast<bool (I::*)(const wstring&, const wstring&, const wstring&)>(&I::WriteString)),
            Operation<I>("GetString, case-blind",
                         static_cast<bool (I::*)(const wstring&, const wstring&, ci_wstring&) const>(&I::GetString)),
            Operation<I>("WriteString, case-blind",
                         static_cast<bool (I::*)(const wstring&, const wstring&, const ci_wstring&)>(&I::WriteString)),
            Operation<I>("GetInt", &I::GetInt),
            Operation<I>("WriteInt", &I::WriteInt),
            Operation<I>("GetBool", &I::GetBool),
            Operation<I>("WriteBool", &I::WriteBool),
            Operation<I>("DeleteKey", &I::DeleteKey),
        },
        2);
}
