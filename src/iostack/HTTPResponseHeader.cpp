#include "iostack/HTTPResponseHeader.h"

#include "iostack/HTTPStatus.h"
#include "iostack/HTTPText.h"
#include "logging/Log.h"
#include "winapi/Text.h"

#include <algorithm>
#include <array>
#include <utility>

XV_LOG_SOURCE_FILE_AS(HTTPClientLib, "HTTPClient.cpp");

namespace XVIOStack {

namespace {

constexpr wchar_t kContentLength[] = L"Content-Length";
constexpr wchar_t kTransferEncoding[] = L"Transfer-Encoding";
// Lists whose lines add up: a later line does not replace the codings of an earlier one.
constexpr std::array kCodingLists = {kTransferEncoding, L"Content-Encoding"};
// The fields by which a peer tells where the body ends.
constexpr std::array kFramingFields = {kTransferEncoding, kContentLength};
constexpr size_t kStatusDigits = 3;
constexpr wchar_t kIdentity[] = L"identity";

std::wstring Decode(std::string_view text)
{
    return XVWinApi::Widen(text, XVWinApi::kCodePageWestern);
}

// Digits and nothing else. Nothing when there are none, or the number is too large.
std::optional<DWORD> ParseDecimal(std::wstring_view text)
{
    constexpr ULONGLONG kBase = 10;
    if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring_view::npos)
        return std::nullopt;
    ULONGLONG number = 0;
    for (const wchar_t digit : text) {
        number = number * kBase + (digit - L'0');
        if (number > kMaxContentLength)
            return std::nullopt;
    }
    return static_cast<DWORD>(number);
}

// The characters of a field's name.
bool IsToken(std::string_view name)
{
    constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::ranges::all_of(name, [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               kSymbols.find(c) != std::string_view::npos;
    });
}

// Where the status starts: behind the first blank that is not followed by another. What comes before is not looked
// at, because it may begin with the line end that an earlier chunked body left in the channel.
size_t FindStatus(std::string_view header)
{
    return header.find_first_not_of(' ', header.find(' '));
}

} // namespace

size_t FindNextHeaderLen(std::string_view bytes)
{
    const size_t end = bytes.find(kCrLf);
    return end == std::string_view::npos ? 0 : end + kCrLf.size();
}

HRESULT HTTPResponseHeader::ParseResponseHeader()
{
    XV_LOG_OPERATION(L"XVIOStack::CHTTPClient::ParseResponseHeader");
    std::string_view rest = text;
    XV_RETURN_IF_FAILED(ParseStatusFromHeader(rest));

    // A line that begins with a blank goes on with the one before: the fold counts as one blank. One right behind the
    // status line goes on with nothing, and is dropped.
    std::string unfolded;
    bool folded = false;
    while (!rest.empty()) {
        const size_t length = FindNextHeaderLen(rest);
        XV_RETURN_IF(length == 0, Error_Fail);
        const std::string_view line = rest.substr(0, length - kCrLf.size());
        rest.remove_prefix(length);
        if (line != SkipBlanks(line)) {
            if (!unfolded.empty()) {
                unfolded.append(1, ' ').append(TrimBlanks(line));
                folded = true;
            }
            continue;
        }
        ParseHeader(unfolded, folded);
        unfolded = line;
        folded = false;
    }
    ParseHeader(unfolded, folded);
    // Such a line may be a framing field to another reader, and nobody knows where the body ends.
    XV_FAIL_IF(m_marks.lineNotAField, Error_Fail, L"%s Error_Fail a line of the header is no field", XV_FUNCTION_NAME);
    return S_OK;
}

void HTTPResponseHeader::ClearFields()
{
    entries.clear();
    text.clear();
    m_marks = {};
}

HRESULT HTTPResponseHeader::ParseStatusFromHeader(std::string_view& rest)
{
    XV_LOG_OPERATION(L"XVIOStack::CHTTPClient::ParseStatusFromHeader");
    XV_FAIL_IF(rest.empty(), Error_Fail, L"%s Error_Fail pHeader is null or ulHeaderLen is zero", XV_FUNCTION_NAME);

    // The status follows the first blank of the status line itself, never one of a header line. Empty lines may come
    // before the status line.
    const size_t start = std::min(FindStatus(rest), rest.size());
    const size_t lineEnd = rest.find(kCrLf, rest.find_first_not_of(kCrLf));
    XV_FAIL_IF(lineEnd == std::string_view::npos || start > lineEnd, Error_Fail,
               L"%s Error_Fail invalid header ulStatusLen=%d ulHeaderLen=%d", XV_FUNCTION_NAME, static_cast<int>(start),
               static_cast<int>(rest.size()));

    // Three digits, and the line goes on with a blank, and a reason that may be empty, or ends.
    const std::string_view line = rest.substr(start, lineEnd - start);
    const std::string_view afterStatus = line.substr(std::min(line.size(), kStatusDigits));
    const std::optional<DWORD> status =
        line.size() >= kStatusDigits ? ParseDecimal(Decode(line.substr(0, kStatusDigits))) : std::nullopt;
    XV_FAIL_IF(!status || (!afterStatus.empty() && !afterStatus.starts_with(' ')), Error_Fail,
               L"%s Error_Fail the status line carries no status", XV_FUNCTION_NAME);
    XV_RETURN_IF(std::cmp_less(*status, kLowestStatus) || std::cmp_greater(*status, kHighestStatus), Error_Fail);
    statusCode = static_cast<int>(*status);
    statusText = Decode(afterStatus.substr(std::min<size_t>(afterStatus.size(), 1)));
    rest.remove_prefix(lineEnd + kCrLf.size());
    return S_OK;
}

// Blanks between the name and its colon are removed, as a proxy removes them before it forwards a response. An empty
// line is the end of the header, and no field.
void HTTPResponseHeader::ParseHeader(std::string_view line, bool folded)
{
    if (line.empty())
        return;
    const size_t separator = line.find(':');
    const std::string_view spelled = line.substr(0, std::min(separator, line.size()));
    const std::string_view name = TrimBlanks(spelled);
    if (separator == std::string_view::npos || !IsToken(name)) {
        m_marks.lineNotAField = true;
        return;
    }
    const std::string_view value = TrimBlanks(line.substr(separator + 1));

    const std::wstring wideName = Decode(name);
    const auto isField = [&](const wchar_t* field) { return XVUtils::EqualsIgnoringCase(wideName, field); };
    if (std::ranges::any_of(kFramingFields, isField)) {
        m_marks.framingNameSpaced = m_marks.framingNameSpaced || name.size() != spelled.size();
        m_marks.framingFolded = m_marks.framingFolded || folded;
    }
    std::wstring decoded = Decode(value);
    const auto [entry, added] = entries.try_emplace(XVUtils::ToCi(wideName), decoded);
    if (added)
        return;
    if (std::ranges::any_of(kCodingLists, isField)) {
        entry->second.append(L", ").append(decoded);
        return;
    }
    // A later line replaces an earlier one, but two lengths that differ leave the body's end unknown.
    if (isField(kContentLength)) {
        const std::optional<DWORD> earlier = ParseDecimal(entry->second);
        m_marks.conflictingLengths = m_marks.conflictingLengths || !earlier || earlier != ParseDecimal(decoded);
    }
    entry->second = std::move(decoded);
}

void HTTPResponseHeader::AddTrailer(std::string_view line)
{
    ParseHeader(line.substr(0, line.size() - kCrLf.size()), false);
    text.insert(text.size() - kCrLf.size(), line);
}

const wchar_t* HTTPResponseHeader::Find(const wchar_t* name) const
{
    const auto found = entries.find(name);
    return found != entries.end() ? found->second.c_str() : nullptr;
}

// `identity` leaves the body as it is, and its length to Content-Length.
std::vector<std::wstring_view> HTTPResponseHeader::TransferCodings() const
{
    std::vector<std::wstring_view> codings = ListElements(TextOrEmpty(Find(kTransferEncoding)));
    std::erase_if(codings, [](std::wstring_view coding) { return XVUtils::EqualsIgnoringCase(coding, kIdentity); });
    return codings;
}

bool HTTPResponseHeader::IsContentChunked() const
{
    const std::vector<std::wstring_view> codings = TransferCodings();
    return codings.size() == 1 && XVUtils::EqualsIgnoringCase(codings.front(), L"chunked");
}

bool HTTPResponseHeader::HasOtherTransferCodings() const
{
    // A field without a coding says nothing that can be believed.
    const wchar_t* field = Find(kTransferEncoding);
    return field && (ListElements(field).empty() || (!TransferCodings().empty() && !IsContentChunked()));
}

const wchar_t* HTTPResponseHeader::WhyAPeerMayFrameOtherwise() const
{
    if (m_marks.framingNameSpaced)
        return L"a framing field is named with blanks before its colon";
    if (m_marks.framingFolded)
        return L"a framing field is folded over lines";
    if (HasOtherTransferCodings())
        return L"the transfer codings are not chunked alone";
    // Refused beside `chunked` too, as over USB: a reader that went by the length would find another end.
    if (IsContentLengthSpecified() && !ContentLength())
        return L"the Content-Length is no length, too large, or not the only one";
    if (m_marks.lineNotAField)
        return L"a line of the header is no field";
    return nullptr;
}

bool HTTPResponseHeader::IsContentLengthSpecified() const
{
    return Find(kContentLength) != nullptr;
}

std::optional<DWORD> HTTPResponseHeader::ContentLength() const
{
    const wchar_t* value = Find(kContentLength);
    return value && !m_marks.conflictingLengths ? ParseDecimal(value) : std::nullopt;
}

void HTTPResponseHeader::SetContentLength(DWORD length)
{
    entries[kContentLength] = std::to_wstring(length);
    m_marks.conflictingLengths = false;
}

} // namespace XVIOStack
