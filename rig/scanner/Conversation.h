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
    Answer AwaitAnswer(const ScannerRequest& request, std::unique_lock<std::mutex>& lock);
    void Reply(Turn turn);
    void Send(const ScannerResponse& response);
    void SendPage(const Answer& answer);
    void SendRest(const Upload& upload, std::string_view rest);
    void SendRestOnce(const Upload& upload, std::string_view rest);
    void SendLeftOver();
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
    const bool m_pageOutlivesHandle;
    std::string m_input;
    std::optional<Turn> m_nextTurn;      // carried out while a page was being sent, and answered after it
    std::optional<unsigned> m_uploading; // the job that is lost if the connection ends now
    std::size_t m_sent = 0;              // of the page, before the part that is on its way
};

} // namespace Rig
