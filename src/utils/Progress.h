#pragma once

#include <cstdarg>

namespace XVUtils {

// How far a long operation is, in percent, and whether it may go on. False means cancel, and the answer sticks.
// The format, null for none, and its arguments are a message for the user. A progress object belongs to one thread.
class IProgress {
public:
    virtual bool SetProgress(double percent, const wchar_t* format = nullptr, ...) = 0;

    // Only asks whether to go on.
    virtual bool Refresh(const wchar_t* format = nullptr, ...) = 0;

    virtual bool OnProgress(double percent, const wchar_t* format, va_list arguments) = 0;

    // Work done under a hold does not count as progress.
    virtual void AdjustHoldCount(bool increment) = 0;
    virtual unsigned GetHoldCount() const = 0;

    virtual ~IProgress() = default;
};

// The base of the topmost object of a chain, whose OnProgress shows the figure and decides.
class CProgress : public IProgress {
public:
    bool SetProgress(double percent, const wchar_t* format = nullptr, ...) override;
    bool Refresh(const wchar_t* format = nullptr, ...) override;
    void AdjustHoldCount(bool increment) override;
    unsigned GetHoldCount() const override { return m_holdCount; }

protected:
    unsigned m_holdCount = 0;
    double m_percent = 0.0;
    bool m_continue = true;
};

// Divides the parent's current range into equal steps, and completes the range if it is destroyed early. The parent
// must outlive it; without one it always answers true.
class CProgressAggregator : public CProgress {
public:
    CProgressAggregator(IProgress* parent, unsigned stepCount);
    CProgressAggregator(const CProgressAggregator&) = delete;
    CProgressAggregator& operator=(const CProgressAggregator&) = delete;
    ~CProgressAggregator() override;

    bool Refresh(const wchar_t* format = nullptr, ...) override;
    bool OnProgress(double percent, const wchar_t* format, va_list arguments) override;
    virtual bool NextStep(const wchar_t* format = nullptr, ...);
    virtual bool NextSteps(unsigned count, const wchar_t* format = nullptr, ...);

private:
    double Map(double stepPercent) const;
    bool Report(double overall, const wchar_t* format, va_list arguments);
    void Advance(unsigned count, const wchar_t* format, va_list arguments);

    unsigned m_step = 0;
    const unsigned m_stepCount;
    IProgress* const m_parent;
};

} // namespace XVUtils
