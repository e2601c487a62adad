#include "testing/sandbox/SandboxLibrary.h"

#include <system_error>

#include "platform/archive/ZipArchive.h"
#include "platform/foundation/Value.h"
#include "testing/HttpStandInServer.h"
#include "testing/sandbox/SandboxBusiness.h"
#include "testing/sandbox/SandboxPage.h"

using platform::Value;

namespace testing {

namespace {

using Reply = HttpStandInServer::Reply;
using Request = HttpStandInServer::Request;

constexpr const char* kPicturePath = "/sandbox/picture.png";

std::string page(const std::string& title, const std::string& body) {
    return sandboxPageHead(title) + "</head><body><h1>" + title + "</h1>" + body + "</body></html>";
}

Value node(const std::string& id, const std::string& title, const std::string& order,
           const std::string& date = "", const std::string& address = "") {
    Value v = Value::dictionary({{"param1", id}, {"param3", title}, {"param5", order}});
    if (!date.empty()) v.set("param7", date);
    if (!address.empty()) v.set("param8", address);
    return v;
}

Value withChildren(Value parent, std::initializer_list<Value> children) {
    Value list = Value::array();
    for (const auto& c : children) list.append(c);
    parent.set("list1", list);
    return parent;
}

Value order(const std::string& id, const std::string& date, double amount, int quantity,
            const std::string& status, std::int64_t timestamp) {
    return Value::dictionary({{"orderId", id},
                              {"orderCode", "PL2026" + id},
                              {"orderDate", date},
                              {"status", "1"},
                              {"statusDesc", status},
                              {"totalAmount", amount},
                              {"totalQty", quantity},
                              {"username", "demo"},
                              {"vipLevel", 2},
                              {"timestamp", std::to_string(timestamp)}});
}

}  // namespace

Value libraryTree(HttpStandInServer& http, const std::string& ftpBase) {
    Value sections = withChildren(
        node("2100", "营销方案", "1"),
        {withChildren(node("2110", "门店营销", "1"),
                      {node("2111", "开业活动方案", "1", "2026/11/20 09:00:00",
                            http.url("/library/opening.html")),
                       withChildren(node("2112", "会员日案例", "2"),
                                    {node("2113", "周三会员日", "1", "2026/12/02 10:00:00",
                                          http.url("/library/member-day.html"))})}),
         node("2120", "线上推广", "2")});
    Value cases = withChildren(node("2200", "经典案例", "2"),
                               {node("2201", "港口物流合作案例", "1", "2026/12/05 14:30:00",
                                     ftpBase + "\\library\\case2201.zip"),
                                node("2202", "冷链配送案例", "2", "2026/12/08 09:15:00",
                                     http.url("/library/cold-chain.html"))});
    Value summary = node("2300", "年度总结", "3", "", http.url("/library/summary.html"));
    return withChildren(Value::dictionary({{"param1", Value()}, {"param3", "营销文库"}}),
                        {sections, cases, summary});
}

Value projectList(HttpStandInServer& http) {
    auto project = [&](int id, const std::string& name, int order, const char* where,
                       const char* kind, const char* volume, const char* price,
                       const char* opening) {
        return Value::dictionary({{"param1", std::to_string(id)},
                                  {"param3", name},
                                  {"param7", std::to_string(order)},
                                  {"param11", where},
                                  {"param12", kind},
                                  {"param13", volume},
                                  {"param14", price},
                                  {"param15", opening},
                                  {"param16", http.url(kPicturePath)}});
    };
    return Value::dictionary(
        {{"list1",
          Value::array(
              {project(BusinessSamples::kProjectID, BusinessSamples::kProjectTitle, 3, "上海临港",
                       "物流园区", "800 亩", "12000 元/㎡", "2027 年 3 月"),
               project(32, "滨江商务中心", 2, "上海浦东", "写字楼", "12 万㎡", "58000 元/㎡",
                       "2027 年 6 月"),
               project(33, "城北冷链仓储", 1, "上海宝山", "仓储", "3 万㎡", "面议", "已开盘")})}});
}

Reply orderListPage(const Request& r) {
    Value list = Value::array();
    if (r.queryValue("page").value_or("") == "1") {
        list.append(order("1003", "2026-12-10", 1280.5, 4, "待发货", 1796300000000));
        list.append(order("1002", "2026-12-06", 0.8, 1, "已完成", 1796200000000));
        list.append(order("1001", "2026-11-28", 356, 2, "已完成", 1796100000000));
    }
    Value reply = Value::dictionary({{"code", "200"}});
    reply.set("content", Value::dictionary({{"orderList", list}}));
    return Reply::json(reply.toJSON());
}

bool addLibrarySamples(HttpStandInServer& http, const std::filesystem::path& ftpFolder) {
    for (const auto& [path, title, body] :
         {std::tuple{"/library/opening.html", "开业活动方案", "<p>开业首周会员双倍积分。</p>"},
          std::tuple{"/library/member-day.html", "周三会员日", "<p>每周三会员专享折扣。</p>"},
          std::tuple{"/library/cold-chain.html", "冷链配送案例", "<p>全程温控，次日达。</p>"},
          std::tuple{"/library/summary.html", "年度总结", "<p>全年新增会员 3200 名。</p>"}})
        http.route("GET", path, Reply::text(page(title, body), 200, "text/html; charset=utf-8"));

    const std::string html = page("港口物流合作案例", "<p>与港口集团共建区域分拨中心。</p>");
    std::error_code error;
    std::filesystem::create_directories(ftpFolder / "library", error);
    return platform::ZipArchive::create(
        (ftpFolder / "library" / "case2201.zip").string(),
        {platform::ZipArchive::Entry::fromBytes("case2201.html",
                                                platform::Bytes(html.begin(), html.end()))});
}

}  // namespace testing
