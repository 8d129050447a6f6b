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

bool IsPlainFileName(std::wstring_view segment)
{
    return !segment.empty() && !segment.ends_with(L'.') && !segment.ends_with(L' ') &&
           segment.find_first_of(L"<>:\"|?*#") == std::wstring_view::npos &&
           std::ranges::none_of(segment, [](wchar_t c) { return c < L' '; }) &&
           !XVUtils::CPathUtils::IsDeviceName(segment);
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

bool IsStorableUri(std::wstring_view uri)
{
    return AllSegments(uri.substr(StartsWithSeparator(uri) ? 1 : 0), IsPlainFileName);
}

} // namespace XVDeviceModel
