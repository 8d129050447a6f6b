#pragma once

#include "winapi/Handles.h"

#include <string>

LSTATUS OpenKeyForReading(HKEY parent, const wchar_t* name, XVWinApi::UniqueRegKey& key);

// Reads a value of at most MAX_PATH characters as text, whatever its type and whether or not it was stored with a
// terminator. A failure leaves the text alone.
LSTATUS QueryText(HKEY key, const wchar_t* name, std::wstring& text);
