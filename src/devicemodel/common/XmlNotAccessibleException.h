#pragma once

#include <stdexcept>

namespace XVDeviceModel {

// A document is not of the expected schema set, or lacks an element that its reader needs.
// It never leaves the device model.
class CXmlNotAccessibleException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace XVDeviceModel
