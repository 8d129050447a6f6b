#pragma once

#include "imagepipeline/ImageTraits.h"

#include <array>

namespace XVImagePipeline {

// What the pipe and its transforms answer: a set of the bits below.
using Status = WORD;

inline constexpr Status IP_NEED_INPUT = 0x0001;    // when clear, the transform must be called again without new input
inline constexpr Status IP_ROWS_IN = 0x0004;       // a row was consumed
inline constexpr Status IP_ROWS_OUT = 0x0008;      // a row was produced
inline constexpr Status IP_INPUT_OVERRUN = 0x0010; // the data ended too soon
inline constexpr Status IP_ERROR = 0x0020;
inline constexpr Status IP_IMAGE_END = 0x0080; // the transform has reached the end of its image
inline constexpr Status IP_DONE = 0x0200;      // the operation is complete; from Convert, the transform is finished

enum ETransformState {
    eTransformState_New,           // traits and parameters not yet given
    eTransformState_Header,        // parsing its header
    eTransformState_Ready,         // wants input
    eTransformState_OutputPending, // holds output; to be called again without new input
    eTransformState_Flush,         // no more input will come
    eTransformState_Done,
};

// One stage of a CImagePipe, which owns it and calls the operations in the order in which they are declared. No
// pointer may be null unless its comment says so. An operation may throw std::bad_alloc.
class CTransform {
public:
    CTransform() = default;
    CTransform(const CTransform&) = delete;
    CTransform& operator=(const CTransform&) = delete;
    virtual ~CTransform() = default;

    virtual Status SetInputTraits(const ImageTraits* traits) = 0;
    virtual Status SetParameters(const DWORD* params) = 0;

    // The bytes that ParseHeader wants to see at once; 0 when there is no header.
    virtual Status GetHeaderSize(DWORD* bytes) = 0;

    // Called until it answers IP_DONE, with IP_NEED_INPUT when it wants the data that follows.
    virtual Status ParseHeader(DWORD inBytes, const BYTE* in, DWORD* inUsed, DWORD* inNextPos, ImageTraits* inTraits,
                               ImageTraits* outTraits) = 0;

    // The input that Convert wants in one call, and the most output that it gives in one.
    virtual Status GetBufferSizes(DWORD* inRowBytes, DWORD* outRowBytes) = 0;

    // `in` is null once the input has ended. `inNextPos` receives the stream position of the next byte wanted, which
    // may lie further on in order to skip input; `outThisPos` that of the bytes produced.
    virtual Status Convert(DWORD inBytes, const BYTE* in, DWORD* inUsed, DWORD* inNextPos, DWORD outBytes, BYTE* out,
                           DWORD* outUsed, DWORD* outThisPos) = 0;

    // The previous transform has reached the end of its image.
    virtual Status NotifyImageEnd() = 0;

    virtual Status Reserved8(DWORD reserved) = 0;

    // Written by the creator before the pipe first runs; the pipe hands them to SetParameters.
    std::array<DWORD, 8> m_dwParams{};

private:
    friend class CImagePipe;

    ETransformState m_eState = eTransformState_New;
    ImageTraits m_inTraits;
    ImageTraits m_outTraits;
    DWORD m_dwInRowBytes = 0;
    DWORD m_dwOutRowBytes = 0;
};

} // namespace XVImagePipeline
