#pragma once

// A file download plug-in for the social tests: it answers each started download from a
// file the test serves under the address, a scripted number of frames later, by copying
// it into the requested folder under a name made from the address (no extension), then
// calls the completion. Unserved addresses end failed with no file.
#include "game/app/api/DownloadFile.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game::test {

class CServedDownload : public api::IDownloadFile {
public:
    // The downloads end on this Update after their start (1 = the next one).
    explicit CServedDownload(int framesToAnswer = 3) : m_framesToAnswer(framesToAnswer) {}

    void Update() override;
    std::shared_ptr<Status> StartDownload(const std::string& url, const zj::fs::CPath& folder,
                                          const std::string& text, Callback callback) override;

    // The downloaded file's name for the address: a hex hash of it.
    static std::u16string FileNameFor(const std::string& url);

    // Address -> the file whose bytes are served.
    std::map<std::string, std::string> served;
    // The started addresses, in order.
    std::vector<std::string> started;

private:
    class CStatus;
    struct CPending {
        std::shared_ptr<CStatus> status;
        Callback callback;
        int framesLeft;
    };
    // Copies the served file into place; false when there is none.
    bool Deliver(CStatus& status);

    int m_framesToAnswer;
    std::vector<CPending> m_pending;
};

} // namespace game::test
