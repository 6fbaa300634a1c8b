/*
 * Maps the file read-only and walks its ELF structures. sonameElf checks the magic number, byte
 * order and class, then picks the 32-bit or 64-bit form of soname. That finds the dynamic segment
 * through the program headers, takes a string table address and a name offset from it, and turns
 * both into a file position. Bytes checks each structure's offset against the mapped size, so one
 * beyond the end yields nothing.
 */
#include "sonameElf.h"

#include <QFile>
#include <cstring>
#include <elf.h>
#include <optional>

namespace {

// A read-only view of the mapped file that never reads past its end.
class Bytes {
public:
    Bytes(const uchar *datos, qint64 tamano) : d(datos), n(tamano) {}

    template <typename T>
    std::optional<T> leer(quint64 desde) const
    {
        // Subtracting, rather than adding to desde, keeps a huge offset from wrapping round and
        // passing the check.
        if (desde > quint64(n) || quint64(n) - desde < sizeof(T))
            return std::nullopt;
        T valor;
        // Copied because an offset taken from the file may not be aligned for T.
        std::memcpy(&valor, d + desde, sizeof(T));
        return valor;
    }

    QString texto(quint64 desde) const
    {
        if (desde >= quint64(n))
            return {};
        const auto *inicio = reinterpret_cast<const char *>(d + desde);
        const void *fin = std::memchr(inicio, '\0', size_t(quint64(n) - desde));
        return fin ? QString::fromUtf8(inicio, static_cast<const char *>(fin) - inicio) : QString();
    }

private:
    const uchar *d;
    qint64 n;
};

// Ehdr, Phdr and Dyn of one class (Elf32_* or Elf64_*).
template <typename Ehdr, typename Phdr, typename Dyn>
QString soname(const Bytes &b)
{
    const auto cabecera = b.leer<Ehdr>(0);
    // The loop below steps by sizeof(Phdr), so a table with another entry size is refused.
    if (!cabecera || cabecera->e_type != ET_DYN || cabecera->e_phentsize != sizeof(Phdr))
        return {};
    std::optional<Phdr> dinamica;
    QList<Phdr> cargas;
    for (quint64 k = 0; k < cabecera->e_phnum; ++k) {
        const auto programa = b.leer<Phdr>(cabecera->e_phoff + k * sizeof(Phdr));
        if (!programa)
            return {};
        if (programa->p_type == PT_DYNAMIC)
            dinamica = programa;
        else if (programa->p_type == PT_LOAD)
            cargas << *programa;
    }
    if (!dinamica)
        return {};
    std::optional<quint64> tabla;   // DT_STRTAB, an address in memory
    std::optional<quint64> nombre;  // DT_SONAME, an offset in that table
    for (quint64 k = 0; k + sizeof(Dyn) <= dinamica->p_filesz; k += sizeof(Dyn)) {
        const auto entrada = b.leer<Dyn>(dinamica->p_offset + k);
        if (!entrada || entrada->d_tag == DT_NULL)
            break;
        if (entrada->d_tag == DT_STRTAB)
            tabla = entrada->d_un.d_ptr;
        else if (entrada->d_tag == DT_SONAME)
            nombre = entrada->d_un.d_val;
    }
    if (!tabla || !nombre)
        return {};
    for (const Phdr &carga : cargas) {
        // The table's address is mapped back to the file: with p_vaddr 0x1000 and p_offset 0x400,
        // address 0x1200 lies at 0x600.
        if (*tabla >= carga.p_vaddr && *tabla - carga.p_vaddr < carga.p_filesz)
            return b.texto(carga.p_offset + (*tabla - carga.p_vaddr) + *nombre);
    }
    return {};
}

} // namespace

QString sonameElf(const QString &fichero)
{
    QFile f(fichero);
    // The identification bytes indexed below need at least EI_NIDENT bytes.
    if (!f.open(QIODevice::ReadOnly) || f.size() < EI_NIDENT)
        return {};
    const uchar *datos = f.map(0, f.size());
    if (!datos)
        return {};
    const Bytes b(datos, f.size());
    if (std::memcmp(datos, ELFMAG, SELFMAG) != 0)
        return {};
    // Fields are copied without swapping bytes, so only the machine's own order can be read.
    const bool propioOrden = datos[EI_DATA] == (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB);
    if (!propioOrden)
        return {};
    if (datos[EI_CLASS] == ELFCLASS64)
        return soname<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(b);
    if (datos[EI_CLASS] == ELFCLASS32)
        return soname<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(b);
    return {};
}
