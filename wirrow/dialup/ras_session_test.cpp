// The dial-up object's algorithms through a scripted provider: lists, the
// "none" provider, stored credentials and cut fields, a dial's states, errors,
// cancel and immediate failures, the bounded hang-up wait, notification.
#include "wirrow/dialup/ras_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <thread>

namespace zov {
namespace {

// Dial parameters naming only the entry.
DialParams For(std::string entry) {
  DialParams p;
  p.entry = std::move(entry);
  return p;
}

using namespace std::chrono_literals;

// One step of a scripted dial: after a pause, a state or an error.
struct Step {
  int delayMs;
  uint32_t state;
  uint32_t error = 0;
};

// A provider that plays a script and records what it was asked.
class ScriptedProvider final : public DialUpProvider {
 public:
  struct Shared {
    std::mutex m;
    bool installed = true;
    std::vector<std::string> entries{"Office", "Home", "Backup"};
    std::vector<std::string> connections;
    DialParams stored;
    std::vector<Step> script;
    uint32_t immediate = 0;       // Dial's own result
    bool handleOnFailure = false;  // an immediate failure still gives a handle
    int statusCallsUntilGone = 0;  // after HangUp; -1: never gone
    uint32_t stuckStatus = 0;      // what the status call says while not gone
    DialParams dialed;
    std::vector<ConnHandle> hungUp;
    std::vector<std::pair<ConnHandle, uint32_t>> notifications;
    std::map<ConnHandle, uint32_t> states;
    std::map<ConnHandle, int> goneAfter;
    std::vector<std::thread> threads;
  };

  explicit ScriptedProvider(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
  ~ScriptedProvider() override {
    for (auto& t : s_->threads) t.join();
    s_->threads.clear();
  }

  bool Installed() override { return s_->installed; }
  uint32_t EnumEntries(std::vector<std::string>* names) override {
    *names = s_->entries;
    return 0;
  }
  uint32_t EnumConnections(std::vector<std::string>* names) override {
    *names = s_->connections;
    return 0;
  }
  uint32_t GetEntryDialParams(const std::string&, DialParams* stored) override {
    *stored = s_->stored;
    return 0;
  }
  uint32_t Dial(const DialParams& params, DialEvent events, ConnHandle* handle) override {
    std::lock_guard<std::mutex> lock(s_->m);
    s_->dialed = params;
    if (s_->immediate) {
      if (s_->handleOnFailure) {
        *handle = 41;
        s_->states[41] = ras::kOpenPort;
      }
      return s_->immediate;
    }
    *handle = 7;
    s_->states[7] = ras::kOpenPort;
    auto shared = s_;
    s_->threads.emplace_back([shared, events] {
      for (const Step& step : shared->script) {
        // Waits out the step's pause unless the connection goes meanwhile.
        for (int waited = 0; waited < step.delayMs; ++waited) {
          std::this_thread::sleep_for(1ms);
          std::lock_guard<std::mutex> lock(shared->m);
          if (!shared->states.count(7) || shared->goneAfter.count(7)) return;
        }
        {
          std::lock_guard<std::mutex> lock(shared->m);
          if (!shared->states.count(7) || shared->goneAfter.count(7)) return;
          if (step.error == 0) shared->states[7] = step.state;
        }
        events(7, step.state, step.error);
      }
    });
    return 0;
  }
  uint32_t HangUp(ConnHandle handle) override {
    std::lock_guard<std::mutex> lock(s_->m);
    s_->hungUp.push_back(handle);
    s_->goneAfter[handle] = s_->statusCallsUntilGone;
    return 0;
  }
  uint32_t GetConnectStatus(ConnHandle handle, uint32_t* state, uint32_t* error) override {
    std::lock_guard<std::mutex> lock(s_->m);
    auto it = s_->states.find(handle);
    if (it == s_->states.end()) return ras::kInvalidHandle;
    auto gone = s_->goneAfter.find(handle);
    if (gone != s_->goneAfter.end()) {
      if (gone->second == 0) {
        s_->states.erase(it);
        s_->goneAfter.erase(gone);
        return ras::kInvalidHandle;
      }
      if (gone->second > 0) --gone->second;
      if (s_->stuckStatus) return s_->stuckStatus;
    }
    *state = it->second;
    *error = 0;
    return 0;
  }
  uint32_t ConnectionNotification(ConnHandle handle, int, uint32_t flags) override {
    std::lock_guard<std::mutex> lock(s_->m);
    s_->notifications.emplace_back(handle, flags);
    return 0;
  }

 private:
  std::shared_ptr<Shared> s_;
};

class RasSessionTest : public ::testing::Test {
 protected:
  RasSessionTest() : shared_(std::make_shared<ScriptedProvider::Shared>()) {}
  std::unique_ptr<RasSession> Session() {
    RasSession::Options options;
    options.hangUpBound = 300ms;
    options.pollInterval = 5ms;
    options.errorPause = 10ms;
    return std::make_unique<RasSession>(std::make_unique<ScriptedProvider>(shared_), options);
  }
  std::shared_ptr<ScriptedProvider::Shared> shared_;
};

TEST_F(RasSessionTest, EntriesAndConnections) {
  auto s = Session();
  std::string name = "x";
  long result = -1;
  EXPECT_EQ(s->GetNextEntry(&name, &result), nullptr);
  EXPECT_EQ(name, "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(s->GetFirstEntry(&name, &result), nullptr);
  EXPECT_EQ(name, "Office");
  for (const char* expected : {"Home", "Backup", "", ""}) {
    EXPECT_EQ(s->GetNextEntry(&name, &result), nullptr);
    EXPECT_EQ(name, expected);
    EXPECT_EQ(result, 0);
  }
  EXPECT_EQ(s->GetFirstConnection(&name, &result), nullptr);
  EXPECT_EQ(name, "");
  EXPECT_EQ(result, 0);
  shared_->connections = {"Office"};
  EXPECT_EQ(s->GetFirstConnection(&name, &result), nullptr);
  EXPECT_EQ(name, "Office");
  EXPECT_EQ(s->GetNextConnection(&name, &result), nullptr);
  EXPECT_EQ(name, "");
}

TEST_F(RasSessionTest, WithoutDialUpEveryCallSaysSo) {
  RasSession s(MakeNoDialUpProvider());
  EXPECT_FALSE(s.Installed());
  std::string text;
  long result = 0;
  bool value = false;
  EXPECT_STREQ(s.GetFirstEntry(&text, &result), "RAS not found.");
  EXPECT_EQ(result, 869);
  EXPECT_STREQ(s.GetNextConnection(&text, &result), "RAS not found.");
  EXPECT_EQ(result, 869);
  EXPECT_STREQ(s.Dial(For("Office"), &result), "RAS not found.");
  EXPECT_EQ(result, 869);
  EXPECT_STREQ(s.HangUp(&result), "RAS not found.");
  EXPECT_STREQ(s.Connected(&value), "RAS not found.");
  EXPECT_STREQ(s.ConnectionNotification(3, true, true), "RAS not found.");
  EXPECT_STREQ(s.GetResultString(691, &text), "RAS not found.");
  EXPECT_EQ(text, "RAS not found.");
}

TEST_F(RasSessionTest, ADialThatConnects) {
  shared_->script = {{5, ras::kOpenPort}, {5, ras::kConnectDevice}, {5, ras::kAuthenticate},
                     {5, 99}, {5, ras::kAuthenticated}, {5, ras::kConnected}};
  shared_->stored.userName = "stored-user";
  shared_->stored.password = "stored-pw";
  auto s = Session();
  std::vector<std::string> texts;
  long result = -1;
  EXPECT_EQ(s->Dial({"Office", "555-1234", "", "", "", std::string(20, 'd')}, &result,
                    [&](const std::string& t) {
                      texts.push_back(t);
                      return true;
                    }),
            nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"Opening port....", "Connecting....", "Authenticating....",
                                             "Authenticated."}));
  // Empty user name and password take the entry's stored ones; fields are cut.
  EXPECT_EQ(shared_->dialed.userName, "stored-user");
  EXPECT_EQ(shared_->dialed.password, "stored-pw");
  EXPECT_EQ(shared_->dialed.domain, std::string(15, 'd'));
  EXPECT_EQ(s->HeldConnection(), 7u);
  bool connected = false, connecting = true, disconnected = true;
  s->Connected(&connected);
  s->Connecting(&connecting);
  s->Disconnected(&disconnected);
  EXPECT_TRUE(connected);
  EXPECT_FALSE(connecting);
  EXPECT_FALSE(disconnected);

  // Disconnection events only.
  EXPECT_EQ(s->ConnectionNotification(9, false, true), nullptr);
  ASSERT_EQ(shared_->notifications.size(), 1u);
  EXPECT_EQ(shared_->notifications[0], (std::pair<ConnHandle, uint32_t>{7, ras::kNotifyDisconnection}));

  shared_->statusCallsUntilGone = 3;
  EXPECT_EQ(s->HangUp(&result), nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(shared_->hungUp, std::vector<ConnHandle>{7});
  EXPECT_EQ(s->HeldConnection(), 0u);
  s->Connected(&connected);
  s->Disconnected(&disconnected);
  EXPECT_FALSE(connected);
  EXPECT_TRUE(disconnected);
  EXPECT_EQ(s->HangUp(&result), nullptr);
  EXPECT_EQ(result, 0);
}

TEST_F(RasSessionTest, GivenCredentialsWinAndLongOnesAreCut) {
  shared_->script = {{1, ras::kConnected}};
  shared_->stored.userName = "stored-user";
  auto s = Session();
  long result = -1;
  s->Dial({"Office", "", "", "", "only-a-password", ""}, &result);
  EXPECT_EQ(shared_->dialed.userName, "");
  EXPECT_EQ(shared_->dialed.password, "only-a-password");
  s->HangUp(&result);
  s->Dial({std::string(300, 'e'), std::string(200, '5'), std::string(200, '6'), std::string(300, 'u'),
           std::string(300, 'p'), ""},
          &result);
  EXPECT_EQ(shared_->dialed.entry.size(), 256u);
  EXPECT_EQ(shared_->dialed.phoneNumber.size(), 128u);
  EXPECT_EQ(shared_->dialed.callbackNumber.size(), 128u);
  EXPECT_EQ(shared_->dialed.userName.size(), 256u);
  EXPECT_EQ(shared_->dialed.password.size(), 256u);
}

TEST_F(RasSessionTest, DialsThatEndOtherwise) {
  struct Case {
    std::vector<Step> script;
    uint32_t immediate;
    bool handleOnFailure;
    long result;
    ConnHandle held;
    std::vector<ConnHandle> hungUp;
  };
  const Case cases[] = {
      // An error during the dial: hung up by the event, no connection held.
      {{{5, ras::kOpenPort}, {5, ras::kAuthenticate, 691}}, 0, false, 691, 0, {7}},
      // Disconnected during the dial.
      {{{5, ras::kOpenPort}, {5, ras::kDisconnected}}, 0, false, 2, 0, {}},
      // A dial that fails at once keeps the handle it gave for HangUp.
      {{}, 633, true, 633, 41, {}},
      {{}, 623, false, 623, 0, {}},
  };
  for (const Case& c : cases) {
    shared_ = std::make_shared<ScriptedProvider::Shared>();
    shared_->script = c.script;
    shared_->immediate = c.immediate;
    shared_->handleOnFailure = c.handleOnFailure;
    auto s = Session();
    long result = -1;
    EXPECT_EQ(s->Dial(For("Office"), &result), nullptr);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(s->HeldConnection(), c.held);
    EXPECT_EQ(shared_->hungUp, c.hungUp);
    bool connected = true;
    s->Connected(&connected);
    EXPECT_FALSE(connected);
  }
}

TEST_F(RasSessionTest, CancelEndsTheDialWithTwoAndNoConnection) {
  shared_->script = {{5, ras::kOpenPort}, {5, ras::kConnectDevice}, {5000, ras::kConnected}};
  {
    auto s = Session();
    long result = -1;
    // The status callback cancels, as the Cancel button did.
    s->Dial(For("Office"), &result, [](const std::string& text) { return text != "Connecting...."; });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(s->HeldConnection(), 0u);
    EXPECT_EQ(shared_->hungUp, std::vector<ConnHandle>{7});
    bool connected = true, disconnected = false;
    s->Connected(&connected);
    s->Disconnected(&disconnected);
    EXPECT_FALSE(connected);
    EXPECT_TRUE(disconnected);
  }
  shared_ = std::make_shared<ScriptedProvider::Shared>();
  shared_->script = {{5, ras::kOpenPort}, {5000, ras::kConnected}};
  auto s = Session();
  long result = -1;
  std::thread canceller([&] {
    std::this_thread::sleep_for(50ms);
    s->CancelDial();
  });
  s->Dial(For("Office"), &result);
  canceller.join();
  EXPECT_EQ(result, 2);
}

TEST_F(RasSessionTest, HangUpWaitIsBounded) {
  shared_->script = {{1, ras::kConnected}};
  shared_->statusCallsUntilGone = -1;
  shared_->stuckStatus = 5;  // an error other than "invalid handle", for ever
  auto s = Session();
  long result = -1;
  s->Dial(For("Office"), &result);
  ASSERT_EQ(result, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(s->HangUp(&result), nullptr);
  EXPECT_EQ(result, 638);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(s->HeldConnection(), 7u) << "a connection that would not go was forgotten";
  // Once it goes, a later HangUp ends it.
  shared_->goneAfter[7] = 0;
  shared_->statusCallsUntilGone = 0;
  EXPECT_EQ(s->HangUp(&result), nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(s->HeldConnection(), 0u);
}

TEST_F(RasSessionTest, ResultStrings) {
  auto s = Session();
  std::string text;
  const std::pair<long, const char*> cases[] = {
      {599, "Unknown RAS error 599."},
      {869, "Unknown RAS error 869."},
      {0, "Unknown RAS error 0."},
      {691, "Access was denied because the user name or password is not valid."},
      {623, "Cannot find the phone-book entry."},
      {700, "Remote access error 700."},
  };
  for (const auto& [code, expected] : cases) {
    EXPECT_EQ(s->GetResultString(code, &text), nullptr);
    EXPECT_EQ(text, expected);
  }
}

}  // namespace
}  // namespace zov
