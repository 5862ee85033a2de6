// The same suite runs against SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <thread>

#include "TestStores.h"
#include "server/net/Listener.h"
#include "server/net/LoopThread.h"
#include "server/http/Crypto.h"
#include "server/store/PostgresLoopReader.h"
#include "server/store/PostgresStore.h"

namespace {

using server::RankingKind;
using server::UserRow;
using test::StoreKind;

UserRow Row(const std::string& id, int level, int rating = 1500, int soloPoint = 0, int total = 0,
            const std::string& ratingTerm = "2026-12", const std::string& soloTerm = "2026-12-21") {
  UserRow r;
  r.id = id;
  r.client = "client-" + id;
  r.tokenHash = "hash-" + id;
  r.nickname = "name " + id;
  r.iconId = "Icon";
  r.level = level;
  r.rating = rating;
  r.ratingTerm = ratingTerm;
  r.soloTerm = soloTerm;
  r.soloPoint = soloPoint;
  r.pointInTotal = total;
  r.record = nlohmann::json{{"id", id}}.dump();
  r.createdAt = r.updatedAt = 1000;
  return r;
}

std::vector<std::string> Ids(const std::vector<server::RankingRow>& rows) {
  std::vector<std::string> ids;
  for (const auto& r : rows) ids.push_back(r.id);
  return ids;
}

class StoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    std::string reason;
    store_ = test::MakeStore(GetParam(), reason);
    if (!store_) GTEST_SKIP() << reason;
  }
  std::shared_ptr<server::Store> store_;
};

TEST_P(StoreTest, KeepsWholeRecordsAndRefusesTakenIds) {
  UserRow row = Row("a", 3);
  row.record = R"({"id":"a","nickname":"x"})";
  ASSERT_TRUE(store_->Insert("stg", row));
  EXPECT_FALSE(store_->Insert("stg", Row("a", 9)));

  auto found = store_->Find("stg", "a");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->record, row.record);
  EXPECT_EQ(found->level, 3);
  EXPECT_EQ(found->client, "client-a");
  EXPECT_EQ(found->tokenHash, "hash-a");
  EXPECT_EQ(found->revision, 0);
  EXPECT_FALSE(store_->Find("stg", "b"));
}

TEST_P(StoreTest, EnvironmentsKeepSeparateData) {
  ASSERT_TRUE(store_->Insert("stg", Row("a", 3)));
  EXPECT_FALSE(store_->Find("prod", "a"));
  ASSERT_TRUE(store_->Insert("prod", Row("a", 5)));
  EXPECT_EQ(store_->Find("stg", "a")->level, 3);
  EXPECT_EQ(store_->Find("prod", "a")->level, 5);
  EXPECT_EQ(store_->Top("prod", RankingKind::Level, "", 10).size(), 1u);
}

TEST_P(StoreTest, UpdateNeedsTheRevisionItWasReadAt) {
  ASSERT_TRUE(store_->Insert("stg", Row("a", 3)));
  auto read = *store_->Find("stg", "a");
  UserRow changed = read;
  changed.level = 4;
  changed.record = R"({"v":1})";
  ASSERT_TRUE(store_->Update("stg", changed, read.revision));
  // A second writer that read the same revision loses and must read again.
  changed.level = 99;
  EXPECT_FALSE(store_->Update("stg", changed, read.revision));
  auto now = *store_->Find("stg", "a");
  EXPECT_EQ(now.level, 4);
  EXPECT_EQ(now.revision, read.revision + 1);
  EXPECT_EQ(now.record, R"({"v":1})");
  EXPECT_FALSE(store_->Update("stg", Row("missing", 1), 0));
}

TEST_P(StoreTest, TextThatLooksLikeSqlIsStoredAsText) {
  for (const std::string id : {"x'); DROP TABLE users;--", "\" OR 1=1 --", "a%_\\"}) {
    UserRow row = Row(id, 2);
    row.nickname = "Robert'); DROP TABLE users;--";
    ASSERT_TRUE(store_->Insert("stg", row)) << id;
    auto found = store_->Find("stg", id);
    ASSERT_TRUE(found) << id;
    EXPECT_EQ(found->nickname, row.nickname);
  }
  EXPECT_FALSE(store_->Find("stg", "' OR '1'='1"));
  EXPECT_FALSE(store_->Find("stg", "a%"));
  EXPECT_EQ(store_->Top("stg", RankingKind::Level, "", 10).size(), 3u);
}

TEST_P(StoreTest, RankingsSortBestFirstWithTiesById) {
  store_->InsertMany("stg", {Row("c", 5, 1600, 10, 50), Row("a", 5, 1400, 30, 50), Row("b", 7, 1600, 0, 0),
                             Row("d", 1, 1700, 10, 20, "2026-11", "2026-12-14")});
  EXPECT_EQ(Ids(store_->Top("stg", RankingKind::Level, "", 10)), (std::vector<std::string>{"b", "a", "c", "d"}));
  EXPECT_EQ(Ids(store_->Top("stg", RankingKind::Level, "", 2)), (std::vector<std::string>{"b", "a"}));
  // Only the players of the asked month.
  EXPECT_EQ(Ids(store_->Top("stg", RankingKind::Rating, "2026-12", 10)), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(Ids(store_->Top("stg", RankingKind::Rating, "2026-11", 10)), (std::vector<std::string>{"d"}));
  // Only players with points in the asked week.
  EXPECT_EQ(Ids(store_->Top("stg", RankingKind::SoloWeekly, "2026-12-21", 10)),
            (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(Ids(store_->Top("stg", RankingKind::SoloTotal, "", 10)), (std::vector<std::string>{"a", "c", "d"}));
  auto top = store_->Top("stg", RankingKind::SoloWeekly, "2026-12-21", 1);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].nickname, "name a");
  EXPECT_EQ(top[0].iconId, "Icon");
  EXPECT_EQ(top[0].soloPoint, 30);
  EXPECT_EQ(top[0].pointInTotal, 50);
  EXPECT_EQ(top[0].rating, 1400);
  EXPECT_EQ(top[0].level, 5);
}

TEST_P(StoreTest, ManyRowsInOneTransaction) {
  std::vector<UserRow> rows;
  for (int i = 0; i < 500; ++i) rows.push_back(Row("p" + std::to_string(1000 + i), i % 37 + 1));
  store_->InsertMany("stg", rows);
  auto top = store_->Top("stg", RankingKind::Level, "", 200);
  ASSERT_EQ(top.size(), 200u);
  EXPECT_EQ(top.front().level, 37);
  for (std::size_t i = 1; i < top.size(); ++i) {
    ASSERT_TRUE(top[i - 1].level > top[i].level || (top[i - 1].level == top[i].level && top[i - 1].id < top[i].id));
  }
}

// Checks asked on a server's loop thread are answered on that thread, each
// with its own record's revision, however many are out at once (more than
// a connection sends side by side, so some share a query) and whatever the
// ids hold.
TEST_P(StoreTest, RevisionChecksOnALoopThreadAreAnsweredThereEachWithItsOwnRecord) {
  const std::string odd = "q\"{,}\\ x";
  for (const std::string& id : {std::string("a"), std::string("b"), odd}) {
    ASSERT_TRUE(store_->Insert("stg", Row(id, 1)));
  }
  ASSERT_TRUE(store_->Insert("prod", Row("c", 1)));
  auto read = *store_->Find("stg", "b");
  ASSERT_TRUE(store_->Update("stg", read, read.revision));
  struct Ask {
    std::string env, id;
    std::optional<std::int64_t> revision;
  };
  const std::vector<Ask> kinds = {{"stg", "a", 0},          {"stg", "b", 1},  {"stg", odd, 0},
                                  {"stg", "missing", {}},   {"prod", "c", 0}, {"prod", "a", {}}};
  std::vector<Ask> asks;
  for (int i = 0; i < 90; ++i) asks.push_back(kinds[static_cast<std::size_t>(i * 7 % 6)]);

  server::asio::io_context loop;
  auto work = server::asio::make_work_guard(loop);
  std::vector<std::optional<std::int64_t>> answers(asks.size());
  std::size_t answered = 0, elsewhere = 0;
  std::vector<std::string> errors;
  std::thread::id loopThread;
  server::asio::post(loop, [&] {
    loopThread = std::this_thread::get_id();
    for (std::size_t i = 0; i < asks.size(); ++i) {
      auto answer = [&, i](std::optional<std::int64_t> revision, std::exception_ptr error) {
        if (std::this_thread::get_id() != loopThread) ++elsewhere;
        if (error) errors.push_back("an error");
        answers[i] = revision;
        if (++answered == asks.size()) loop.stop();
      };
      store_->RevisionAsync(asks[i].env, asks[i].id, answer);
    }
  });
  std::thread running([&] { server::RunIoContext(loop); });
  running.join();
  EXPECT_EQ(answered, asks.size());
  EXPECT_EQ(elsewhere, 0u);
  EXPECT_TRUE(errors.empty());
  for (std::size_t i = 0; i < asks.size(); ++i) {
    EXPECT_EQ(answers[i], asks[i].revision) << asks[i].env << " " << asks[i].id;
  }
}

// An answer may hold the last owner of the store (a reply that keeps the
// whole service alive), so the store can be destroyed on the thread that
// answers. That thread must neither wait for itself (which aborted the
// process) nor drop the answers still queued behind it.
TEST_P(StoreTest, AnAnswerMayReleaseTheLastOwnerOfTheStore) {
  struct Shared {
    std::shared_ptr<server::Store> owner;
    std::promise<void> released;
    std::shared_future<void> gate{released.get_future().share()};
    std::thread::id testThread = std::this_thread::get_id();
    std::mutex mutex;
    int answers = 0;
    std::promise<void> allAnswered;
  };
  constexpr int kAsks = 20;
  // Counts each answer. One on a thread of the store first waits until the
  // test has let go of the store; the first of them then drops it.
  auto answered = [](const std::shared_ptr<Shared>& shared) {
    if (std::this_thread::get_id() != shared->testThread) {
      shared->gate.wait();
      std::shared_ptr<server::Store> last;
      {
        std::lock_guard lock(shared->mutex);
        last = std::move(shared->owner);
      }
      last.reset();  // the store goes here, on the answering thread
    }
    std::lock_guard lock(shared->mutex);
    if (++shared->answers == kAsks) shared->allAnswered.set_value();
  };
  using Ask = std::function<void(server::Store&, std::shared_ptr<Shared>)>;
  const std::vector<std::pair<std::string, Ask>> asks = {
      {"revision check",
       [&](server::Store& store, std::shared_ptr<Shared> shared) {
         store.RevisionAsync("stg", "a", [shared, answered](std::optional<std::int64_t>, std::exception_ptr) {
           answered(shared);
         });
       }},
      {"update",
       [&](server::Store& store, std::shared_ptr<Shared> shared) {
         store.UpdateAsync("stg", Row("a", 4), 0, [shared, answered](bool, std::exception_ptr) { answered(shared); });
       }},
  };
  for (const auto& [name, ask] : asks) {
    SCOPED_TRACE(name);
    std::string reason;
    auto store = test::MakeStore(GetParam(), reason);
    ASSERT_TRUE(store) << reason;
    ASSERT_TRUE(store->Insert("stg", Row("a", 3)));
    auto shared = std::make_shared<Shared>();
    auto done = shared->allAnswered.get_future();
    for (int i = 0; i < kAsks; ++i) ask(*store, shared);
    // From here on only the answers own the store.
    shared->owner = std::move(store);
    shared->released.set_value();
    done.wait();  // every answer came, none was lost with the store
  }
}

// A database that cannot be reached, or that has no records table for the
// reader, fails each check on the loop, after the call that asked it, and
// the loop serves on.
TEST(PostgresLoopReader, ADatabaseItCannotUseFailsEachCheckOnTheLoop) {
  server::asio::io_context elsewhere;
  // A server that hangs up on everyone, on a thread of its own.
  server::tcp::acceptor hangUp(elsewhere, server::tcp::endpoint(server::asio::ip::make_address("127.0.0.1"), 0));
  std::function<void()> refuse = [&] {
    hangUp.async_accept([&](boost::system::error_code ec, server::tcp::socket) {
      if (!ec) refuse();
    });
  };
  refuse();
  std::thread hangingUp([&] { elsewhere.run(); });
  std::vector<std::pair<std::string, std::string>> cases = {
      {"postgresql://nobody@127.0.0.1:" + std::to_string(hangUp.local_endpoint().port()) + "/none?connect_timeout=5",
       "public"}};
  if (!test::PostgresUrl().empty()) cases.emplace_back(test::PostgresUrl(), "t_" + server::crypto::RandomHex(8));
  for (const auto& c : cases) {
    const std::string& url = c.first;
    const std::string& schema = c.second;
    SCOPED_TRACE(schema);
    server::asio::io_context loop;
    int failed = 0, inline_ = 0;
    bool asking = false;
    std::thread::id loopThread;
    std::thread running([&] {
      server::LoopThread marks(loop);
      loopThread = std::this_thread::get_id();
      server::PostgresLoopReader reader(loop, url, schema);
      server::asio::post(loop, [&] {
        for (int i = 0; i < 3; ++i) {
          asking = true;
          reader.Check("stg", "a", [&](std::optional<std::int64_t> revision, std::exception_ptr error) {
            if (asking) ++inline_;
            if (error && !revision && std::this_thread::get_id() == loopThread) ++failed;
            if (failed == 3) loop.stop();
          });
          asking = false;
        }
      });
      loop.run();
    });
    running.join();
    EXPECT_EQ(failed, 3);
    EXPECT_EQ(inline_, 0);
  }
  elsewhere.stop();
  hangingUp.join();
}

// A loop's connection that the database drops fails the checks that were on
// it, as failures, and the next checks go out on a new one.
TEST(PostgresLoopReader, ADroppedConnectionFailsWhatWasOnItAndTheNextChecksGetANewOne) {
  std::string url = test::PostgresUrl();
  if (url.empty()) GTEST_SKIP() << "BF_TEST_POSTGRES_URL is not set";
  // A name of this test's own, so that only its connections are dropped.
  const std::string name = "bf_drop_" + server::crypto::RandomHex(6);
  const std::string schema = "t_" + server::crypto::RandomHex(8);
  auto store = std::make_unique<server::PostgresStore>(url + "?application_name=" + name, schema, 2);
  ASSERT_TRUE(store->Insert("stg", Row("a", 1)));

  server::asio::io_context loop;
  auto work = server::asio::make_work_guard(loop);
  std::thread running([&] { server::RunIoContext(loop); });
  // One check on the loop, waited for here.
  auto check = [&] {
    std::promise<std::pair<std::optional<std::int64_t>, bool>> answer;
    server::asio::post(loop, [&] {
      store->RevisionAsync("stg", "a", [&](std::optional<std::int64_t> revision, std::exception_ptr error) {
        answer.set_value({revision, error != nullptr});
      });
    });
    return answer.get_future().get();
  };
  EXPECT_EQ(check(), std::make_pair(std::optional<std::int64_t>(0), false));
  {
    pqxx::connection admin(url);
    pqxx::nontransaction tx(admin);
    tx.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = " + tx.quote(name));
  }
  int failures = 0;
  std::pair<std::optional<std::int64_t>, bool> last;
  for (int i = 0; i < 3; ++i) {
    last = check();
    if (!last.second) break;
    EXPECT_FALSE(last.first);  // a failure never comes with a revision
    ++failures;
  }
  EXPECT_EQ(last, std::make_pair(std::optional<std::int64_t>(0), false));
  EXPECT_LE(failures, 1);
  loop.stop();
  running.join();
  // The store's pooled connections were dropped too: each fails once.
  for (int i = 0; i < 4; ++i) {
    try {
      store->DropSchema();
      break;
    } catch (const std::exception&) {
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         [](const auto& info) { return test::StoreName(info.param); });

}  // namespace
