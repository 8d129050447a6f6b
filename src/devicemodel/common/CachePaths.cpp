#include "devicemodel/common/CachePaths.h"

#include "utils/PathUtils.h"

#include <algorithm>

namespace XVDeviceModel {

namespace {

constexpr wchar_t kSeparators[] = L"/\\";

bool StartsWithSeparator(std::wstring_view path)
{
    return path.find_first_of(kSeparators) == 0;
}

template <class Predicate>
bool AllSegments(std::wstring_view path, Predicate isGood)
{
    for (size_t end = path.find_first_of(kSeparators); end != std::wstring_view::npos;
         end = path.find_first_of(kSeparators)) {
        if (!isGood(path.substr(0, end)))
            return false;
        path.remove_prefix(end + 1);
    }
    return isGood(path);
}

// Windows drops the dots and blanks at the end of a name, which makes ".. " as good as "..".
bool IsDotSegment(std::wstring_view segment)
{
    return !segment.empty() && segment.find_first_not_of(L". ") == std::wstring_view::npos;
}

// A name that Windows keeps as it is given, and takes for no device.
bool IsPlainName(std::wstring_view segment)
{
    return !segment.empty() && !segment.ends_with(L'.') && !segment.ends_with(L' ') &&
           segment.find_first_of(L"<>:\"|?*") == std::wstring_view::npos &&
           std::ranges::none_of(segment, [](wchar_t c) { return c < L' '; }) &&
           !XVUtils::CPathUtils::IsDeviceName(segment);
}

// The mark of an unfinished file is no part of a stored file's name.
bool IsPlainFileName(std::wstring_view segment)
{
    return IsPlainName(segment) && segment.find(L'#') == std::wstring_view::npos;
}

} // namespace

bool IsSafeDeviceId(std::wstring_view id)
{
    const bool hasDrive = id.find(L':') == 1;
    return !id.empty() && !hasDrive && !StartsWithSeparator(id) && id.find(L'\0') == std::wstring_view::npos &&
           AllSegments(id, [](std::wstring_view segment) {
               return !IsDotSegment(segment) && !XVUtils::CPathUtils::IsDeviceName(segment);
           });
}

bool IsUsableAsFolderName(std::wstring_view id)
{
    return IsSafeDeviceId(id) && AllSegments(id, IsPlainName);
}

bool IsStorableUri(std::wstring_view uri)
{
    return AllSegments(uri.substr(StartsWithSeparator(uri) ? 1 : 0), IsPlainFileName);
}

} // namespace XVDeviceModel
