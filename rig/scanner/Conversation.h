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
    void SendRest(const Upload& upload, std::string_view rest);
    void SendBodyPart(std::string_view bytes);
    void SendBrokenFraming();
    void StrikePage(const Upload& upload, Fault fault);
    void Stall(const Upload& upload);
    [[noreturn]] void Babble(const Answer& answer);
    void ListenForCancel();
    bool HasInput();

    DeviceState& m_device;
    CChannel& m_channel;
    const bool m_chunked;
    std::string m_input;
    std::optional<Turn> m_nextTurn;      // carried out while a page was being sent, and answered after it
    std::optional<unsigned> m_uploading; // the job that is lost if the connection ends now
};

} // namespace Rig
