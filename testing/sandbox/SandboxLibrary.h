#pragma once
// The sandbox's samples for the marketing library, the business project list and the orders:
// the library's category tree (category type 2: a tab of sections, a tab of cases, a summary
// package on the FTP server and a summary web page), the list of business projects (category
// type 3 asked without a project id) and the sample member's orders on the order service
// (dataType getOrderList of /Pad/data.aspx, a page shared with the customer messages and
// routed in SandboxService). The information home's picture wall leads to the three screens
// (its root modules 2, 4 and 41).

#include <filesystem>
#include <string>

#include "testing/HttpStandInServer.h"

namespace platform {
class Value;
}

namespace testing {

// The content of the library's category reply; its pages are on the stand-in server and the
// FTP server (ftpBase: "ftp://127.0.0.1:<port>").
platform::Value libraryTree(HttpStandInServer& http, const std::string& ftpBase);
// The content of the business project list's reply.
platform::Value projectList(HttpStandInServer& http);
// The order service's answer to getOrderList: the sample member's three orders on page 1, none
// on later pages.
HttpStandInServer::Reply orderListPage(const HttpStandInServer::Request& request);
// Routes the library's web pages and writes the library's package. False when
// the package could not be written.
bool addLibrarySamples(HttpStandInServer& http, const std::filesystem::path& ftpFolder);

}  // namespace testing
