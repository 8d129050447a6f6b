#pragma once

#include "imagepipeline/PipeBuffer.h"
#include "imagepipeline/Transform.h"

#include <memory>
#include <optional>
#include <vector>

namespace XVImagePipeline {

// A chain of transforms through which one image flows. The caller pushes bytes in and pulls bytes out in pieces of any
// size. Add the transforms, give the default traits, then call ipConvert until it answers anything but 0.
// One thread at a time.
class CImagePipe {
public:
    // Null is ignored. Throws std::bad_alloc.
    void AddTransform(std::unique_ptr<CTransform> transform);

    // Describes the input until its header says otherwise. A resolution below kOneDpi counts as whole dots per inch.
    Status ipSetDefaultInputTraits(const ImageTraits* traits);

    // Either pointer may be null. IP_ERROR until the transform concerned has read its header, which each has done once
    // there is output. After IP_DONE, lNumRows is the rows counted.
    Status ipGetImageTraits(ImageTraits* inTraits, ImageTraits* outTraits) const;

    // The input as the first transform's header described it, such as a JPEG frame's width, height and components,
    // which no row count replaces. IP_ERROR until that header has been read.
    Status ipGetHeaderTraits(ImageTraits* traits) const;

    // A null `in` says that the input has ended; a null `out` discards the output. Answers
    //   0                 when it wants more input or more output space,
    //   IP_DONE           when the whole image has been delivered,
    //   IP_INPUT_OVERRUN  when the input ended before the last row of an image of known height,
    //   IP_ERROR          on any other failure.
    Status ipConvert(DWORD inBytes, const BYTE* in, DWORD* inUsed, DWORD* inNextPos, DWORD outBytes, BYTE* out,
                     DWORD* outUsed, DWORD* outThisPos);

private:
    struct Request;
    struct Step;

    Status Run(Request& request);
    bool DeliverOutput(Request& request);
    bool StageInput(Request& request);
    Status Finish(Request& request);

    std::optional<std::size_t> ChooseTransform() const;
    bool StartTransform(std::size_t index);
    bool HasInputEnded(std::size_t index, const Request& request) const;
    Status RunTransform(std::size_t index);
    Step CallTransform(std::size_t index);
    void ReleaseInput(std::size_t index, const Step& step);
    bool ForwardOutput(std::size_t index, const Step& step);
    bool EndHeader(std::size_t index, Status status);
    void EndConvert(std::size_t index, Status status);
    void FreeTransferBuffers();

    bool IsLast(std::size_t index) const { return index + 1 == m_chain.size(); }

    CPipeBuffer m_input;  // for the first transform
    DWORD m_dwInPos = 0;  // the stream position of its first byte
    CPipeBuffer m_output; // from the last transform
    DWORD m_dwOutPos = 0;

    // Between two transforms, one writes to B; the buffers change places; the next reads from A.
    CPipeBuffer m_transferA;
    CPipeBuffer m_transferB;
    std::optional<std::size_t> m_transferReader; // the transform for which bytes wait in A

    std::vector<std::unique_ptr<CTransform>> m_chain;
    std::optional<ImageTraits> m_headerTraits; // of the first transform
    LONG m_rowsIn = 0;
    LONG m_rowsOut = 0;
};

} // namespace XVImagePipeline
