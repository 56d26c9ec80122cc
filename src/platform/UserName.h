#pragma once

#include <QString>

#include <sys/types.h>

// A user's name as the system's user database knows it, for messages.
namespace UserName {

// "nobody", or "uid 1234" for a user the database does not know.
QString of(uid_t uid);

} // namespace UserName
