// Every user may write below the data directory, and Wine can make no junction there, so a real folder passes for one.

#include "logging/LogFlags.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Sandbox.h"
#include "utils/CiString.h"
#include "utils/FileUtils.h"
#include "utils/PathUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>

using namespace XVUtils;
using namespace TestSupport;

namespace {

struct CPlantedLinks : CFakeClock {
    DWORD GetFileAttributes(LPCWSTR path) override
    {
        const auto is = [path](const std::wstring& planted) { return EqualsIgnoringCase(path, planted); };
        if (std::ranges::any_of(unreadable, is)) {
            ::SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_FILE_ATTRIBUTES;
        }
        return ::GetFileAttributesW(path) | (std::ranges::any_of(links, is) ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
    }

    std::vector<std::wstring> links;
    std::vector<std::wstring> unreadable;
};

// Another user plants the link after the first check of its path, once it exists: later checks see it.
struct CLinkAfterTheFirstCheck : CFakeClock {
    DWORD GetFileAttributes(LPCWSTR path) override
    {
        const DWORD found = ::GetFileAttributesW(path);
        if (!EqualsIgnoringCase(path, link) || ++checks < 2 || found == INVALID_FILE_ATTRIBUTES)
            return found;
        return found | FILE_ATTRIBUTE_REPARSE_POINT;
    }

    std::wstring link;
    unsigned checks = 0;
};

class Links : public testing::Test {
protected:
    ~Links() override { std::filesystem::remove_all(top); }

    const std::wstring data = CPathUtils::GetCorvaxDataDirectory();
    const std::wstring top = CPathUtils::Combine(data, UniqueName(L"Links"));
    const std::wstring link = top + L"\\link";
    const std::wstring precious = link + L"\\precious";
    CPlantedLinks disk;
};

TEST_F(Links, AreFoundOnTheWayBelowTheTopOnly)
{
    WriteBytes(precious, "x");
    disk.links = {link};
    const std::pair<std::wstring, std::wstring> cases[] = {
        {link, link},
        {precious, link},
        {link + L"\\new\\deeper", link},
        {top + L"\\other\\..\\link\\precious", link},
        {top + L"/link/precious", link},
        {top, L""},
        {top + L"\\missing\\link", L""},
        {link + L"\\..\\..\\elsewhere", L""},
    };
    for (const auto& [path, found] : cases)
        EXPECT_EQ(found, CPathUtils::FindLinkBelow(top, path)) << testing::PrintToString(path);
    EXPECT_EQ(L"", CPathUtils::FindLinkBelow(link, precious));
    EXPECT_EQ(L"", CPathUtils::FindLinkBelow(L"", precious));

    disk.unreadable = {top + L"\\locked"};
    EXPECT_EQ(top + L"\\locked", CPathUtils::FindLinkBelow(top, top + L"\\locked\\file"));
}

TEST_F(Links, NothingIsCreatedOrDeletedThroughOne)
{
    const std::pair<const char*, std::function<bool()>> operations[] = {
        {"a hierarchy", [&] { return SUCCEEDED(CPathUtils::CreatePathHierarchy(link + L"\\a\\b")); }},
        {"a folder", [&] { return CFileUtils::CreateDirectoryW(link + L"\\a"); }},
        {"a file's deletion", [&] { return CFileUtils::DeleteFileW(precious); }},
        {"a tree's deletion", [&] { return CFileUtils::DeleteDirectory(link, false); }},
        {"a file's opening",
         [&] {
             return static_cast<bool>(
                 CFileUtils::OpenWithoutLinks(link + L"\\a", GENERIC_WRITE, 0, nullptr, CREATE_NEW));
         }},
    };
    WriteBytes(precious, "x");
    disk.links = {link};
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(operation());
        EXPECT_EQ(ReadBytes(precious), "x");
        EXPECT_FALSE(std::filesystem::exists(link + L"\\a"));
    }
    // Clearing the file's read-only attribute would change the file that it leads to.
    disk.links = {precious};
    EXPECT_FALSE(CFileUtils::DeleteFileW(precious));
    EXPECT_EQ(ReadBytes(precious), "x");

    // The administrator may have put the data directory itself elsewhere.
    disk.links = {data};
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(operation());
        std::filesystem::remove_all(link + L"\\a");
        WriteBytes(precious, "x");
    }
}

TEST_F(Links, OneThatAppearsAfterTheFirstCheckIsFoundJustBeforeTheOperation)
{
    WriteBytes(top + L"\\kept", "x");
    const std::tuple<const char*, std::wstring, std::function<bool()>> cases[] = {
        // The folder is made by the call itself, and replaced before the next one is made inside it.
        {"a hierarchy", top + L"\\new", [&] { return FAILED(CPathUtils::CreatePathHierarchy(top + L"\\new\\a")); }},
        {"a file's deletion", top + L"\\kept", [&] { return !CFileUtils::DeleteFileW(top + L"\\kept"); }},
    };
    for (const auto& [name, planted, refused] : cases) {
        SCOPED_TRACE(name);
        CLinkAfterTheFirstCheck disk;
        disk.link = planted;
        EXPECT_TRUE(refused());
        EXPECT_GE(disk.checks, 2u);
    }
    EXPECT_FALSE(std::filesystem::exists(top + L"\\new\\a"));
    EXPECT_EQ(ReadBytes(top + L"\\kept"), "x");
}

// A hard link gives another user's file a second name in a folder of ours: no name of such a file is opened for
// writing, until it has only one again.
TEST_F(Links, AFileWithASecondNameIsNotOpenedForWriting)
{
    const std::wstring own = top + L"\\own";
    const std::wstring second = top + L"\\second";
    WriteBytes(precious, "x");
    WriteBytes(own, "o");
    ASSERT_TRUE(::CreateHardLinkW(second.c_str(), precious.c_str(), nullptr));
    const auto opens = [](const std::wstring& path, DWORD disposition) {
        ::SetLastError(ERROR_SUCCESS);
        const bool opened = static_cast<bool>(
            CFileUtils::OpenWithoutLinks(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition));
        return std::pair{opened, opened ? DWORD{ERROR_SUCCESS} : ::GetLastError()};
    };
    for (const DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS}) {
        SCOPED_TRACE(disposition);
        EXPECT_EQ(opens(second, disposition), std::pair(false, DWORD{ERROR_ACCESS_DENIED}));
        EXPECT_EQ(opens(precious, disposition), std::pair(false, DWORD{ERROR_ACCESS_DENIED}));
        EXPECT_TRUE(opens(own, disposition).first);
    }
    EXPECT_EQ(ReadBytes(precious), "x");

    ASSERT_TRUE(::DeleteFileW(second.c_str()));
    EXPECT_TRUE(opens(precious, OPEN_EXISTING).first);
}

// The only capture of this process: modules keep their settings for a poll interval.
TEST_F(Links, AreNamedInTheLog)
{
    const CLogCapture log(XVLogging::LOGF_ERROR);
    WriteBytes(precious, "x");
    disk.links = {link};
    EXPECT_FALSE(CFileUtils::DeleteFileW(precious));
    EXPECT_NE(log.Text().find(link + L" is or may be a link, and nothing is done through it\r\n"), std::wstring::npos)
        << log.Text();
}

} // namespace
