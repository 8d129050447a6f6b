#pragma once

#include "imagepipeline/Transform.h"

namespace XVImagePipeline {

// Decodes sequential, Huffman-coded JPEG with 8-bit samples and one scan into rows of interleaved components, one row
// a call. It converts no colours. It must be the first transform of its pipe.
class CJPEGDecodeTransform final : public CTransform {
public:
    Status SetInputTraits(const ImageTraits* traits) override;
    Status SetParameters(const DWORD* params) override;
    Status GetHeaderSize(DWORD* bytes) override;
    Status ParseHeader(DWORD inBytes, const BYTE* in, DWORD* inUsed, DWORD* inNextPos, ImageTraits* inTraits,
                       ImageTraits* outTraits) override;
    Status GetBufferSizes(DWORD* inRowBytes, DWORD* outRowBytes) override;
    Status Convert(DWORD inBytes, const BYTE* in, DWORD* inUsed, DWORD* inNextPos, DWORD outBytes, BYTE* out,
                   DWORD* outUsed, DWORD* outThisPos) override;
    Status NotifyImageEnd() override;
    Status Reserved8(DWORD reserved) override;
};

} // namespace XVImagePipeline
