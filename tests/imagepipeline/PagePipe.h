#pragma once

#include "imagepipeline/ConvertColorSpaceTransform.h"
#include "imagepipeline/JPEGDecodeTransform.h"
#include "imagepipeline/QZVImagePipe.h"

#include <algorithm>
#include <span>
#include <vector>

// Builds and drives an image pipe as the scan session does. Shared by the tests, the benchmark and the fuzzer.
namespace TestSupport {

using Bytes = std::vector<BYTE>;

struct PipeOptions {
    DWORD inPiece = 1 << 16; // the most bytes offered in one call
    DWORD outPiece = 1 << 16;
    bool useDnlHeight = false;
    bool toRgb = false;
};

struct PipeResult {
    XVImagePipeline::Status status = 0; // the first answer that was not 0
    XVImagePipeline::ImageTraits traits;
    Bytes pixels;
};

inline XVImagePipeline::CImagePipe MakePagePipe(const PipeOptions& options)
{
    using namespace XVImagePipeline;

    CImagePipe pipe;
    pipe.AddTransform(std::make_unique<CJPEGDecodeTransform>());
    if (options.toRgb) {
        auto converter = std::make_unique<CConvertColorSpaceTransform>();
        converter->m_dwParams[0] = ColorConversion_YCbCrToRGB;
        pipe.AddTransform(std::move(converter));
    }
    const ImageTraits defaults{640, 24, 3, 300, 300, kUnknownRows, 1, 1, options.useDnlHeight ? 1 : 0};
    pipe.ipSetDefaultInputTraits(&defaults);
    return pipe;
}

// Hands each piece of output to `sink`, which answers whether it wants more. Returns the pipe's last answer.
template <typename Sink>
XVImagePipeline::Status Pump(XVImagePipeline::CImagePipe& pipe, std::span<const BYTE> input, const PipeOptions& options,
                             Sink sink)
{
    Bytes out(options.outPiece);
    for (;;) {
        const auto inBytes = static_cast<DWORD>(std::min<std::size_t>(input.size(), options.inPiece));
        DWORD inUsed = 0;
        DWORD inNextPos = 0;
        DWORD outUsed = 0;
        DWORD outThisPos = 0;
        const XVImagePipeline::Status status =
            pipe.ipConvert(inBytes, input.empty() ? nullptr : input.data(), &inUsed, &inNextPos, options.outPiece,
                           out.data(), &outUsed, &outThisPos);
        input = input.subspan(inUsed);
        if (!sink(std::span<const BYTE>(out.data(), outUsed)) || status != 0)
            return status;
    }
}

inline PipeResult RunPipe(XVImagePipeline::CImagePipe& pipe, std::span<const BYTE> input,
                          const PipeOptions& options = {})
{
    PipeResult result;
    result.status = Pump(pipe, input, options, [&result](std::span<const BYTE> piece) {
        result.pixels.insert(result.pixels.end(), piece.begin(), piece.end());
        return true;
    });
    pipe.ipGetImageTraits(nullptr, &result.traits);
    return result;
}

inline PipeResult Decode(std::span<const BYTE> jpeg, const PipeOptions& options = {})
{
    XVImagePipeline::CImagePipe pipe = MakePagePipe(options);
    return RunPipe(pipe, jpeg, options);
}

} // namespace TestSupport
