#include "utils/Progress.h"

#include <algorithm>

namespace XVUtils {
namespace {

constexpr double kComplete = 100.0;

// Only NextStep completes a step.
constexpr double kAlmostComplete = 99.9;

} // namespace

bool CProgress::SetProgress(double percent, const wchar_t* format, ...)
{
    if (!m_continue)
        return false;
    m_percent = percent;
    va_list arguments;
    va_start(arguments, format);
    m_continue = OnProgress(percent, format, arguments);
    va_end(arguments);
    return m_continue;
}

bool CProgress::Refresh(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    m_continue = m_continue && OnProgress(m_percent, format, arguments);
    va_end(arguments);
    return m_continue;
}

void CProgress::AdjustHoldCount(bool increment)
{
    if (increment)
        ++m_holdCount;
    else if (m_holdCount > 0)
        --m_holdCount;
}

CProgressAggregator::CProgressAggregator(IProgress* parent, unsigned stepCount)
    : m_stepCount(std::max(stepCount, 1u)), m_parent(parent)
{
    m_holdCount = parent && parent->GetHoldCount() != 0 ? 1 : 0;
}

CProgressAggregator::~CProgressAggregator()
{
    if (m_holdCount == 0 && m_step < m_stepCount)
        Report(kComplete, nullptr, va_list{});
}

bool CProgressAggregator::Refresh(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Report(m_percent, format, arguments);
    va_end(arguments);
    return m_continue;
}

bool CProgressAggregator::OnProgress(double percent, const wchar_t* format, va_list arguments)
{
    return Report(Map(std::min(percent, kAlmostComplete)), format, arguments);
}

bool CProgressAggregator::NextStep(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Advance(1, format, arguments);
    va_end(arguments);
    return m_continue;
}

bool CProgressAggregator::NextSteps(unsigned count, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Advance(count, format, arguments);
    va_end(arguments);
    return m_continue;
}

double CProgressAggregator::Map(double stepPercent) const
{
    return m_step >= m_stepCount ? kComplete : (m_step * kComplete + stepPercent) / m_stepCount;
}

bool CProgressAggregator::Report(double overall, const wchar_t* format, va_list arguments)
{
    if (m_continue) {
        m_percent = overall;
        m_continue = !m_parent || m_parent->OnProgress(overall, format, arguments);
    }
    return m_continue;
}

void CProgressAggregator::Advance(unsigned count, const wchar_t* format, va_list arguments)
{
    for (; count > 0 && m_continue; --count) {
        const bool held = m_holdCount != 0;
        Report(Map(held ? 0.0 : kComplete), format, arguments);
        if (!held)
            ++m_step;
    }
}

} // namespace XVUtils
