/*
 * Turns raw pages into PNG or JPEG files in memory, and such files back into raw pages, through
 * the Windows Imaging Component. Encode serves both formats: it writes one frame into a memory
 * stream and reads the finished file back out of it. DecodeImage goes the other way, and both swap
 * the colour bytes on the way. Results of COM calls go through Check, so a failure leaves as an
 * exception while the ComPtr objects release what was made so far.
 */
#include "rig/frontend/Imaging.h"

#include "winapi/Com.h"

#include <shlwapi.h>
#include <wincodec.h>

#include <system_error>

namespace Rig {

namespace {

using XVWinApi::ComPtr;

// Dots per inch on both axes, so 2550 pixels are stored as 8.5 inches.
constexpr double kResolution = 300;

void Check(HRESULT result)
{
    if (FAILED(result))
        throw std::system_error(result, std::system_category(), "the imaging component failed");
}

ComPtr<IWICImagingFactory> CreateFactory()
{
    ComPtr<IWICImagingFactory> factory;
    Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                           factory.put_void()));
    return factory;
}

ComPtr<IStream> CreateStream(const Bytes& content)
{
    ComPtr<IStream> stream;
    // TRUE gives the memory block to the stream, which frees it on its last release.
    Check(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()));
    if (!content.empty())
        Check(stream->Write(content.data(), static_cast<ULONG>(content.size()), nullptr));
    // Writing leaves the position at the end, where a decoder would find nothing to read.
    Check(IStream_Reset(stream.get()));
    return stream;
}

Bytes ContentOf(IStream* stream)
{
    ULARGE_INTEGER size{};
    Check(IStream_Size(stream, &size));
    Check(IStream_Reset(stream));
    Bytes content(size.LowPart);
    Check(IStream_Read(stream, content.data(), size.LowPart));
    return content;
}

WICPixelFormatGUID PixelFormatOf(ColorMode mode)
{
    if (mode == ColorMode::BlackAndWhite)
        return GUID_WICPixelFormatBlackWhite;
    return mode == ColorMode::Gray ? GUID_WICPixelFormat8bppGray : GUID_WICPixelFormat24bppBGR;
}

// The codecs have blue first, and the scanner red.
Bytes SwapRedAndBlue(ColorMode mode, Bytes lines)
{
    // The condition also tests the mode, so the other modes pass unchanged. Steps of three need
    // lines without padding. 10 20 30 becomes 30 20 10, and a second swap restores it, so one
    // function serves both directions.
    for (std::size_t at = 0; mode == ColorMode::Color && at < lines.size(); at += 3)
        std::swap(lines[at], lines[at + 2]);
    return lines;
}

Bytes Encode(const Page& raw, const GUID& container)
{
    const ComPtr<IStream> stream = CreateStream({});
    ComPtr<IWICBitmapEncoder> encoder;
    Check(CreateFactory()->CreateEncoder(container, nullptr, encoder.put()));
    Check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache));

    ComPtr<IWICBitmapFrameEncode> frame;
    WICPixelFormatGUID format = PixelFormatOf(raw.mode);
    Check(encoder->CreateNewFrame(frame.put(), nullptr));
    Check(frame->Initialize(nullptr));
    Check(frame->SetSize(raw.width, raw.height));
    Check(frame->SetResolution(kResolution, kResolution));
    Check(frame->SetPixelFormat(&format));
    // SetPixelFormat writes back the format that the codec will really take. A black-and-white
    // page ends here for JPEG, which has no one-bit pixels, instead of being written in the wrong
    // layout.
    Check(format == PixelFormatOf(raw.mode) ? S_OK : WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);

    Bytes lines = SwapRedAndBlue(raw.mode, *raw.data);
    Check(frame->WritePixels(raw.height, static_cast<UINT>(BytesPerLine(raw.mode, raw.width)),
                             static_cast<UINT>(lines.size()), lines.data()));
    // The frame must be committed before its encoder, and the stream holds a complete file only
    // after both.
    Check(frame->Commit());
    Check(encoder->Commit());
    return ContentOf(stream.get());
}

} // namespace

Bytes EncodePng(const Page& raw)
{
    return Encode(raw, GUID_ContainerFormatPng);
}

Page EncodeJpeg(const Page& raw)
{
    return JpegPage(Encode(raw, GUID_ContainerFormatJpeg));
}

Page DecodeImage(const Bytes& file, ColorMode mode)
{
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICBitmapSource> pixels;
    Check(CreateFactory()->CreateDecoderFromStream(CreateStream(file).get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                   decoder.put()));
    Check(decoder->GetFrame(0, frame.put()));
    // The file may have another pixel format, so it is converted before the line size is worked
    // out from the mode.
    Check(WICConvertBitmapSource(PixelFormatOf(mode), frame.get(), pixels.put()));

    UINT width = 0;
    UINT height = 0;
    Check(pixels->GetSize(&width, &height));
    const std::size_t lineSize = BytesPerLine(mode, width);
    Bytes lines(lineSize * height);
    Check(pixels->CopyPixels(nullptr, static_cast<UINT>(lineSize), static_cast<UINT>(lines.size()), lines.data()));
    return RawPage(mode, width, SwapRedAndBlue(mode, std::move(lines)));
}

} // namespace Rig
