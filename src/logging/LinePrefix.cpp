#include "logging/LinePrefix.h"

#include "logging/LogFlags.h"
#include "logging/Platform.h"
#include "winapi/Text.h"

#include <bit>
#include <ctime>

namespace XVLogging {
namespace {

using XVWinApi::Format;

std::wstring DateAndTime(DWORD options)
{
    const __time64_t now = ::_time64(nullptr);
    std::tm local{};
    if (!(options & (LOGOPT_DATE | LOGOPT_TIME)) || ::_localtime64_s(&local, &now) != 0)
        return {};

    const bool compact = options & LOGOPT_COMPACT;
    std::wstring format;
    if (options & LOGOPT_DATE)
        format += compact ? L"%Y%m%d" : L"%Y/%m/%d ";
    if (options & LOGOPT_TIME)
        format += compact ? L"%H%M%S" : L"%H:%M:%S ";
    wchar_t text[32];
    return {text, std::wcsftime(text, std::size(text), format.c_str(), &local)};
}

std::wstring Tags(DWORD flags)
{
    static constexpr struct {
        DWORD bits;
        const wchar_t* format;
        DWORD numberBits = LOGF_LEVEL_MASK;
    } kTags[] = {
        {LOGF_EXCEPTION, L"(EX) "},
        {LOGF_ERROR, L"(##) "},
        {LOGF_WARNING, L"(WN) "},
        {LOGF_PLUS, L"(++) "},
        {LOGF_INFO, L"(I%d) "},
        {LOGF_STATUS, L"(ST) "},
        {LOGF_DEBUG, L"(DB) "},
        {LOGF_ENTRY, L"(->) "},
        {LOGF_EXIT, L"(<-) "},
        {LOGF_STARS, L"(**) "},
        {LOGF_LOCK, L"(LK) "},
        {LOGF_IP, L"(IP) "},
        {LOGF_MODULE_MASK, L"(M%d) ", LOGF_MODULE_MASK},
    };

    std::wstring tags;
    for (const auto& tag : kTags) {
        if (flags & tag.bits)
            tags += Format(tag.format, (flags & tag.numberBits) >> std::countr_zero(tag.numberBits));
    }
    return tags;
}

} // namespace

std::wstring ComposePrefix(DWORD options, DWORD flags, unsigned line, const std::wstring& processText,
                           int64_t lastLineTime)
{
    constexpr int64_t kCounterWrap = 10'000'000'000;
    constexpr int64_t kMicrosecondsPerMillisecond = 1000;

    const int64_t now = NowMicroseconds();
    std::wstring prefix = DateAndTime(options);
    if (options & LOGOPT_COUNTER)
        prefix += (options & LOGOPT_COMPACT ? L":" : L"") + Format(L"%10.10I64d ", now % kCounterWrap);
    if (options & LOGOPT_DELTA)
        prefix += Format(L"(%6.6I64d ms) ", (now - lastLineTime) / kMicrosecondsPerMillisecond);
    if (options & LOGOPT_PID)
        prefix += processText;
    if (options & LOGOPT_TID)
        prefix += Format(L"{tid: 0x%04X} ", ::GetCurrentThreadId());
    if (options & LOGOPT_COUNTER)
        prefix += line ? Format(L"%04d: ", line) : L"      ";
    return prefix + Tags(flags);
}

} // namespace XVLogging
