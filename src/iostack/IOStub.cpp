#include "iostack/IOStub.h"

#include "iostack/HTTPText.h"
#include "iostack/IHTTPNavigateParams.h"
#include "logging/Log.h"
#include "utils/PathUtils.h"
#include "utils/StringUtils.h"
#include "utils/WholeFile.h"

#include <cstring>
#include <ctime>
#include <random>

XV_DEFINE_LOG_MODULE(IOStub);
XV_LOG_SOURCE_FILE(IOStub);

namespace XVTest {

using namespace XVIOStack;
using XVUtils::CPathUtils;

namespace {

constexpr size_t kRequestBufferSize = 2048;
constexpr long kUnknownContentLength = -1;
constexpr DWORD kSmallestRandomSegment = 500;
constexpr std::array<std::string_view, kStubMethodCount> kMethodNames = {"GET", "PUT", "POST", "DELETE"};

constexpr std::array kCannedDocuments = {
    L"/DevMgmt/DiscoveryTree.xml",    L"/DevMgmt/ConsumableConfigDyn.xml", L"/DevMgmt/MediaDyn.xml",
    L"/DevMgmt/MediaHandlingDyn.xml", L"/DevMgmt/ProductConfigDyn.xml",    L"/DevMgmt/ProductStatusDyn.xml",
    L"/DevMgmt/NetAppsCap.xml",       L"/DevMgmt/NetAppsDyn.xml",          L"/CloudPrint/CloudPrintConfigDyn.xml"};
constexpr std::array kWritableDocuments = {L"/DevMgmt/NetAppsDyn.xml", L"/CloudPrint/CloudPrintConfigDyn.xml"};

template <typename T>
T TakeQueued(std::deque<T>& queue, T otherwise)
{
    if (queue.empty())
        return otherwise;
    T first = std::move(queue.front());
    queue.pop_front();
    return first;
}

long ParseContentLength(std::string_view header)
{
    constexpr std::string_view kName = "Content-Length: ";
    constexpr int kDecimal = 10;

    const size_t name = header.find(kName);
    if (name == std::string_view::npos)
        return 0;
    const std::string_view value = header.substr(name + kName.size());
    const size_t end = value.find(kCrLf, 1);
    if (end == std::string_view::npos)
        return kUnknownContentLength;
    return std::strtol(std::string(value.substr(0, end)).c_str(), nullptr, kDecimal);
}

XVUtils::ci_wstring FullPath(const std::wstring& path)
{
    XVUtils::ci_wstring full(::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    full.resize(::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full;
}

bool LiesBelow(const std::wstring& folder, const std::wstring& path)
{
    std::wstring folderWithSeparator;
    CPathUtils::Combine(folder.empty() ? L"." : folder, L".", folderWithSeparator, true);
    const XVUtils::ci_wstring top = FullPath(folderWithSeparator);
    return !top.empty() && FullPath(path).starts_with(top);
}

std::string GenerateHeader(size_t contentLength)
{
    return "HTTP/1.1 200 OK\r\nCache-Control: must-revalidate, max-age=0\r\nPragma: no-cache\r\n"
           "Server: KW5172 Web Server\r\nContent-Type: text/xml\r\nContent-Length: " +
           std::to_string(contentLength) + "\r\n\r\n";
}

DWORD RandomSegmentSize(DWORD remaining, DWORD bufferSize)
{
    if (remaining == 0) {
        XV_LOG_DEBUG(L"m_ulReponseSize - m_ulResponseSent <= 0");
        return 0;
    }
    if (remaining < kSmallestRandomSegment) {
        XV_LOG_DEBUG(L"m_ulResponseSize - m_ulResponseSet < 500");
        return remaining;
    }
    if (bufferSize < kSmallestRandomSegment) {
        XV_LOG_DEBUG(L"ulBufferSize < 500");
        return bufferSize;
    }
    XV_LOG_DEBUG(L"Generating random size");
    std::minstd_rand random(static_cast<unsigned>(std::time(nullptr)));
    return 1 + random() % (std::min(bufferSize, remaining) - 1);
}

} // namespace

CIOStub::CIOStub() : CIOCommon(0, 0, 0)
{
    XV_LOG_FUNCTION();
    CIOStub::ResetTestVars();
    m_options.responseFilePath = L".\\TestData\\HTTPClient\\";
    for (const wchar_t* uri : kCannedDocuments)
        QueueUriToFileMapEntry(HTTP_METHOD_GET, uri, CPathUtils::ConvertToBackslashes(uri).c_str());
    for (const wchar_t* uri : kWritableDocuments)
        QueueUriToFileMapEntry(HTTP_METHOD_PUT, uri, L"\\DevMgmt\\Put_Successful_NoContent.txt");
}

IDeviceConnection* CIOStub::Clone()
{
    XV_LOG_FUNCTION();
    AddRef();
    return this;
}

HRESULT CIOStub::Initialize(const wchar_t* /*address*/, bool /*deviceConnection*/)
{
    XV_LOG_FUNCTION();
    return S_OK;
}

HRESULT CIOStub::Initialize(XVDeviceManager::IDevice* /*device*/,
                            const std::vector<XVDeviceManager::FunctionType>& /*functionTypes*/)
{
    XV_LOG_FUNCTION();
    return S_OK;
}

HRESULT CIOStub::Initialize(const wchar_t* address)
{
    XV_LOG_FUNCTION();
    XV_RETURN(!m_options.forceInitializeFail && StoreAddress(address) ? S_OK : IOError_Fail);
}

void CIOStub::SetAddress(const wchar_t* address)
{
    if (!StoreAddress(address))
        m_port.clear();
}

bool CIOStub::StoreAddress(const wchar_t* address)
{
    m_address = TextOrEmpty(address);
    m_host.clear();
    if (!XVUtils::CStringUtils::SplitHostAndPort(m_address, m_host, m_port))
        return false;
    if (m_port.empty())
        m_port = L"8080";
    return true;
}

bool CIOStub::IsHTTPCapable()
{
    XV_LOG_PREDICATE();
    XV_RETURN(TakeQueued(m_options.queuedIsHTTPCapableResults, m_options.isHTTPCapableResult));
}

HRESULT CIOStub::Navigate(IHTTPNavigateParams* params, CHTTPClient* /*client*/, XVUtils::IProgress* /*progress*/)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(m_options.forceNavigateFail, IOError_Fail);
    XV_RETURN_IF(!params || !m_invokeNavigateCallbacks, S_OK);

    for (const HTTPStatusCallback callback : {params->GetSendStatusCallback(), params->GetReadStatusCallback()}) {
        if (callback)
            callback(AsBytes(""), 0, nullptr);
    }
    if (const HTTPContentCallback callback = params->GetReadContentCallback())
        callback(nullptr, nullptr);
    return S_OK;
}

HRESULT CIOStub::Open(XVUtils::IProgress* /*progress*/)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(m_options.forceOpenFail, IOError_Fail);
    m_state = state_ready;
    return S_OK;
}

bool CIOStub::IsOpen()
{
    XV_LOG_PREDICATE();
    XV_RETURN(TakeQueued(m_options.queuedIsOpenResults, m_options.isOpenResult));
}

HRESULT CIOStub::Close()
{
    XV_LOG_FUNCTION();
    m_state = state_closed;
    XV_RETURN(m_options.forceCloseFail ? IOError_Fail : S_OK);
}

HRESULT CIOStub::Write(const BYTE* buffer, DWORD bufferSize, DWORD* bytesWritten, XVUtils::IProgress* /*progress*/)
{
    XV_LOG_FUNCTION();
    *bytesWritten = 0;
    if (m_options.forceWriteFail) {
        m_state = state_waiting_close;
        XV_RETURN(m_options.writeErrorCode);
    }

    if (m_state == state_ready || m_state == state_waiting_close) {
        m_request.clear();
        m_headerLength = 0;
        m_contentLength = 0;
        m_state = state_receiving_header;
    }
    if (m_state == state_receiving_header ||
        (m_state == state_receiving_content && m_contentLength != kUnknownContentLength)) {
        *bytesWritten = AppendToRequest(AsText(buffer, bufferSize));
        ExamineRequest();
    }
    return S_OK;
}

DWORD CIOStub::AppendToRequest(std::string_view block)
{
    if (block.size() >= kRequestBufferSize - m_request.size())
        return 0;
    m_request += block;
    return static_cast<DWORD>(block.size());
}

void CIOStub::ExamineRequest()
{
    if (m_state == state_receiving_header) {
        const size_t end = m_request.find(kHeaderEnd);
        if (end == std::string::npos)
            return;
        m_headerLength = end + kHeaderEnd.size();
        m_contentLength = ParseContentLength(std::string_view(m_request).substr(0, m_headerLength));
    }
    const auto received = static_cast<long>(m_request.size() - m_headerLength);
    const bool complete = m_contentLength != kUnknownContentLength && received >= m_contentLength;
    m_state = complete ? state_request_complete : state_receiving_content;
}

HRESULT CIOStub::Read(BYTE* buffer, DWORD bufferSize, DWORD* bytesRead, XVUtils::IProgress* /*progress*/)
{
    XV_LOG_FUNCTION();
    XV_LOG_DEBUG(L"ulBufferSize = %d", bufferSize);
    *bytesRead = 0;
    if (m_options.forceReadFail || (m_state == state_request_complete && !(ParseRequestLine() && LoadResponse()))) {
        m_state = state_waiting_close;
        XV_RETURN(IOError_Fail);
    }
    if (m_state == state_waiting_close) {
        XV_LOG_DEBUG(L"Read entered with state_waiting_close");
        XV_RETURN(IOError_Timeout);
    }
    XV_RETURN_IF(m_state != state_sending_response, IOError_Fail);

    *bytesRead = ChooseSegmentSize(bufferSize);
    std::memcpy(buffer, m_response.data() + m_ulResponseSent, *bytesRead);
    m_ulResponseSent += *bytesRead;
    XV_LOG_DEBUG(L"ulBytesRead = %d, m_ulResponseSent = %d", *bytesRead, m_ulResponseSent);
    if (m_ulResponseSent == m_ulResponseSize)
        m_state = state_waiting_close;
    return S_OK;
}

bool CIOStub::ParseRequestLine()
{
    const std::string_view request = m_request;
    const size_t blank = request.find(' ');
    const auto method = std::ranges::find(kMethodNames, request.substr(0, blank));
    const size_t uriEnd = request.find_first_of(" ?", blank + 1);
    if (method == kMethodNames.end() || uriEnd == std::string_view::npos)
        return false;

    m_method = static_cast<DWORD>(method - kMethodNames.begin());
    m_uri = XVWinApi::Widen(request.substr(blank + 1, uriEnd - blank - 1), XVWinApi::kCodePageWestern);
    return true;
}

std::wstring CIOStub::ChooseResponseFile()
{
    const std::wstring& folder = m_options.responseFilePath;
    UriToFileMap& table = m_options.uriToFileMaps.at(m_method);
    if (const auto entry = table.find(m_uri); entry != table.end() && !entry->second.empty()) {
        std::deque<std::wstring>& files = entry->second;
        return CPathUtils::Combine(folder, files.size() > 1 ? TakeQueued(files, {}) : files.front());
    }
    const std::wstring path = CPathUtils::Combine(folder, CPathUtils::ConvertToBackslashes(m_uri));
    return LiesBelow(folder, path) ? path : std::wstring();
}

bool CIOStub::LoadResponse()
{
    m_ulResponseSize = m_ulResponseSent = 0;
    const std::wstring path = ChooseResponseFile();
    XV_LOG_DEBUG(L"Attempting to open file : %s", path);
    m_response = XVUtils::ReadWholeFileOrEmpty(path);
    if (m_response.empty()) {
        XV_LOG_ERROR(L"Error loading file, GetLastError() = 0x%x", ::GetLastError());
        return false;
    }

    if (!m_options.fileIncludesHeader && !m_response.starts_with("HTTP/"))
        m_response.insert(0, GenerateHeader(m_response.size()));
    m_ulResponseSize = static_cast<DWORD>(m_response.size());
    XV_LOG_DEBUG(L"m_ulResponseSize = %d", m_ulResponseSize);
    m_state = state_sending_response;
    return true;
}

DWORD CIOStub::ChooseSegmentSize(DWORD bufferSize)
{
    const DWORD remaining = m_ulResponseSize - m_ulResponseSent;
    DWORD size = std::min(remaining, bufferSize);
    if (m_options.segmentedResponse) {
        size = m_options.segmentSizes.empty() ? RandomSegmentSize(remaining, bufferSize)
                                              : TakeQueued(m_options.segmentSizes, {});
    }

    if (size > bufferSize)
        XV_LOG_ERROR(L"sizeToSend = %d, ulBufferSize = %d", size, bufferSize);
    size = std::min({size, bufferSize, remaining});
    if (size == 0)
        XV_LOG_ERROR(L"sizeToSend == 0");
    return size;
}

void CIOStub::SetReadTimeout(DWORD milliseconds)
{
    CIOCommon::SetReadTimeout(milliseconds);
    m_readTimeoutHistory.push_back(milliseconds);
}

void CIOStub::ForceWriteFail(bool fail)
{
    m_options.forceWriteFail = fail;
    m_options.writeErrorCode = IOError_Fail;
}

void CIOStub::ForceWriteError(HRESULT code)
{
    m_options.forceWriteFail = true;
    m_options.writeErrorCode = code;
}

void CIOStub::SetIsOpenResult(bool result)
{
    m_options.isOpenResult = result;
    m_options.queuedIsOpenResults.clear();
}

void CIOStub::SetIsHTTPCapableResult(bool result)
{
    m_options.isHTTPCapableResult = result;
    m_options.queuedIsHTTPCapableResults.clear();
}

void CIOStub::ResetTestVars()
{
    m_options.forceOpenFail = m_options.forceReadFail = m_options.forceWriteFail = m_options.forceCloseFail = false;
    m_options.isOpenResult = m_options.isHTTPCapableResult = m_options.forceNavigateFail = false;
    m_options.writeErrorCode = IOError_Fail;
    m_options.segmentedResponse = false;
    m_options.segmentSizes.clear();
    m_state = state_closed;
    m_invokeNavigateCallbacks = false;
}

const BYTE* CIOStub::GetResponse()
{
    return AsBytes(m_response.data());
}

bool CIOStub::SetResponseFilePath(const wchar_t* folder)
{
    if (folder)
        m_options.responseFilePath = folder;
    return folder != nullptr;
}

void CIOStub::SetUriToFileMapEntry(DWORD method, const wchar_t* uri, const wchar_t* file)
{
    if (method < kStubMethodCount)
        m_options.uriToFileMaps[method][TextOrEmpty(uri)] = {std::wstring(TextOrEmpty(file))};
}

void CIOStub::QueueUriToFileMapEntry(DWORD method, const wchar_t* uri, const wchar_t* file)
{
    if (method < kStubMethodCount)
        m_options.uriToFileMaps[method][TextOrEmpty(uri)].emplace_back(TextOrEmpty(file));
}

void CIOStub::ClearUriToFileMapEntries(DWORD method)
{
    if (method < kStubMethodCount)
        m_options.uriToFileMaps[method].clear();
}

} // namespace XVTest
