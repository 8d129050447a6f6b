#pragma once

#include "driver/TraceLine.h"

// The name of a front-end error code, or a text that says that it has none.
const wchar_t* GetErrorCodeName(DWORD errorCode);

// Appends the name, in parentheses, of a result that the front end knows by name, and nothing for any other.
void AppendVorelErrorName(CTraceLine& line, HRESULT hr);
