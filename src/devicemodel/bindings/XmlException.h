#pragma once

#include <windows.h>

#include <stdexcept>

namespace XVXml {

// What the bindings raise: a document that does not load or save, a value that is not of its type, a failed COM call.
class CXmlException : public std::runtime_error {
public:
    CXmlException(HRESULT result, const char* message) : std::runtime_error(message), m_result(result) {}

    HRESULT GetResult() const { return m_result; }

private:
    HRESULT m_result;
};

} // namespace XVXml
