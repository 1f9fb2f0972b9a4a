#include "BackgroundRemovals.h"

#include "DiskNames.h"
#include "TrustedChanges.h"
#include "TrustedTree.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

// What one owner handed on: how much of it is still to be removed, and what runs once it is.
struct BackgroundRemoval::Job {
    std::mutex mutex;  // guards tasks, finished, then and removed
    std::size_t tasks = 0;
    bool finished = false;
    bool removed = true;
    std::function<void(bool)> then;
};

namespace {

// Files of one folder go in batches: a task each would cost more than the removal.
const std::size_t kFilesPerTask = 256;

struct Task {
    std::shared_ptr<BackgroundRemoval::Job> job;
    std::vector<std::string> files;
    std::string tree;
    std::function<void(bool)> then;  // set for the task that finishes its job
    bool removed = true;
};

// Each file in its folder held open where there is one (the temporary folders that backups are
// moved into are), without a walk per file.
bool RemoveFiles(const std::vector<std::string>& files)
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
        int error = 0;
        if (folder) {
            error = folder->Remove(file.substr(slash + 1));
        } else {
            std::string refusal;
            error = RemoveFile(file, refusal);
        }
        if (error != 0 && error != ENOENT)
            removed = false;
    }
    return removed;
}

class Remover {
public:
    static Remover& Instance()
    {
        // Never destroyed: the process ends it only after FinishBackgroundRemovals.
        static Remover* remover = new Remover;
        return *remover;
    }

    void Hand(Task task)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
        ++busy_;
        // Removals on a volume go on side by side, a few at a time.
        const std::size_t most = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
        if (threads_.size() < most && idle_ == 0)
            threads_.emplace_back(&Remover::Work, this);
        wake_.notify_one();
    }

    void Finish()
    {
        std::vector<std::thread> threads;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [this] { return busy_ == 0; });
            stopping_ = true;
            wake_.notify_all();
            threads.swap(threads_);
        }
        for (std::thread& thread : threads)
            thread.join();
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
        idle_ = 0;
    }

private:
    void Work()
    {
        for (;;) {
            Task task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ++idle_;
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                --idle_;
                if (tasks_.empty())
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            Run(task);
            std::lock_guard<std::mutex> lock(mutex_);
            if (--busy_ == 0)
                done_.notify_all();
        }
    }

    static void Run(Task& task)
    {
        bool removed = RemoveFiles(task.files);
        if (!task.tree.empty()) {
            std::string refusal;
            const int error = RemoveTree(task.tree, refusal);
            removed = removed && (error == 0 || error == ENOENT);
        }
        BackgroundRemoval::Job& job = *task.job;
        std::function<void(bool)> then;
        bool all = true;
        {
            std::lock_guard<std::mutex> lock(job.mutex);
            job.removed = job.removed && removed;
            if (--job.tasks == 0 && job.finished) {
                then.swap(job.then);
                all = job.removed;
            }
        }
        if (then)
            then(all);
    }

    std::mutex mutex_;              // guards tasks_, threads_, busy_, idle_ and stopping_
    std::condition_variable wake_;  // signalled when a task comes or the removals are to finish
    std::condition_variable done_;  // signalled when no task is left
    std::deque<Task> tasks_;
    std::vector<std::thread> threads_;
    std::size_t busy_ = 0;  // tasks handed on and not yet done
    std::size_t idle_ = 0;  // threads waiting for a task
    bool stopping_ = false;
};

}  // namespace

BackgroundRemoval::BackgroundRemoval() : job_(std::make_shared<Job>()) {}

BackgroundRemoval::~BackgroundRemoval()
{
    if (job_)
        Finish(nullptr);
}

void BackgroundRemoval::Add(const std::string& file)
{
    files_.push_back(file);
    if (files_.size() >= kFilesPerTask)
        HandFiles();
}

void BackgroundRemoval::AddTree(const std::string& folder)
{
    Task task;
    task.job = job_;
    task.tree = folder;
    {
        std::lock_guard<std::mutex> lock(job_->mutex);
        ++job_->tasks;
    }
    Remover::Instance().Hand(std::move(task));
}

void BackgroundRemoval::HandFiles()
{
    if (files_.empty())
        return;
    Task task;
    task.job = job_;
    task.files.swap(files_);
    {
        std::lock_guard<std::mutex> lock(job_->mutex);
        ++job_->tasks;
    }
    Remover::Instance().Hand(std::move(task));
}

void BackgroundRemoval::Finish(std::function<void(bool removed)> then)
{
    HandFiles();
    bool now = false;
    bool removed = true;
    {
        std::lock_guard<std::mutex> lock(job_->mutex);
        job_->finished = true;
        if (job_->tasks == 0) {
            now = true;
            removed = job_->removed;
        } else {
            job_->then = std::move(then);
        }
    }
    job_.reset();
    if (now && then)
        then(removed);
}

void FinishBackgroundRemovals()
{
    Remover::Instance().Finish();
}

}  // namespace platform
