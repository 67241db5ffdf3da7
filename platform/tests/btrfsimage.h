#pragma once
// A btrfs file system of its own for a test: an image file in a temporary directory,
// made with mkfs.btrfs and mounted through a loop device, where files share extents
// (cp --reflink). Unmounted and removed when the object goes, also when the test failed
// halfway. Only root can make one; otherwise, or where the machine lacks a tool or a
// loop device, it says why not.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <sys/mount.h>
#include <unistd.h>

namespace zv::test
{

class BtrfsImage
{
public:
    BtrfsImage()
    {
        if (::geteuid() != 0 || qEnvironmentVariableIsSet("ZV_TEST_UNPRIVILEGED")) {
            m_whyNot = QStringLiteral("mounting a btrfs image needs root");
            return;
        }
        if (!QFile::exists(QStringLiteral("/dev/loop-control"))) {
            m_whyNot = QStringLiteral("no loop device");
            return;
        }
        const QStringList sbin {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
        QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.btrfs"));
        if (mkfs.isEmpty())
            mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.btrfs"), sbin);
        if (mkfs.isEmpty()) {
            m_whyNot = QStringLiteral("no mkfs.btrfs (btrfs-progs)");
            return;
        }
        if (!m_dir.isValid()) {
            m_whyNot = QStringLiteral("no temporary directory");
            return;
        }
        const QString image = m_dir.filePath(QStringLiteral("btrfs.img"));
        const QString mountPoint = m_dir.filePath(QStringLiteral("mnt"));
        QFile file(image);
        // The smallest btrfs image mkfs.btrfs makes with its default profiles.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(120) << 20) || !QDir().mkdir(mountPoint)) {
            m_whyNot = QStringLiteral("no image file");
            return;
        }
        file.close();
        if (!run(mkfs, {QStringLiteral("-q"), image})) {
            m_whyNot = QStringLiteral("mkfs.btrfs failed: ") + m_output;
            return;
        }
        if (!run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, mountPoint})) {
            m_whyNot = QStringLiteral("mounting the image failed: ") + m_output;
            return;
        }
        m_mountPoint = QFile::encodeName(mountPoint);
    }
    ~BtrfsImage()
    {
        // The loop device goes with the last unmount (mount -o loop sets it to clear).
        if (!m_mountPoint.isEmpty() && ::umount(m_mountPoint.constData()) != 0)
            ::umount2(m_mountPoint.constData(), MNT_DETACH);
    }
    BtrfsImage(const BtrfsImage &) = delete;
    BtrfsImage &operator=(const BtrfsImage &) = delete;

    bool isMounted() const { return !m_mountPoint.isEmpty(); }
    QString whyNot() const { return m_whyNot; }
    QByteArray mountPoint() const { return m_mountPoint; }

    // Runs a tool, such as cp --reflink=always; whether it succeeded.
    bool run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        const bool ok
            = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        m_output = QString::fromLocal8Bit(process.readAll()).trimmed();
        if (m_output.isEmpty() && !ok)
            m_output = process.errorString();
        return ok;
    }
    QString output() const { return m_output; }

private:
    QTemporaryDir m_dir;
    QByteArray m_mountPoint;
    QString m_whyNot;
    QString m_output;
};

} // namespace zv::test
