/*
 * Checks the file, path, ini and configuration helpers on real files, in a folder that the fixture
 * makes for each test and removes after it. Where the system cannot give the state a test needs, a
 * fake of an OS wrapper does: attributes that claim a link, or shell folders that lie in the
 * test's own folder. The steps of the configuration test depend on their order, since a value once
 * found is kept.
 */
#include "tests/support/FakeClock.h"
#include "tests/support/Sandbox.h"
#include "utils/FileUtils.h"
#include "utils/IniFile.h"
#include "utils/PathUtils.h"
#include "utils/PrintUtil.h"
#include "utils/SxSConfig.h"
#include "winapi/ShellApi.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace XVUtils;
using namespace TestSupport;

namespace {

struct Files : testing::Test {
    CTempFolder folder;
};

TEST_F(Files, AHierarchyIsMadeFromTheTopOrFails)
{
    EXPECT_EQ(S_OK, CPathUtils::CreatePathHierarchy(folder / L"a\\b\\c\\"));
    EXPECT_TRUE(CPathUtils::DirectoryExists(folder / L"a\\b\\c"));
    EXPECT_EQ(CPathUtils::kErrorEmptyPath, CPathUtils::CreatePathHierarchy(L""));
    // Counts on there being no drive Q:, so that not even the topmost folder can be made.
    EXPECT_EQ(E_FAIL, CPathUtils::CreatePathHierarchy(L"Q:\\no\\drive"));

    // A file that already has the name is an error; it does not pass for an existing folder.
    WriteBytes(folder / L"file", "x");
    EXPECT_EQ(E_FAIL, CPathUtils::CreatePathHierarchy(folder / L"file"));
    EXPECT_FALSE(CFileUtils::CreateDirectoryW(folder / L"file"));
}

TEST_F(Files, LongPathsWork)
{
    // Two names of 150 characters take the path beyond MAX_PATH (260), while each stays within the
    // 255 that a single name may have.
    const std::wstring deep = folder / std::wstring(150, L'a') + L'\\' + std::wstring(150, L'b');
    ASSERT_TRUE(CFileUtils::CreateDirectoryW(CPathUtils::StripFilename(deep)));
    ASSERT_TRUE(CFileUtils::CreateDirectoryW(deep));
    EXPECT_TRUE(CFileUtils::CreateDirectoryW(deep));
    // A folder that exists already counts as success, and leaves no ERROR_ALREADY_EXISTS behind.
    EXPECT_EQ(0u, ::GetLastError());

    XVWinApi::UniqueFile(
        ::CreateFileW((L"\\\\?\\" + deep + L"\\f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    EXPECT_TRUE(CFileUtils::FileExists(deep + L"\\f"));
    EXPECT_FALSE(CFileUtils::FileExists(deep));
}

TEST_F(Files, ListingGivesMatchingFilesOnly)
{
    // c.ini is a folder here: its name matches the pattern, but neither it nor the d.ini inside it
    // may be listed.
    for (const wchar_t* name : {L"a.ini", L"b.txt", L"c.ini\\d.ini"})
        WriteBytes(folder / name, "x");
    // The entry put in beforehand shows that the listing appends and does not clear the vector.
    std::vector<std::wstring> files{L"earlier"};
    CFileUtils::GetFilesInDirectory(folder.Path(), L"*.ini", files);
    EXPECT_EQ((std::vector<std::wstring>{L"earlier", folder / L"a.ini"}), files);
}

TEST_F(Files, DeleteDirectoryEmptiesOrRemovesATree)
{
    // Windows refuses to delete a read-only file, so the attribute has to be cleared on the way.
    const std::wstring file = folder / L"top\\sub\\readonly";
    WriteBytes(file, "x");
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);

    // With false the files go and the folders stay; with true the tree goes as well, and a second
    // try fails because nothing is there.
    EXPECT_TRUE(CFileUtils::DeleteDirectory(folder / L"top", false));
    EXPECT_FALSE(CFileUtils::FileExists(file));
    EXPECT_TRUE(CPathUtils::DirectoryExists(folder / L"top\\sub"));
    EXPECT_TRUE(CFileUtils::DeleteDirectory(folder / L"top", true));
    EXPECT_FALSE(CFileUtils::DeleteDirectory(folder / L"top", true));
}

// Wine cannot make a junction, so a folder with a file in it passes for one. Unlike a real one it cannot be removed.
TEST_F(Files, DeleteDirectoryNeverFollowsALink)
{
    struct : CFakeClock {
        DWORD GetFileAttributes(LPCWSTR path) override
        {
            return ::GetFileAttributesW(path) | (std::wstring_view(path).ends_with(L"link") ? linkAttributes : 0);
        }
        DWORD linkAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    } kernel;
    WriteBytes(folder / L"top\\link\\precious", "x");
    ASSERT_TRUE(CFileUtils::CreateDirectoryW(folder / L"other") &&
                CFileUtils::CreateDirectoryW(folder / L"other\\link"));

    EXPECT_FALSE(CFileUtils::DeleteDirectory(folder / L"top", true));
    // The folder that passes for a link still holds its file and cannot be removed: three waits of
    // 500 make the 1500 on the fake clock.
    EXPECT_EQ(3 * 500u, kernel.Slept());
    EXPECT_TRUE(CFileUtils::FileExists(folder / L"top\\link\\precious"));

    // Even when folders are to stay, a link among them is removed itself, unlike the plain folder
    // top\sub in the test above.
    EXPECT_TRUE(CFileUtils::DeleteDirectory(folder / L"other", false));
    EXPECT_FALSE(CPathUtils::DirectoryExists(folder / L"other\\link"));

    // INVALID_FILE_ATTRIBUTES has all bits set, so the OR in the fake yields exactly that value:
    // attributes that cannot be read must stop the deletion as a link does.
    kernel.linkAttributes = INVALID_FILE_ATTRIBUTES;
    EXPECT_FALSE(CFileUtils::DeleteDirectory(folder / L"top", true));
    EXPECT_TRUE(CFileUtils::FileExists(folder / L"top\\link\\precious"));
}

TEST_F(Files, IniValuesOfAnyLengthComeBackWhole)
{
    CIniFile ini;
    ASSERT_TRUE(ini.SetFilePath(folder / L"a.ini"));
    EXPECT_FALSE(ini.SetFilePath(L""));
    for (const size_t length : {1, 511, 1500}) {
        ASSERT_TRUE(ini.WriteString(L"S", L"K", std::wstring(length, L'v')));
        std::string value;
        EXPECT_TRUE(ini.GetString("S", "K", value));
        EXPECT_EQ(std::string(length, 'v'), value);
    }
    ASSERT_TRUE(ini.DeleteKey(L"S", L"K"));
    // A missing key must clear the old value, not just return false.
    std::wstring value = L"old";
    EXPECT_FALSE(ini.GetString(L"S", L"K", value));
    EXPECT_EQ(L"", value);
}

TEST_F(Files, IniNumbersAndFlags)
{
    CIniFile ini;
    ini.SetFilePath(folder / L"a.ini");
    // Zero counts as read only when the text is "0": "00" and "abc" also give 0, but with false.
    // Digits before other text are used (12abc gives 12), a number too large ends at INT_MAX, and
    // an empty text leaves the 99 untouched.
    const struct {
        std::wstring text;
        bool read;
        int number;
    } cases[] = {{L"0", true, 0},
                 {L"00", false, 0},
                 {L"abc", false, 0},
                 {L"12abc", true, 12},
                 {L"", false, 99},
                 {L"-2147483648", true, INT_MIN},
                 {L"99999999999", true, INT_MAX},
                 {L"TRUE", false, 0}};
    for (const auto& [text, read, expected] : cases) {
        ini.WriteString(L"S", L"K", text);
        int number = 99;
        EXPECT_EQ(read, ini.GetInt(L"S", L"K", number)) << text;
        EXPECT_EQ(expected, number);
        bool flag = false;
        // Reading a flag succeeds for each text here but the empty one, though only TRUE sets it:
        // 12abc reads as false.
        EXPECT_EQ(!text.empty(), ini.GetBool(L"S", L"K", flag));
        EXPECT_EQ(text == L"TRUE", flag);
    }
}

// One test, because the configuration is read once in a process.
TEST_F(Files, TheConfigurationKeepsWhatItHasFoundAndLooksAgainForWhatItHasNot)
{
    struct CShell : XVWinApi::CShellApi {
        HRESULT SHGetFolderPath(HWND, int id, HANDLE, DWORD, LPWSTR path) override
        {
            ::lstrcpyW(path, (root + (id == CSIDL_PROGRAM_FILES ? L"\\Programs" : L"\\Data")).c_str());
            return S_OK;
        }
        std::wstring root;
    } shell;
    shell.root = folder.Path();
    const CScopedApi scope(XVWinApi::g_pShellApi, shell);

    CSxSConfig::SetSxSProductFolder(L"Product");
    // There is no config.ini yet. This empty answer must not be kept, or the name written below
    // would never be found.
    EXPECT_EQ(L"", CSxSConfig::GetModelName());
    EXPECT_EQ(folder / L"Data\\QZ\\Product", CPathUtils::GetCorvaxDataDirectory());
    EXPECT_TRUE(CPathUtils::DirectoryExists(folder / L"Data\\QZ\\Product"));

    const std::wstring file = folder / L"Programs\\QZ\\Product\\config.ini";
    WriteBytes(file, "[DeviceInfo]\r\nModelName=First\r\nHardwareID=QZ_Model\r\n");
    // Changing the product folder now has no effect: the name still comes from the file below
    // Product.
    CSxSConfig::SetSxSProductFolder(L"Elsewhere");
    EXPECT_EQ(L"First", CSxSConfig::GetModelName());
    CSxSConfig::_GetIniFile()->WriteString(L"DeviceInfo", L"ModelName", std::wstring(L"Second"));
    EXPECT_EQ(L"First", CSxSConfig::GetModelName());

    // The hardware ID matches in any case, with or without the part before the backslash, but only
    // as a whole: one more character at the end is another device.
    EXPECT_TRUE(CPrintUtils::IsThisMydevice(L"USBPRINT\\qz_model"));
    EXPECT_TRUE(CPrintUtils::IsThisMydevice(L"qz_model"));
    EXPECT_FALSE(CPrintUtils::IsThisMydevice(L"USBPRINT\\qz_model2"));
}

} // namespace
