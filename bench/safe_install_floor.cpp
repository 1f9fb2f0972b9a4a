// safe_install_floor TREE TARGET: the least work that an install which can be taken back must do,
// timed by bench/setup_bench.py next to cp -a and Setup's install operation. TARGET is made as a
// copy of TREE the way cp -a makes it. For each file: the source opened, the target created
// exclusively (O_NOFOLLOW) relative to its folder's descriptor, the bytes copied in the kernel, owner,
// mode and times set; a record of the created file in a journal that outlives a killed process (a
// shared mapping of a file reserved beforehand) written before the create; and two log lines. Each
// folder is recorded before it is made and gets its owner, mode and times once its contents are in.
// No script, no checks of the folders on the way, no database.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string path;  // relative to the tree, without a leading slash
    std::size_t depth;
    std::size_t name;  // where the last component starts in path
    bool folder;
};

std::vector<Entry> gEntries;

// The tree's folders and files in the order a copy makes them, each folder before its contents.
bool Collect(const std::string& folder, const std::string& relative, std::size_t depth)
{
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return false;
    std::vector<std::pair<std::string, bool> > names;
    while (const dirent* each = readdir(listing)) {
        if (std::strcmp(each->d_name, ".") == 0 || std::strcmp(each->d_name, "..") == 0)
            continue;
        if (each->d_type != DT_DIR && each->d_type != DT_REG) {
            closedir(listing);
            return false;
        }
        names.emplace_back(each->d_name, each->d_type == DT_DIR);
    }
    closedir(listing);
    for (const auto& each : names) {
        const std::string path = relative.empty() ? each.first : relative + "/" + each.first;
        gEntries.push_back(Entry{path, depth, path.size() - each.first.size(), each.second});
        if (each.second && !Collect(folder + "/" + each.first, path, depth + 1))
            return false;
    }
    return true;
}

struct Folder {
    int source;
    int target;
    struct stat info;
};

// Owner, mode and times of a folder whose contents are all in.
bool Finish(const Folder& folder)
{
    const timespec times[2] = {folder.info.st_atim, folder.info.st_mtim};
    const bool done = fchown(folder.target, folder.info.st_uid, folder.info.st_gid) == 0 &&
                      fchmod(folder.target, folder.info.st_mode & 07777) == 0 && futimens(folder.target, times) == 0;
    close(folder.source);
    close(folder.target);
    return done;
}

bool CopyBytes(int from, int to, off_t size)
{
    off_t copied = 0;
    while (copied < size) {
        ssize_t step = copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(size - copied), 0);
        if (step < 0)
            step = sendfile(to, from, nullptr, static_cast<std::size_t>(size - copied));
        if (step <= 0)
            return false;
        copied += step;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: safe_install_floor TREE TARGET\n");
        return 2;
    }
    const std::string source = argv[1];
    const std::string target = argv[2];
    // The list of the tree stands for the payload script, which names every file before the copy.
    if (!Collect(source, std::string(), 1))
        return 1;

    std::size_t reserved = target.size() + 3;
    for (const Entry& each : gEntries)
        reserved += target.size() + each.path.size() + 4;
    reserved = (reserved + 4095) / 4096 * 4096;
    const int journal = open((target + ".journal").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::FILE* log = std::fopen((target + ".log").c_str(), "w");
    if (journal < 0 || log == nullptr || posix_fallocate(journal, 0, static_cast<off_t>(reserved)) != 0)
        return 1;
    void* mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_SHARED, journal, 0);
    if (mapped == MAP_FAILED)
        return 1;
    char* end = static_cast<char*>(mapped);
    auto record = [&end](char kind, const std::string& path) {
        *end++ = kind;
        *end++ = '\t';
        std::memcpy(end, path.data(), path.size());
        end += path.size();
        *end++ = '\n';
    };

    // The target's own folder, made in its parent like every other.
    const std::size_t slash = target.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string top = slash == std::string::npos ? target : target.substr(slash + 1);
    const int above = open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (above < 0)
        return 1;
    std::vector<Folder> walk;
    {
        Folder root;
        root.source = open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        record('D', target);
        if (root.source < 0 || fstat(root.source, &root.info) != 0 || mkdirat(above, top.c_str(), 0700) != 0)
            return 1;
        root.target = openat(above, top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (root.target < 0)
            return 1;
        walk.push_back(root);
    }
    close(above);

    for (const Entry& each : gEntries) {
        while (walk.size() > each.depth) {
            if (!Finish(walk.back()))
                return 1;
            walk.pop_back();
        }
        const Folder& in = walk.back();
        const char* name = each.path.c_str() + each.name;
        const std::string to = target + "/" + each.path;
        if (each.folder) {
            Folder made;
            record('D', to);
            made.source = openat(in.source, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (made.source < 0 || fstat(made.source, &made.info) != 0 || mkdirat(in.target, name, 0700) != 0)
                return 1;
            made.target = openat(in.target, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (made.target < 0)
                return 1;
            walk.push_back(made);
            continue;
        }
        const std::string from = source + "/" + each.path;
        std::fprintf(log, "Copying file \"%s\" to \"%s\"\n", from.c_str(), to.c_str());
        const int reading = openat(in.source, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info;
        if (reading < 0 || fstat(reading, &info) != 0 || !S_ISREG(info.st_mode))
            return 1;
        record('C', to);
        const int writing = openat(in.target, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (writing < 0 || !CopyBytes(reading, writing, info.st_size))
            return 1;
        const timespec times[2] = {info.st_atim, info.st_mtim};
        if (fchown(writing, info.st_uid, info.st_gid) != 0 || fchmod(writing, info.st_mode & 07777) != 0 ||
            futimens(writing, times) != 0)
            return 1;
        close(writing);
        close(reading);
        std::fprintf(log, "Copied\n");
    }
    while (!walk.empty()) {
        if (!Finish(walk.back()))
            return 1;
        walk.pop_back();
    }
    munmap(mapped, reserved);
    close(journal);
    return std::fclose(log) == 0 ? 0 : 1;
}
