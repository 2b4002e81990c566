/*
 * Guards against a second copy of a program per user and site with an exclusive flock on a file in
 * the user's runtime folder. The constructor builds the file name, opens it and tries the lock
 * once without waiting. The kept descriptor is the lock, so it lasts until the destructor closes
 * it or the process ends. A busy lock sets m_held; any other failure sets m_error.
 */
#include "core/app/SingleInstance.h"
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

qmp::SingleInstance::SingleInstance(const QString &programId, const QString &site)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        m_error = QStringLiteral("no private runtime folder for this user (XDG_RUNTIME_DIR)");
        return;
    }
    // The site is made absolute so that two spellings of one folder share a lock; the first 16 hex
    // digits of its SHA-256 give a short name without slashes. An empty site hashes to one fixed
    // tag.
    const QString where = site.isEmpty() ? QString() : QFileInfo(site).absoluteFilePath();
    const QString tag = QString::fromLatin1(QCryptographicHash::hash(where.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    m_path = dir + QLatin1Char('/') + programId.toLower() + QLatin1Char('-') + tag + QStringLiteral(".lock");
    const QByteArray path = QFile::encodeName(m_path);
    // O_NOFOLLOW refuses a symbolic link placed at the name; O_CLOEXEC keeps child processes from
    // inheriting the descriptor and so the lock.
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // With LOCK_NB a second copy gets EWOULDBLOCK at once instead of waiting; on every failure the
    // descriptor is closed, so acquired() is false.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            m_held = true;
        else
            m_error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(m_fd);
        m_fd = -1;
    }
}

qmp::SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
