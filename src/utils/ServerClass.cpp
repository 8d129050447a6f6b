#include "utils/ServerClass.h"

#include <objbase.h>

namespace XVUtils {

HRESULT FindServerClass(const std::wstring& name, const CLSID& defaultClass, CLSID& classId)
{
    if (name.empty()) {
        classId = defaultClass;
        return S_OK;
    }
    return name.front() == L'{' ? ::CLSIDFromString(name.c_str(), &classId) : ::CLSIDFromProgID(name.c_str(), &classId);
}

} // namespace XVUtils
