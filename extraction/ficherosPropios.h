#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <sys/stat.h>
#include <sys/types.h>

// The program's own files, which an extraction never writes nor copies onto: its settings
// file, sql.txt, asignacion.txt, its executables, and a run's manifest and log. A file that
// exists is known by its device and inode, so no other spelling or link reaches it; besides,
// by its resolved folder and its name, for one that does not exist yet and for a drive that
// ignores letter case (exFAT through FUSE gives each spelling an inode of its own).
class FicherosPropios {
public:
    FicherosPropios() = default;
    explicit FicherosPropios(const QStringList &rutas);

    void anadir(const QString &ruta);
    // A file the caller holds open (the manifest, the log): known by the descriptor's identity.
    void anadir(int fd, const QString &ruta);

    // What stands at a path, looked at once: datos with links followed (writing through a link
    // would reach its target), and whether there is no entry at all, not even a link.
    struct Visto {
        bool existe = false;
        bool nadaEnSitio = false;
        struct stat datos {};
        static Visto mirar(const QByteArray &ruta);
    };

    // The own file that ruta (a native path) reaches, or an empty string when it reaches none;
    // visto is what stands at ruta.
    QString ficheroAlcanzado(const QByteArray &ruta, const Visto &visto) const;
    QString ficheroAlcanzado(const QByteArray &ruta) const;
    // The own file that the open file fd is, or an empty string.
    QString ficheroDe(int fd) const;
    // Throws ErrorExtraccion naming ruta when it reaches one of them.
    void comprobar(const QString &ruta, const Visto &visto) const;

private:
    struct Identidad {
        dev_t dispositivo;
        ino_t nodo;
    };
    struct Propio {
        QString ruta;
        bool conIdentidad = false;
        Identidad identidad{};
        QByteArray carpeta;  // resolved
        QByteArray nombre;
        QString nombreTexto;  // decoded once: every target's name is compared with it
    };

    QList<Propio> propios_;
};
