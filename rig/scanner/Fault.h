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
    BrokenJobAnswer,    // a new job is made, and the connection breaks in the middle of the answer's header
    UnusableUrl,        // the job gives the page an empty BinaryURL
    WideLines,          // the job gives the page more BytesPerLine than its width takes
    RenumberedPage,     // the job numbers the page one more than it is
    SilentJob,          // the job's first GET at the page is read, and nothing on that connection is answered again

    // These strike a page when its image is asked for.
    Jam,         // a well-formed body that ends early; the job fails, and the feeder (or the platen's motor) is stuck
    Mispick,     // 500; the job fails and the feeder reports PickFailure
    PanelCancel, // a well-formed body that ends early; the job is cancelled by the device
    ErrorStatus, // 500, while the job goes on as if the page had been sent
    Cut,         // the connection breaks at half the body, while the job goes on as if the page had been sent
    Unplug,      // at half the body the device is unplugged
    Stall,       // the body pauses at its half until the fault is lifted or the job cancelled
    Babble,      // the body states no length and never ends: the page again and again, until the connection ends

    // These strike a page too, and the job goes on as if the page had been sent whole, with all of its lines; but after
    // those whose body is no page, the page stays Uploading.
    HalfPage,        // half of the page's bytes, framed as the whole body
    EmptyPage,       // an empty body
    OtherImage,      // the image given to CScanner::SendInstead
    HugeFrame,       // a JPEG whose frame says 65535 x 65535
    EarlyEnd,        // a JPEG whose data ends at its half, with its end-of-image marker
    ErrorWithPage,   // 500, with the page as its body
    MissingWithPage, // 404, with the page as its body
    GarbledStatus,   // the status line says "2OO", with the page as its body
    InterimStatus,   // the final answer is an interim 102, with the page as its body
    // The page's header is framed in ways that a strict peer may not take for granted, yet are sound HTTP.
    CompactChunked, // "Transfer-Encoding:chunked"
    PaddedChunked,  // "Transfer-Encoding: chunked " with a blank after the value
    LongCodings,    // "Transfer-Encoding: " and 2,000 empty elements of a list before "chunked", on one line
    SpacedChunked,  // "Transfer-Encoding : chunked", which a recipient reads without the blank, or refuses
    // The page's framing is broken.
    NegativeLength, // "Content-Length: -1"
    WordLength,     // "Content-Length: abc"
    TwoLengths,     // two Content-Length headers, first the true one and then half of it
    HexChunkSize,   // each chunk-size line is written with "0x" in front
    // The page is sent in chunks, and a framing field says so in a way that readers may take differently. Where a
    // reader may find no length, as in SpacedChunked and GzipChunked too, the device ends the connection behind the
    // body to a client that asks for that.
    FoldedChunked,         // "Transfer-Encoding:" with "chunked" on a continuation line
    FoldedIdentityChunked, // "Transfer-Encoding: identity" continued by ", chunked", then the page's Content-Length
    ChunkedGzip,           // "Transfer-Encoding: chunked, gzip", though the chunks hold the page as it is
    FoldedChunkedGzip,     // "Transfer-Encoding: chunked" continued by ", gzip"
    ChunkedThenGzip,       // "Transfer-Encoding: chunked", and a second line "Transfer-Encoding: gzip"
    // The page is sent in chunks, and the line that says so is no field: its name is not a token, or it has no colon.
    VerticalTabChunked, // "Transfer-Encoding\v: chunked"
    FormFeedChunked,    // "Transfer-Encoding\f: chunked"
    ColonlessChunked,   // "Transfer-Encoding chunked"
    // The device falls silent in the middle of the page's answer, until the connection ends.
    SilentInHead,  // after the status line
    SilentInBody,  // at half a body of stated length
    SilentInChunk, // at half a chunk that holds the whole page
    // The device reads the request for the page, and answers nothing more until the connection ends.
    SilentPage,
    // The page's bytes, unchanged and whole, with a 200 whose header names another content or coding.
    HtmlPage,    // "Content-Type: text/html"
    XmlPage,     // "Content-Type: text/xml"
    GzipPage,    // "Content-Encoding: gzip"
    GzipChunked, // "Transfer-Encoding: gzip, chunked", in chunks
    SpacedGzip,  // "Content-Encoding : gzip"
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
