// One instance per user: the first start listens, a later one hands its message over; a socket
// left by a dead instance is taken over; other users and oversized messages are refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/plat_file.h"
#include "platform/plat_instance.h"

namespace {

class Instance : public ::testing::Test {
protected:
    void SetUp() override {
        folder = plat::private_temp_folder("rux-instance");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        if (fd >= 0) plat::instance_release(fd, folder, "app");
        plat::folder_remove_all(folder);
    }
    // Accepts and reads one hand-over.
    std::string receive() {
        int c = -1;
        for (int i = 0; i < 200 && c < 0; ++i) {
            c = plat::instance_accept(fd);
            if (c < 0) usleep(5000);
        }
        if (c < 0) return "<nothing accepted>";
        plat::InstanceReader reader;
        plat::InstanceReader::State state = plat::InstanceReader::State::More;
        for (int i = 0; i < 200 && state == plat::InstanceReader::State::More; ++i) {
            state = reader.read(c);
            if (state == plat::InstanceReader::State::More) usleep(5000);
        }
        close(c);
        return state == plat::InstanceReader::State::Done ? reader.message() : "<failed>";
    }
    std::string folder;
    int fd = -1;
};

TEST_F(Instance, TheSecondStartHandsItsMessageToTheFirst) {
    ASSERT_EQ(plat::instance_claim(folder, "app", "", &fd), plat::InstanceClaim::Claimed);
    int other = -1;
    EXPECT_EQ(plat::instance_claim(folder, "app", "/tmp/my patches/a.ruxpat", &other), plat::InstanceClaim::HandedOver);
    EXPECT_EQ(other, -1);
    EXPECT_EQ(receive(), "/tmp/my patches/a.ruxpat");
    // The socket itself is closed to other users.
    struct stat st;
    ASSERT_EQ(stat((folder + "/app.sock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(Instance, ASocketLeftByADeadInstanceIsTakenOver) {
    int dead = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s/app.sock", folder.c_str());
    ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    close(dead);  // bound, never listened: what a killed instance leaves
    EXPECT_EQ(plat::instance_claim(folder, "app", "", &fd), plat::InstanceClaim::Claimed);
    int other = -1;
    EXPECT_EQ(plat::instance_claim(folder, "app", "x", &other), plat::InstanceClaim::HandedOver);
    EXPECT_EQ(receive(), "x");
}

TEST_F(Instance, AReleasedInstanceLeavesTheNameFree) {
    ASSERT_EQ(plat::instance_claim(folder, "app", "", &fd), plat::InstanceClaim::Claimed);
    plat::instance_release(fd, folder, "app");
    fd = -1;
    EXPECT_EQ(plat::instance_claim(folder, "app", "", &fd), plat::InstanceClaim::Claimed);
}

TEST_F(Instance, OversizedMessagesAreNeitherSentNorRead) {
    ASSERT_EQ(plat::instance_claim(folder, "app", "", &fd), plat::InstanceClaim::Claimed);
    int other = -1;
    EXPECT_EQ(plat::instance_claim(folder, "app", std::string(plat::kInstanceMessageMax + 1, 'a'), &other),
              plat::InstanceClaim::Unavailable);
    // A peer that writes past the bound by itself is cut off.
    int c = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s/app.sock", folder.c_str());
    ASSERT_EQ(connect(c, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    std::string big(plat::kInstanceMessageMax + 100, 'b');
    ASSERT_EQ(write(c, big.data(), big.size()), static_cast<ssize_t>(big.size()));
    close(c);
    EXPECT_EQ(receive(), "<failed>");
}

TEST_F(Instance, PeersOfOtherUsersAreRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(plat::instance_claim(folder, "app", "", &fd), plat::InstanceClaim::Claimed);
    // Open the way so that only the peer check stands between the other user and the socket.
    chmod(folder.c_str(), 0777);
    chmod((folder + "/app.sock").c_str(), 0666);
    pid_t child = fork();
    if (child == 0) {
        if (setuid(65534) != 0) _exit(2);
        int c = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s/app.sock", folder.c_str());
        if (connect(c, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) _exit(3);
        ssize_t ignored = write(c, "evil", 4);
        (void)ignored;
        close(c);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    usleep(20000);
    EXPECT_EQ(plat::instance_accept(fd), -1);
}

// The settings' lock file names its holder's socket: a start whose file already names its
// socket leaves the file as it is; one with another socket, or a longer name left behind,
// rewrites it whole; while it is held, another claim hears who holds it.
TEST_F(Instance, TheSettingsLockFileIsRewrittenOnlyWhenItsSocketChanged) {
    const std::string file = folder + "/app.instance";
    auto text_of = [&] {
        std::string text;
        if (FILE *f = std::fopen(file.c_str(), "rb")) {
            char buffer[256];
            text.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
            std::fclose(f);
        }
        return text;
    };
    // Dates the file back, so that any write to it shows in its modification time.
    auto age = [&] {
        const timespec old[2] = {{946684800, 0}, {946684800, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    };
    auto modified = [&] {
        struct stat st {};
        EXPECT_EQ(stat(file.c_str(), &st), 0);
        return st.st_mtim.tv_sec != 946684800;
    };
    struct Case {
        const char *socket;
        bool rewritten;
    };
    const Case cases[] = {{"/run/a.sock", true}, {"/run/a.sock", false}, {"/run/b.sock", true}, {"/run/b", true},
                          {"/run/b", false},      {"", true},             {"", false}};
    std::string holder;
    for (const Case &c : cases) {
        int lock = -1;
        ASSERT_EQ(plat::settings_claim(folder, "app", c.socket, &holder, &lock), plat::SettingsClaim::Held) << c.socket;
        EXPECT_EQ(text_of(), c.socket);
        EXPECT_EQ(modified(), c.rewritten) << "claim with \"" << c.socket << "\"";
        // (A holder that names no socket is waited for a while, as one about to write it.)
        if (*c.socket) {
            int other = -1;
            EXPECT_EQ(plat::settings_claim(folder, "app", "/run/other.sock", &holder, &other),
                      plat::SettingsClaim::Busy);
            EXPECT_EQ(holder, c.socket);
            EXPECT_EQ(other, -1);
        }
        close(lock);
        age();
    }
}

TEST(InstanceFolder, IsPrivateToTheUser) {
    const std::string folder = plat::instance_folder();
    ASSERT_FALSE(folder.empty());
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace
