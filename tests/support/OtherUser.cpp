#include "tests/support/OtherUser.h"

#include "platform/Semaphore.h"
#include "tests/support/Deadline.h"

#include <endian.h>
#include <grp.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace tolktest {

namespace {

const uid_t kNobodyFallback = 65534;
// The exit status of a child that could not become nobody (a body's answers are 0 and 1).
const int kCannotBecome = 125;

}  // namespace

uid_t NobodyUser()
{
    const struct passwd* entry = getpwnam("nobody");
    return entry != nullptr ? entry->pw_uid : kNobodyFallback;
}

gid_t NobodyGroup()
{
    const struct passwd* entry = getpwnam("nobody");
    return entry != nullptr ? entry->pw_gid : kNobodyFallback;
}

std::string NobodyText()
{
    const struct passwd* entry = getpwuid(NobodyUser());
    const std::string number = std::to_string(NobodyUser());
    return entry != nullptr ? std::string(entry->pw_name) + " (" + number + ")" : number;
}

namespace {

bool Become(uid_t user, gid_t group)
{
    // The group first: once the user is given up, the group can no longer be changed.
    return setgroups(0, nullptr) == 0 && setresgid(group, group, group) == 0 && setresuid(user, user, user) == 0 &&
           geteuid() == user;
}

}  // namespace

bool BecomeNobody()
{
    return Become(NobodyUser(), NobodyGroup());
}

AsUser RunAsNobody(const std::function<bool()>& body)
{
    return RunAsUser(NobodyUser(), NobodyGroup(), body);
}

AsUser RunAsUser(uid_t user, gid_t group, const std::function<bool()>& body)
{
    const pid_t child = fork();
    if (child < 0)
        return AsUser::kImpossible;
    if (child == 0) {
        if (!Become(user, group))
            _exit(kCannotBecome);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != child || !WIFEXITED(status))
        return AsUser::kFalse;
    if (WEXITSTATUS(status) == kCannotBecome)
        return AsUser::kImpossible;
    return WEXITSTATUS(status) == 0 ? AsUser::kTrue : AsUser::kFalse;
}

NobodyLoop::NobodyLoop(const std::function<void()>& body)
{
    child_ = fork();
    if (child_ != 0)
        return;
    // Set after the change of user, which clears it.
    if (!BecomeNobody() || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        _exit(kCannotBecome);
    for (;;)
        body();
}

NobodyLoop::~NobodyLoop()
{
    if (child_ <= 0)
        return;
    kill(child_, SIGKILL);
    while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

SetRemaker::SetRemaker(key_t key)
    : key_(key), loop_([key]() {
          const int set = semget(key, 1, IPC_CREAT | IPC_EXCL | 0666);
          struct sembuf mark = {0, 0, IPC_NOWAIT};
          if (set >= 0)
              semop(set, &mark, 1);
      })
{
}

bool SetRemaker::Made() const
{
    const key_t key = key_;
    return WaitUntil([key]() {
        uid_t creator = 0;
        return platform::FindSemaphoreSetCreator(key, creator) && creator == NobodyUser();
    });
}

bool CanRunAsNobody()
{
    return RunAsNobody([]() { return true; }) != AsUser::kImpossible;
}

AsUser RunUnprivileged(const std::function<bool()>& body)
{
    if (geteuid() != 0)
        return body() ? AsUser::kTrue : AsUser::kFalse;
    return RunAsNobody(body);
}

bool LetOthersThrough(const std::string& folder)
{
    struct stat status;
    return stat(folder.c_str(), &status) == 0 && chmod(folder.c_str(), (status.st_mode & 07777) | S_IXOTH) == 0;
}

bool NameNobodyInAccessList(const std::string& path, unsigned maskBits)
{
    const std::uint32_t none = static_cast<std::uint32_t>(ACL_UNDEFINED_ID);
    const std::uint16_t mask = static_cast<std::uint16_t>(maskBits & 07);
    const posix_acl_xattr_entry entries[] = {{htole16(ACL_USER_OBJ), htole16(7), htole32(none)},
                                             {htole16(ACL_USER), htole16(7), htole32(NobodyUser())},
                                             {htole16(ACL_GROUP_OBJ), htole16(5), htole32(none)},
                                             {htole16(ACL_MASK), htole16(mask), htole32(none)},
                                             {htole16(ACL_OTHER), htole16(5), htole32(none)}};
    const posix_acl_xattr_header header = {htole32(POSIX_ACL_XATTR_VERSION)};
    std::string value(reinterpret_cast<const char*>(&header), sizeof(header));
    value.append(reinterpret_cast<const char*>(entries), sizeof(entries));
    return setxattr(path.c_str(), "system.posix_acl_access", value.data(), value.size(), 0) == 0;
}

}  // namespace tolktest
