/*
 * SetUp turns the test parameter into a database address, and StartServer opens a store there and
 * serves it over loopback. Requests go through a new client each, and Read merges HTTP status and
 * body into one JSON object. A test may call StopServer and then StartServer to restart on the
 * same data, because db_ and what it points to outlive both.
 */
#pragma once
// The account server on one storage backend, started by the test: SQLite in a temporary folder,
// or PostgreSQL in a throwaway cluster of its own.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "AccountServer.h"
#include "AccountStore.h"
#include "Engine/Core/Log.h"
#include "Support/TestPostgres.h"
#include "Support/TestSupport.h"

namespace rhtest {

class AccountBackendTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Error);
        if (GetParam() == "postgresql") {
            pg_ = std::make_unique<TestPostgres>();
            // The skip returns from this SetUp alone, with server_ still null. A derived SetUp has
            // to check IsSkipped() before it uses the server.
            if (!pg_->ready()) GTEST_SKIP() << "PostgreSQL cannot start on this machine: " << pg_->why();
            db_ = pg_->conninfo();
        } else {
            db_ = temp_.file("accounts.db");
        }
        StartServer();
    }
    void TearDown() override { StopServer(); }

    void StartServer(AccountTools::AccountServer::Options o = {}) {
        o.logRequests = false;
        store_ = AccountTools::OpenAccountStore(db_, 8);
        server_ = std::make_unique<AccountTools::AccountServer>(store_, std::move(o));
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
    }
    void StopServer() {
        // TearDown also runs after a skip, when there is no server. Otherwise the server stops
        // before the fixture lets go of its store.
        if (server_) server_->Stop();
        server_.reset();
        store_.reset();
    }
    std::unique_ptr<httplib::Client> Client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        c->set_read_timeout(10, 0);
        return c;
    }
    // An answer's JSON, with its HTTP status in "status".
    nlohmann::json Post(const std::string& path, const httplib::Params& form) const {
        auto r = Client()->Post(path.c_str(), form);
        return Read(r);
    }
    nlohmann::json Get(const std::string& path) const { return Read(Client()->Get(path.c_str())); }
    static nlohmann::json Read(const httplib::Result& r) {
        // No answer at all reads as status 0, which no HTTP reply has.
        if (!r) return {{"status", 0}};
        auto j = nlohmann::json::parse(r->body, nullptr, false);
        // A body that does not parse becomes an empty object, so a plain-text 404 gives {"status":
        // 404} instead of an exception.
        if (j.is_discarded()) j = nlohmann::json::object();
        j["status"] = r->status;
        return j;
    }
    static std::string Code(const nlohmann::json& j) {
        return j.contains("head") ? j["head"].value("code", "") : "";
    }
    std::string SignIn(const std::string& imei) const {
        auto j = Post("/", {{"imei", imei}, {"user_name", "p"}});
        // ASSERT needs a void function, so a failed sign-in is recorded here and the test goes on,
        // with an empty id if the answer has no data.
        EXPECT_EQ(Code(j), "200") << j.dump();
        return j.contains("data") ? j["data"].value("user_id", "") : "";
    }
    nlohmann::json Msg(const std::string& user) const {
        return Get("/user/msg?user_id=" + user + "&aim_user_id=" + user);
    }
    nlohmann::json Update(const std::string& user, const std::string& perData) const {
        return Post("/userupdate", {{"user_id", user}, {"per_data", perData}});
    }

    // Members are destroyed in reverse order, so the folder and the cluster outlast the store and
    // server declared below them.
    TempDir temp_;
    std::unique_ptr<TestPostgres> pg_;
    std::string db_;
    std::shared_ptr<AccountTools::AccountStore> store_;
    std::unique_ptr<AccountTools::AccountServer> server_;
};

inline std::string BackendName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

}  // namespace rhtest
