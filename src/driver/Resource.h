#pragma once

// Macros, because the resource compiler reads this too.
#define IDS_PROJNAME 100
#define IDR_SCANNER 117
