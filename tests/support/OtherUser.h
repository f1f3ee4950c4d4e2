// Test code run as a user without root's rights: user 65534 when the tests run as
// root, whether this process may change to it and reach a path as it, and the change
// itself in a forked child.
#pragma once

#include <string>
#include <sys/types.h>

namespace httpd::test {

struct OtherUser {
    uid_t Uid;
    gid_t Gid;
};

// User 65534 ("nobody") with its own group from the user database, or group 65534
// when the database does not list it.
OtherUser Nobody();

// The user a test runs code as when that code must lack root's rights: user 65534
// when this process is root, this process's own user otherwise.
OtherUser UnprivilegedUser();

// Why this process cannot run code as the user (not root, uid not in this user
// namespace, no right to change to it), or empty when it can. Tries the change in a
// short-lived child, so the answer is the system's own.
std::string WhyCannotRunAs(const OtherUser& user);

// Why the user cannot read the file or enter and read the folder at path, or empty
// when it can; asked as that user in a short-lived child, so that every folder above
// path counts. Says so when this process cannot run as the user at all.
std::string WhyCannotReach(const OtherUser& user, const std::string& path);

// Makes the calling process the user for good, with no supplementary groups; false
// with errno set when a step fails. Only system calls, so that a child may call it
// between fork and exec; a no-op for this process's own user.
bool BecomeUser(const OtherUser& user);

}
