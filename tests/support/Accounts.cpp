/*
 * Runs a callable as a different user: the process forks, the child gives up root for the given
 * account, and the callable's result comes back as the exit code. Callers first ask
 * canSwitchAccount, then pass the Account from otherAccount to runAs.
 */
#include "Accounts.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace testsupport {

bool canSwitchAccount() { return ::geteuid() == 0; }

Account otherAccount(gid_t gid) {
    Account a;
    a.gid = gid;
    if (const passwd* pw = ::getpwnam("nobody")) {
        a.uid = pw->pw_uid;
        a.name = QString::fromLocal8Bit(pw->pw_name);
    } else {
        a.uid = 65534;
        a.name = QString::number(a.uid);
    }
    return a;
}

int runAs(const Account& who, mode_t mask, const QString& userVariable, const std::function<int()>& body) {
    const QByteArray user = userVariable.toLocal8Bit();
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const gid_t groups[1] = {who.gid};
        // Groups go first, because after setuid has dropped root the process may no longer change
        // them.
        if (::setgroups(1, groups) != 0 || ::setgid(who.gid) != 0 || ::setuid(who.uid) != 0) ::_exit(99);
        ::umask(mask);
        ::unsetenv("HOME");
        ::unsetenv("XDG_CACHE_HOME");
        if (user.isEmpty()) ::unsetenv("USER");
        else ::setenv("USER", user.constData(), 1);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal gives -1, like a failed fork.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
