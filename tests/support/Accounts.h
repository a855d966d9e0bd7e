#pragma once
// A second account for the tests of what one account's files do to
// another's: a body run in a child process under another user id (and
// group), reporting through its exit code. Only a process running as root
// can change its account; the tests skip with a message otherwise.

#include <QString>
#include <functional>
#include <sys/types.h>

namespace testsupport {

struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
    QString name;   // as the system's user database gives it (or the number)
};

// Whether this process may run code as another account.
bool canSwitchAccount();
// An account other than this process's: "nobody" (or uid 65534), in the
// group `gid` (the group of a shared folder).
Account otherAccount(gid_t gid);
// Runs `body` in a child process as `who` (its group and supplementary
// groups set to who.gid, umask `mask`, HOME unset and USER set to
// `userVariable`); the child's exit code: body's result, or 99 when the
// account could not be taken. The body must not use threads that the
// parent started (no table store scans): plain file operations only.
int runAs(const Account& who, mode_t mask, const QString& userVariable, const std::function<int()>& body);

}  // namespace testsupport
