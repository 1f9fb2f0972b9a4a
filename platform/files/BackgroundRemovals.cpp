#include "BackgroundRemovals.h"

#include "DiskNames.h"
#include "TrustedChanges.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

namespace {

struct Batch {
    std::vector<std::string> files;
    std::function<void(bool)> then;
};

class Remover {
public:
    static Remover& Instance()
    {
        // Never destroyed: the process ends it only after FinishBackgroundRemovals.
        static Remover* remover = new Remover;
        return *remover;
    }

    void Hand(Batch batch)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batches_.push_back(std::move(batch));
        if (!thread_.joinable())
            thread_ = std::thread(&Remover::Work, this);
        wake_.notify_all();
    }

    void Finish()
    {
        std::thread thread;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            stopping_ = true;
            wake_.notify_all();
            thread.swap(thread_);
        }
        if (thread.joinable())
            thread.join();
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }

private:
    void Work()
    {
        for (;;) {
            Batch batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !batches_.empty(); });
                if (batches_.empty())
                    return;
                batch = std::move(batches_.front());
                batches_.pop_front();
            }
            const bool removed = Remove(batch.files);
            if (batch.then)
                batch.then(removed);
        }
    }

    // Each file in its folder held open where there is one (the temporary folders that backups are
    // moved into are), without a walk per file.
    static bool Remove(const std::vector<std::string>& files)
    {
        bool removed = true;
        std::string folderPath;
        std::shared_ptr<HeldFolder> folder;
        for (const std::string& file : files) {
            const std::string::size_type slash = file.find_last_of('/');
            if (slash == std::string::npos)
                continue;
            const std::string parent = slash == 0 ? "/" : file.substr(0, slash);
            if (parent != folderPath) {
                folderPath = parent;
                folder = FindHeldFolder(parent);
            }
            int error = folder ? folder->Remove(file.substr(slash + 1)) : 0;
            if (!folder) {
                std::string refusal;
                error = RemoveFile(file, refusal);
            }
            if (error != 0 && error != ENOENT)
                removed = false;
        }
        return removed;
    }

    std::mutex mutex_;              // guards batches_, thread_ and stopping_
    std::condition_variable wake_;  // signalled when a batch comes or the removals are to finish
    std::deque<Batch> batches_;
    std::thread thread_;
    bool stopping_ = false;
};

}  // namespace

void RemoveInBackground(std::vector<std::string> files, std::function<void(bool)> then)
{
    Remover::Instance().Hand(Batch{std::move(files), std::move(then)});
}

void FinishBackgroundRemovals()
{
    Remover::Instance().Finish();
}

}  // namespace platform
