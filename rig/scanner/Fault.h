#pragma once

#include <limits>

namespace Rig {

enum class Fault {
    None,

    // These strike a request.
    Busy,               // the status says BusyWithScanJob, and a new job gets 503
    ServiceUnavailable, // the status is as usual, but every POST and PUT gets 503
    Garbled,            // the capabilities document is not well formed
    Silence,            // requests are read, and neither carried out nor answered

    // These strike a page when its image is asked for.
    Jam,         // a well-formed body that ends early; the job fails, and the feeder (or the platen's motor) is stuck
    Mispick,     // 500; the job fails and the feeder reports PickFailure
    PanelCancel, // a well-formed body that ends early; the job is cancelled by the device
    ErrorStatus, // 500, while the job goes on as if the page had been sent
    Cut,         // the connection breaks at half the body, while the job goes on as if the page had been sent
    Unplug,      // at half the body the device is unplugged
    Stall,       // the body pauses at its half until the fault is lifted or the job cancelled
    Babble,      // the body states no length and never ends: the page again and again, until the connection ends
};

struct FaultScope {
    unsigned page = 1;                                     // of a job, for the faults that strike a page
    unsigned times = std::numeric_limits<unsigned>::max(); // how often it strikes
};

// What can happen to any one exchange.
enum class Breakage {
    ConnectionLost, // the request is carried out; the connection breaks in place of the answer
    ErrorStatus,    // the request is not carried out, and gets 500
    GarbledBody,    // a document is damaged; a page, or an answer without a body, gets broken framing
};

} // namespace Rig
