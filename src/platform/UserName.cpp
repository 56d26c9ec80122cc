/*
 * Looks a uid up in the user database, falling back to its number.
 */
#include "platform/UserName.h"

#include <pwd.h>
#include <vector>

namespace UserName {

QString of(uid_t uid)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A missing entry also returns 0, but leaves found null.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("uid %1").arg(uid);
}

} // namespace UserName
