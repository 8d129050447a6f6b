#pragma once

#include "imagepipeline/JPEGHeader.h"

namespace XVImagePipeline {

// The samples of one row of MCUs, each component at its own resolution.
class CMcuRow {
public:
    // The header must be decodable. Throws std::bad_alloc.
    explicit CMcuRow(const JPEGHeader& header);

    std::size_t McusPerRow() const { return m_mcusPerRow; }
    std::size_t Height() const { return m_maxV * kBlockSide; }

    std::uint8_t* Samples(std::size_t component) { return m_planes[component].samples.data(); }
    std::size_t Stride(std::size_t component) const { return m_planes[component].stride; }

    // Writes one row of pixels with the components interleaved, repeating the samples of those that have fewer.
    void OutputRow(std::size_t row, std::uint8_t* out) const;

private:
    struct Plane {
        std::size_t h;
        std::size_t v;
        std::size_t stride;
        std::vector<std::uint8_t> samples;
    };

    const std::uint8_t* SourceRow(const Plane& plane, std::size_t row) const;
    void OutputComponent(const Plane& plane, std::size_t row, std::uint8_t* out) const;
    bool HasChromaEvery(std::size_t pixels) const;

    std::size_t m_columns;
    std::size_t m_maxH;
    std::size_t m_maxV;
    std::size_t m_mcusPerRow;
    std::vector<Plane> m_planes;
};

} // namespace XVImagePipeline
