// The network thread's service: its last owner letting go on the network thread itself is a
// fault that ends the process with a reason, never a loop freed under its own thread.
#include "tcp/ioservice.h"

#include "childrun.h"
#include "tempdir.h"

#include <asio/post.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

TEST(IoService, ItsLastOwnerLettingGoOnTheNetworkThreadAbortsWithAReason)
{
    testsupport::TempDir dir;
    const std::string errors = dir.path() + "/stderr.txt";
    const testsupport::ChildResult result = testsupport::runChild([&] {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
        auto service = IoService::acquire();
        auto released = std::make_shared<std::promise<void>>();
        std::shared_future<void> go = released->get_future().share();
        // The handler holds the last reference once the test lets go of its own.
        asio::post(service->context(), [keep = service, go] { go.wait(); });
        service.reset();
        released->set_value();
        std::this_thread::sleep_for(10s); // bound: the abort comes long before
    });
    EXPECT_TRUE(result.signalled);
    EXPECT_EQ(result.signal, SIGABRT);
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("IoService destroyed on its own network thread"), std::string::npos)
        << text.str();
}
