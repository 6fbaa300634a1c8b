#include "sistemaFicheros.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

namespace {

// What Windows drives refuse in a name; ':' and '\' never reach a document's name (they end a
// path there) but may be in a folder's.
constexpr char16_t prohibidosWindows[] = u"*?\"<>|:\\";

const SistemaFicheros posix{"POSIX", false, false, u"", false};
const SistemaFicheros fat{"FAT", true, true, prohibidosWindows, false};
const SistemaFicheros fatFuse{"FAT (FUSE)", true, true, prohibidosWindows, true};
const SistemaFicheros exfat{"exFAT", true, true, prohibidosWindows, false};
const SistemaFicheros exfatFuse{"exFAT (FUSE)", true, true, prohibidosWindows, false};
const SistemaFicheros ntfs{"NTFS", false, true, u"", false};
const SistemaFicheros fuse{"FUSE", false, true, u"", false};

// Type numbers of statfs (linux/magic.h).
constexpr long tipoFat = 0x4d44;
constexpr long tipoExfat = 0x2011BAB0;
constexpr long tipoNtfs = 0x5346544e;
constexpr long tipoNtfs3 = 0x7366746e;
constexpr long tipoFuse = 0x65735546;

// The type that /proc/self/mountinfo gives the mount of the device: "fuseblk" for a FUSE
// drive of a block device (exFAT, FAT, NTFS), "fuse.sshfs" and the like for the others.
QByteArray tipoMontaje(dev_t dispositivo)
{
    QFile montajes(QStringLiteral("/proc/self/mountinfo"));
    if (!montajes.open(QIODevice::ReadOnly))
        return {};
    const QByteArray numero =
        QByteArray::number(major(dispositivo)) + ':' + QByteArray::number(minor(dispositivo));
    // Read whole: a file of /proc tells no size, and QFile takes it for one at its end.
    const QList<QByteArray> lineas = montajes.readAll().split('\n');
    for (const QByteArray &linea : lineas) {
        const QList<QByteArray> campos = linea.split(' ');
        const qsizetype guion = campos.indexOf("-");
        if (campos.size() > 2 && campos.at(2) == numero && guion > 0 && guion + 1 < campos.size())
            return campos.at(guion + 1);
    }
    return {};
}

const SistemaFicheros &sistemaFuse(const QByteArray &carpeta, dev_t dispositivo)
{
    const QByteArray tipo = tipoMontaje(dispositivo);
    if (tipo.contains("exfat"))
        return exfatFuse;
    if (tipo.contains("fat"))
        return fatFuse;
    if (tipo != "fuseblk")
        return fuse;
    // ntfs-3g answers for the NTFS attributes of every entry; exFAT through FUSE has none.
    char atributos[8];
    if (::getxattr(carpeta.constData(), "system.ntfs_attrib_be", atributos, sizeof atributos) >= 0
        || errno == ERANGE)
        return ntfs;
    return exfatFuse;
}

} // namespace

const SistemaFicheros &sistemaFicherosDe(const QByteArray &carpeta)
{
    QByteArray cual = carpeta.isEmpty() ? QByteArrayLiteral(".") : carpeta;
    struct statfs sistema;
    while (::statfs(cual.constData(), &sistema) != 0) {
        const qsizetype barra = cual.lastIndexOf('/');
        if (errno != ENOENT || barra < 0 || cual == "/")
            return posix;
        cual = barra == 0 ? QByteArrayLiteral("/") : cual.left(barra);
    }
    switch (sistema.f_type) {
    case tipoFat:
        return fat;
    case tipoExfat:
        return exfat;
    case tipoNtfs:
    case tipoNtfs3:
        return ntfs;
    case tipoFuse: {
        struct stat datos;
        return ::stat(cual.constData(), &datos) == 0 ? sistemaFuse(cual, datos.st_dev) : fuse;
    }
    default:
        return posix;
    }
}

QString caracterRechazado(const SistemaFicheros &sistema, QStringView nombre)
{
    const QStringView prohibidos(sistema.prohibidos);
    for (const QChar c : nombre) {
        if (prohibidos.contains(c) || (sistema.refusaNoAscii && c.unicode() >= 0x7f))
            return QString(c);
    }
    return {};
}
