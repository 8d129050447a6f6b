/*
 * Times a scan through the driver, and the same page fetched by the bare client, fetched through
 * the ring, or only decoded. The scan is cut into intervals from one delivery of lines to the
 * next, and the recorded waits are subtracted from them. The other runs start their clock once the
 * first lines are there, so that they compare with the scan's transfer time.
 */
#include "bench/scan/Timings.h"

#include "bench/scan/BareRing.h"
#include "bench/scan/Waits.h"
#include "tests/imagepipeline/PagePipe.h"
#include "winapi/ScopeExit.h"

#include <atomic>

namespace Bench {

namespace {

struct Read {
    Interval interval;
    bool askedDevice;
};

Milliseconds WithoutWaits(const Interval& interval)
{
    return interval.Length() - WaitedDuring(interval);
}

// What the reads that made a request took beyond the median read.
Milliseconds CostOfRequests(std::span<const Read> reads)
{
    // Lengths of 10, 10, 11 and 40 ms have the median 11. If only the last read asked the device,
    // and 20 ms of it were waits, the cost is 40 - 20 - 11 = 9 ms. The span must not be empty, or
    // there is no median to take.
    std::vector<Milliseconds> lengths;
    for (const Read& read : reads)
        lengths.push_back(read.interval.Length());
    std::ranges::sort(lengths);
    const Milliseconds median = lengths.at(lengths.size() / 2);

    Milliseconds cost{};
    for (const Read& read : reads) {
        if (read.askedDevice)
            cost += WithoutWaits(read.interval) - median;
    }
    return cost;
}

template <typename Source>
Milliseconds TimeReading(Source& source, const Rig::Page& page, unsigned linesPerRead)
{
    std::vector<char> buffer(Rig::BytesPerLine(page.mode, page.width) * linesPerRead);
    // For a raw page this is exactly one buffer. For JPEG it is the average compressed size of
    // that many lines, so the first read is shorter than the later ones.
    const std::size_t firstLines = page.data->size() / page.height * linesPerRead;
    source.Read(std::span(buffer).first(firstLines));

    const Clock::time_point start = Clock::now();
    for (std::size_t at = firstLines; at < page.data->size(); at += buffer.size())
        source.Read(std::span(buffer).first(std::min(buffer.size(), page.data->size() - at)));
    return Clock::now() - start;
}

} // namespace

ScanTimes TimeScan(Rig::CFrontEnd& frontEnd, Rig::CScanner& scanner, const Rig::ScanRequest& request)
{
    std::atomic<bool> asked = false;
    scanner.SetInterceptor([&](const Rig::ScannerRequest&, Rig::ScannerResponse&) { asked = true; });
    // The interceptor refers to a local variable, so it has to be removed even when the scan
    // throws.
    const XVWinApi::ScopeExit stopListening([&] { scanner.SetInterceptor(nullptr); });

    const Clock::time_point start = Clock::now();
    std::vector<Read> reads;
    Rig::ScanProgress reached;
    const auto noteRead = [&](const Rig::ScanProgress& progress) {
        // Progress without new lines adds no entry; its time and any request made meanwhile go to
        // the next read that brings some.
        if (progress.lines > std::exchange(reached, progress).lines)
            reads.push_back({{reads.empty() ? start : reads.back().interval.end, Clock::now()}, asked.exchange(false)});
    };
    frontEnd.Scan(request, {noteRead, nullptr});
    const Interval page = {start, Clock::now()};
    if (reads.empty() || reached.lines != reached.linesAskedFor)
        throw std::runtime_error("the page is incomplete");

    return {.firstLine = reads.front().interval.Length(),
            .page = page.Length(),
            .waits = WaitedDuring(page),
            .transfer = WithoutWaits({reads.front().interval.end, reads.back().interval.end}),
            .endOfPage = CostOfRequests(std::span(reads).subspan(1))};
}

Milliseconds TimeBareLoop(const Rig::CScanner& scanner, Rig::Link link, const Rig::Page& page, unsigned linesPerRead)
{
    CBareClient client(scanner, link, PipeReads::Blocking);
    client.RequestPage();
    return TimeReading(client, page, linesPerRead);
}

Milliseconds TimeBareRing(const Rig::CScanner& scanner, Rig::Link link, const Rig::Page& page, unsigned linesPerRead)
{
    CBareClient client(scanner, link, PipeReads::Overlapped);
    // The ring requests the page itself. It is declared after the client so that its destructor
    // ends the worker while the client still exists.
    CBareRing ring(client, page.data->size());
    return TimeReading(ring, page, linesPerRead);
}

Milliseconds TimeDecoder(const Rig::Page& page, unsigned linesPerRead)
{
    const std::size_t lineSize = Rig::BytesPerLine(page.mode, page.width);
    const auto portion = static_cast<DWORD>(lineSize * linesPerRead);
    const TestSupport::PipeOptions options{.inPiece = portion, .outPiece = portion, .toRgb = true};
    XVImagePipeline::CImagePipe pipe = TestSupport::MakePagePipe(options);

    Clock::time_point start;
    std::size_t decoded = 0;
    // The start is set again at each delivery until a whole portion has come before. With a
    // portion of 100 bytes and deliveries of 60, it is last set at the second.
    TestSupport::Pump(pipe, *page.data, options, [&](std::span<const BYTE> lines) {
        if (decoded < portion)
            start = Clock::now();
        decoded += lines.size();
        return true;
    });
    if (decoded != lineSize * page.height)
        throw std::runtime_error("the decoder has not finished the page");
    return Clock::now() - start;
}

} // namespace Bench
