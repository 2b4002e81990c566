#pragma once
// One copy of a program per user and site.
#include <QString>

namespace qmp {
// A lock per user and site that the system releases when the process ends. It lives in the
// user's private runtime folder (XDG_RUNTIME_DIR, else Qt's private folder of the user, which
// Qt refuses when another user made it), never under a name in /tmp that another user could
// create first. site: the program's folder.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &programId, const QString &site = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;
    // The lock is held: this is the only copy of the program for this user and site.
    bool acquired() const { return m_fd >= 0; }
    // Another copy holds the lock (as opposed to a lock file that could not be opened).
    bool heldElsewhere() const { return m_held; }
    // Why the lock could not be opened (empty when it was, or when another copy holds it).
    QString error() const { return m_error; }
    QString path() const { return m_path; }
private:
    int m_fd = -1;
    bool m_held = false;
    QString m_error, m_path;
};
}
