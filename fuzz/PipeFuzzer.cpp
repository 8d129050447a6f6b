// Runs an input through the image pipe twice, whole and in pieces, and demands the same outcome. The input is a JPEG
// stream followed by three bytes that choose the piece sizes and the pipe's options.

#include "tests/imagepipeline/PagePipe.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace TestSupport;
using namespace XVImagePipeline;

constexpr std::size_t kOptionBytes = 3;

// A few bytes can describe a vast blank page, whose later rows would show nothing new.
constexpr std::size_t kMaxOutput = 1 << 16;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "Violated: %s\n", what);
        std::abort();
    }
}

// From 1 byte to more than the pipe stages, with the small sizes closest together.
DWORD PieceSize(std::uint8_t choice)
{
    return 1 + DWORD{choice} * choice / 3;
}

// The status is 0 when the run was broken off.
PipeResult Run(std::span<const BYTE> jpeg, const PipeOptions& options)
{
    PipeResult result;
    CImagePipe pipe = MakePagePipe(options);
    result.status = Pump(pipe, jpeg, options, [&result](std::span<const BYTE> piece) {
        result.pixels.insert(result.pixels.end(), piece.begin(), piece.end());
        return result.pixels.size() < kMaxOutput;
    });
    if (result.pixels.size() >= kMaxOutput) {
        result.pixels.resize(kMaxOutput);
        result.status = 0;
    } else if (result.status == IP_DONE) {
        Require(pipe.ipGetImageTraits(nullptr, &result.traits) == IP_DONE, "a finished image has traits");
        const ImageTraits& traits = result.traits;
        Require(std::ssize(result.pixels) == std::ptrdiff_t{traits.lNumRows} * traits.lNumCols * traits.lNumComponents,
                "the traits describe the output");
    } else {
        Require(result.status == IP_ERROR || result.status == IP_INPUT_OVERRUN, "a failure has one status bit");
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kOptionBytes)
        return 0;
    const std::span jpeg(data, size - kOptionBytes);
    const std::span choices(data + jpeg.size(), kOptionBytes);

    PipeOptions options{.useDnlHeight = (choices[0] & 1) != 0, .toRgb = (choices[0] & 2) != 0};
    const PipeResult whole = Run(jpeg, options);

    options.inPiece = PieceSize(choices[1]);
    options.outPiece = PieceSize(choices[2]);
    const PipeResult cut = Run(jpeg, options);

    Require(cut.status == whole.status && cut.traits == whole.traits && cut.pixels == whole.pixels,
            "the outcome does not depend on the piece sizes");
    return 0;
}
