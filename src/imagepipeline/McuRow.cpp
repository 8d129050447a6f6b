#include "imagepipeline/McuRow.h"

#include "imagepipeline/Kernels.h"

namespace XVImagePipeline {

CMcuRow::CMcuRow(const JPEGHeader& header)
    : m_columns(static_cast<std::size_t>(header.m_traits.lNumCols)), m_maxH(header.m_maxH), m_maxV(header.m_maxV),
      m_mcusPerRow((m_columns + m_maxH * kBlockSide - 1) / (m_maxH * kBlockSide))
{
    for (const JPEGComponent& component : header.m_components) {
        const std::size_t stride = m_mcusPerRow * component.m_H * kBlockSide;
        m_planes.push_back(
            {component.m_H, component.m_V, stride, std::vector<std::uint8_t>(stride * component.m_V * kBlockSide)});
    }
}

void CMcuRow::OutputRow(std::size_t row, std::uint8_t* out) const
{
    const auto source = [&](std::size_t component) { return SourceRow(m_planes[component], row); };

    if (m_planes.size() == 1 && m_planes[0].h == m_maxH) {
        std::copy_n(source(0), m_columns, out);
    } else if (HasChromaEvery(1)) {
        FastestKernels().interleave(source(0), source(1), source(2), out, m_columns);
    } else if (HasChromaEvery(2)) {
        FastestKernels().interleaveHalfChroma(source(0), source(1), source(2), out, m_columns);
    } else {
        for (const Plane& plane : m_planes)
            OutputComponent(plane, row, out++);
    }
}

// Of each group of m_maxV rows the first `v` have samples of their own, and the others repeat the last of those.
const std::uint8_t* CMcuRow::SourceRow(const Plane& plane, std::size_t row) const
{
    return &plane.samples[(row / m_maxV * plane.v + std::min(row % m_maxV, plane.v - 1)) * plane.stride];
}

// The same goes for each group of m_maxH pixels.
void CMcuRow::OutputComponent(const Plane& plane, std::size_t row, std::uint8_t* out) const
{
    const std::size_t pixelBytes = m_planes.size();
    const std::size_t columns = m_columns;
    const std::size_t groupPixels = m_maxH;
    const std::size_t groupSamples = plane.h;

    for (std::size_t phase = 0; phase < groupPixels; ++phase) {
        const std::uint8_t* samples = SourceRow(plane, row) + std::min(phase, groupSamples - 1);
        for (std::size_t x = phase, sample = 0; x < columns; x += groupPixels, sample += groupSamples)
            out[x * pixelBytes] = samples[sample];
    }
}

// Whether there are three components: the first with a sample for every pixel, the others with one for `pixels`.
bool CMcuRow::HasChromaEvery(std::size_t pixels) const
{
    return m_planes.size() == 3 && m_planes[0].h == m_maxH && m_planes[1].h == m_planes[2].h &&
           (pixels == 1 ? m_planes[1].h == m_maxH : m_planes[1].h == 1 && m_maxH == pixels);
}

} // namespace XVImagePipeline
