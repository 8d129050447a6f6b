#pragma once

#include "rig/scanner/Fault.h"
#include "rig/scanner/Page.h"

#include <optional>

namespace Rig {

// What is to go wrong, and when. Not locked.
class CFaultPlan {
public:
    void Inject(Fault fault, FaultScope scope)
    {
        m_fault = fault;
        m_scope = scope;
        m_hasStruck = false;
    }

    // The bytes that the fault OtherImage sends.
    void SetOtherImage(std::shared_ptr<const Bytes> image) { m_otherImage = std::move(image); }
    const std::shared_ptr<const Bytes>& OtherImage() const { return m_otherImage; }

    void BreakExchange(unsigned ordinal, Breakage breakage)
    {
        m_exchangesToBreakage = ordinal;
        m_breakage = breakage;
    }

    bool Holds(Fault fault) const { return m_fault == fault; }
    bool HasStruck() const { return m_hasStruck; }
    void NoteStrike() { m_hasStruck = true; }

    // Whether this fault strikes the request at hand.
    bool Strikes(Fault fault)
    {
        if (m_fault != fault || !TakeTurn())
            return false;
        NoteStrike();
        return true;
    }

    // Whether this fault strikes a document that describes the page.
    bool StrikesPage(Fault fault, unsigned page)
    {
        if (m_fault != fault || page != m_scope.page || !TakeTurn())
            return false;
        NoteStrike();
        return true;
    }

    // The fault that is to strike this page. Whoever sends the page notes the strike when it comes.
    Fault TakePageFault(unsigned page)
    {
        return m_fault >= kFirstPageFault && page == m_scope.page && TakeTurn() ? m_fault : Fault::None;
    }

    // Counts one exchange.
    std::optional<Breakage> TakeBreakage()
    {
        if (m_exchangesToBreakage == 0 || --m_exchangesToBreakage != 0)
            return std::nullopt;
        return m_breakage;
    }

private:
    static constexpr Fault kFirstPageFault = Fault::Jam;

    bool TakeTurn() { return m_scope.times != 0 && m_scope.times-- != 0; }

    Fault m_fault = Fault::None;
    FaultScope m_scope;
    bool m_hasStruck = false;
    unsigned m_exchangesToBreakage = 0;
    Breakage m_breakage = Breakage::ConnectionLost;
    std::shared_ptr<const Bytes> m_otherImage;
};

} // namespace Rig
