#pragma once

#include "tests/endtoend/EndToEnd.h"
#include "tests/support/Resources.h"

#include <functional>

namespace TestSupport {

// Repeats a piece of work with a hurried driver, and watches what the process holds.
class CEnduranceTest : public testing::WithParamInterface<Rig::Link>, public CEndToEndTest {
protected:
    CEnduranceTest();

    // Runs `round` so many times, and names what the process then holds more of than after the first. Threads of the
    // rig that have not yet finished with their client are waited for so long.
    std::string GrowthOver(unsigned rounds, const std::function<void()>& round, DWORD patienceMs = 30000);

    // One job each: from the platen, and from both sides of so many sheets.
    void ScanRawPage(Rig::CFrontEnd& frontEnd);
    void ScanJpegSheets(Rig::CFrontEnd& frontEnd, unsigned sheets);
    // Unloads the DLL, loads it again, opens, scans and closes.
    void ReloadAndScan();
    // Unloads the DLL. Whether it named in its log any disposable object that was still alive.
    bool UnloadingReportsLiveObjects();

private:
    struct Holdings {
        size_t handles = 0;
        size_t threads = 0;
        HeapUse heap;

        bool operator==(const Holdings&) const = default;
    };

    static std::string Excess(const Holdings& held, const Holdings& allowed);
    void Unload();
    void WarmUpThePipe() const;
    Holdings Measure();
    Holdings MeasureAtRest();

    const Rig::Page m_jpeg = PatternJpeg(Rig::ColorMode::Color, 64, 64);
    const Rig::Page m_front = LinesOf(m_jpeg);
    const Rig::Page m_back = Rig::Turned(m_front);
    size_t m_jobs = 0;
};

} // namespace TestSupport
