#pragma once

namespace XVUtils {

class COSVersionUtils {
public:
    static bool IsWindows81OrLater();
    static bool IsWindows8OrLater();
    static bool IsWindows7OrLater();
    static bool IsVistaOrLater();
};

} // namespace XVUtils
