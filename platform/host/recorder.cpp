#include "recorder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/compose.h"
#include "model/fatal.h"
#include "output.h"
#include "message.h"

namespace host {
namespace {

struct Frame {
    uint64_t number;
    std::vector<uint16_t> screens;
};

struct Encoded {
    std::vector<uint8_t> png;
    std::string error; // set when encoding failed
};

class Recorder {
public:
    Recorder(const char* folder, int fd) : folder_(folder), fd_(fd), openError_(fd < 0 ? std::strerror(errno) : "")
    {
        // One frame takes a single core about 1.5 frame periods to encode;
        // three workers keep up with room for a busy machine.
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        const unsigned encoders = std::min(4u, cores - 1);
        limit_ = 3 * encoders;
        for (unsigned i = 0; i < encoders; ++i)
            threads_.emplace_back([this] { encode(); });
        threads_.emplace_back([this] { write(); });
    }

    bool add(uint64_t number, const uint16_t* screens)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return inFlight_ < limit_ || failed_; });
        if (failed_)
            return false;
        toEncode_.push_back({number, {screens, screens + 2 * model::SCREEN_PIXELS}});
        ++inFlight_;
        if (next_ == 0)
            next_ = number;
        changed_.notify_all();
        return true;
    }

    bool finish()
    {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            changed_.notify_all();
        }
        for (std::thread& thread : threads_)
            thread.join();
        return !failed_;
    }

private:
    void encode()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !toEncode_.empty() || closing_; });
            if (toEncode_.empty())
                return;
            Frame frame = std::move(toEncode_.front());
            toEncode_.pop_front();
            lock.unlock();
            Encoded result;
            if (!encodeScreenshot(frame.screens.data(), result.png, result.error) && result.error.empty())
                result.error = "cannot encode the frame";
            lock.lock();
            encoded_.emplace(frame.number, std::move(result));
            changed_.notify_all();
        }
    }

    // In frame order, so that a write that fails (a full disk) leaves
    // exactly the frames before it.
    void write()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return encoded_.count(next_) || (closing_ && inFlight_ == 0); });
            const auto found = encoded_.find(next_);
            if (found == encoded_.end())
                return;
            const Encoded result = std::move(found->second);
            encoded_.erase(found);
            const bool skip = failed_;
            lock.unlock();
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(next_));
            const std::string path = folder_ + "/" + name;
            std::string error = !openError_.empty()     ? "cannot record into " + folder_ + ": " + openError_
                                : !result.error.empty() ? "cannot write " + path + ": " + result.error
                                                        : "";
            const bool ok = skip || (error.empty() && writeNewEncodedFile(fd_, name, path, result.png, error));
            if (!ok && error == "cannot write " + path + ": " + std::strerror(EEXIST))
                error = "another run records into " + folder_ + " (" + name + " appeared there); recording stopped";
            if (!ok)
                report(error);
            lock.lock();
            failed_ = failed_ || !ok;
            ++next_;
            --inFlight_;
            changed_.notify_all();
        }
    }

    const std::string folder_;
    const int fd_;
    const std::string openError_; // why the folder could not be opened
    size_t limit_ = 0;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Frame> toEncode_;
    std::map<uint64_t, Encoded> encoded_;
    uint64_t next_ = 0; // the frame to write next
    size_t inFlight_ = 0; // queued, being encoded or waiting to be written
    bool closing_ = false;
    bool failed_ = false;
};

// Made at start-up and never destroyed: a run that stops on a fatal error
// exits with its threads still waiting, and must not destroy what they use.
Recorder* recorder = nullptr;
// The folder start-up opened for the run's --record path. Plain values:
// start-up runs before constructors do.
char heldPath[PATH_MAX + 1];
int heldFolder = -1;

} // namespace

void holdRecordFolder(const char* path, int folder)
{
    if (heldFolder >= 0)
        close(heldFolder);
    heldFolder = -1;
    if (std::snprintf(heldPath, sizeof heldPath, "%s", path) < int(sizeof heldPath))
        heldFolder = folder;
    else
        close(folder); // too long to compare: the recorder opens the path itself
}

void startRecording(const char* folder)
{
    const bool opened = heldFolder >= 0 && std::strcmp(heldPath, folder) == 0;
    recorder = new Recorder(folder, opened ? heldFolder : open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool recordFrame(uint64_t number, const uint16_t* screens) { return recorder->add(number, screens); }

bool finishRecording()
{
    if (!recorder)
        return true;
    const bool ok = recorder->finish();
    delete recorder;
    recorder = nullptr;
    return ok;
}

} // namespace host
