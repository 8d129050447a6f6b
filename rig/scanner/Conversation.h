#pragma once

#include "rig/scanner/Channel.h"
#include "rig/scanner/Resources.h"

namespace Rig {

// Serves one client, request after request, on the calling thread.
class CConversation {
public:
    CConversation(DeviceState& device, CChannel& channel);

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
    Answer AwaitAnswer(const ScannerRequest& request, std::unique_lock<std::mutex>& lock);
    void Reply(Turn turn);
    void Send(const ScannerResponse& response);
    void SendPage(const Answer& answer);
    std::string PageHead(const ScannerResponse& response, Fault fault, std::size_t size) const;
    void SendRest(const Upload& upload, std::string_view rest);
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
    std::string m_input;
    std::optional<Turn> m_nextTurn;      // carried out while a page was being sent, and answered after it
    std::optional<unsigned> m_uploading; // the job that is lost if the connection ends now
    // How the page at hand is framed.
    bool m_pageInChunks = false;
    bool m_completesPage = true; // the job learns that the page has been sent
    std::string_view m_chunkSizePrefix;
};

} // namespace Rig
