#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// What the extraction must know of the file system a folder lies on, said once for the writer
// and for the dry run: how it treats letter case, how it counts a name's length, which
// characters it refuses in a name, whether it copies every block it writes, and whether a look
// for a name costs a read of the whole folder.
struct SistemaFicheros {
    const char *nombre;        // for messages: "exFAT", "ext4"...
    bool ignoraMayusculas;     // A.PDF and a.pdf are one name there
    bool cuentaUtf16;          // its name limit counts UTF-16 units, not bytes
    const char16_t *prohibidos;  // refused in a name besides '/' and control characters
    bool refusaNoAscii;        // refuses every character beyond ASCII (and DEL)
    bool copiaAlEscribir;      // copy-on-write: a rewrite in place needs new space (Btrfs, ZFS)
    // Every look for a name that a folder does not hold, and every file made or renamed into
    // it, goes through the whole folder in a daemon (exFAT through FUSE): a file being made
    // waits in a small folder of its own, not beside thousands of documents.
    bool recorreCarpeta;
};

// The file system of the folder, or of its nearest ancestor that is there (a folder a dry run
// would make lies on that drive). Known by the kernel's type number; a FUSE drive of a block
// device by its mount and what it answers (ntfs-3g shows its own attributes). One without
// anything to say is a POSIX one: case kept, bytes counted, nothing refused.
const SistemaFicheros &sistemaFicherosDe(const QByteArray &carpeta);
// The file system of an open file.
const SistemaFicheros &sistemaFicherosDe(int fd);

// The first character of nombre (one component) that the file system refuses; an empty
// string when it takes them all.
QString caracterRechazado(const SistemaFicheros &sistema, QStringView nombre);
