#pragma once

#include "bench/scan/Clock.h"
#include "rig/frontend/Workstation.h"

// One timed run each, of the page that lies on the platen. Failures are thrown as std::runtime_error.
namespace Bench {

struct ScanTimes {
    // From the application's first call, through StopScan.
    Milliseconds firstLine;
    Milliseconds page;
    Milliseconds waits;
    // From the return of the read with the first line to that of the read with the last, without the waits.
    Milliseconds transfer;
    // The part of the transfer that went into asking the device how the page has ended.
    Milliseconds endOfPage;
};

// WatchWaits must have been called for the driver.
ScanTimes TimeScan(Rig::CFrontEnd& frontEnd, Rig::CScanner& scanner, const Rig::ScanRequest& request);

// The two parts of the floor. They work in the application's portions, and like the transfer they start the clock when
// the first lines are there.
Milliseconds TimeBareLoop(const Rig::CScanner& scanner, Rig::Link link, const Rig::Page& page, unsigned linesPerRead);
Milliseconds TimeDecoder(const Rig::Page& page, unsigned linesPerRead);

// The bare loop with the read-ahead that a scan must have, and still without the driver: a second thread fills a ring
// of buffers, and the application's are filled from those.
Milliseconds TimeBareRing(const Rig::CScanner& scanner, Rig::Link link, const Rig::Page& page, unsigned linesPerRead);

} // namespace Bench
