/*
 * Converts the trimmed text of simple elements to numbers and booleans and writes integers back as
 * decimal text; a missing element raises CXmlException from GetText.
 */
#include "devicemodel/bindings/TypeBase.h"

#include "winapi/Text.h"

#include <charconv>

namespace XVXml {
namespace {

// The whole text must be the number, and in range. The user's locale plays no part.
template <class Number>
Number ParseNumber(const std::wstring& wideText)
{
    std::string text = XVWinApi::Narrow(wideText, CP_UTF8);
    // from_chars takes no plus sign, so +5 becomes 5; +-5 keeps its plus and fails instead of
    // reading as -5.
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.erase(0, 1);

    Number number{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || stop != end)
        throw CXmlException(E_INVALIDARG, "The element's text is not a number.");
    return number;
}

} // namespace

std::int64_t CValue::GetInteger() const
{
    return ParseNumber<std::int64_t>(GetText());
}

bool CValue::GetBoolean() const
{
    const std::wstring text = GetText();
    // Only these two exact texts are false; an empty one is true.
    return text != L"false" && text != L"0";
}

double CValue::GetDouble() const
{
    return ParseNumber<double>(GetText());
}

void CValue::SetInteger(std::int64_t value) const
{
    SetText(XVWinApi::Format(L"%I64d", value));
}

} // namespace XVXml
