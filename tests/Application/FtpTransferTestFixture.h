#pragma once
// What the FTP transfer tests share: a stand-in FTP server on loopback serving one temporary
// folder and a second folder for the local files, items that upload to the server under its
// account, a delegate that records every report of a transfer, reading a file back, and
// turning the run loop until something holds.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestEnvironment.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPAccount.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransfer.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "platform/foundation/RunLoop.h"
#include "testing/FtpStandInServer.h"
#include "testing/TemporaryFolder.h"

namespace ftp_test {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline bool runUntil(const std::function<bool()>& condition) {
    return platform::RunLoop::main().runUntil(condition, 20);
}

struct Report {
    training::TzFTPTransfer* transfer;
    training::TzFTPTransferItem* item;
    std::int32_t state;  // -2 for a progress report
    std::optional<int> errorCode;
    std::uint64_t finishedSize;
    std::uint64_t fileSize;
    bool onMainThread;
};

// Every report a transfer gives its delegate, in order, with the item's figures at that time.
class Recorder : public training::TzFTPTransferDelegate {
  public:
    void tzFTPTransfer(training::TzFTPTransfer& transfer, training::TzFTPTransferItem& item,
                       const std::optional<training::TzFTPError>& error) override {
        if (error) {
            EXPECT_EQ(error->domain, "TzFTPHelperErrorForiOS");
        }
        reports.push_back({&transfer, &item, item.transferState(),
                           error ? std::optional<int>(error->code) : std::nullopt,
                           item.finishedSize(), item.fileSize(),
                           platform::RunLoop::isMainThread()});
    }
    void tzFTPTransfer(training::TzFTPTransfer& transfer,
                       training::TzFTPTransferItem& item) override {
        reports.push_back({&transfer, &item, -2, std::nullopt, item.finishedSize(), item.fileSize(),
                           platform::RunLoop::isMainThread()});
    }

    std::vector<std::int32_t> states() const {
        std::vector<std::int32_t> out;
        for (auto& r : reports) {
            if (r.state != -2) out.push_back(r.state);
        }
        return out;
    }
    bool has(std::int32_t state) const {
        for (auto& r : reports) {
            if (r.state == state) return true;
        }
        return false;
    }
    bool ended() const {
        return has(training::TzFTPTransferStateFinished) ||
               has(training::TzFTPTransferStateFailed) || has(training::TzFTPTransferStateStopped);
    }
    std::size_t progressCount() const {
        std::size_t n = 0;
        for (auto& r : reports) n += r.state == -2;
        return n;
    }
    // The last report of any kind.
    const Report& last() const { return reports.back(); }
    // The last report of a state (an empty one when there was none).
    const Report& lastState() const {
        for (auto it = reports.rbegin(); it != reports.rend(); ++it) {
            if (it->state != -2) return *it;
        }
        static Report none{};
        return none;
    }

    std::vector<Report> reports;
};

}  // namespace ftp_test

class FtpTransferTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(server.isRunning());
    }

    // An upload of local/localName to remotePath on the stand-in, signed in with its account.
    std::shared_ptr<training::TzFTPTransferItem> uploadItem(const std::string& localName,
                                                            const std::string& remotePath) {
        auto it = std::make_shared<training::TzFTPTransferItem>();
        it->setSrcURL(training::TzFTPTransferItem::fileURLWithPath(local / localName));
        it->setDestURL("ftp://127.0.0.1:" + std::to_string(server.port()) + remotePath);
        auto account = std::make_shared<training::TzFTPAccount>();
        account->userName = testing::FtpStandInServer::kUser;
        account->password = testing::FtpStandInServer::kPassword;
        it->setAccount(account);
        return it;
    }

    // The transfer of `it` made by the module, of the kind expected, reporting to `delegate`.
    template <class Transfer>
    static std::shared_ptr<Transfer> transferFor(
        const std::shared_ptr<training::TzFTPTransferItem>& it,
        const std::shared_ptr<training::TzFTPTransferDelegate>& delegate) {
        auto transfer =
            std::dynamic_pointer_cast<Transfer>(training::TzFTPTransfer::transferWithItem(it));
        EXPECT_TRUE(transfer);
        transfer->setTransferItem(it);
        transfer->setDelegate(delegate);
        return transfer;
    }

    testing_support::TemporaryFolder served;
    testing_support::TemporaryFolder local;
    testing::FtpStandInServer server{served.path()};
};
