#include "sistemaFicheros.h"

#include "partirRuta.h"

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

const SistemaFicheros posix{"POSIX", false, false, u"", false, false, false};
const SistemaFicheros fat{"FAT", true, true, prohibidosWindows, false, false, false};
const SistemaFicheros fatFuse{"FAT (FUSE)", true, true, prohibidosWindows, true, false, false};
const SistemaFicheros exfat{"exFAT", true, true, prohibidosWindows, false, false, false};
const SistemaFicheros exfatFuse{"exFAT (FUSE)", true, true, prohibidosWindows, false, false, true};
const SistemaFicheros ntfs{"NTFS", false, true, u"", false, false, false};
const SistemaFicheros fuse{"FUSE", false, true, u"", false, false, false};
const SistemaFicheros btrfs{"Btrfs", false, false, u"", false, true, false};
const SistemaFicheros bcachefs{"bcachefs", false, false, u"", false, true, false};
const SistemaFicheros zfs{"ZFS", false, false, u"", false, true, false};

// Type numbers of statfs (linux/magic.h).
constexpr unsigned long tipoFat = 0x4d44;
constexpr unsigned long tipoExfat = 0x2011BAB0;
constexpr unsigned long tipoNtfs = 0x5346544e;
constexpr unsigned long tipoNtfs3 = 0x7366746e;
constexpr unsigned long tipoFuse = 0x65735546;
constexpr unsigned long tipoBtrfs = 0x9123683e;
constexpr unsigned long tipoBcachefs = 0xca451a4e;
constexpr unsigned long tipoZfs = 0x2fc12fc1;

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

// ntfsAtributos: whether the entry answers for the NTFS attributes, as ntfs-3g makes every
// entry do; exFAT through FUSE has none.
template <typename Atributos>
const SistemaFicheros &sistemaFuse(dev_t dispositivo, const Atributos &ntfsAtributos)
{
    const QByteArray tipo = tipoMontaje(dispositivo);
    if (tipo.contains("exfat"))
        return exfatFuse;
    if (tipo.contains("fat"))
        return fatFuse;
    if (tipo != "fuseblk")
        return fuse;
    char atributos[8];
    if (ntfsAtributos(atributos, sizeof atributos) >= 0 || errno == ERANGE)
        return ntfs;
    return exfatFuse;
}

// The file system of the kernel's type number; quienFuse answers for a FUSE drive.
template <typename QuienFuse>
const SistemaFicheros &porTipo(const struct statfs &sistema, const QuienFuse &quienFuse)
{
    switch (static_cast<unsigned long>(sistema.f_type)) {
    case tipoFat:
        return fat;
    case tipoExfat:
        return exfat;
    case tipoNtfs:
    case tipoNtfs3:
        return ntfs;
    case tipoBtrfs:
        return btrfs;
    case tipoBcachefs:
        return bcachefs;
    case tipoZfs:
        return zfs;
    case tipoFuse:
        return quienFuse();
    default:
        return posix;
    }
}

constexpr const char *atributoNtfs = "system.ntfs_attrib_be";

} // namespace

const SistemaFicheros &sistemaFicherosDe(const QByteArray &carpeta)
{
    QByteArray cual = carpeta.isEmpty() ? QByteArrayLiteral(".") : carpeta;
    struct statfs sistema;
    while (::statfs(cual.constData(), &sistema) != 0) {
        if (errno != ENOENT || !subirCarpeta(cual))
            return posix;
    }
    return porTipo(sistema, [&]() -> const SistemaFicheros & {
        struct stat datos;
        if (::stat(cual.constData(), &datos) != 0)
            return fuse;
        return sistemaFuse(datos.st_dev, [&](char *valor, size_t longitud) {
            return ::getxattr(cual.constData(), atributoNtfs, valor, longitud);
        });
    });
}

const SistemaFicheros &sistemaFicherosDe(int fd)
{
    struct statfs sistema;
    if (::fstatfs(fd, &sistema) != 0)
        return posix;
    return porTipo(sistema, [&]() -> const SistemaFicheros & {
        struct stat datos;
        if (::fstat(fd, &datos) != 0)
            return fuse;
        return sistemaFuse(datos.st_dev, [&](char *valor, size_t longitud) {
            return ::fgetxattr(fd, atributoNtfs, valor, longitud);
        });
    });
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
