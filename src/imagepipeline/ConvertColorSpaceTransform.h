#pragma once

#include "imagepipeline/Transform.h"

namespace XVImagePipeline {

// Parameter word 0 of the converter. Any other value makes the conversion of a colour row fail.
enum EColorConversion : DWORD {
    ColorConversion_YCbCrToRGB = 2,
    ColorConversion_SwapRedAndBlue = 100,
};

// Converts rows of 3-byte pixels from one colour space to another, one row a call. Rows of fewer than 24 bits per
// pixel pass through unchanged.
class CConvertColorSpaceTransform final : public CTransform {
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

private:
    DWORD RowBytes() const;

    ImageTraits m_traits;
    DWORD m_dwMode = ColorConversion_YCbCrToRGB;
    DWORD m_dwInBytes = 0;
    DWORD m_dwOutBytes = 0;
};

} // namespace XVImagePipeline
