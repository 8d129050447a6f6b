#pragma once

#include "rig/scanner/Channel.h"
#include "rig/scanner/Resources.h"

namespace Rig {

// Serves one client, request after request, on the calling thread.
class CConversation {
public:
    CConversation(DeviceState& device, CChannel& channel, bool usb);

    // Returns when the connection has ended, or is to be dropped.
    void Run();

private:
    struct Turn {
        ScannerRequest request;
        std::shared_ptr<ScannerExchange> logEntry;
        std::optional<Breakage> breakage;
        std::optional<Answer> answer; // none from a silent device
    };

    Turn Receive();
    bool StrikesSilentJob(const ScannerRequest& request);
    Answer AwaitAnswer(const ScannerRequest& request, std::unique_lock<std::mutex>& lock);
    void Reply(Turn turn);
    void Send(const ScannerResponse& response);
    void SendPage(const Answer& answer, bool lastOnConnection);
    std::string PageHead(const ScannerResponse& response, Fault fault, std::size_t size) const;
    void SendRest(const Upload& upload, std::string_view rest);
    void SendRestOnce(const Upload& upload, std::string_view rest);
    void SendLeftOver();
    void CompleteUpload(const Upload& upload);
    void SendBodyPart(std::string_view bytes);
    void SendBrokenFraming();
    void StrikePage(const Upload& upload, Fault fault);
    void Stall(const Upload& upload);
    [[noreturn]] void Babble(const Answer& answer);
    [[noreturn]] void FallSilent(const Upload& upload, std::string_view head, std::string_view body);
    void BreakNewJob(const ScannerResponse& response);
    void ListenForCancel();
    bool HasInput();

    DeviceState& m_device;
    CChannel& m_channel;
    const bool m_chunked;
    const bool m_pageOutlivesHandle;
    std::string m_input;
    std::optional<Turn> m_nextTurn;      // carried out while a page was being sent, and answered after it
    std::optional<unsigned> m_uploading; // the job that is lost if the connection ends now
    bool m_uploadCompleted = false;      // the job has learnt that its page has been sent, which it keeps
    bool m_silent = false;               // a request has been read that is never to be answered
    std::size_t m_sent = 0;              // of the page, before the part that is on its way
    // How the page at hand is framed.
    bool m_pageInChunks;
    bool m_completesPage = true; // the job learns that the page has been sent
    std::string_view m_chunkSizePrefix;
};

} // namespace Rig
