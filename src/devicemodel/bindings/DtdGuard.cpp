#include "devicemodel/bindings/DtdGuard.h"

#include <algorithm>
#include <optional>
#include <string>

namespace XVXml {
namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n";
constexpr std::string_view kNameCharacters = "abcdefghijklmnopqrstuvwxyz0123456789._-";

// How the names of the encodings begin that write each ASCII character as its own byte, padded or not with zeros.
constexpr std::string_view kTransparentEncodings[] = {
    "utf-8",     "utf8",        "utf-16",    "ucs-2", "iso-10646-ucs-", "us-ascii", "ascii",   "latin1",
    "iso-8859-", "windows-125", "shift_jis", "euc-",  "gb2312",         "gbk",      "gb18030", "big5"};

// The printable ASCII bytes and white space, in lower case. In a transparent encoding of any width and byte order this
// keeps all markup, and drops the byte-order mark.
std::string AsciiSkeleton(std::string_view bytes)
{
    std::string skeleton;
    skeleton.reserve(bytes.size());
    for (const char byte : bytes) {
        if (byte >= 'A' && byte <= 'Z')
            skeleton += static_cast<char>(byte - 'A' + 'a');
        else if ((byte > ' ' && byte <= '~') || kWhiteSpace.find(byte) != std::string_view::npos)
            skeleton += byte;
    }
    return skeleton;
}

// Takes off the front of the text, and gives, all characters that are in the set.
std::string_view TakeAll(std::string_view& text, std::string_view set)
{
    const std::string_view taken = text.substr(0, text.find_first_not_of(set));
    text.remove_prefix(taken.size());
    return taken;
}

// Takes the token, and the white space before it, off the front of the text.
bool Take(std::string_view& text, std::string_view token)
{
    TakeAll(text, kWhiteSpace);
    if (!text.starts_with(token))
        return false;
    text.remove_prefix(token.size());
    return true;
}

std::optional<std::string_view> TakeAssignedValue(std::string_view& text)
{
    if (!Take(text, "=") || !(Take(text, "\"") || Take(text, "'")))
        return std::nullopt;
    const std::string_view value = TakeAll(text, kNameCharacters);
    return Take(text, "\"") || Take(text, "'") ? std::optional(value) : std::nullopt;
}

bool IsTransparent(std::string_view encoding)
{
    return std::ranges::any_of(kTransparentEncodings,
                               [&](std::string_view known) { return encoding.starts_with(known); });
}

// A declaration that cannot be followed to its end is refused: a parser might still find an encoding in it.
bool HasTransparentEncoding(std::string_view text)
{
    if (!Take(text, "<"))
        return false;
    if (!Take(text, "?") || TakeAll(text, kNameCharacters) != "xml")
        return true;

    while (!Take(text, "?>")) {
        const std::string_view name = TakeAll(text, kNameCharacters);
        const auto value = TakeAssignedValue(text);
        if (!value || (name.find("encoding") != std::string_view::npos && !IsTransparent(*value)))
            return false;
    }
    return true;
}

} // namespace

bool IsFreeOfDtd(std::string_view bytes)
{
    const std::string skeleton = AsciiSkeleton(bytes);
    return HasTransparentEncoding(skeleton) && skeleton.find("<!doctype") == std::string::npos;
}

} // namespace XVXml
