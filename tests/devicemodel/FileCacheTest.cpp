/*
 * Runs the XML file cache against a scripted device client and real folders. A read through the
 * fixture shows its outcome in the returned text, in the client's recorded requests and in the
 * files below the model's folder, and the tests compare these to tell a disk hit from a device
 * request. Faults that a real disk will not produce on demand come from small kernel API fakes,
 * which a scope object installs in the global API pointer for part of a test. Since the cache also
 * takes a named mutex, several tests check from another thread that it has been let go.
 */
#include "devicemodel/common/CachePaths.h"
#include "iostack/IOResults.h"
#include "logging/LogFlags.h"
#include "tests/devicemodel/DocumentStack.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedApi.h"
#include "winapi/KernelApi.h"

#include <filesystem>
#include <functional>
#include <future>
#include <tuple>

namespace {

using namespace TestSupport;
using namespace XVDeviceModel;
using namespace std::chrono_literals;
using namespace std::string_literals;

// Wine cannot make a junction: under this, one path passes for one.
struct CPlantedLink : XVWinApi::CKernelApi {
    // The comparison is exact, case included, so the link has to be spelled as the cache spells
    // the path. A missing path stays missing: INVALID_FILE_ATTRIBUTES has all its bits set, and
    // one more changes nothing.
    DWORD GetFileAttributes(LPCWSTR path) override
    {
        return ::GetFileAttributesW(path) | (path == link ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
    }
    // Returns at once, so that waits between attempts do not slow the test.
    void Sleep(DWORD) override {}
    // While this is empty no real path is reported as a link, so the fake can be installed before
    // a path is chosen.
    std::wstring link;
};

// Another user plants the link after the first check of its path: later checks see it.
struct CLinkAfterTheFirstCheck : XVWinApi::CKernelApi {
    // Only checks of the link's own path count, since the counter stands behind the comparison.
    // The first makes the count 1 and gets the true attributes; the second makes it 2 and sees the
    // link, as does every later one.
    DWORD GetFileAttributes(LPCWSTR path) override
    {
        const DWORD found = ::GetFileAttributesW(path);
        if (!XVUtils::EqualsIgnoringCase(path, link) || ++checks < 2)
            return found;
        // A path with nothing on it must now look like an existing link. The bit alone would be
        // lost in INVALID_FILE_ATTRIBUTES, so ordinary attributes take its place first.
        return (found == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : found) | FILE_ATTRIBUTE_REPARSE_POINT;
    }
    void Sleep(DWORD) override {}
    std::wstring link;
    // Tests read this afterwards to prove that the path was looked at again.
    unsigned checks = 0;
};

// Works on the cache of the model and serial number SN1 that the base class sets up. The
// constructor scripts one answer, which also serves repeated requests, and its CR LF matters: a
// text from the device keeps it, while one from the disk comes back with a bare LF.
class FileCache : public CDocumentStack {
protected:
    FileCache() { client->Script({{200, "<a>\r\n</a>", {{L"ETag", L"\"7\""}}}}); }

    HRESULT Get(const std::wstring& uri, bool bypassDisk = false)
    {
        // The results land in the fixture's members, so a test that compares two reads must look
        // at, or clear, the first one's values before the second.
        return fileCache->GetStringForUri(uri, bypassDisk, etag, text, times, nullptr);
    }

    HRESULT InitializeAnother(const std::wstring& modelName, const std::wstring& serialNumber) const
    {
        // The new cache lives for this statement only. What remains is the result and whatever
        // initialising did to the disk.
        return XVUtils::MakeDisposable<CXmlFileCache>()->Initialize(modelName, serialNumber, client->connection.get(),
                                                                    client.get());
    }

    // A path that has lost its folder leads into the current folder, which is the test's own, or into the root of its
    // drive.
    static void ExpectNothingWrittenByAPathWithoutItsFolder(const std::wstring& firstPart)
    {
        EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
        EXPECT_FALSE(std::filesystem::exists(L"\\" + firstPart));
    }

    // Gives bare names without their folders, and leaves empty folders out. The order of the
    // iteration is unspecified, so whole lists are compared only where one file is expected. The
    // model's folder must exist, or the iterator throws.
    std::vector<std::wstring> FilesOfTheModel() const
    {
        std::vector<std::wstring> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(modelFolder)) {
            if (!entry.is_directory())
                names.push_back(entry.path().filename());
        }
        return names;
    }

    XVWinApi::UniqueHandle OpenCacheMutex() const
    {
        // Opens the mutex but never creates it: if no cache has made one, the handle is null.
        return XVWinApi::UniqueHandle(
            ::OpenMutexW(SYNCHRONIZE, FALSE, (L"Global\\XmlFileCache#" + model + L"#SN1").c_str()));
    }

    // Another thread can have it, so this one has let go.
    bool IsCacheMutexFree() const
    {
        // A mutex can be taken again by the thread that owns it, so asking from the test's own
        // thread would succeed even while it is held. The wait is zero, and the mutex is released
        // again at once. A null handle or an abandoned mutex counts as not free.
        return std::async([mutex = OpenCacheMutex()] {
                   return ::WaitForSingleObject(mutex.get(), 0) == WAIT_OBJECT_0 && ::ReleaseMutex(mutex.get());
               })
            .get();
    }

    // Goes in as well as out: what it holds before a read is sent to the device as the tag to
    // compare with.
    std::wstring etag;
    std::string text;
    CacheTimes times;
};

TEST_F(FileCache, AsksTheDeviceOnceUntilTheFileIsPurged)
{
    ASSERT_EQ(Get(L"/Scan/ScanCaps.xml"), S_OK);
    EXPECT_EQ(text, "<a>\r\n</a>");
    EXPECT_EQ(etag, L"\"7\"");
    EXPECT_EQ(ReadBytes(cacheFolder + L"\\Scan\\ScanCaps.xml"), "<a>\r\n</a>");

    // Cleared so that the expiry checked below can only come from the second read.
    times = {};
    ASSERT_EQ(Get(L"/Scan/ScanCaps.xml"), S_OK);
    EXPECT_EQ(client->requests.size(), 1u);
    // The bare LF shows that this text came from the file, although the file itself holds CR LF.
    EXPECT_EQ(text, "<a>\n</a>");
    // The tag of the first read was still in the member, so the read from disk has emptied it.
    EXPECT_EQ(etag, L"");
    EXPECT_NE(times.Expires.wYear, 0);

    EXPECT_EQ(fileCache->PurgeFile(L"/Scan/ScanCaps.xml"), S_OK);
    // The first purge removed the file, and a second one finds nothing to remove.
    EXPECT_EQ(fileCache->PurgeFile(L"/Scan/ScanCaps.xml"), E_FAIL);
    EXPECT_EQ(Get(L"/Scan/ScanCaps.xml"), S_OK);
    EXPECT_EQ(client->requests.size(), 2u);
    EXPECT_TRUE(IsCacheMutexFree());
}

TEST_F(FileCache, AWideTextComesBackUnchanged)
{
    // Eight bytes of UTF-16 with its byte order mark; the s suffix keeps the zeros inside. The
    // bytes 0D 0A stand side by side within one 16-bit unit, so the change of line ends that a
    // narrow text gets would shift everything after them.
    const std::string wide = "\xFF\xFE<\0\r\n>\0"s;
    client->Script({{200, wide}});
    ASSERT_EQ(Get(L"/a"), S_OK);
    ASSERT_EQ(Get(L"/a"), S_OK);
    EXPECT_EQ(text, wide);
}

TEST_F(FileCache, BypassingNeitherReadsNorWritesTheDisk)
{
    // A read from the disk would return this text, and a write would replace it, so both would
    // show below.
    WriteBytes(cacheFolder + L"\\Status", "stale");
    EXPECT_EQ(Get(L"/Status", true), S_OK);
    EXPECT_EQ(text, "<a>\r\n</a>");
    EXPECT_EQ(ReadBytes(cacheFolder + L"\\Status"), "stale");
}

TEST_F(FileCache, TranslatesFailuresAndKeepsNothingOfThem)
{
    // Status 401 keeps its number in the result, 0x191 being 401, while 400 and 499 share one code
    // and 404 becomes a plain failure. The 404 brings a new tag and the timeout half a text,
    // neither of which may reach the caller.
    const std::pair<ScriptedAnswer, HRESULT> cases[] = {
        {{200, ""}, E_FAIL},
        {{204}, E_KCM_HTTP_NO_CONTENT},
        {{304}, E_KCM_HTTP_NOT_MODIFIED},
        {{400, "<a/>"}, E_KCM_HTTP_BAD_REQUEST},
        {{499, "<a/>"}, E_KCM_HTTP_BAD_REQUEST},
        {{401, "<a/>"}, static_cast<HRESULT>(0x80190191)},
        {{404, "<a/>", {{L"ETag", L"new"}}}, E_FAIL},
        {{.result = XVIOStack::Error_Open_Fail}, E_SM_DEVICENOTFOUND},
        {{.result = Error_Cancelled}, E_ABORT},
        {{.content = "<a", .result = XVIOStack::Error_Timeout}, E_FAIL},
    };
    for (const auto& [answer, result] : cases) {
        client->Script({answer});
        // Set anew for each case to check both directions: the tag must go out with the request
        // and must survive the failure.
        etag = L"old";
        EXPECT_EQ(Get(L"/a"), result) << answer.status;
        EXPECT_EQ(client->requests.back().ifNoneMatch, L"old");
        EXPECT_EQ(etag, L"old");
        EXPECT_EQ(text, "");
    }
    EXPECT_EQ(Get(L""), E_INVALIDARG);
    EXPECT_TRUE(FilesOfTheModel().empty());
    EXPECT_TRUE(IsCacheMutexFree());
}

TEST_F(FileCache, LeavesOutAnEntityTagThatIsTooLong)
{
    // The limit lies between the two: 242 characters are sent, 243 are left out altogether rather
    // than cut, and the request still succeeds. The disk is bypassed because a stored copy would
    // answer the second round without a request. The tag is assigned in each round because a
    // successful read replaces it.
    for (const size_t length : {242, 243}) {
        etag.assign(length, L'x');
        EXPECT_EQ(Get(L"/a", true), S_OK);
        EXPECT_EQ(client->requests.back().ifNoneMatch.size(), length == 242 ? length : 0);
    }
}

TEST_F(FileCache, TranslatesSessionFailures)
{
    // A cancelled session keeps its own code here, whereas a cancelled read is turned into
    // E_ABORT.
    const std::pair<HRESULT, HRESULT> cases[] = {
        {S_OK, S_OK},
        {XVIOStack::Error_ChannelBusy, static_cast<HRESULT>(0x83E8FFFC)},
        {XVIOStack::Error_Open_Fail, E_SM_DEVICENOTFOUND},
        {Error_DeviceNotInstalled, E_SM_DEVICENOTINSTALLED},
        {Error_Cancelled, Error_Cancelled},
        {XVIOStack::Error_Timeout, E_FAIL},
    };
    for (const auto& [fromClient, result] : cases) {
        client->openResult = fromClient;
        EXPECT_EQ(fileCache->OpenSession(nullptr, 0), result);
    }

    // Before Initialize, opening a session and purging fail with different codes.
    const auto uninitialised = XVUtils::MakeDisposable<CXmlFileCache>();
    EXPECT_EQ(uninitialised->OpenSession(nullptr, 0), E_UNEXPECTED);
    EXPECT_EQ(uninitialised->PurgeCache(), E_SM_NOTINITIALIZED);
    EXPECT_EQ(uninitialised->PurgeFile(L"/a"), E_SM_NOTINITIALIZED);
}

TEST_F(FileCache, InitialisingEmptiesThisDevicesFolderOnly)
{
    WriteBytes(cacheFolder + L"\\Scan\\Deep\\a.xml", "old");
    // The neighbour's name begins with this folder's whole name, so a purge that matched by prefix
    // would take it too.
    WriteBytes(cacheFolder + L"2\\other.xml", "kept");
    EXPECT_EQ(InitializeAnother(model, L"SN1"), S_OK);
    // A missing folder would make is_empty throw, so this also shows that the folder itself is
    // still there.
    EXPECT_TRUE(std::filesystem::is_empty(cacheFolder));
    EXPECT_EQ(FilesOfTheModel(), std::vector<std::wstring>{L"other.xml"});
}

TEST_F(FileCache, PurgingDoesNotFollowALinkInTheFoldersPlace)
{
    // The folder passes for a junction, and since it is not empty, for one that cannot be removed.
    CPlantedLink disk;
    disk.link = cacheFolder;
    WriteBytes(cacheFolder + L"\\Documents\\precious", "x");

    // Declared after the fake, and so destroyed before it: the global pointer is restored while
    // the fake still exists.
    const CScopedApi scope(XVWinApi::g_pKernelApi, disk);
    EXPECT_EQ(fileCache->PurgeCache(), E_FAIL);
    EXPECT_EQ(FilesOfTheModel(), std::vector<std::wstring>{L"precious"});
}

TEST_F(FileCache, NeverGoesThroughALinkBelowTheDataDirectory)
{
    CPlantedLink disk;
    const CScopedApi scope(XVWinApi::g_pKernelApi, disk);

    // What lies behind the link is another's, and the document is the device's.
    const std::wstring planted = cacheFolder + L"\\Scan\\ScanCaps.xml";
    // The link is tried at every level from the model's folder down to the file itself. Wherever
    // it stands, the file behind it must be neither read, replaced nor removed.
    for (const std::wstring& link : {modelFolder, cacheFolder, cacheFolder + L"\\Scan", planted}) {
        SCOPED_TRACE(link);
        WriteBytes(planted, "planted");
        disk.link = link;
        client->requests.clear();
        // The first read shows that the planted text is not used, the second that the first has
        // stored nothing.
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(Get(L"/Scan/ScanCaps.xml"), S_OK);
            EXPECT_EQ(text, "<a>\r\n</a>");
        }
        EXPECT_EQ(client->requests.size(), 2u);
        EXPECT_EQ(fileCache->PurgeFile(L"/Scan/ScanCaps.xml"), E_FAIL);
        EXPECT_EQ(FilesOfTheModel(), std::vector<std::wstring>{L"ScanCaps.xml"});
        EXPECT_EQ(ReadBytes(planted), "planted");
    }
    // The link is still the last one of the loop, the file itself, and it is enough to make the
    // purge of the whole folder fail.
    EXPECT_EQ(fileCache->PurgeCache(), E_FAIL);
    EXPECT_EQ(ReadBytes(planted), "planted");

    // A cache that is made behind it keeps nothing, but works.
    disk.link = modelFolder;
    const auto behind = XVUtils::MakeDisposable<CXmlFileCache>();
    // Initialising succeeds although the folder for SN2 would lie behind the link. It is simply
    // not created.
    ASSERT_EQ(behind->Initialize(model, L"SN2", client->connection.get(), client.get()), S_OK);
    client->requests.clear();
    for (int read = 0; read < 2; ++read)
        EXPECT_EQ(behind->GetStringForUri(L"/Scan/ScanCaps.xml", false, etag, text, times, nullptr), S_OK);
    EXPECT_EQ(client->requests.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(modelFolder + L"\\XmlFileCache\\SN2"));

    // One that the administrator made of the data directory itself is no concern of ours.
    disk.link = XVUtils::CPathUtils::GetCorvaxDataDirectory();
    // The planted file goes with this purge, so the one file found at the end is the copy that the
    // next read stored.
    EXPECT_EQ(fileCache->PurgeCache(), S_OK);
    EXPECT_EQ(Get(L"/Scan/ScanCaps.xml"), S_OK);
    EXPECT_EQ(FilesOfTheModel(), std::vector<std::wstring>{L"ScanCaps.xml"});
}

TEST_F(FileCache, ALinkPlantedAfterTheFirstCheckStopsTheOperation)
{
    const std::wstring file = cacheFolder + L"\\Scan\\ScanCaps.xml";
    // A refused write is no failure for the caller: the text still arrives, and only the file is
    // missing.
    const auto fetch = [&] {
        EXPECT_EQ(Get(L"/Scan/ScanCaps.xml"), S_OK);
        EXPECT_EQ(text, "<a>\r\n</a>");
        return FilesOfTheModel().empty();
    };
    // A refused purge reports failure and leaves the file with its old content.
    const auto purge = [&] { return fileCache->PurgeCache() == E_FAIL && ReadBytes(file) == "kept"; };
    const auto purgeFile = [&] {
        return fileCache->PurgeFile(L"/Scan/ScanCaps.xml") == E_FAIL && ReadBytes(file) == "kept";
    };
    // Whether the cache holds the file already, and whether the operation was refused.
    const std::tuple<const char*, std::wstring, bool, std::function<bool()>> cases[] = {
        {"the rename", file, false, fetch},
        {"the temporary file", file + kUnfinishedFileSuffix, false, fetch},
        {"the purge of a folder", cacheFolder + L"\\Scan", true, purge},
        {"the purge of a file", file, true, purgeFile},
    };
    for (const auto& [operation, link, held, refused] : cases) {
        SCOPED_TRACE(operation);
        // Runs on the real API, because the scope of the previous round has ended. It removes what
        // that round left behind.
        ASSERT_EQ(fileCache->PurgeCache(), S_OK);
        // Makes one level only, so it relies on the purge having left the cache's folder in place.
        std::filesystem::create_directory(cacheFolder + L"\\Scan");
        if (held) {
            WriteBytes(file, "kept");
        }
        CLinkAfterTheFirstCheck disk;
        disk.link = link;
        const CScopedApi scope(XVWinApi::g_pKernelApi, disk);
        EXPECT_TRUE(refused());
        // With a single check the link would never have appeared, and the refusal would have had
        // another cause.
        EXPECT_GE(disk.checks, 2u);
    }
}

TEST_F(FileCache, ADataDirectoryThatEndsWithTheModelGetsNoSecondLevel)
{
    const std::filesystem::path data = XVUtils::CPathUtils::GetCorvaxDataDirectory();
    // A name of its own keeps the folder apart from others in the data directory, which is not
    // emptied here.
    const std::wstring serial = UniqueName(L"SN");
    EXPECT_EQ(InitializeAnother(data.filename(), serial), S_OK);
    // Removing yields true only if the folder was there, so this line is both the check and the
    // clean-up.
    EXPECT_TRUE(std::filesystem::remove(data / L"XmlFileCache" / serial));
}

TEST_F(FileCache, RefusesIdsThatWouldMoveThePurge)
{
    // The device's folder is XmlFileCache and the serial number below the model's folder. With
    // ".." as the serial number the path would end at the model's folder, and initialising, which
    // empties its folder, would delete this file.
    WriteBytes(modelFolder + L"\\precious", "x");
    // Each id is tried as serial number and as model. Windows drops trailing dots and spaces from
    // a name, so ".. " leads upwards like "..", and it reserves device names such as CON and NUL
    // even with an extension or in lower case.
    for (const wchar_t* id : {L"", L".", L"..", L".. ", L" ", L"a\\..\\..", L"a/../..", L"a\\.", L"\\a", L"/a", L"C:a",
                              L"C:\\", L"CON", L"a\\nul.x", L"Lpt1 "}) {
        EXPECT_EQ(InitializeAnother(model, id), E_INVALIDARG) << id;
        EXPECT_EQ(InitializeAnother(id, L"SN1"), E_INVALIDARG) << id;
    }
    // Nor can a serial number that no folder's name may hold name the device's folder.
    for (const wchar_t* serial :
         {L"SN:1234", L"SN*1", L"SN?1", L"SN\"1", L"SN<1", L"SN>1", L"SN|1", L"\x01SN", L"SN\x1f", L"SN1."})
        EXPECT_EQ(InitializeAnother(model, serial), E_INVALIDARG) << serial;
    // Only the file written at the start is left, so no refused id has removed or added one.
    EXPECT_EQ(FilesOfTheModel().size(), 1u);

    // Dots and spaces inside a name are harmless, and a model may span two folders.
    EXPECT_EQ(InitializeAnother(model + L"\\v1.0 series", L"SN..2"), S_OK);
    EXPECT_TRUE(std::filesystem::is_directory(modelFolder + L"\\v1.0 series\\XmlFileCache\\SN..2"));
}

TEST_F(FileCache, OffTheDiskEveryTextComesFromTheDeviceAndAnySerialWillDo)
{
    const auto cache = XVUtils::MakeDisposable<CXmlFileCache>();
    // Has to come before Initialize, which otherwise refuses CON as a serial number, as the last
    // line of the test shows.
    cache->KeepOffTheDisk();
    ASSERT_EQ(cache->Initialize(model, L"CON", client->connection.get(), client.get()), S_OK);
    const auto files = FilesOfTheModel();
    for (int request = 1; request <= 2; ++request) {
        client->Script({{200, "<a/>"}});
        ASSERT_EQ(cache->GetStringForUri(L"/Scan/ScanCaps.xml", false, etag, text, times, nullptr), S_OK);
        EXPECT_EQ(text, "<a/>");
        // The count grows with each round, 1 and then 2, so the second read was not answered from
        // a stored copy.
        EXPECT_EQ(client->requests.size(), static_cast<size_t>(request));
    }
    EXPECT_EQ(FilesOfTheModel(), files);
    ExpectNothingWrittenByAPathWithoutItsFolder(L"Scan");
    // Without a disk there is nothing to remove, and that counts as success; a cache on the disk
    // reports a missing file as a failure.
    EXPECT_EQ(cache->PurgeFile(L"/Scan/ScanCaps.xml"), S_OK);
    EXPECT_EQ(cache->PurgeCache(), S_OK);
    EXPECT_EQ(InitializeAnother(model, L"CON"), E_INVALIDARG);
}

TEST_F(FileCache, AUriWithoutAFileInTheFolderBypassesTheDisk)
{
    const std::wstring precious = modelFolder + L"\\precious";
    WriteBytes(precious, "secret");
    // From the device's folder two steps up lead to the model's folder, so "/../../precious" would
    // name the file written above. The others would reach another drive path, host, stream or
    // device, name only a folder, hold a character that no file name may have, or collide with the
    // temporary file of "/a".
    const std::wstring uris[] = {L"/../../precious",
                                 L"..\\..\\precious",
                                 L"/a/../../../precious",
                                 L"/.. /.. /precious",
                                 L"/../new",
                                 precious,
                                 L"//host/share/a",
                                 L"/a:stream",
                                 L"/a?x=1",
                                 L"/NUL",
                                 L"/a/com1.xml",
                                 L"/",
                                 L"/a/",
                                 L"/a"s + kUnfinishedFileSuffix};
    for (const std::wstring& uri : uris) {
        SCOPED_TRACE(uri);
        client->requests.clear();
        EXPECT_EQ(Get(uri), S_OK);
        EXPECT_EQ(Get(uri), S_OK);
        EXPECT_EQ(text, "<a>\r\n</a>");
        EXPECT_EQ(client->requests.size(), 2u);
        EXPECT_EQ(FilesOfTheModel(), std::vector<std::wstring>{L"precious"});
        ExpectNothingWrittenByAPathWithoutItsFolder(L"a");
        // The purge must refuse the same URIs, or it could remove a file outside the folder.
        EXPECT_EQ(fileCache->PurgeFile(uri), E_FAIL);
    }
    EXPECT_EQ(ReadBytes(precious), "secret");
}

TEST_F(FileCache, AFileAppearsWholeOrNotAtAll)
{
    struct CFullDisk : XVWinApi::CKernelApi {
        // Writes half and reports success, so only the count in written tells of the loss: of the
        // 9 bytes of the text, 4 would arrive. While the bytes go out it looks whether the final
        // name exists already.
        BOOL WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) override
        {
            ::WriteFile(file, data, size / 2, written, overlapped);
            wasVisible = std::filesystem::exists(path);
            return TRUE;
        }
        std::wstring path;
        // Starts as true, so the test also fails if nothing is ever written through the fake.
        bool wasVisible = true;
    } disk;
    disk.path = cacheFolder + L"\\a.xml";
    {
        const CScopedApi scope(XVWinApi::g_pKernelApi, disk);
        EXPECT_EQ(Get(L"/a.xml"), S_OK);
    }
    EXPECT_EQ(text, "<a>\r\n</a>");
    EXPECT_FALSE(disk.wasVisible);
    // The temporary file must be gone as well, not only the final one.
    EXPECT_TRUE(FilesOfTheModel().empty());

    // A leftover under the temporary name must not block the next write, and must not outlive it.
    WriteBytes(disk.path + kUnfinishedFileSuffix, "left by a process that was killed");
    EXPECT_EQ(Get(L"/a.xml"), S_OK);
    EXPECT_EQ(ReadBytes(disk.path), "<a>\r\n</a>");
    EXPECT_EQ(FilesOfTheModel().size(), 1u);
}

TEST_F(FileCache, WaitsForTheDevicesMutexAndTakesOverAnAbandonedOne)
{
    const XVWinApi::UniqueHandle mutex = OpenCacheMutex();
    ASSERT_EQ(::WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0);
    // Bypassing the disk needs no mutex, so this finishes while the test's thread holds it.
    EXPECT_EQ(std::async([&] { return Get(L"/a", true); }).get(), S_OK);
    auto read = std::async([&] { return Get(L"/a"); });
    // Still waiting after 100 ms, the read is held up by the mutex. The fixture's members belong
    // to the other thread until get returns.
    EXPECT_EQ(read.wait_for(100ms), std::future_status::timeout);
    ::ReleaseMutex(mutex.get());
    EXPECT_EQ(read.get(), S_OK);

    // The thread ends while it owns the mutex, which leaves it abandoned. The next wait gets
    // ownership along with a special result, and the cache has to accept that as success.
    std::thread([&] { ::WaitForSingleObject(mutex.get(), INFINITE); }).join();
    EXPECT_EQ(Get(L"/a"), S_OK);
    EXPECT_TRUE(IsCacheMutexFree());
}

TEST_F(FileCache, PointsAStubConnectionAtTheCannedFiles)
{
    // The path starts at the executable, so the test's own current folder has no influence on it.
    EXPECT_EQ(client->connection->GetResponseFilePath(),
              XVUtils::CPathUtils::GetPathOfExecutable() + L"\\TestData\\DeviceModel\\CannedXmlFiles\\KW5172");
    EXPECT_FALSE(client->connection->GetOptions()->fileIncludesHeader);
}

// The only capture of this process: modules keep their settings for a poll interval.
TEST_F(FileCache, LogsAFailedWriteAndAFailingClientLayer)
{
    const TestSupport::CLogCapture log(XVLogging::LOGF_ERROR | XVLogging::LOGF_EXCEPTION);
    // Used up in order: the first read gets the failure, the second a text that then cannot be
    // stored.
    client->Script({{.result = E_OUTOFMEMORY}, {200, "<a/>"}});
    EXPECT_EQ(Get(L"/a.xml"), E_FAIL);

    struct CFullDisk : XVWinApi::CKernelApi {
        BOOL WriteFile(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) override
        {
            ::SetLastError(ERROR_DISK_FULL);
            return FALSE;
        }
    } disk;
    {
        const CScopedApi scope(XVWinApi::g_pKernelApi, disk);
        // A text that cannot be stored is still delivered, and the failed write shows only in the
        // log.
        EXPECT_EQ(Get(L"/a.xml"), S_OK);
    }
    EXPECT_EQ(text, "<a/>");
    EXPECT_TRUE(FilesOfTheModel().empty());

    // Read once, after both operations, because the lines looked for come from both. The
    // exception's line is matched in two pieces, which leaves the part between them open.
    const std::wstring lines = log.Text();
    for (const wchar_t* line :
         {L"(##) HTTP client layer reported failure 0x8007000E on /a.xml.\r\n", L"(EX) Caught exception ",
          L" while copying streams\r\n", L"(##) Failed to update cache for /a.xml, HR = 0x80004005\r\n"})
        EXPECT_NE(lines.find(line), std::wstring::npos) << testing::PrintToString(line) << " is not in\n" << lines;
}

} // namespace
