// Shared use of the adapter through its mutex, and the DIAG trace of coded sends.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "link/adapter.h"
#include "link/link_fixture.h"

namespace {

class AdapterAccess : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        LINK_SimAdapterSetModules({34, 18});
    }
    void TearDown() override {
        LINK_ResetAdapterForTests();
        LinkFixture::TearDown();
    }
};

// Holds the adapter mutex on a thread of its own until released, as another user would.
class OtherUser {
public:
    OtherUser() {
        std::promise<void> locked;
        auto held = locked.get_future();
        thread_ = std::thread([this, &locked] {
            LINK_AdapterMutex().lock();
            locked.set_value();
            release_.get_future().wait();
            LINK_AdapterMutex().unlock();
        });
        held.wait();
    }
    void Release() {
        if (thread_.joinable()) {
            release_.set_value();
            thread_.join();
        }
    }
    ~OtherUser() { Release(); }

private:
    std::promise<void> release_;
    std::thread thread_;
};

// Whether a thread other than the caller can take the mutex right now.
bool MutexFree() {
    return std::async(std::launch::async, [] {
               if (!LINK_AdapterMutex().try_lock()) return false;
               LINK_AdapterMutex().unlock();
               return true;
           }).get();
}

int g_answerStatus = 1;

TEST_F(AdapterAccess, SharedUseTakesTurnsThroughTheMutex) {
    LINK_SimAdapterSetFarEnd(nullptr, [](LinkMessage* m, std::uint32_t, std::int32_t) {
        m->bytes[LM_STATUS] = static_cast<std::uint8_t>(g_answerStatus);
    });
    LinkMessage m{};
    m.bytes[LM_COMMAND] = 12;
    {
        // Exclusive use takes no mutex: another holder does not block it.
        OtherUser other;
        EXPECT_EQ(LINK_AdapterRequest(ADAPTER_REQ_MODULE, &m, 16, 3), 16);
        EXPECT_EQ(m.bytes[LM_STATUS], 1);
        // Shared use waits for the holder and gives up with the sharing conflict.
        LINK_AdapterSetSharing(5, 20);
        m.bytes[LM_STATUS] = 0;
        EXPECT_EQ(LINK_AdapterRequest(ADAPTER_REQ_MODULE, &m, 16, 3), 15);
        EXPECT_EQ(m.bytes[LM_STATUS], 154);
    }
    // An answer still pending keeps the mutex for the same requester until one finishes.
    g_answerStatus = 0;
    EXPECT_EQ(LINK_AdapterRequest(ADAPTER_REQ_MODULE, &m, 16, 3), 16);
    EXPECT_FALSE(MutexFree());
    EXPECT_EQ(LINK_AdapterRequest(ADAPTER_REQ_MODULE, &m, 16, 3), 16);   // the holder goes on
    g_answerStatus = 1;
    EXPECT_EQ(LINK_AdapterRequest(ADAPTER_REQ_MODULE, &m, 16, 3), 16);
    EXPECT_TRUE(MutexFree());
    // A finished shared exchange forgets the selected module: the next request selects again.
    const int selects = LINK_SimAdapterSelects();
    LINK_AdapterRequest(ADAPTER_REQ_MODULE, &m, 16, 3);
    EXPECT_EQ(LINK_SimAdapterSelects(), selects + 1);
    LINK_SimAdapterSetFarEnd(nullptr, nullptr);
}

TEST_F(AdapterAccess, KeywordsOfTheAdapterSection) {
    EXPECT_EQ(LINK_AdapterUseMask(), -1);
    EXPECT_EQ(LINK_AdapterKeyword("USE=101"), 1);
    EXPECT_EQ(LINK_AdapterUseMask(), 5);
    EXPECT_EQ(LINK_AdapterKeyword("USE=102"), 0);
    EXPECT_EQ(LINK_AdapterUseMask(), 5);
    EXPECT_EQ(LINK_AdapterKeyword("DEBUG"), 1);
    EXPECT_EQ(LINK_AdapterKeyword("NOTHING"), 0);
}

TEST_F(AdapterAccess, DiagTraceOfCodedSends) {
    const std::string path = ::testing::TempDir() + "adapter_diag.zq7";
    ASSERT_EQ(LINK_AdapterOpenDiag(path.c_str()), 1);
    LINK_SimAdapterSetKind(1, 0);
    static std::string seen;
    LINK_SimAdapterSetFarEnd(nullptr, [](LinkMessage* m, std::uint32_t, std::int32_t) {
        seen.assign(reinterpret_cast<const char*>(m->bytes + LM_DATA), 8);
        m->bytes[LM_STATUS] = 1;
        std::memset(m->bytes + LM_DATA, 0x5A, 16);
    });
    LinkMessage m{};
    m.bytes[LM_COMMAND] = 0x2B;
    std::memcpy(m.bytes + LM_DATA, "ABCDEFGH", 8);
    const std::uint32_t lengths = 64u << 16 | 160;
    std::uint32_t words[40], coded[80];
    std::memcpy(words, m.bytes, 160);
    const int codedLength = LINK_CompressWords(words, 40, coded);
    EXPECT_EQ(LINK_AdapterRequest(ADAPTER_REQ_MODULE, &m, lengths, 3), 160);
    // Message and answer pass the coding unchanged.
    EXPECT_EQ(seen, "ABCDEFGH");
    EXPECT_EQ(m.bytes[LM_STATUS], 1);
    EXPECT_EQ(m.bytes[LM_DATA + 15], 0x5A);
    // Without coding nothing is traced.
    LINK_AdapterSetCompression(0);
    LINK_AdapterRequest(ADAPTER_REQ_MODULE, &m, lengths, 3);
    LINK_ResetAdapterForTests();
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char expected[96];
    std::snprintf(expected, sizeof expected, "send:: cmd: 2b, len: 160(%d), maxreturn: 64\n", codedLength);
    EXPECT_EQ(all, expected);
    std::remove(path.c_str());
}

}  // namespace
