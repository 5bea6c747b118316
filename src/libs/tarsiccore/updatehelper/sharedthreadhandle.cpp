#include "updatehelper/sharedthreadhandle.h"

void joinOrLetGo(std::thread& thread)
{
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}
