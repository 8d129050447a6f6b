/*
 * Fetches the text of XML resources from the device over HTTP and can keep copies on disk, in a
 * folder for each model and serial number. Initialize creates a named mutex, sets up the folder
 * and empties it, and only then accepts the HTTP client, without which reads fail. GetStringForUri
 * looks on disk first, asks the device on a miss and stores the answer. Reads through the disk and
 * purges run under the mutex, which processes working with the same device share. A copy is
 * written under a temporary name and then renamed, so readers find a whole file or none.
 */
#include "devicemodel/common/XmlFileCache.h"

#include "devicemodel/common/CachePaths.h"
#include "devicemodel/common/HTTPExchange.h"
#include "devicemodel/common/Results.h"
#include "iostack/HTTPNavigateParams.h"
#include "iostack/HTTPStatus.h"
#include "iostack/IOResults.h"
#include "iostack/IStubOptions.h"
#include "logging/Log.h"
#include "utils/FileUtils.h"
#include "utils/GlobalAttributes.h"
#include "utils/KernelObjectUtils.h"
#include "utils/PathUtils.h"
#include "utils/SystemTimeWrapper.h"
#include "utils/WholeFile.h"
#include "winapi/KernelApi.h"
#include "winapi/ScopeExit.h"

#include <system_error>

XV_LOG_SOURCE_FILE(KosmCommon);

namespace XVDeviceModel {

using XVUtils::CFileUtils;
using XVUtils::CGlobalAttributes;
using XVUtils::CPathUtils;
using XVUtils::IProgress;
using XVWinApi::g_pKernelApi;

namespace {

constexpr wchar_t kCannedFilesFolder[] = L"TestData\\DeviceModel\\CannedXmlFiles";
constexpr wchar_t kCannedModelFolder[] = L"KW5172";
constexpr wchar_t kCacheFolder[] = L"XmlFileCache";
// Applied to the base name before GenerateObjectName turns it into the final name.
constexpr size_t kMaxMutexNameLength = 259;

// CR LF reads as LF. Not so in a text of wider units, where these two bytes may be part of other characters.
void FoldLineEnds(std::string& text)
{
    // A zero byte gives away a text of wider units such as UTF-16, where each plain Latin letter
    // contains one.
    if (text.find('\0') != std::string::npos)
        return;
    size_t length = 0;
    // Works in place, as length never gets ahead of i. In "a\\r\\nb" the CR at index 1 is skipped
    // and the rest moves up, which leaves 3 characters. A lone CR stays. At the last character,
    // text[i + 1] is the terminating zero of the string, so a CR at the end stays too.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' || text[i + 1] != '\n')
            text[length++] = text[i];
    }
    text.resize(length);
}

HRESULT GetStringFromFile(const std::wstring& path, std::string& text)
{
    try {
        const HRESULT hr = XVUtils::ReadWholeFile(path, text);
        // A failure without any text is logged as a file that did not open, and one with some text
        // as a read that broke off. Both give E_ACCESSDENIED, which GetStringForUri does not take
        // for a miss.
        XV_FAIL_IF(FAILED(hr) && text.empty(), E_ACCESSDENIED, L"Unable to create stream from cache file %s.", path);
        XV_FAIL_IF(FAILED(hr), E_ACCESSDENIED, L"Unable to read cached object from stream.");
        FoldLineEnds(text);
        return S_OK;
    } catch (const std::bad_alloc&) {
        XV_FAIL(E_OUTOFMEMORY, L"Unable to allocate memory for stream.");
    }
}

HRESULT ObtainFileModificationTime(const std::wstring& path, SYSTEMTIME& time)
{
    XVWinApi::UniqueFile file(g_pKernelApi->CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    XV_FAIL_IF(!file, E_FAIL, L"CXmlFileCache::ObtainFileModificationTime: failed to open %s.", path);

    FILETIME written{};
    XV_FAIL_IF(!g_pKernelApi->GetFileTime(file.get(), nullptr, nullptr, &written), E_FAIL,
               L"CXmlFileCache::ObtainFileModificationTime: failed to get file time on %s.", path);
    time = XVUtils::SystemTimeWrapper(written);

    // Closed by hand so that a failure can be logged. The release keeps the destructor from
    // closing the handle a second time.
    if (!g_pKernelApi->CloseHandle(file.release()))
        XV_LOG_ERROR(L"CXmlFileCache::ObtainFileModificationTime: failed to close file handle on %s.", path);
    return S_OK;
}

// CREATE_NEW refuses a file that already exists, so the text does not end up in something another
// user put there. The share mode of 0 keeps others out during the write. The handle is closed on
// return, which the rename in UpdateCache depends on.
HRESULT WriteNewFile(const std::wstring& path, const std::string& text, SECURITY_ATTRIBUTES* attributes)
{
    const XVWinApi::UniqueFile file =
        CFileUtils::OpenWithoutLinks(path, GENERIC_READ | GENERIC_WRITE, 0, attributes, CREATE_NEW);
    XV_FAIL_IF(!file, E_ACCESSDENIED, L"Failed to create/open file for %s, last error = %ld.", path, ::GetLastError());

    const auto size = static_cast<DWORD>(text.size());
    DWORD written = 0;
    const BOOL wrote = g_pKernelApi->WriteFile(file.get(), text.data(), size, &written, nullptr);
    // WriteFile can succeed and still write less than asked. If 4096 of 10000 bytes arrive, the
    // write counts as failed, with ERROR_DISK_FULL as the logged cause.
    if (!wrote || written != size) {
        // A write that stops short has found the disk full.
        const std::system_error failure(static_cast<int>(wrote ? ERROR_DISK_FULL : ::GetLastError()),
                                        std::system_category());
        XV_LOG_EXCEPTION(L"Caught exception %S while copying streams", failure.what());
        return E_FAIL;
    }
    return S_OK;
}

// Leaves the folder itself, with its security descriptor.
bool EmptyFolder(const std::wstring& folder)
{
    // Every user may write here. A link in the folder's place that cannot be removed must not be followed.
    if (!CFileUtils::DeleteDirectory(folder, false))
        return false;

    bool emptied = true;
    WIN32_FIND_DATAW entry{};
    const XVWinApi::UniqueFileSearch search(
        g_pKernelApi->FindFirstFile(CPathUtils::Combine(folder, L"*").c_str(), &entry));
    // An empty search handle skips the loop, and the result is then true.
    for (bool more = static_cast<bool>(search); more; more = g_pKernelApi->FindNextFile(search.get(), &entry)) {
        const std::wstring_view name = entry.cFileName;
        // The entries "." and ".." stand for the folder itself and its parent, and deleting
        // through them would reach far beyond the cache.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            emptied &= CFileUtils::DeleteDirectory(CPathUtils::Combine(folder, name), true);
    }
    return emptied;
}

// An answer that has a status came whole from the client, and only our copy of it can have failed.
HRESULT TranslateNavigateResult(HRESULT result, const HTTPAnswer& answer, const std::wstring& uri)
{
    // Only S_OK goes through as success. S_FALSE lands in the default branch and becomes E_FAIL,
    // unlike in the document sender.
    switch (result) {
    case S_OK:
        return S_OK;
    case XVIOStack::Error_Open_Fail:
        XV_FAIL(E_SM_DEVICENOTFOUND, L"HTTP Open failed.");
    case Error_Cancelled:
        XV_FAIL(E_ABORT, L"HTTP operation was aborted.");
    default:
        // With a status of 200, E_OUTOFMEMORY is passed on as such. With a status of 0 there was
        // no answer, and it becomes E_FAIL.
        XV_FAIL_IF(result == E_OUTOFMEMORY && answer.status != 0, E_OUTOFMEMORY,
                   L"Unable to allocate memory for string.");
        XV_FAIL(E_FAIL, L"HTTP client layer reported failure 0x%08X on %s.", result, uri);
    }
}

HRESULT TranslateAnswer(const HTTPAnswer& answer, const std::wstring& uri)
{
    // HandledStatus makes a code that the client does not know count as the first of its class, so
    // an unknown 2xx must meet the same conditions as a 200.
    switch (XVIOStack::HandledStatus(answer.status)) {
    case XVIOStack::kStatusOk:
        // A 200 without a body is an error, so an empty text does not get into the cache.
        XV_FAIL_IF(answer.contentLength <= 0, E_FAIL, L"No content returned in HTTP response when content expected.");
        XV_FAIL_IF(answer.content.empty(), E_FAIL, L"NULL content pointer from HTTP response.");
        return S_OK;
    case XVIOStack::kStatusNoContent:
        XV_LOG_INFO(1, L"HTTP response header indicates no content.");
        return E_KCM_HTTP_NO_CONTENT;
    // Can come when the ETag of the caller made the request conditional. The text stays empty, and
    // the separate code tells the caller that the copy behind its ETag still holds.
    case XVIOStack::kStatusNotModified:
        XV_LOG_INFO(1, L"HTTP response header indicates resource not modified since last request");
        return E_KCM_HTTP_NOT_MODIFIED;
    case XVIOStack::kStatusBadRequest:
        XV_FAIL(E_KCM_HTTP_BAD_REQUEST, L"HTTP response header indicates a bad request, %s", uri);
    case XVIOStack::kStatusUnauthorized:
        // Keeps the status in the result, so the caller can tell a 401 from the refusals that
        // become E_FAIL.
        XV_FAIL(XVIOStack::ResultFromStatus(answer.status), L"HTTP response header indicates access denied, %s", uri);
    default:
        XV_FAIL(E_FAIL, L"Non-OK HTTP status: %ld", answer.status);
    }
}

} // namespace

// The default folder lies below that of the executable. It matters only for a stub connection, see
// PrepareStubConnection.
CXmlFileCache::CXmlFileCache()
    : m_wstrRootPath(CPathUtils::Combine(CPathUtils::GetPathOfExecutable(), kCannedFilesFolder))
{}

CXmlFileCache::~CXmlFileCache()
{
    // The qualified name says which version runs, since a destructor does not dispatch to a
    // derived class.
    CXmlFileCache::Terminate();
}

// Has to come before Initialize, which hands the path to a stub connection and does not look at it
// again.
void CXmlFileCache::RootPath(const std::wstring& path)
{
    XV_LOG_FUNCTION(L"%s", path);
    m_wstrRootPath = path;
}

// The reference is to the member, so a later call of the setter changes what it shows.
const std::wstring& CXmlFileCache::RootPath()
{
    XV_LOG_FUNCTION();
    return m_wstrRootPath;
}

HRESULT CXmlFileCache::Initialize(const std::wstring& modelName, const std::wstring& serialNumber,
                                  XVIOStack::IDeviceConnection* connection, XVIOStack::IHTTPClient* client)
{
    XV_LOG_FUNCTION(L"model=%s serial=%s", modelName, serialNumber);
    // The model name is checked in either mode. The serial number becomes the name of a folder
    // only if documents are kept on disk, so only then does it have to be fit for one.
    XV_RETURN_IF(!IsSafeDeviceId(modelName) || (m_onDisk && !IsUsableAsFolderName(serialNumber)) || !connection ||
                     !client,
                 E_INVALIDARG);

    try {
        // Both names must be set first, as the mutex name and the cache path are built from them.
        // The mutex in turn must exist before PurgeCache waits for it.
        m_wstrModelName = modelName;
        m_wstrSerialNumber = serialNumber;
        XV_RETURN_IF_FAILED(CreateCacheMutex());
        if (m_onDisk) {
            XV_RETURN_IF_FAILED(EvaluateCachePath());
            // The device may have changed since these copies were made. Failing to delete them is no reason not to
            // scan.
            PurgeCache();
        } else {
            XV_LOG_INFO(1, L"The documents of %s come from the device alone", serialNumber);
        }
        PrepareStubConnection(*connection);
        // Comes last, because the other methods take a client as the sign of a finished set-up. If
        // an earlier step of a first call fails, reads and sessions give E_UNEXPECTED.
        m_pHTTPClient = XVUtils::DisposablePtr<XVIOStack::IHTTPClient>(client);
        return S_OK;
    }
    XV_CATCH_RETURN(E_FAIL)
}

// Leaves the client, the mutex and the files as they are. The members release what they hold when
// the object is destroyed.
HRESULT CXmlFileCache::Terminate()
{
    XV_LOG_FUNCTION();
    return S_OK;
}

HRESULT CXmlFileCache::OpenSession(IProgress* progress, DWORD timeoutMs)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!m_pHTTPClient, E_UNEXPECTED);

    const HRESULT hr = m_pHTTPClient->OpenSession(progress, timeoutMs);
    // Cancellation keeps its own code, so the caller can tell it from a failure. The lines below
    // translate the client's codes into those of this layer.
    XV_RETURN_IF(SUCCEEDED(hr) || hr == Error_Cancelled, hr);
    XV_RETURN_IF(hr == XVIOStack::Error_ChannelBusy, Error_Busy);
    XV_FAIL_IF(hr == XVIOStack::Error_Open_Fail, E_SM_DEVICENOTFOUND, L"HTTP OpenSession failed.");
    XV_FAIL_IF(hr == Error_DeviceNotInstalled, E_SM_DEVICENOTINSTALLED,
               L"HTTP OpenSession failed. with Error_DeviceNotInstalled");
    XV_FAIL(E_FAIL, L"HTTP client layer reported OpenSession failure %ld", hr);
}

HRESULT CXmlFileCache::CloseSession()
{
    XV_LOG_FUNCTION();
    // The client's result is passed on without the translation that OpenSession does.
    XV_RETURN(m_pHTTPClient ? m_pHTTPClient->CloseSession() : E_UNEXPECTED);
}

// The mutex stays held during the exchange of a miss, so that only one process asks the device.
HRESULT CXmlFileCache::GetStringForUri(const std::wstring& uri, bool bypassDiskCache, std::wstring& etag,
                                       std::string& text, CacheTimes& times, IProgress* progress)
{
    XV_LOG_FUNCTION(L"%s", uri);
    XVUtils::CProgressAggregator steps(progress, 1);
    // Cleared before the checks, so a failed call does not leave the text of an earlier one.
    text.clear();
    XV_RETURN_IF(uri.empty(), E_INVALIDARG);
    XV_RETURN_IF(!m_pHTTPClient, E_UNEXPECTED);

    // Used on each route that reaches the device. The ETag of the caller goes along and is
    // replaced on success.
    const auto fetch = [&] {
        const HRESULT hr = GetStringFromHttp(uri, etag, text, times, &steps);
        if (FAILED(hr))
            XV_LOG_ERROR(L"CXmlFileCache:: GetStringForUri: GetStringFromHttp failed hr = 0x%08X", hr);
        return hr;
    };
    const auto readThrough = [&] {
        // Another user may have put a link in the way, and the device then gives the document.
        if (!CPathUtils::FindLinkBelowDataDirectory(CacheFileOf(uri)).empty())
            return fetch();
        // Only a missing file leads on to the device. A hit, but also a file that exists and
        // cannot be read, ends the call here.
        if (const HRESULT hr = GetStringFromCache(uri, etag, text, times); hr != E_KCM_CACHE_ENTRY_NOT_FOUND)
            return hr;
        XV_RETURN_IF_FAILED(fetch());
        // The text is already in hand, so a failed store is only logged. The next read finds no
        // copy and asks the device again.
        if (const HRESULT hr = UpdateCache(uri, text); FAILED(hr))
            XV_LOG_ERROR(L"Failed to update cache for %s, HR = 0x%08X", uri, hr);
        return S_OK;
    };
    try {
        // Three cases go straight to the device without the mutex: the caller wants a fresh text,
        // nothing is kept on disk, or the URI cannot be turned into a file name. A bypass does not
        // update the file, so an older copy stays and serves later reads that do not bypass.
        XV_RETURN(bypassDiskCache || !m_onDisk || !IsStorableUri(uri) ? fetch() : WithCacheMutex(readThrough));
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CXmlFileCache::PurgeCache()
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!m_onDisk && m_pHTTPClient, S_OK); // nothing was kept
    // The path is set by EvaluateCachePath during Initialize, so PurgeCache already works there
    // although the client is not yet in place.
    XV_RETURN_IF(m_wstrCacheRootPath.empty(), E_SM_NOTINITIALIZED);

    XV_RETURN(WithCacheMutex([&] {
        XV_FAIL_IF(!EmptyFolder(m_wstrCacheRootPath), E_FAIL, L"CXmlFileCache::PurgeCache: failed to purge the cache.");
        return S_OK;
    }));
}

HRESULT CXmlFileCache::PurgeFile(const std::wstring& uri)
{
    XV_LOG_FUNCTION(L"%s", uri);
    XV_RETURN_IF(!m_onDisk && m_pHTTPClient && !uri.empty(), S_OK); // nothing was kept
    // An empty URI gets this result too, in either mode, because the line above lets it through.
    XV_RETURN_IF(m_wstrCacheRootPath.empty() || uri.empty(), E_SM_NOTINITIALIZED);

    XV_RETURN(WithCacheMutex([&] {
        // The order matters: CacheFileOf is only called with a URI that passed the check, so no
        // path is formed from one that did not.
        XV_FAIL_IF(!IsStorableUri(uri) || !CFileUtils::DeleteFileW(CacheFileOf(uri)), E_FAIL,
                   L"CXmlFileCache::PurgeFile: failed to purge the file.");
        return S_OK;
    }));
}

// The mutex is shared by name. Processes that work with the same model and serial number arrive at
// the same name and so exclude each other.
HRESULT CXmlFileCache::CreateCacheMutex()
{
    CGlobalAttributes attributes;
    XV_FAIL_IF_FAILED(attributes.Create(),
                      L"CXmlFileCache::Initialize: failed to create security attributes for mutex.");

    // Model M1 with serial number 42 gives "XmlFileCache#M1#42".
    const std::wstring baseName = XVWinApi::Format(L"XmlFileCache#%s#%s", m_wstrModelName, m_wstrSerialNumber);
    std::wstring name;
    XV_FAIL_IF_FAILED(XVUtils::CKernelObjectUtils::GenerateObjectName(baseName.substr(0, kMaxMutexNameLength), name),
                      L"CXmlFileCache::Initialize: failed to generate mutex name.");

    // If the mutex exists, CreateMutex opens it, which needs full access. FALSE means that it is
    // not owned yet, so that each use goes through AcquireCacheMutex.
    m_hCacheMutex.reset(g_pKernelApi->CreateMutex(attributes.Get(), FALSE, name.c_str()));
    // The mutex may belong to another user whose settings deny full access. SYNCHRONIZE is enough
    // to wait for it and release it.
    if (!m_hCacheMutex && ::GetLastError() == ERROR_ACCESS_DENIED)
        m_hCacheMutex.reset(g_pKernelApi->OpenMutex(SYNCHRONIZE, FALSE, name.c_str()));
    // Saved at once, because later calls such as logging may overwrite the last error.
    const DWORD error = ::GetLastError();
    XV_FAIL_IF(!m_hCacheMutex, HRESULT_FROM_WIN32(error), L"CXmlFileCache::Initialize: failed to create mutex, ERR=%ld",
               error);
    return S_OK;
}

HRESULT CXmlFileCache::AcquireCacheMutex()
{
    // The wait has no limit, so a process that holds the mutex during a slow exchange holds up the
    // others for as long. WAIT_TIMEOUT is therefore not expected and counts as an error.
    switch (const DWORD outcome = g_pKernelApi->WaitForSingleObject(m_hCacheMutex.get(), INFINITE)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: // files appear whole or not at all, so whatever the last owner left is sound
        return S_OK;
    case WAIT_TIMEOUT:
        XV_FAIL(E_FAIL, L"CXmlFileCache::AcquireMutex: unexpected timout waiting for mutex.");
    case WAIT_FAILED:
        XV_FAIL(E_FAIL, L"CXmlFileCache::AcquireMutex: wait for mutex failed with ERR=%ld", ::GetLastError());
    default:
        XV_FAIL(E_FAIL, L"CXmlFileCache::AcquireMutex: unexpected return code from mutex wait: %ld", outcome);
    }
}

// Must run on the thread that acquired the mutex, since Windows ties ownership to the thread.
// WithCacheMutex sees to that.
void CXmlFileCache::ReleaseCacheMutex()
{
    if (!g_pKernelApi->ReleaseMutex(m_hCacheMutex.get()))
        XV_LOG_ERROR(L"CXmlFileCache::ReleaseMutex: failed to release cache mutex, ERR=%ld.", ::GetLastError());
}

template <class Action>
HRESULT CXmlFileCache::WithCacheMutex(Action action)
{
    // If the wait fails, the function returns before the release is set up, so a mutex that is not
    // owned is not released.
    XV_RETURN_IF_FAILED(AcquireCacheMutex());
    const XVWinApi::ScopeExit release([this] { ReleaseCacheMutex(); });
    // Exceptions of the action become E_FAIL here. The mutex is released on every way out, after
    // the action has ended.
    try {
        return action();
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CXmlFileCache::EvaluateCachePath()
{
    std::wstring folder = CPathUtils::GetCorvaxDataDirectory();
    // Avoids naming the model twice. For model M1, a data folder that ends in "M1" or "M1\\" is
    // used as it is, and "Data" becomes "Data\\M1". The cache folder and the serial number follow.
    if (!folder.ends_with(m_wstrModelName) && !folder.ends_with(m_wstrModelName + L'\\'))
        folder = CPathUtils::Combine(folder, m_wstrModelName);
    m_wstrCacheRootPath = CPathUtils::Combine(CPathUtils::Combine(folder, kCacheFolder), m_wstrSerialNumber);
    XV_LOG_INFO(1, L"EvaluateCachePath: m_wstrCacheRootPath = %s", m_wstrCacheRootPath);

    // Another user may have put a link in the way, and the documents then come from the device each time.
    XV_RETURN_IF(!CPathUtils::FindLinkBelowDataDirectory(m_wstrCacheRootPath).empty(), S_OK);
    CGlobalAttributes attributes;
    // The folders get these attributes when they are created, because other users write to the
    // cache as well.
    XV_RETURN_IF_FAILED(attributes.Create());
    XV_FAIL_IF_FAILED(CPathUtils::CreatePathHierarchy(m_wstrCacheRootPath, attributes.Get()),
                      L"Failed to create path hierarchy for the XML file cache: %s", m_wstrCacheRootPath);
    return S_OK;
}

void CXmlFileCache::PrepareStubConnection(XVIOStack::IDeviceConnection& connection) const
{
    // The cast succeeds only for a connection that offers IStubOptions, and any other is left
    // untouched. The stub then answers from the canned files, which hold no HTTP header.
    if (auto* stub = dynamic_cast<XVTest::IStubOptions*>(&connection)) {
        stub->SetResponseFilePath(CPathUtils::Combine(m_wstrRootPath, kCannedModelFolder).c_str());
        stub->SetFileIncludesHeader(false);
    }
}

// The URI "a/b.xml" becomes "a\\b.xml" below the cache folder. Callers check IsStorableUri first,
// because this method does not.
std::wstring CXmlFileCache::CacheFileOf(const std::wstring& uri) const
{
    return CPathUtils::Combine(m_wstrCacheRootPath, CPathUtils::ConvertToBackslashes(uri));
}

HRESULT CXmlFileCache::GetStringFromCache(const std::wstring& uri, std::wstring& etag, std::string& text,
                                          CacheTimes& times) const
{
    const std::wstring path = CacheFileOf(uri);
    if (!CFileUtils::FileExists(path)) {
        XV_LOG_INFO(1, L"Requested entry not found in cache.");
        return E_KCM_CACHE_ENTRY_NOT_FOUND;
    }

    XV_RETURN_IF_FAILED(GetStringFromFile(path, text));
    // The file holds no ETag. Clearing it keeps the caller from pairing this text with the tag of
    // another one.
    etag.clear();
    // The rename in UpdateCache keeps the time of writing, so this tells when the text came from
    // the device.
    XV_RETURN_IF_FAILED(ObtainFileModificationTime(path, times.Updated));
    // No lifetime is added, so both times are equal, as they are for a text fresh from the device.
    times.Expires = times.Updated;
    return S_OK;
}

HRESULT CXmlFileCache::GetStringFromHttp(const std::wstring& uri, std::wstring& etag, std::string& text,
                                         CacheTimes& times, IProgress* progress)
{
    XVIOStack::CHTTPNavigateParams params;
    params.SetHTTPRequestMethod(XVIOStack::HTTP_METHOD_GET);
    params.SetURI(uri.c_str());
    // The caller's tag makes the request conditional, and a 304 then comes back as
    // E_KCM_HTTP_NOT_MODIFIED.
    MakeConditional(params, etag);

    HTTPAnswer answer;
    const HRESULT exchanged = ExchangeWithDevice(*m_pHTTPClient, params, progress, answer);
    // First the transport is judged, then the status, which means something only if an answer
    // arrived. Until both have passed, the ETag, text and times of the caller are not touched.
    XV_RETURN_IF_FAILED(TranslateNavigateResult(exchanged, answer, uri));
    XV_RETURN_IF_FAILED(TranslateAnswer(answer, uri));

    etag = answer.Header(L"ETag");
    // Moved, not copied, as a document may be large. The answer is not read for its content after
    // this.
    text = std::move(answer.content);
    g_pKernelApi->GetSystemTime(&times.Updated);
    times.Expires = times.Updated;
    return S_OK;
}

// The text gets its name only once it is whole: a full disk or a killed process must not leave half a document.
HRESULT CXmlFileCache::UpdateCache(const std::wstring& uri, const std::string& text) const
{
    const std::wstring path = CacheFileOf(uri);
    CGlobalAttributes attributes;
    XV_RETURN_IF_FAILED(attributes.Create());
    XV_FAIL_IF_FAILED(CPathUtils::CreatePathHierarchy(CPathUtils::StripFilename(path), attributes.Get()),
                      L"Unable to create path hierarchy for %s.", path);

    // In the same folder as the target, so the rename stays on one volume and does not turn into a
    // copy.
    const std::wstring unfinished = path + kUnfinishedFileSuffix;
    const auto discard = [&] { CFileUtils::DeleteFileW(unfinished); };
    // A process that was killed may have left such a file, and CREATE_NEW would then fail each
    // time.
    discard();
    // From here on, each early return or exception removes the unfinished file.
    XVWinApi::ScopeExit discardOnFailure(discard);

    XV_RETURN_IF_FAILED(WriteNewFile(unfinished, text, attributes.Get()));
    // Looked at again just before the rename, because the folders may have been created or changed
    // since GetStringForUri checked the path.
    XV_RETURN_IF(!CPathUtils::FindLinkBelowDataDirectory(path).empty(), E_ACCESSDENIED);
    // Replaces an older copy in one step, so it does not have to be deleted first.
    XV_FAIL_IF(!g_pKernelApi->MoveFileEx(unfinished.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING), E_ACCESSDENIED,
               L"Failed to create/open file for %s, last error = %ld.", path, ::GetLastError());
    // The temporary name is gone after the rename, so there is nothing left to discard.
    discardOnFailure.Dismiss();
    return S_OK;
}

} // namespace XVDeviceModel
