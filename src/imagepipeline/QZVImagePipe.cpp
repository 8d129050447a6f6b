/*
 * Drives one image through a chain of transforms, calling one transform at a time. Run repeats a
 * cycle: deliver finished bytes, choose a transform, start, feed or flush it, then account for
 * what it consumed and produced. ChooseTransform decides by each transform's m_eState and by
 * m_transferReader. The caller's bytes gather in m_input, data crosses between transforms in the A
 * and B buffers, and the last transform's bytes wait in m_output. All of this outlives a call, so
 * ipConvert can stop wherever input or output space runs out and go on from there next time.
 */
#include "imagepipeline/QZVImagePipe.h"

#include "imagepipeline/PlatformLog.h"

#include <algorithm>
#include <new>
#include <utility>

XV_DEFINE_LOG_MODULE(FaxImageUtils);
// Nothing here logs, but the file has its settings like every other of the library.
XV_LOG_SOURCE_FILE(FaxImageUtils);

namespace XVImagePipeline {

namespace {

// The least capacity for the two buffers that face the caller. With input rows of 216 bytes it
// holds 18 whole rows, so the bytes held need not be moved to the front for every row.
constexpr DWORD kMinStagingBytes = 4000;
constexpr Status kCallAgain = 0;

// Multiplies as DWORD, since an unsigned product wraps where a LONG would overflow. A resolution
// of 200 becomes 200 * kOneDpi; one of kOneDpi or more is taken as fixed point already.
LONG ToFixedPoint(LONG resolution)
{
    return resolution < kOneDpi ? static_cast<LONG>(static_cast<DWORD>(resolution) * kOneDpi) : resolution;
}

// Without IP_NEED_INPUT the transform has more to give from what it already took, so
// ChooseTransform will prefer it to those that wait for input.
ETransformState StateAfter(Status status)
{
    return (status & IP_NEED_INPUT) ? eTransformState_Ready : eTransformState_OutputPending;
}

} // namespace

// One call of ipConvert.
struct CImagePipe::Request {
    const BYTE* in;
    DWORD inBytes;
    BYTE* out;
    DWORD outBytes;
    DWORD inUsed = 0;
    DWORD outUsed = 0;
    DWORD outThisPos = 0;
};

// What one call of a transform answered.
struct CImagePipe::Step {
    Status status = 0;
    DWORD inUsed = 0;
    DWORD inNextPos = 0;
    DWORD outUsed = 0;
    DWORD outThisPos = 0;
};

// Data flows through the transforms in the order of these calls. IsLast goes by the current length
// of the chain, so the chain must be complete before ipConvert runs.
void CImagePipe::AddTransform(std::unique_ptr<CTransform> transform)
{
    if (transform)
        m_chain.push_back(std::move(transform));
}

Status CImagePipe::ipSetDefaultInputTraits(const ImageTraits* traits)
{
    // StartTransform hands these traits over once, when the first transform leaves the New state;
    // a later change would not go through SetInputTraits.
    if (!traits || m_chain.empty() || m_chain.front()->m_eState != eTransformState_New)
        return IP_ERROR;

    ImageTraits& defaults = m_chain.front()->m_inTraits;
    defaults = *traits;
    defaults.lXResolution = ToFixedPoint(traits->lXResolution);
    defaults.lYResolution = ToFixedPoint(traits->lYResolution);
    return IP_DONE;
}

Status CImagePipe::ipGetImageTraits(ImageTraits* inTraits, ImageTraits* outTraits) const
{
    // A null result counts as success. The input side is copied first, so `inTraits` may have been
    // filled even when the output side then turns the answer into IP_ERROR.
    const auto copy = [](const CTransform& transform, const ImageTraits& traits, ImageTraits* result) {
        if (!result)
            return true;
        if (transform.m_eState <= eTransformState_Header)
            return false;
        *result = traits;
        return true;
    };

    if (m_chain.empty())
        return IP_ERROR;
    const CTransform& first = *m_chain.front();
    const CTransform& last = *m_chain.back();
    return copy(first, first.m_inTraits, inTraits) && copy(last, last.m_outTraits, outTraits) ? IP_DONE : IP_ERROR;
}

Status CImagePipe::ipGetHeaderTraits(ImageTraits* traits) const
{
    if (!traits || !m_headerTraits)
        return IP_ERROR;
    *traits = *m_headerTraits;
    return IP_DONE;
}

// The position asked for next lies beyond the bytes already staged: with m_dwInPos at 1000 and 24
// bytes held, it is 1024. The counts live in the Request, outside the try block, so they are
// reported after a failure too.
Status CImagePipe::ipConvert(DWORD inBytes, const BYTE* in, DWORD* inUsed, DWORD* inNextPos, DWORD outBytes, BYTE* out,
                             DWORD* outUsed, DWORD* outThisPos)
{
    if (!inUsed || !inNextPos || (out && (!outUsed || !outThisPos)) || m_chain.empty())
        return IP_ERROR;

    Request request{in, inBytes, out, outBytes};
    Status status = kCallAgain;
    try {
        status = Run(request);
    } catch (const std::bad_alloc&) {
        status = IP_ERROR;
    }

    *inUsed = request.inUsed;
    *inNextPos = m_dwInPos + m_input.Count();
    if (out) {
        *outUsed = request.outUsed;
        *outThisPos = request.outThisPos;
    }
    return status;
}

Status CImagePipe::Run(Request& request)
{
    // No transform runs while m_output holds bytes, because the last one writes from the start of
    // that buffer and would overwrite them.
    while (DeliverOutput(request)) {
        const std::optional<std::size_t> chosen = ChooseTransform();
        if (!chosen)
            return Finish(request);

        const std::size_t index = *chosen;
        // Being a reference, it shows the tests below the Header state that StartTransform has
        // just set.
        ETransformState& state = m_chain[index]->m_eState;
        if (state == eTransformState_New && !StartTransform(index))
            return IP_ERROR;
        if (state == eTransformState_Ready && HasInputEnded(index, request))
            state = eTransformState_Flush;

        const bool needsInput = state == eTransformState_Header || state == eTransformState_Ready;
        // Only the first transform draws on the caller. Too little input ends the call, with the
        // bytes so far kept in m_input; after a null `in` the transform gets whatever is held,
        // even if that is less than it wants.
        if (needsInput && index == 0 && request.in && !StageInput(request))
            return kCallAgain;
        if (const Status failure = RunTransform(index))
            return failure;
    }
    return kCallAgain;
}

// Returns whether the output buffer is now empty.
bool CImagePipe::DeliverOutput(Request& request)
{
    if (request.outUsed == 0)
        request.outThisPos = m_dwOutPos;
    if (m_output.IsEmpty())
        return true;
    // One call can report only one output position, so its bytes must be contiguous. If 100 bytes
    // from position 0 were delivered and the next lie at 300, the call ends here and the following
    // one reports 300.
    if (request.outThisPos + request.outUsed != m_dwOutPos)
        return false;

    DWORD count = m_output.Count();
    if (request.out) {
        count = std::min(count, request.outBytes - request.outUsed);
        std::copy_n(m_output.Data(), count, request.out + request.outUsed);
    }
    m_output.Consume(count);
    m_dwOutPos += count;
    request.outUsed += count;
    return m_output.IsEmpty();
}

// Returns whether the first transform now has as much input as it wants.
bool CImagePipe::StageInput(Request& request)
{
    const DWORD wanted = m_chain.front()->m_dwInRowBytes;
    // With a capacity of 4000, a start of 3900 and 216 bytes wanted, only 100 would fit, so the
    // bytes held move to the front first.
    m_input.MakeRoomFor(wanted);
    request.inUsed += m_input.Append(request.in + request.inUsed, request.inBytes - request.inUsed);
    return m_input.Count() >= wanted;
}

Status CImagePipe::Finish(Request& request)
{
    FreeTransferBuffers();
    // Whatever follows the end of the image counts as used, so the caller is not left with bytes
    // to offer again.
    request.inUsed = request.inBytes;
    m_chain.front()->m_inTraits.lNumRows = m_rowsIn;
    m_chain.back()->m_outTraits.lNumRows = m_rowsOut;
    return IP_DONE;
}

// Data is drained towards the end of the chain before more is let in. None when all transforms are done.
std::optional<std::size_t> CImagePipe::ChooseTransform() const
{
    // Bytes in A come before all else, since no other transform can pass data on until they are
    // taken.
    if (m_transferReader)
        return m_transferReader;
    for (std::size_t index = m_chain.size(); index-- > 0;) {
        if (m_chain[index]->m_eState == eTransformState_OutputPending)
            return index;
    }
    for (std::size_t index = 0; index < m_chain.size(); ++index) {
        if (m_chain[index]->m_eState != eTransformState_Done)
            return index;
    }
    return std::nullopt;
}

bool CImagePipe::StartTransform(std::size_t index)
{
    CTransform& transform = *m_chain[index];
    if (index > 0) {
        const CTransform& previous = *m_chain[index - 1];
        // The output traits of the previous transform are settled only when its header is done.
        if (previous.m_eState < eTransformState_Ready)
            return false;
        transform.m_inTraits = previous.m_outTraits;
    }

    if (transform.SetInputTraits(&transform.m_inTraits) != IP_DONE ||
        transform.SetParameters(transform.m_dwParams.data()) != IP_DONE ||
        transform.GetHeaderSize(&transform.m_dwInRowBytes) != IP_DONE)
        return false;

    if (index == 0) {
        // Asking for at least one byte makes StageInput hold back a header of size 0 until the
        // caller has supplied something.
        transform.m_dwInRowBytes = std::max<DWORD>(transform.m_dwInRowBytes, 1);
        m_input.Reallocate(transform.m_dwInRowBytes);
    } else if (transform.m_dwInRowBytes != 0) {
        return false; // only the first transform may have a header
    }
    transform.m_eState = eTransformState_Header;
    return true;
}

bool CImagePipe::HasInputEnded(std::size_t index, const Request& request) const
{
    // Bytes still staged are converted before the flush begins, even though the caller has no
    // more.
    if (index == 0)
        return !request.in && m_input.IsEmpty();
    return m_chain[index - 1]->m_eState == eTransformState_Done && !m_transferReader;
}

// Calls a transform once and moves its data on. Returns 0, or the status with which ipConvert fails.
Status CImagePipe::RunTransform(std::size_t index)
{
    const CTransform& transform = *m_chain[index];
    const ETransformState before = transform.m_eState;

    const Step step = CallTransform(index);
    if (step.status & IP_ERROR)
        return IP_ERROR;
    if (step.status & IP_INPUT_OVERRUN)
        return IP_INPUT_OVERRUN;

    const DWORD inPosBefore = m_dwInPos;
    // Input is released before output is forwarded: a middle transform reads from A, and
    // ForwardOutput fails while A is still taken.
    if (before != eTransformState_Flush)
        ReleaseInput(index, step);
    if (!ForwardOutput(index, step))
        return IP_ERROR;
    if (before != eTransformState_Header)
        EndConvert(index, step.status);
    else if ((step.status & IP_DONE) && !EndHeader(index, step.status))
        return IP_ERROR;

    // A transform that does nothing with the input it asked for would be offered the same bytes for ever.
    const bool askedForInput = before == eTransformState_Header || before == eTransformState_Ready;
    // A jump in the input position counts as progress, even if no byte was used.
    const bool idle = step.inUsed == 0 && step.outUsed == 0 && m_dwInPos == inPosBefore && transform.m_eState == before;
    return askedForInput && idle ? IP_ERROR : 0;
}

CImagePipe::Step CImagePipe::CallTransform(std::size_t index)
{
    CTransform& transform = *m_chain[index];
    const CPipeBuffer& input = index == 0 ? m_input : m_transferA;
    CPipeBuffer& output = IsLast(index) ? m_output : m_transferB;

    Step step;
    if (transform.m_eState == eTransformState_Header) {
        step.status = transform.ParseHeader(input.Count(), input.Data(), &step.inUsed, &step.inNextPos,
                                            &transform.m_inTraits, &transform.m_outTraits);
    } else {
        // The null pointer is how a transform learns that its input has ended.
        const BYTE* in = transform.m_eState == eTransformState_Flush ? nullptr : input.Data();
        step.status = transform.Convert(input.Count(), in, &step.inUsed, &step.inNextPos, output.Capacity(),
                                        output.Space(), &step.outUsed, &step.outThisPos);
    }
    return step;
}

void CImagePipe::ReleaseInput(std::size_t index, const Step& step)
{
    if (index > 0) {
        // The state is still the one from before the call, so an IP_DONE from ParseHeader does not
        // throw away the bytes that wait for Convert. Using any byte releases the whole of A.
        const bool finished = (step.status & IP_DONE) && m_chain[index]->m_eState != eTransformState_Header;
        if (step.inUsed > 0 || finished) {
            m_transferA.Clear();
            m_transferReader.reset();
        }
        return;
    }

    // From position 500, 40 bytes used and a next position of 540 is plain progress. Any other
    // next position means that the bytes still held are not the ones wanted.
    const bool skips = m_dwInPos + step.inUsed != step.inNextPos;
    if (skips || step.inUsed >= m_input.Count())
        m_input.Clear();
    else
        m_input.Consume(step.inUsed);
    m_dwInPos = step.inNextPos;
}

bool CImagePipe::ForwardOutput(std::size_t index, const Step& step)
{
    if (step.outUsed == 0)
        return true;

    if (IsLast(index)) {
        m_output.SetFilled(step.outUsed);
        m_dwOutPos = step.outThisPos;
        return true;
    }

    if (m_transferReader)
        return false;
    // Output for a transform that is already done is dropped. Otherwise the swap makes the bytes
    // readable in A and leaves the other buffer for the next writer.
    if (m_chain[index + 1]->m_eState != eTransformState_Done) {
        m_transferB.SetFilled(step.outUsed);
        std::swap(m_transferA, m_transferB);
        m_transferReader = index + 1;
    }
    return true;
}

bool CImagePipe::EndHeader(std::size_t index, Status status)
{
    CTransform& transform = *m_chain[index];
    if (transform.GetBufferSizes(&transform.m_dwInRowBytes, &transform.m_dwOutRowBytes) != IP_DONE)
        return false;

    // A and B change places, so both must suit the writer's output as well as the reader's input.
    // If one transform writes 5184 bytes and the next wants 6000, the second header enlarges both
    // to 6000.
    DWORD transferBytes = 0;
    if (index == 0) {
        // A copy, because Finish later overwrites lNumRows in the transform's own traits.
        m_headerTraits = transform.m_inTraits;
        m_input.Reallocate(std::max(transform.m_dwInRowBytes, kMinStagingBytes));
    } else {
        transferBytes = transform.m_dwInRowBytes;
    }

    if (IsLast(index))
        m_output.Reallocate(std::max(transform.m_dwOutRowBytes, kMinStagingBytes));
    else
        transferBytes = std::max(transferBytes, transform.m_dwOutRowBytes);

    // This can happen while bytes wait in A for this very transform; Reallocate carries them over.
    if (transferBytes > m_transferA.Capacity()) {
        m_transferA.Reallocate(transferBytes);
        m_transferB.Reallocate(transferBytes);
    }
    transform.m_eState = StateAfter(status);
    return true;
}

void CImagePipe::EndConvert(std::size_t index, Status status)
{
    if (index == 0 && (status & IP_ROWS_IN))
        ++m_rowsIn;
    if (IsLast(index) && (status & IP_ROWS_OUT))
        ++m_rowsOut;
    if (!IsLast(index) && (status & IP_IMAGE_END))
        m_chain[index + 1]->NotifyImageEnd();

    // Flush lasts until IP_DONE. Were it replaced by OutputPending, the next Convert would get a
    // non-null input pointer again.
    ETransformState& state = m_chain[index]->m_eState;
    if (status & IP_DONE)
        state = eTransformState_Done;
    else if (state != eTransformState_Flush)
        state = StateAfter(status);
}

// Assigning empty buffers gives the memory back, which Clear would not do.
void CImagePipe::FreeTransferBuffers()
{
    m_transferA = {};
    m_transferB = {};
}

} // namespace XVImagePipeline
