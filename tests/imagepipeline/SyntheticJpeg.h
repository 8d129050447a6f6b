/*
 * Writes baseline JPEG streams from coefficients that a test chooses. A test sets the size and
 * sampling, fills `blocks` by hand or with Randomize, and then takes the whole Stream, or Header
 * and Data apart to put something faulty between them. The tables in the header and the codes in
 * the data come from the same static functions, so the two agree. Step also serves whoever works
 * out the expected pixels.
 */
#pragma once

#include "tests/imagepipeline/PagePipe.h"

#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <random>
#include <utility>

// JPEG streams made from chosen coefficients, so that a test can have shapes and faults that no encoder would write.
namespace TestSupport {

using Coefficients = std::array<int, 64>; // quantised, in zig-zag order

struct Sampling {
    int h = 1;
    int v = 1;
};

inline Bytes operator+(Bytes left, const Bytes& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// High byte first, as JPEG stores its numbers: 640 becomes 0x02 0x80. Bits above the lowest 16 are
// lost.
inline Bytes Word(int value)
{
    return {static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
}

inline Bytes Segment(BYTE marker, const Bytes& body)
{
    // The length counts its own two bytes but not the marker, so a DNL body of two bytes states 4.
    return Bytes{0xFF, marker} + Word(static_cast<int>(body.size()) + 2) + body;
}

inline const Bytes kSoi = {0xFF, 0xD8};
inline const Bytes kEoi = {0xFF, 0xD9};

inline Bytes Dnl(int lines)
{
    return Segment(0xDC, Word(lines));
}

// A Huffman code for every value, with lengths on both sides of the decoder's lookup widths.
class CTestCode {
public:
    // Assigns canonical codes: they count up within a length, and the next code is doubled when
    // the length grows. The first ones are 00, 010, 0110 and 0111. The counts add up to 256, and
    // as 37 is odd the products modulo 256 are all different, so every byte value gets exactly one
    // code.
    explicit CTestCode(int rotation)
    {
        int code = 0;
        for (int length = 1; length <= 16; ++length, code <<= 1) {
            for (int i = 0; i < m_counts[length - 1]; ++i) {
                m_values.push_back(static_cast<BYTE>((m_values.size() * 37 + rotation) % 256));
                m_codes[m_values.back()] = {code++, length};
            }
        }
    }

    // The layout of a DHT table: sixteen counts, then the values in order of their codes.
    Bytes Definition() const { return m_counts + m_values; }
    std::pair<int, int> CodeAndLength(int value) const { return m_codes.at(value); }

private:
    Bytes m_counts = {0, 1, 1, 2, 2, 4, 8, 12, 16, 20, 24, 30, 30, 30, 30, 46};
    Bytes m_values;
    std::map<int, std::pair<int, int>> m_codes;
};

class CBitWriter {
public:
    // Writes the lowest `count` bits, the highest of them first. A count of 0 writes nothing.
    void Put(int bits, int count)
    {
        while (count-- > 0) {
            m_byte = m_byte << 1 | (bits >> count & 1);
            if (++m_count % 8 != 0)
                continue;
            m_bytes.push_back(static_cast<BYTE>(m_byte));
            // A zero must follow 0xFF in coded data, or a decoder would take it for the start of a
            // marker.
            if (m_byte == 0xFF)
                m_bytes.push_back(0);
            m_byte = 0;
        }
    }

    // The symbol holds the run in its upper four bits and the size of the amplitude in the lower
    // four, so neither may exceed 15. Negative amplitudes are stored less one: 5 has size 3 and
    // bits 101, while -5 gives the low bits of -6, 010. An amplitude of 0 adds no bits.
    void PutSymbol(const CTestCode& table, int run, int amplitude)
    {
        const int size = static_cast<int>(std::bit_width(static_cast<unsigned>(std::abs(amplitude))));
        const auto [code, length] = table.CodeAndLength(run << 4 | size);
        Put(code, length);
        Put(amplitude < 0 ? amplitude - 1 : amplitude, size);
    }

    // Pads the last byte and starts afresh.
    Bytes Take(int padding = 1)
    {
        while (m_count % 8 != 0)
            Put(padding, 1);
        return std::exchange(m_bytes, {});
    }

private:
    Bytes m_bytes;
    int m_byte = 0;
    int m_count = 0;
};

// Component c uses the quantisation and Huffman tables of slot c.
struct SyntheticJpeg {
    int width;
    int height;
    std::vector<Sampling> sampling;
    int restartInterval = 0;
    std::vector<Coefficients> blocks = {}; // in coding order

    // Steps run from 1 to 12, and up to 255 for component 2, so each fits the one-byte entries of
    // QuantTables. Position 1 of component 0 has step 8.
    static int Step(int component, int position)
    {
        return 1 + (position * 7 + component * 5) % (component == 2 ? 255 : 12);
    }
    static CTestCode DcCode(int component) { return CTestCode(component); }
    // The rotation moves the values to other codes, so that taking another component's table gives
    // wrong symbols.
    static CTestCode AcCode(int component) { return CTestCode(component * 64); }

    int Components() const { return static_cast<int>(sampling.size()); }
    int MaxH() const { return std::ranges::max(sampling, {}, &Sampling::h).h; }
    int MaxV() const { return std::ranges::max(sampling, {}, &Sampling::v).v; }
    // Rounds up, so that a partly filled MCU counts: a width of 211 with MaxH 2 gives 226 / 16 =
    // 14.
    int McusPerRow() const { return (width + 8 * MaxH() - 1) / (8 * MaxH()); }
    int Mcus() const { return McusPerRow() * ((height + 8 * MaxV() - 1) / (8 * MaxV())); }

    // Mixes flat, sparse and full blocks, whose amplitudes reach up to `limit`.
    SyntheticJpeg& Randomize(int limit = 24)
    {
        // The width is the seed, so images of the same width, sampling and limit start with the
        // same blocks. Blocks are appended, hence `blocks` should be empty before the call.
        std::minstd_rand random(static_cast<unsigned>(width));
        const auto amplitude = [&] { return static_cast<int>(random() % (2 * limit + 1)) - limit; };
        for (int mcu = 0; mcu < Mcus(); ++mcu) {
            for (const auto [h, v] : sampling) {
                for (int i = 0; i < h * v; ++i) {
                    // The chance in 64 that a coefficient gets an amplitude, which may itself be
                    // 0.
                    const unsigned density = std::array{0U, 2U, 16U, 64U}[random() % 4];
                    Coefficients& block = blocks.emplace_back();
                    std::ranges::generate(block, [&] { return random() % 64 < density ? amplitude() : 0; });
                    // Set apart from the density, so that flat blocks differ in level too.
                    block[0] = amplitude();
                }
            }
        }
        return *this;
    }

    Bytes QuantTables() const
    {
        Bytes body;
        for (int c = 0; c < Components(); ++c) {
            body.push_back(static_cast<BYTE>(c));
            for (int position = 0; position < 64; ++position)
                body.push_back(static_cast<BYTE>(Step(c, position)));
        }
        return Segment(0xDB, body);
    }

    Bytes HuffmanTables() const
    {
        Bytes body;
        for (int c = 0; c < Components(); ++c) {
            body = body + Bytes{static_cast<BYTE>(c)} + DcCode(c).Definition();
            // The upper digit 1 marks an AC table, and 0 a DC table.
            body = body + Bytes{static_cast<BYTE>(0x10 | c)} + AcCode(c).Definition();
        }
        return Segment(0xC4, body);
    }

    // The stated height is separate from `height`, which still decides how many blocks Data
    // writes. A test can so state a false height, or 0 with a DNL segment to follow.
    Bytes Frame(int statedHeight) const
    {
        Bytes body = Bytes{8} + Word(statedHeight) + Word(width) + Bytes{static_cast<BYTE>(Components())};
        for (BYTE c = 0; c < Components(); ++c)
            body = body + Bytes{c, static_cast<BYTE>(sampling[c].h << 4 | sampling[c].v), c};
        return Segment(0xC0, body);
    }

    Bytes Scan() const
    {
        Bytes body = {static_cast<BYTE>(Components())};
        for (BYTE c = 0; c < Components(); ++c)
            body = body + Bytes{c, static_cast<BYTE>(c << 4 | c)};
        return Segment(0xDA, body + Bytes{0, 63, 0});
    }

    // `extra` goes straight after SOI.
    Bytes Header(int statedHeight, const Bytes& extra = {}) const
    {
        // An interval of 0 is written as well and means that there are no restarts.
        return kSoi + extra + QuantTables() + Frame(statedHeight) + HuffmanTables() +
               Segment(0xDD, Word(restartInterval)) + Scan();
    }

    Bytes Data(int padding = 1) const
    {
        std::vector<std::pair<CTestCode, CTestCode>> codes;
        for (int c = 0; c < Components(); ++c)
            codes.emplace_back(DcCode(c), AcCode(c));

        Bytes data;
        CBitWriter writer;
        std::array<int, 4> predictors{};
        auto block = blocks.begin();
        for (int mcu = 0; mcu < Mcus(); ++mcu) {
            if (restartInterval != 0 && mcu != 0 && mcu % restartInterval == 0) {
                // Restart numbers go round from 0 to 7. With an interval of 2, MCU 2 is preceded
                // by number 0, and so is MCU 18.
                const int number = (mcu / restartInterval - 1) % 8;
                const Bytes prefix(1 + number % 3, 0xFF); // with fill bytes
                data = std::move(data) + writer.Take() + prefix + Bytes{static_cast<BYTE>(0xD0 + number)};
                // A decoder starts its DC predictions from 0 after a restart marker, so the
                // differences must do so too.
                predictors = {};
            }
            for (int c = 0; c < Components(); ++c) {
                for (int i = 0; i < sampling[c].h * sampling[c].v; ++i, ++block) {
                    // Only the change from the component's previous block is coded: levels of 5
                    // and then 3 are written as 5 and -2.
                    writer.PutSymbol(codes[c].first, 0, (*block)[0] - std::exchange(predictors[c], (*block)[0]));
                    PutAc(writer, codes[c].second, *block);
                }
            }
        }
        return data + writer.Take(padding);
    }

    Bytes Stream(const Bytes& extra = {}) const { return Header(height, extra) + Data() + kEoi; }

    static void PutAc(CBitWriter& writer, const CTestCode& code, const Coefficients& block)
    {
        int run = 0;
        for (int position = 1; position < 64; ++position) {
            if (block[position] == 0) {
                ++run;
                continue;
            }
            // A symbol can hold a run of 15 at most, so 15 with size 0 stands for sixteen zeros. A
            // run of 20 takes one of these and leaves 4 for the next coefficient.
            for (; run >= 16; run -= 16)
                writer.PutSymbol(code, 15, 0);
            writer.PutSymbol(code, std::exchange(run, 0), block[position]);
        }
        // Trailing zeros of any number become one end-of-block symbol. A block whose last
        // coefficient is not 0 has none, since the decoder already knows that it is full.
        if (run > 0)
            writer.PutSymbol(code, 0, 0);
    }
};

} // namespace TestSupport
