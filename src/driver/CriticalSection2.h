#pragma once

#include "winapi/CriticalSection.h"

using CCriticalSection2 = XVWinApi::CCriticalSection;
using CAutoCriticalSection = std::scoped_lock<CCriticalSection2>;
